/*
 * Builds the settings document and the native plans as JSON, then runs the whole game against
 * them. `start` sets the server's route and writes the natives file before it constructs the
 * harness, because the options passed to the harness name both. After that, tests move the clock
 * with `until_started` and read back the native calls from the harness's events.
 */
#include "support/ads_game.hpp"

#include <fstream>

#include "lib_ads/lib_ads.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"

namespace ads_game {

namespace {
constexpr const char* kPath = "/ads/get_settings_v3.php";
}

Json entry(const std::string& pid, Json pr, const char* ty, Json extra) {
    Json e = {{"p", "admob"}, {"pid", pid}, {"sid", "app~1"}, {"pr", pr}, {"ty", ty}};
    e.update(extra);
    return e;
}

Json document(Json list, const std::string& h, const std::string& store) {
    return Json{{"a", "tavrello"}, {"uh", "6"}, {"h", h}, {"s", {{store, list}}}};
}

Json after(double ms, const std::string& type, const std::string& status) {
    return Json{{"after", ms}, {"event", {{"type", type}, {"status", status}}}};
}

Json admob_plan(const std::string& status, double after_ms, double close_ms, Json extra) {
    Json plan = {
        {"load_interstitial", {{"events", {after(after_ms, "interstitial", status)}}}},
        {"is_interstitial_loaded", {{"reply", true}}},
        {"show_interstitial",
         {{"events", {after(0, "interstitial", "opened"), after(close_ms, "interstitial", "closed")}}}},
    };
    // The merge is by top-level key: an `extra` plan for "show_interstitial" replaces that whole
    // plan, its events included.
    plan.update(extra);
    return plan;
}

platform::Device device(const std::string& platform) {
    platform::Device d;
    d.platform = platform;
    d.epoch = kEpoch;
    return d;
}

void AdsGame::start(const Json& doc, const Json& natives, std::vector<std::string> args, platform::Device d,
                    std::function<void()> before) {
    server.route(kPath, {.body = doc.dump()});
    Json plan = {{"zorbil.nativeutils", false}};
    // Applied after the default, so a caller's natives can override the absent utilities.
    plan.update(natives);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // harness is given its path.
    std::ofstream(dir_ / "natives.json") << plan.dump();
    std::vector<std::string> all = {
        "--set",     "ads_settings_host=127.0.0.1:" + std::to_string(server.port()),
        "--set",     "network_mode=http://",
        "--natives", (dir_ / "natives.json").string()};
    for (const char* unit : {"banner", "panel", "interstitial", "video"})
        all.insert(all.end(), {"--set-json", std::string("preload_time_") + unit + "=1"});
    all.insert(all.end(), args.begin(), args.end());
    harness::Options o = harness::app(all, d);
    o.start = [before] {
        // Calling an empty `std::function` throws, hence the test.
        if (before) before();
        root::start_game();
    };
    h_ = std::make_unique<harness::Harness>(o);
}

void AdsGame::until_started() {
    // The first wait reaches the library's self-start at 5 s, the second leaves time for the
    // settings answer.
    h_->wait(5000);
    h_->wait(100);
}

lib_ads_v2::LibAdsV2& AdsGame::lib() const {
    // The reference cast throws `std::bad_cast` if another library version is active.
    return dynamic_cast<lib_ads_v2::LibAdsV2&>(*lib_ads::library());
}

std::vector<Json> AdsGame::calls(const std::string& network, const std::string& call) const {
    std::vector<Json> out;
    for (const Json& e : h_->events("native_ad"))
        if (e["network"] == network && e["call"] == call) out.push_back(e);
    return out;
}

std::vector<std::string> AdsGame::first_args(const std::string& call, const std::string& network) const {
    std::vector<std::string> out;
    // A call without arguments still adds "", so the list keeps one entry per call; a first
    // argument that is not text throws.
    for (const Json& e : calls(network, call))
        out.push_back(e["args"].empty() ? "" : e["args"][0].get<std::string>());
    return out;
}

std::optional<Json> AdsGame::file(const std::string& name) const {
    auto text = platform::storage::read(name, platform::Dir::Documents);
    return text ? platform::storage::decode(*text) : std::nullopt;
}

}  // namespace ads_game
