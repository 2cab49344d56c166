/*
 * Turns banner and interstitial calls made on the bridge into app-wide events. Each handler reads
 * its positional arguments from a JSON array, where a missing one becomes null, dispatches at most
 * one event and returns null. `make` binds the handlers to entry names, and nothing is remembered
 * between calls.
 */
#include "lib_ads/lib_zorbil_win.hpp"

#include <string>

namespace lib_zorbil_win {

namespace {

using platform::Json;

void send(const char* name) {
    platform::dispatch(Json{{"name", name}});
}

// cmd is a command, or else an AdMob ad unit id to show a banner for.
Json loadAdmob(const Json& args) {
    Json cmd = args.size() > 0 ? args[0] : Json();
    Json mode = args.size() > 1 ? args[1] : Json();
    // Only a string can match a command. "on_pause" and "on_resume" are accepted but dispatch
    // nothing, and other text goes out unchanged as the ad unit id.
    std::string text = cmd.is_string() ? cmd.get<std::string>() : "";
    if (text == "destroy")
        send("removeAdMobBanner");
    else if (text == "show")
        send("unhideAdMobBanner");
    else if (text == "hide")
        send("hideAdMobBanner");
    else if (text != "on_pause" && text != "on_resume")
        platform::dispatch(Json{{"name", "showAdMobBanner"}, {"ad_unit_id", cmd}, {"ad_mode", mode}});
    return nullptr;
}

Json loadAdmobInterstitial(const Json& args) {
    Json unit = args.size() > 0 ? args[0] : Json();
    Json mode = args.size() > 1 ? args[1] : Json();
    platform::dispatch(Json{{"name", "showAdMobInterstitial"}, {"ad_unit_id", unit}, {"ad_mode", mode}});
    return nullptr;
}

}  // namespace

platform::native::ComponentHandle make() {
    auto bridge = std::make_shared<platform::native::Component>("zorbilLib", "zorbilLib");
    bridge->define("loadAdmob", [](const Json& args, const auto&) { return loadAdmob(args); });
    bridge->define("loadAdmobInterstitial",
                   [](const Json& args, const auto&) { return loadAdmobInterstitial(args); });
    // Defined so that a caller finds the entry; it dispatches nothing.
    bridge->define("loadChartboost", [](const Json&, const auto&) { return Json(); });
    bridge->define("remove_banner", [](const Json&, const auto&) {
        send("removeAdMobBanner");
        return Json();
    });
    return bridge;
}

}  // namespace lib_zorbil_win
