// The whole game with its ad library pointed at a loopback ad-settings server that answers one document,
// and the native components planned by a natives file (AdMob scripted, the publisher's utilities absent so
// the start does not wait for an advertising id). Time is the harness's virtual clock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/lib_ads_v2.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace ads_game {

using platform::Json;

inline constexpr int64_t kEpoch = 1'800'000'000;

// A hook entry of the document (AdMob unless `p` is given in `extra`), with its `pid` as its name.
Json entry(const std::string& pid, Json pr, const char* ty = "interstitial", Json extra = Json::object());
// A document for one store with the hook names `h`.
Json document(Json list, const std::string& h = "step_2,step_3", const std::string& store = "play");

// AdMob's extension answering every interstitial load with `status` after `after_ms` and every show by
// opening at once and closing `close_ms` later; `extra` adds or replaces plans.
Json admob_plan(const std::string& status = "loaded", double after_ms = 300, double close_ms = 2000,
                Json extra = Json::object());
// A native event of AdMob's.
Json after(double ms, const std::string& type, const std::string& status);

platform::Device device(const std::string& platform = "Android");

class AdsGame {
  public:
    fake::FakeServer server;

    // Starts the game; `before` runs after the platform starts, before the game's start-up. The first
    // preload delays are 1 s for every unit unless `args` set them.
    void start(const Json& doc, const Json& natives, std::vector<std::string> args = {},
               platform::Device d = device(), std::function<void()> before = {});
    // Past the self-start and the settings answer; the first preloads are then 1 s away.
    void until_started();

    harness::Harness& operator*() const { return *h_; }
    harness::Harness* operator->() const { return h_.get(); }
    lib_ads_v2::LibAdsV2& lib() const;

    // The native calls of one component's operation, and their first arguments.
    std::vector<Json> calls(const std::string& network, const std::string& call) const;
    std::vector<std::string> first_args(const std::string& call, const std::string& network = "admob") const;
    // How many interstitials AdMob's extension was told to show.
    size_t shows() const { return calls("admob", "show_interstitial").size(); }
    std::optional<Json> file(const std::string& name) const;

  private:
    harness::TempDir dir_{"tavrello-ads"};
    std::unique_ptr<harness::Harness> h_;
};

}  // namespace ads_game
