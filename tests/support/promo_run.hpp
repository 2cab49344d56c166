// One run of the game on the title scene with the game-list host on a loopback server, for the
// cross-promotion components: documents files laid down before start-up, a natives plan, and readers for
// the requests, the files and the pictures on screen.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"

namespace promo {

inline constexpr const char* kHost = "games.tavrello.test";
inline constexpr int64_t kEpoch = 1'800'000'000;

struct Start {
    std::string target = "play";
    std::map<std::string, std::string> files{};  // documents files written before start-up
    std::vector<std::string> args{};             // more command-line options
    std::string natives{};                       // a natives file's text; empty for none
    bool gameanalytics = false;                  // start GameAnalytics, which takes the design events
    bool server_down = false;                    // the host goes to a port nothing listens on
    bool https = false;                          // the host is asked over HTTPS with a test authority
};

class PromoRun {
  public:
    // With `https` the host is asked over HTTPS, trusting a test authority made for it.
    explicit PromoRun(bool https = false);
    ~PromoRun();
    void start(const Start& s = {});
    harness::Harness& operator*() { return *h_; }
    harness::Harness* operator->() { return h_.get(); }
    fake::FakeServer& server() { return *server_; }

    // Moves time on in steps of `step_ms`, each first letting the answers in flight arrive, so a chain of
    // requests keeps to the virtual clock however busy the machine is.
    void settle(double ms, double step_ms = 50);
    // Whether an analytics call's arguments hold every one of `texts`.
    bool analytics_with(const std::vector<std::string>& texts) const;

    // The URLs of requests to the game-list host, in the order they started, and when.
    std::vector<std::string> urls() const;
    std::vector<double> request_times() const;
    // A documents file's text; nothing when absent.
    std::optional<std::string> file(const std::string& name) const;
    std::optional<platform::Json> json_file(const std::string& name) const;
    // Every file name under the documents directory, folders included, sorted.
    std::vector<std::string> documents_listing() const;
    // The `file_write` names of the documents directory, in order, without start-up's own files.
    std::vector<std::string> written() const;
    // The names of the shown promotion pictures (banners "cross_v2/v2_..." / "v2_..."; icons), as loaded.
    std::vector<std::string> pictures(const std::string& prefix) const;
    bool loading_dots_shown() const;

  private:
    std::unique_ptr<harness::TempDir> dir_;
    std::unique_ptr<fake::TestCertificates> certificates_;
    std::unique_ptr<fake::FakeServer> server_;
    std::unique_ptr<harness::Harness> h_;
};

// A PNG of the built resources, as bytes a server can send.
std::string resource_bytes(const std::string& name);
// A game record whose pictures lie on the game-list host under /icons/.
platform::Json record(const std::string& id, const std::string& store = "");

}  // namespace promo
