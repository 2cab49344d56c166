/*
 * Builds the settings table for one target platform and answers questions about the installed one.
 * build starts from the base choices, applies the overrides that steer the derivation, runs the
 * four derive steps in order and puts the remaining overrides on top. The result takes effect only
 * through install, which stores it in the app's frame, where has, is_true, text, number and
 * debug_line read it. ad_accounts stands apart as a constant table.
 */
#include "app/settings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "app/frame.hpp"

namespace settings {

namespace {

// The values a build chooses before anything is derived from them. The deployment hosts are here too, so
// that `appURL` follows a chosen website host.
constexpr std::array kChosenKeys = {"targetPlatform", "app_version",       "nativeExtensions", "debug",
                                    "showAds",        "ads_settings_host", "house_ads_host",   "games_host",
                                    "consent_host",   "website_host"};

// Placeholder deployment values: they name no real publisher, store product or analytics property.
const Json kDeployment = {
    {"ads_settings_host", "ads.tavrello.example"}, {"house_ads_host", "xp.tavrello.example"},
    {"games_host", "games.tavrello.example"},      {"consent_host", "consent.tavrello.example"},
    {"website_host", "www.tavrello.example"},
};
constexpr const char* kGaId = "UA-000000-0";
constexpr const char* kIosProductId = "0000000001";
constexpr const char* kIosAdFreeProductId = "0000000002";
constexpr const char* kWindowsAppId = "00000000-0000-0000-0000-000000000000";
// The publisher's Mobvista account key, read by its adapter at the network's start and never printed.
constexpr const char* kMobvistaAppKey = "0000000000000000000000000000000a";
constexpr const char* kInmobiAccountId = "0000000000000000000000000000000a";

bool chosen(const std::string& key) {
    return std::find(kChosenKeys.begin(), kChosenKeys.end(), key) != kChosenKeys.end();
}

// A null override removes the key, so later reads find it missing: a null showAds counts as chosen
// and leaves the build free of ads.
void put(Json& t, const std::string& key, const Json& value) {
    if (value.is_null())
        t.erase(key);
    else
        t[key] = value;
}

std::string text_in(const Json& t, const char* key) {
    auto it = t.find(key);
    return it != t.end() && it->is_string() ? it->get<std::string>() : "";
}

// contains comes first because [] on a const table needs the key to exist. Only a boolean true
// counts; the number 1 or the text "true" does not.
bool truthy(const Json& t, const char* key) {
    return t.contains(key) && t[key].is_boolean() && t[key].get<bool>();
}

std::string lower(std::string s) {
    // The unsigned char matters: std::tolower is undefined for most negative values, which a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

Json base_choices() {
    Json t = {
        {"app_version", "1.24"}, {"targetPlatform", "play"}, {"nativeExtensions", true}, {"debug", false}};
    for (auto& [k, v] : kDeployment.items()) t[k] = v;
    return t;
}

// Must run first: ads_free, set here from showAds, is read by derive_target and derive_identity,
// and derive_analytics reads showAds itself. Without a choice showAds becomes true except on
// windows, where it stays missing and ads_free is therefore true.
void derive_ads(Json& t, const std::string& target, bool show_ads_chosen) {
    if (!show_ads_chosen && target != "windows") t["showAds"] = true;
    t["child_directed"] = true;
    t["dff"] = false;
    t["ads_free"] = !truthy(t, "showAds");
    t["dff_interstitials"] = target == "play";
    t["ads_test_mode"] = truthy(t, "debug");
    t["ads_black_bar"] = false;
    t["simulateAds"] = false;
    t["orientation"] = "portrait";
    // The house-ads server's one-letter tags for the publisher's package prefixes: placeholders until the
    // publisher supplies its own.
    t["house_ads_tag_zorbil"] = "z";
    t["house_ads_tag_tesmor"] = "t";
    t["mobvista_app_key"] = kMobvistaAppKey;
    t["inmobi_account_id"] = kInmobiAccountId;
}

void derive_analytics(Json& t, const std::string& target, const platform::Device& device) {
    if (target == "play") {
        t["google_analytics"] = false;
        t["google_firebase"] = true;
    } else {
        t["google_analytics"] = truthy(t, "showAds");
    }
    bool old_android = lower(device.platform) == "android" && device.api_level == 19;
    t["network_mode"] = old_android ? "http://" : "https://";
    t["rateDialog"] = true;
    t["rate_after_days"] = 1;
    t["rate_after_first_run"] = 600;
}

// Runs after derive_analytics because an ad-free itunes build replaces the rate_after_first_run of
// 600 set there with 3600. A target without a branch, such as windows, gets no provider mode and
// no banner flag.
void derive_target(Json& t, const std::string& target) {
    bool ads_free = truthy(t, "ads_free");
    if (target == "amazon" || target == "play") {
        t["ads_provider_mode"] = "config";
        t["ads_offset"] = 0;
        t["banners_disabled"] = true;
        if (target == "play") t["crosspromo_version"] = "v2";
    } else if (target == "itunes") {
        t["ads_provider_mode"] = "config";
        t["ads_offset"] = 50;
        t["banners_disabled"] = false;
        if (ads_free) {
            t["parental_gate"] = true;
            t["rate_after_first_run"] = 3600;
        }
    }
    // Undoes part of the target's choices above: an ad-free itunes build goes from offset 50 back
    // to 0 and loses its provider mode.
    if (ads_free) {
        t.erase("ads_provider_mode");
        t["ads_offset"] = 0;
    }
}

void derive_identity(Json& t, const std::string& target) {
    const std::string sku = "com.zorbil.tavrello";
    t["sku"] = sku;
    t["appName"] = "Tavrello";
    t["appLongName"] = "Tavrello";
    // An override of website_host is already in the table here, so the address follows it; an
    // override of sku comes later and leaves the store links below unchanged.
    t["appURL"] = "https://" + text_in(t, "website_host");
    t["more_games_app_id"] = "tavrello";
    std::string ios_id = truthy(t, "ads_free") ? kIosAdFreeProductId : kIosProductId;
    std::string android = "https://play.google.com/store/apps/details?id=" + sku;
    std::string ios = "https://apps.apple.com/app/id" + ios_id;
    std::string amazon = "https://www.amazon.com/gp/mas/dl/android?p=" + sku;
    t["AndroidURL"] = android;
    t["IOSURL"] = ios;
    t["AmazonURL"] = amazon;
    t["WindowsURL"] = std::string("zune:navigate?appid=") + kWindowsAppId;
    t["WindowsReviewURL"] = std::string("zune:reviewapp?appid=") + kWindowsAppId;
    t["session_data_file"] = "session.dat";
    t["credits_data_file"] = "credits.dat";
    t["minigame_data_file"] = "minigame.dat";
    t["attachment_filename"] = "tavrello.jpg";
    t["email_subject"] = "Tavrello";
    t["email_message"] = "iPad and iPhone game download URL:\n" + ios + "\n\nAndroid game download URL:\n" +
                         android + "\n\nAmazon Kindle Fire game download URL:\n" + amazon;
    t["gallery_save_message"] = "Image of your cookie was saved to Photo library";
    t["rate_dialog_title"] = "Rate Tavrello";
    t["rate_dialog_message"] =
        "If you enjoy using Tavrello, would you mind taking a moment to rate it? It wouldn't take more than "
        "a "
        "minute. Thanks for your support!";
    // The comma joins two assignments under one if, so both depend on the target. A target outside
    // these four gets neither key from here.
    if (target == "amazon") t["ReviewURL"] = amazon, t["gaId"] = kGaId;
    if (target == "play") t["ReviewURL"] = android, t["gaId"] = kGaId;
    if (target == "itunes") t["ReviewURL"] = ios, t["gaId"] = kGaId;
    if (target == "windows") t["ReviewURL"] = t["WindowsReviewURL"], t["gaId"] = "";
}

Json& table() {
    return frame::state().settings;
}

}  // namespace

Json build(const platform::Device& device, const Overrides& overrides) {
    Json t = base_choices();
    bool show_ads_chosen = false;
    for (auto& [key, value] : overrides) {
        if (!chosen(key)) continue;
        put(t, key, value);
        // Noted even when the value is false or null, so that derive_ads does not turn ads back
        // on.
        show_ads_chosen = show_ads_chosen || key == "showAds";
    }
    std::string target = text_in(t, "targetPlatform");
    derive_ads(t, target, show_ads_chosen);
    derive_analytics(t, target, device);
    derive_target(t, target);
    derive_identity(t, target);
    // These win over derived values, but nothing is derived from them again: on play with ads
    // shown, overriding ads_free with true still leaves ads_provider_mode at "config".
    for (auto& [key, value] : overrides)
        if (!chosen(key)) put(t, key, value);
    return t;
}

const Json& zorbil_settings() {
    return table();
}

// Replaces the whole table, so references to single values in the old one become invalid. The
// reference from zorbil_settings then shows the new table, until the frame is reset.
void install(Json t) {
    table() = std::move(t);
}

// The readers below ask this first, since [] on the non-const table would add a missing key as
// null. A stored null counts as missing.
bool has(const std::string& key) {
    return table().contains(key) && !table()[key].is_null();
}

bool is_true(const std::string& key) {
    return has(key) && table()[key].is_boolean() && table()[key].get<bool>();
}

// Values other than text come back as JSON: the number 50 gives "50" and true gives "true".
std::string text(const std::string& key, const std::string& fallback) {
    if (!has(key)) return fallback;
    const Json& v = table()[key];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// Text is not parsed: a stored "360" gives the fallback, the number 360 gives 360.
double number(const std::string& key, double fallback) {
    if (!has(key) || !table()[key].is_number()) return fallback;
    return table()[key].get<double>();
}

// Silent until a table with debug set to true is installed, because a fresh frame starts with an
// empty one.
void debug_line(const std::string& tag, const std::string& text) {
    if (!is_true("debug")) return;
    platform::log(tag + " (" + std::to_string(platform::epoch_seconds()) + "): " + text);
}

// A placeholder device hash: 32 hexadecimal digits ending in `n`, in the case the store uses.
namespace {
std::string device_hash(int n, bool upper) {
    // Room for 32 digits and the closing zero. Adding 0xA0 puts a letter among the digits, so the
    // case shows: n = 0 ends in A0 or a0, n = 27 in BB or bb.
    char buf[33];
    std::snprintf(buf, sizeof buf, upper ? "%032X" : "%032x", n + 0xA0);
    return buf;
}
}  // namespace

// Placeholder ad-network accounts of the Part's forms; like the hosts above, they name no real account.
const Json& ad_accounts() {
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference outlives a frame reset.
    static const Json kAccounts = [] {
        Json play_devices = Json::array(), itunes_devices = Json::array();
        for (int i = 0; i < 28; ++i) play_devices.push_back(device_hash(i, true));
        for (int i = 0; i < 7; ++i) itunes_devices.push_back(device_hash(i, false));
        return Json{{"play",
                     {{"chartboost_app_id", "000000000000000000000001"},
                      {"chartboost_signature", "0000000000000000000000000000000000000001"},
                      {"house_ads_app_id", "11"},
                      {"unityads_game_id", "100001"},
                      {"superawesome_interstitial", "10001"},
                      {"superawesome_video", "10002"},
                      {"admob_interstitial", "ca-app-pub-0000000000000000/0000000001"},
                      {"admob_app_id", "ca-app-pub-0000000000000000~0000000001"},
                      {"ironsource_app_key", "0000000a"}}},
                    {"itunes",
                     {{"chartboost_app_id", "000000000000000000000002"},
                      {"chartboost_signature", "0000000000000000000000000000000000000002"},
                      {"house_ads_app_id", "12"},
                      {"unityads_game_id", "100002"},
                      {"admob_interstitial", "ca-app-pub-0000000000000000/0000000002"},
                      {"admob_banner", "ca-app-pub-0000000000000000/0000000003"},
                      {"admob_app_id", "ca-app-pub-0000000000000000~0000000002"}}},
                    {"test_devices", {{"play", play_devices}, {"itunes", itunes_devices}}}};
    }();
    return kAccounts;
}

}  // namespace settings
