/*
 * Builds the two JSON texts the ad library starts from: a default settings document, and a table
 * of the adapters turned on per store. `lib_ads_settings::text` puts the account ids into one list
 * per store and encodes the whole at each call, while `lib_ads_config::text` returns a fixed
 * literal. `LibAdsV2` decodes the first when it has no valid cached document, and the second in
 * its constructor when `ads_provider_mode` is "config".
 */
#include "lib_ads/lib_ads_settings.hpp"

#include "app/settings.hpp"
#include "platform/storage.hpp"

namespace lib_ads_settings {

namespace {

using platform::Json;

// The fixed fields steer the library too: `s` is 0, so `should_show_interstitial` refuses the
// first unforced request, and `par` is empty, so `parse_settings` has no extra fields to merge in.
Json entry(int pr, const char* p, const char* ty, const Json& pid, const Json& sid, const Json& tid, int fpe,
           const char* v, const Json& t = "60", const char* we = "1") {
    return Json{{"pr", pr},   {"p", p},     {"ty", ty},   {"pid", pid}, {"sid", sid},
                {"tid", tid}, {"fpe", fpe}, {"cap", "1"}, {"mid", 0},   {"s", 0},
                {"f", 0},     {"t", t},     {"v", v},     {"we", we},   {"par", ""}};
}

// The Chartboost entries carry the house-ads id as `tid`. When it is not empty, `remap_provider`
// turns them into "zorbil" entries, so they stay in use although the switch table has "chartboost"
// off for play.
Json play_list(const Json& a) {
    return Json::array({
        entry(1, "chartboost", "interstitial", a["chartboost_app_id"], a["chartboost_signature"],
              a["house_ads_app_id"], 1, "11", "60", "3"),
        entry(2, "applovin", "interstitial", "pre-set", "", "", 0, "11"),
        entry(3, "chartboost", "interstitial", a["chartboost_app_id"], a["chartboost_signature"],
              a["house_ads_app_id"], 1, "11", "60", "3"),
        entry(4, "unityads", "interstitial_video", a["unityads_game_id"], "defaultZone", "", 0, "11"),
        entry(5, "superawesome2", "interstitial", a["superawesome_interstitial"], "", "", 0, "11"),
        entry(6, "superawesome2", "interstitial_video", a["superawesome_video"], "", "", 0, "11"),
        entry(7, "admob", "interstitial", a["admob_interstitial"], a["admob_app_id"], "", 0, "11"),
        entry(8, "ironsource", "interstitial", a["ironsource_app_key"], "DefaultInterstitial", "", 0, "11"),
    });
}

// The banner can repeat priority 1 because `parse_settings` sorts the entries of each unit apart.
Json itunes_list(const Json& a) {
    return Json::array({
        entry(1, "chartboost", "interstitial", a["chartboost_app_id"], a["chartboost_signature"],
              a["house_ads_app_id"], 1, "2"),
        entry(2, "admob", "interstitial", a["admob_interstitial"], a["admob_app_id"], "", 0, "2"),
        entry(3, "chartboost", "interstitial", a["chartboost_app_id"], a["chartboost_signature"],
              a["house_ads_app_id"], 1, "2"),
        entry(4, "applovin", "interstitial", "pre-set", "", "", 0, "2"),
        entry(5, "unityads", "interstitial_video", a["unityads_game_id"], "defaultZone", "", 0, "2"),
        entry(1, "admob", "banner", a["admob_banner"], a["admob_app_id"], "", 0, "2", 0),
    });
}

}  // namespace

// `is_valid` takes this document only when `more_games_app_id` equals its `a` and the target has a
// list under `s`, which here means play or itunes. `uh` of "6" makes a download due after 6 * 3600
// = 21600 seconds.
std::string text() {
    const Json& accounts = settings::ad_accounts();
    Json doc = {{"a", "tavrello"},
                {"eu", "0"},
                {"uh", "6"},
                {"h", "end_cookiecrush, minigame_puzzle, step_10"},
                {"tba", "60"},
                {"c", "-- Default Country --"},
                {"cc", "00"},
                {"d", "2018-05-14"},
                {"ts", "2018-05-15 14:10:02"},
                {"u", "1"},
                {"s", {{"play", play_list(accounts["play"])}, {"itunes", itunes_list(accounts["itunes"])}}}};
    return platform::storage::encode(doc);
}

}  // namespace lib_ads_settings

namespace lib_ads_config {

// A key that is false or left out keeps that adapter's entries out. The comma after the last store
// object needs a lenient decoder, which `LibAdsV2` uses.
std::string text() {
    return R"({
"play": {"zorbil": true, "adcolony": false, "admob": true, "applovin": true, "avocarrot": false,
  "chartboost": false, "fyber": false, "inmobi": true, "ironsource": true, "kidoz": false, "mobvista": false,
  "mytarget": true, "onemobile": false, "smaato": false, "startapp": false, "superawesome": true,
  "unityads": true, "vungle": false},
"amazon": {"zorbil": true, "adcolony": true, "admob": true, "applovin": true, "avocarrot": false,
  "chartboost": false, "fyber": false, "inmobi": false, "ironsource": false, "kidoz": false,
  "mobvista": false, "mytarget": false, "onemobile": false, "smaato": false, "startapp": false,
  "superawesome": false, "unityads": false, "vungle": false},
"itunes": {"zorbil": true, "adcolony": true, "admob": true, "applovin": true, "chartboost": false,
  "inmobi": true, "ironsource": true, "kidoz": true, "mobvista": true, "mytarget": true,
  "superawesome": true, "unityads": true, "vungle": true},
})";
}

}  // namespace lib_ads_config
