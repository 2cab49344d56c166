// A loopback house-ads server for tests: its script answers the creative, template, report and referrer
// requests by what each query asks, and its images by path. Also the helpers that read the script's
// queries as a decoding server does, and the openssl command line's cipher vectors.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"
#include "support/fake_server.hpp"

namespace house_server {

using platform::Json;

inline constexpr const char* kScript = "/zorbil_xp.php";

// Base64 of `text` enciphered by the openssl command line, made independently of the game: the key is the
// pass phrase's bytes cut or zero-padded to 32, the IV 16 zero bytes, no salt, standard Base64 on one line.
std::string openssl_vector(const std::string& text, const std::string& phrase);
// The bytes of a small solid PNG (0, 128, 255), written once into `dir`.
std::string png_bytes(const std::filesystem::path& dir);

using Query = std::vector<std::pair<std::string, std::string>>;
// A raw query as its keys in order and their values as a PHP server decodes them ("%XX" a byte, "+" a
// blank).
Query decoded(const std::string& query);
// A key's value; "<absent>" when the query does not hold it.
std::string value_of(const Query& q, const std::string& key);
std::vector<std::string> keys_of(const Query& q);

// The template's layout: a blocking backdrop "bg", a close image at the top right, a green action rect in
// the lower block and a star rating.
Json layout();

class HouseServer {
  public:
    fake::FakeServer server;
    std::string png;

    explicit HouseServer(const std::filesystem::path& dir, const fake::TestCertificates* tls = nullptr);
    std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
    // A creative of template "tpl/full_v1" version 3 with the images "close" and "bg", request id "r-7" and
    // sku "com.zorbil.other".
    Json creative_json() const;
    void set_creative(const Json& body);
    void set_creative(fake::Route r);
    void set_template(const Json& body);
    void set_template(fake::Route r);
    void set_referrer(fake::Route r);

    // The script's requests of one kind ("creative", "template", "report", "referrer"), raw queries.
    std::vector<std::string> script(const std::string& kind) const;
    // The "cn" of every report, in order.
    std::vector<std::string> reports() const;
    int image_requests(const std::string& path) const;

  private:
    void set(fake::Route& slot, fake::Route r);
    std::mutex mutex_;
    fake::Route creative_, tpl_, referrer_{.body = R"({"success":true})"};
};

}  // namespace house_server
