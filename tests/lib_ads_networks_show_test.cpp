// Every network that a target's switch table or a provider mode loads, driven through the whole game: a
// loopback settings server lists the one network, its component answers the first preload with "loaded",
// and the player's tap on Play shows it at the "play_button" hook. The trace must hold the network's start,
// its first load and its show with their exact arguments, and its answers. On "itunes" only the network's
// own start and end words silence and restore the audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "platform/audio.hpp"
#include "platform/native_stand_ins.hpp"
#include "support/ads_game.hpp"
#include "support/fake_server.hpp"

namespace {

using ads_game::AdsGame;
using platform::Json;
namespace audio = platform::audio;
namespace native = platform::native;

// The InMobi and Mobvista rows expect this string among their `init` arguments although the hook
// entry they serve does not carry it, so it has to equal what the app's own settings hold for
// both.
constexpr const char* kKey = "0000000000000000000000000000000a";  // the deployment's account keys

// Rows are filled by position, so moving a field here means moving it in every row. `component`
// and `bridge` serve twice, once to key the plans given to the game and once to filter its trace,
// so a misspelt one shows up as missing calls.
struct Row {
    const char* what;
    std::vector<std::string> args;  // target and provider mode
    // Names the store list that the served document puts the entry under, and picks the device in
    // `device_of`. It has to agree with the target that `args` selects.
    const char* store;
    Json entry;               // the one hook entry; it may show at the first chance
    const char* component;    // as the natives file names it
    // With a bridge the traced call is this entry and the operation is its first argument: `Fyber`
    // called with `load_interstitial`, where a row without a bridge has a call named
    // `load_interstitial`.
    const char* bridge;       // the bridge's entry, or "" for the component's own operations
    // The Appodeal rows write the operation with its argument, `isLoaded:interstitial`, because
    // their preload is a query answered by its return value and not by a later event.
    const char* load;         // the operation the component answers "loaded" to
    const char* show;         // the operation whose answer opens and closes the ad
    // Used on both sides: `natives_of` opens the ad with it, and the audio test expects it, and
    // not the other networks' start word, to silence the music.
    const char* started;      // the native start word of the network's interstitial
    const char* ended;        // and its end word
    // Keys follow `key_of`, so a bridge row has to write the prefix itself, as in
    // `Chartboost.isLoaded`.
    Json extra;               // more plans: readiness answers
    // Compared together with `preload` as one sequence, so an extra call between the two lists
    // fails the row as well.
    std::vector<Json> start;  // {call, args} of the network from its start to the first preload
    std::vector<Json> preload;
    // The window includes both its ends: a call made at the very time of the hook or of the close
    // has to be listed here.
    std::vector<Json> shown;  // the calls at the hook, up to the close
    bool debug_switch;        // the component's `SetDebugMode` is called with the debug setting
};

// A null `sid` leaves the key out, while an empty string is kept. The Applovin rows depend on the
// difference: with "" the load is expected to carry one empty argument, with null it is expected
// to carry none.
Json hook(const char* p, Json pid, Json sid, const char* ty = "interstitial") {
    Json e = {{"p", p}, {"pr", 1}, {"ty", ty}, {"s", 1}, {"v", "12"}, {"pid", pid}};
    if (!sid.is_null()) e["sid"] = sid;
    return e;
}

// Builds the same two-element array that `journal` makes from a trace event, so the two compare
// directly. A call without arguments needs the empty array, since null would not equal it.
Json call(const char* name, Json args = Json::array()) {
    return Json::array({name, args});
}

// No target is named here, and the rows using it still expect the play list to be served; the
// other targets each set `targetPlatform`.
const std::vector<std::string> kPlay = {"--set", "dff_interstitials=false"};
const std::vector<std::string> kAmazon = {"--set", "targetPlatform=amazon"};
const std::vector<std::string> kItunes = {"--set", "targetPlatform=itunes"};
const std::vector<std::string> kFyber = {"--set", "dff_interstitials=false", "--set",
                                         "ads_provider_mode=fyber"};
const std::vector<std::string> kFyberItunes = {"--set", "targetPlatform=itunes", "--set",
                                               "ads_provider_mode=fyber"};
const std::vector<std::string> kAppodeal = {"--set", "dff_interstitials=false", "--set",
                                            "ads_provider_mode=appodeal"};
const std::vector<std::string> kAppodealItunes = {"--set", "targetPlatform=itunes", "--set",
                                                  "ads_provider_mode=appodeal"};

// The listener passed first appears in the trace as the text "<function>", so only its presence is
// checked. Both Appodeal rows share these options, which means the target must not change them.
Json appodeal_start() {
    return call("init", {"<function>",
                         {{"appKey", "key"},
                          {"testMode", false},
                          {"autoCacheAds", true},
                          {"supportedAdTypes", {"interstitial"}}}});
}

// AdMob's start: its app id, the consent flags, then the target's test devices.
std::vector<Json> admob_start(const char* store) {
    // The device list is read from the app's settings for the row's store and not written out, so
    // editing that list does not break the rows; only passing another store's list does.
    return {call("init", {"app~1", false, false}),
            call("set_test_devices", {settings::ad_accounts()["test_devices"][store]})};
}

// Builds the table afresh at each call; both tests that use it walk the returned copy. The strings
// behind the `const char*` fields are literals, so they outlive the table.
std::vector<Row> rows() {
    // For a query whose answer is its return value: the Ironsource, Unity Ads and Chartboost
    // checks carry no function among their arguments.
    const Json loaded = {{"return", true}};
    // For a query that answers through the function it is given: AdMob's check is traced with
    // "<function>" as its argument, and the show may only follow that reply.
    const Json replies = {{"reply", true}};
    // Where a network's calls depend on an answer, the row plans it. AdColony on itunes gets a
    // successful `init` event after 100 ms because its `set_test_mode` waits for it, while on
    // amazon the same call needs no event. The bridged Chartboost row has an empty `start`: its
    // first expected call is already the load.
    return {
        {"AdMob on play: shown once the network replies that it is loaded",
         kPlay,
         "play",
         hook("admob", "unit/1", "app~1"),
         "zorbil.lib_ads.admob",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {{"is_interstitial_loaded", replies}},
         admob_start("play"),
         {call("load_interstitial", {"unit/1", false, true, false})},
         {call("is_interstitial_loaded", {"<function>"}), call("show_interstitial")},
         true},
        {"AdMob on itunes",
         kItunes,
         "itunes",
         hook("admob", "unit/1", "app~1"),
         "zorbil.lib_ads.admob",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {{"is_interstitial_loaded", replies}},
         admob_start("itunes"),
         {call("load_interstitial", {"unit/1", false, true, false})},
         {call("is_interstitial_loaded", {"<function>"}), call("show_interstitial")},
         true},
        {"Applovin on play: the empty zone is passed",
         kPlay,
         "play",
         hook("applovin", "pre-set", ""),
         "zorbil.lib_ads.applovin",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "closed",
         {},
         {call("init", {false, false}), call("set_test_mode", {false})},
         {call("load_interstitial", {""})},
         {call("show_interstitial")},
         true},
        {"Applovin on amazon",
         kAmazon,
         "amazon",
         hook("applovin", "pre-set", nullptr),
         "zorbil.lib_ads.applovin",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "closed",
         {},
         {call("init", {false, false}), call("set_test_mode", {false})},
         {call("load_interstitial")},
         {call("show_interstitial")},
         true},
        {"Applovin on itunes",
         kItunes,
         "itunes",
         hook("applovin", "pre-set", ""),
         "zorbil.lib_ads.applovin",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "closed",
         {},
         {call("init", {false, false}), call("set_test_mode", {false})},
         {call("load_interstitial", {""})},
         {call("show_interstitial")},
         true},
        {"InMobi on play: the account key, the request flag as a number",
         kPlay,
         "play",
         hook("inmobi", "plc", nullptr),
         "zorbil.lib_ads.inmobi",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {kKey, false, 0})},
         {call("load_interstitial", {"plc"})},
         {call("show_interstitial")},
         true},
        {"InMobi on itunes",
         kItunes,
         "itunes",
         hook("inmobi", "plc", nullptr),
         "zorbil.lib_ads.inmobi",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {kKey, false, 0})},
         {call("load_interstitial", {"plc"})},
         {call("show_interstitial")},
         true},
        {"Ironsource on play: shows its placement once the network says it is loaded",
         kPlay,
         "play",
         hook("ironsource", "1a2b3c4d", "DefaultInterstitial"),
         "zorbil.lib_ads.ironsource",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {{"is_interstitial_loaded", loaded}},
         {call("init", {"1a2b3c4d", false, false})},
         {call("load_interstitial")},
         {call("is_interstitial_loaded"), call("show_interstitial", {"DefaultInterstitial"})},
         true},
        {"Ironsource on itunes",
         kItunes,
         "itunes",
         hook("ironsource", "1a2b3c4d", "DefaultInterstitial"),
         "zorbil.lib_ads.ironsource",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {{"is_interstitial_loaded", loaded}},
         {call("init", {"1a2b3c4d", false, false})},
         {call("load_interstitial")},
         {call("is_interstitial_loaded"), call("show_interstitial", {"DefaultInterstitial"})},
         true},
        {"MyTarget on play",
         kPlay,
         "play",
         hook("mytarget", "app", "slot"),
         "zorbil.lib_ads.mytarget",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {false, false})},
         {call("load_interstitial", {"slot"})},
         {call("show_interstitial")},
         true},
        {"MyTarget on itunes",
         kItunes,
         "itunes",
         hook("mytarget", "app", "slot"),
         "zorbil.lib_ads.mytarget",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {false, false})},
         {call("load_interstitial", {"slot"})},
         {call("show_interstitial")},
         true},
        {"SuperAwesome on play, by the renamed key",
         kPlay,
         "play",
         hook("superawesome2", "30471", ""),
         "zorbil.lib_ads.superawesome",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "closed",
         {},
         {call("init"), call("set_test_mode", {false})},
         {call("load_interstitial", {"30471"})},
         {call("show_interstitial", {"30471"})},
         true},
        {"SuperAwesome's skippable video on play",
         kPlay,
         "play",
         hook("superawesome2", "30472", "", "interstitial_video"),
         "zorbil.lib_ads.superawesome",
         "",
         "load_skippable_video",
         "show_skippable_video",
         "displayed",
         "closed",
         {},
         {call("init"), call("set_test_mode", {false})},
         {call("load_skippable_video", {"30472"})},
         {call("show_skippable_video", {"30472"})},
         true},
        {"SuperAwesome on itunes with the parental gate on",
         [] {
             std::vector<std::string> a = kItunes;
             // The switch is added to a copy because `kItunes` is shared by the other rows. Its
             // effect is the third start call, `set_parental_gate_mode` with true, which the play
             // rows of this network do not expect.
             a.insert(a.end(), {"--set", "parental_gate=true"});
             return a;
         }(),
         "itunes",
         hook("superawesome2", "30471", ""),
         "zorbil.lib_ads.superawesome",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "closed",
         {},
         {call("init"), call("set_test_mode", {false}), call("set_parental_gate_mode", {true})},
         {call("load_interstitial", {"30471"})},
         {call("show_interstitial", {"30471"})},
         true},
        {"Unity Ads on play: its skippable video closes on \"finished\"",
         kPlay,
         "play",
         hook("unityads", "123456", "defaultZone", "interstitial_video"),
         "zorbil.lib_ads.unityads",
         "",
         "load_skippable_video",
         "show_skippable_video",
         "displayed",
         "finished",
         {{"is_skippable_video_loaded", loaded}},
         {call("init", {"123456", false, false, false})},
         {call("load_skippable_video", {"defaultZone"})},
         {call("is_skippable_video_loaded", {"defaultZone"}), call("show_skippable_video", {"defaultZone"})},
         true},
        {"Unity Ads on itunes",
         kItunes,
         "itunes",
         hook("unityads", "123456", "defaultZone", "interstitial_video"),
         "zorbil.lib_ads.unityads",
         "",
         "load_skippable_video",
         "show_skippable_video",
         "displayed",
         "finished",
         {{"is_skippable_video_loaded", loaded}},
         {call("init", {"123456", false, false, false})},
         {call("load_skippable_video", {"defaultZone"})},
         {call("is_skippable_video_loaded", {"defaultZone"}), call("show_skippable_video", {"defaultZone"})},
         true},
        {"AdColony on amazon: the test mode right after the start",
         kAmazon,
         "amazon",
         hook("adcolony", "app", "z1"),
         "zorbil.lib_ads.adcolony",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {"app", {"z1"}, false, false}), call("set_test_mode", {false})},
         {call("load_interstitial", {"z1", "app"})},
         {call("show_interstitial")},
         true},
        {"AdColony on itunes: the test mode once the network reports its start",
         kItunes,
         "itunes",
         hook("adcolony", "app", "z1"),
         "zorbil.lib_ads.adcolony",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {{"init", {{"events", {{{"after", 100}, {"event", {{"type", "init"}, {"status", "success"}}}}}}}}},
         {call("init", {"app", {"z1"}, false, false}), call("set_test_mode", {false})},
         {call("load_interstitial", {"z1", "app"})},
         {call("show_interstitial")},
         true},
        {"Kidoz on itunes",
         kItunes,
         "itunes",
         hook("kidoz", "a", "b"),
         "zorbil.lib_ads.kidoz",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "closed",
         {},
         {call("init", {"a", "b"})},
         {call("load_interstitial")},
         {call("show_interstitial")},
         true},
        {"Mobvista on itunes: the app key from the settings",
         kItunes,
         "itunes",
         hook("mobvista3", "app", "unit"),
         "zorbil.lib_ads.mobvista",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {"app", kKey, false, false})},
         {call("load_interstitial", {"unit"})},
         {call("show_interstitial")},
         true},
        {"Vungle on itunes",
         kItunes,
         "itunes",
         hook("vungle", "app", "p1"),
         "zorbil.lib_ads.vungle",
         "",
         "load_interstitial",
         "show_interstitial",
         "opened",
         "closed",
         {},
         {call("init", {"app", {"p1"}, false, false})},
         {call("load_interstitial", {"p1"})},
         {call("show_interstitial", {"p1"})},
         true},
        {"Fyber in its mode on play, through its extension",
         kFyber,
         "play",
         hook("fyber", "app", "token"),
         "zorbil.lib_ads.fyber",
         "",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "show_interstitial_closed",
         {},
         {call("init", {"app", "token"})},
         {call("load_interstitial")},
         {call("show_interstitial")},
         true},
        {"Fyber in its mode on itunes, through the bridge",
         kFyberItunes,
         "itunes",
         hook("fyber", "app", "token"),
         "zorbilLib",
         "Fyber",
         "load_interstitial",
         "show_interstitial",
         "displayed",
         "show_interstitial_closed",
         {},
         {call("Fyber", {"init", "app", "token"})},
         {call("Fyber", {"load_interstitial"})},
         {call("Fyber", {"show_interstitial"})},
         false},
        {"Chartboost in Appodeal's mode on play, through its extension",
         kAppodeal,
         "play",
         hook("chartboost", "cb-app", "cb-signature"),
         "zorbil.lib_ads.chartboost",
         "",
         "load",
         "show",
         "opened",
         "closed",
         {{"isLoaded", loaded}},
         {call("init", {"cb-app", "cb-signature"})},
         {call("load")},
         {call("isLoaded"), call("show")},
         true},
        {"Chartboost on itunes without its extension, through the bridge",
         kAppodealItunes,
         "itunes",
         hook("chartboost", "cb-app", "cb-signature"),
         "zorbilLib",
         "Chartboost",
         "load",
         "show",
         "opened",
         "closed",
         {{"Chartboost.isLoaded", loaded}},
         {},
         {call("Chartboost", {"load"})},
         {call("Chartboost", {"isLoaded"}), call("Chartboost", {"show"})},
         false},
        {"Appodeal in its mode on play: the preload answered from the plug-in's cache",
         kAppodeal,
         "play",
         hook("appodeal", "key", nullptr),
         "appodeal",
         "",
         "isLoaded:interstitial",
         "show",
         "displayed",
         "closed",
         {},
         {appodeal_start()},
         {call("isLoaded", {"interstitial"})},
         {call("isLoaded", {"interstitial"}), call("show", {"interstitial"})},
         false},
        {"Appodeal in its mode on itunes",
         kAppodealItunes,
         "itunes",
         hook("appodeal", "key", nullptr),
         "appodeal",
         "",
         "isLoaded:interstitial",
         "show",
         "displayed",
         "closed",
         {},
         {appodeal_start()},
         {call("isLoaded", {"interstitial"})},
         {call("isLoaded", {"interstitial"}), call("show", {"interstitial"})},
         false},
    };
}

// Appodeal's component is already the name used in the trace; the others are mapped from the
// component's full name. The `std::string` makes the comparison go by content, since two `const
// char*` would compare as addresses.
std::string trace_name(const Row& r) {
    return r.component == std::string("appodeal") ? "appodeal" : native::network_of(r.component);
}

// The network's key as its answers carry it: the document's renamed keys without their number.
std::string provider_of(const Row& r) {
    // For example "superawesome2" loses its last character and gives "superawesome", "mobvista3"
    // gives "mobvista", and "admob" stays as it is.
    std::string p = r.entry["p"];
    while (std::isdigit(static_cast<unsigned char>(p.back()))) p.pop_back();
    // The key must hold at least one character that is not a digit, or the loop would call
    // `back()` on an empty string.
    return p;
}

// The plan key of one of the row's operations.
std::string key_of(const Row& r, const std::string& op) {
    // Testing the first character tells "" from a bridge name: `load` becomes "Chartboost.load" on
    // the bridge and stays "load" for the extension.
    return r.bridge[0] ? std::string(r.bridge) + "." + op : op;
}

// The Appodeal plug-in carries its word under "phase" and the other components under "status", so
// a word sent under the wrong key would not reach the adapter as its state. Both the planned
// events and `send` go through here to keep the two forms in one place.
Json status_event(const Row& r, const std::string& type, const std::string& word) {
    bool plug_in = r.component == std::string("appodeal");
    return {{"type", type}, {plug_in ? "phase" : "status", word}};
}

// The row's component answering its first load with "loaded" 300 ms later; the show opens the ad at once
// and closes it 2 s later, or, without `closing`, sends nothing.
Json natives_of(const Row& r, bool closing) {
    // The row's own answers come first and the load and show plans are set on top, so an `extra`
    // entry under one of those two keys would be overwritten.
    Json plans = r.extra;
    bool plug_in = r.component == std::string("appodeal");
    // The plug-in is not told to report "loaded": its query returns true. The same plan key fits
    // the query at the preload and the one made again before the show.
    if (plug_in)
        plans[r.load] = {{"return", true}};
    else
        plans[key_of(r, r.load)] = {
            {"events", {{{"after", 300}, {"event", status_event(r, "interstitial", "loaded")}}}}};
    // An empty plan accepts the show without any event, so the ad neither opens nor closes by
    // itself and the audio test can send each word when it chooses.
    Json show = Json::object();
    if (closing)
        show = {{"events",
                 {{{"after", 0}, {"event", status_event(r, "interstitial", r.started)}},
                  {{"after", 2000}, {"event", status_event(r, "interstitial", r.ended)}}}}};
    plans[key_of(r, r.show)] = show;
    // One pair makes an object with the component as its key. For a bridge row that component is
    // `zorbilLib`, and the keys inside it carry the bridge's entry.
    Json natives = {{r.component, plans}};
    // Without its extension Chartboost falls back on the bridge.
    if (r.bridge == std::string("Chartboost")) natives["zorbil.lib_ads.chartboost"] = false;
    return natives;
}

// Play and amazon rows both run as Android; only itunes changes the platform name.
platform::Device device_of(const Row& r) {
    return ads_game::device(r.store == std::string("itunes") ? "iPhone OS" : "Android");
}

// The game started on the row's target with its one network, the first preload answered, the title on
// screen.
void start(AdsGame& game, const Row& r, bool closing) {
    // The document and the plans are handed over together with the arguments, because the network
    // starts and preloads during startup and its answers have to be in place by then.
    game.start(ads_game::document(Json::array({r.entry}), "play_button", r.store), natives_of(r, closing),
               r.args, device_of(r));
    game.until_started();
    // Leaves room for the load's answer, which comes 300 ms after the call, so that the ad is
    // ready before a test taps Play.
    game->wait(1500);
}

// The row's network calls as {call, args}, the debug switch left out, between two times.
std::vector<Json> journal(const AdsGame& game, const Row& r, double from, double to) {
    // Both bounds are inclusive, so a caller that splits the trace at a time has to shift one of
    // them, as the first test does with `at - 1`.
    std::vector<Json> out;
    for (const Json& e : game->events("native_ad")) {
        double t = e["t"];
        // The debug switch is dropped here because the first test counts it separately, which
        // keeps its place among the start calls out of the comparison.
        if (e["network"] != trace_name(r) || t < from || t > to || e["call"] == "SetDebugMode") continue;
        // A bridge component serves more than one network under one trace name, so only the calls
        // to this row's entry are kept.
        if (r.bridge[0] && e["call"] != r.bridge) continue;
        out.push_back(Json::array({e["call"], e["args"]}));
    }
    return out;
}

// Returns the first time the hook was offered, so later offers do not move the window. The -1 for
// a hook that never came lies below the trace's start at 0, which is what the first test asserts
// against.
double time_of_hook(const AdsGame& game, const std::string& name) {
    for (const Json& e : game->events("hook"))
        if (e["name"] == name) return e["t"];
    return -1;
}

// Each row gets a new game, so no calls or answers carry over. The trace is cut at the hook: what
// comes before must be the start and the preload, what lies between the hook and the close must be
// the show.
TEST(LibAdsNetworksShow, EachStartsLoadsAndShowsAtThePlayButton) {
    for (const Row& r : rows()) {
        SCOPED_TRACE(r.what);
        AdsGame game;
        start(game, r, true);
        game->tap_image("menu/button_start.png");
        // Outlasts the planned close, 2000 ms after the show, so the whole life of the ad is in
        // the trace when it is read.
        game->wait(3000);
        double at = time_of_hook(game, "play_button");
        ASSERT_GE(at, 0) << "the Play button offers its hook";
        std::vector<Json> before = r.start;
        before.insert(before.end(), r.preload.begin(), r.preload.end());
        // `journal` includes its upper bound, and the show's calls can carry the hook's own time.
        // With the hook at 5000 this window ends at 4999 and the one for the show begins at 5000.
        EXPECT_EQ(journal(game, r, 0, at - 1), before);
        // The answers of this network, each reduced to its action and success.
        std::vector<Json> answers;
        // Stays -1 if no close is answered. The window for the show then ends before it begins,
        // comes out empty and fails against the row's list.
        double closed = -1;
        for (const Json& a : game->events("ad_answer")) {
            const Json& ev = a["event"];
            if (ev.value("provider", "") != provider_of(r)) continue;
            // An answer without "success" is recorded as null, which is why the displayed and
            // closed answers are expected with `nullptr` while the preload has true.
            answers.push_back(Json::array({ev["name"], ev["action"], ev.value("success", Json())}));
            // Only the first close sets the end of the window, so a second one could not stretch
            // it.
            if (ev["action"] == "closed" && closed < 0) closed = a["t"];
        }
        // The comparison is exact in order and number: a second preload answer, or a close
        // reported twice, within the waited time fails the row.
        EXPECT_EQ(answers, (std::vector<Json>{{"interstitial_event", "preload", true},
                                              {"interstitial_event", "displayed", nullptr},
                                              {"interstitial_event", "closed", nullptr}}));
        // Ending at the close keeps out calls made later, such as a load for the next ad.
        EXPECT_EQ(journal(game, r, at, closed), r.shown);
        std::vector<Json> switches;
        for (const Json& e : game.calls(trace_name(r), "SetDebugMode")) switches.push_back(e["args"]);
        // Where the switch is expected it must be called exactly once, with false. The bridge and
        // Appodeal rows expect no such call at all.
        EXPECT_EQ(switches, r.debug_switch ? std::vector<Json>{{false}} : std::vector<Json>{});
    }
}

// Sends one native word of the row's interstitial as its component does.
void send(const Row& r, const std::string& word) {
    // Takes effect without a wait: the audio test reads the volume straight after sending the
    // network's own start word. The bridge's entry goes along so that the word is sent for this
    // row's network.
    native::stand_in(r.component)->send(status_event(r, "interstitial", word), r.bridge);
}

size_t all_channels(const AdsGame& game, const char* ev) {
    size_t n = 0;
    // Each match adds 1, as the comparison yields 0 or 1. Channel 0 stands for all channels: one
    // pause recorded there leaves the music on channel 1 paused.
    for (const Json& e : game->events(ev)) n += e["channel"] == 0;
    return n;
}

// Four steps in a fixed order: foreign start words, the own start word, foreign end words, the own
// end word. Foreign words go first each time, since after the own word the state they must not
// cause would already be there.
TEST(LibAdsNetworksShow, OnItunesOnlyTheNetworksOwnWordsSilenceTheAudio) {
    const std::vector<std::string> start_words = {"opened", "displayed"};
    const std::vector<std::string> end_words = {"closed", "finished", "show_interstitial_closed"};
    for (const Row& r : rows()) {
        if (r.store != std::string("itunes")) continue;
        SCOPED_TRACE(r.what);
        AdsGame game;
        // Without the planned close the show is called but nothing reports it, so the music must
        // still be playing until a word is sent by hand.
        start(game, r, false);
        game->tap_image("menu/button_start.png");
        game->wait(200);
        // The upper bound of 1e12 lies far beyond the run and only means no limit. Without this
        // check a show that never happened could pass for one that rightly left the audio alone.
        ASSERT_FALSE(journal(game, r, time_of_hook(game, "play_button"), 1e12).empty()) << "shown";
        ASSERT_TRUE(audio::is_playing(1)) << "the music plays";
        // For a row that starts on "opened" this sends "displayed", and the other way round.
        for (const std::string& w : start_words)
            if (w != r.started) send(r, w);
        game->wait(100);
        EXPECT_EQ(all_channels(game, "sound_pause"), 0u);
        EXPECT_EQ(audio::master_volume(), 1);
        send(r, r.started);
        EXPECT_EQ(all_channels(game, "sound_pause"), 1u);
        EXPECT_TRUE(audio::is_paused(1));
        // The volume goes to 0.0001 and not to 0, and it is there as soon as the word arrives,
        // with no wait for a fade.
        EXPECT_EQ(audio::master_volume(), 0.0001);
        // With "finished" as the own word, as for Unity Ads, both "closed" and
        // "show_interstitial_closed" are sent here and must change nothing.
        for (const std::string& w : end_words)
            if (w != r.ended) send(r, w);
        // Longer than the delay of about a second before the audio returns, so a resume wrongly
        // set off by a foreign word would have happened by now.
        game->wait(1500);
        EXPECT_EQ(all_channels(game, "sound_resume"), 0u);
        EXPECT_EQ(audio::master_volume(), 0.0001);
        send(r, r.ended);
        // Together with the 40 ms below this brackets the delay: still silent 980 ms after the end
        // word, restored by 1020 ms.
        game->wait(980);
        EXPECT_EQ(all_channels(game, "sound_resume"), 0u);
        EXPECT_TRUE(audio::is_paused(1));
        game->wait(40);
        EXPECT_EQ(all_channels(game, "sound_resume"), 1u);
        EXPECT_TRUE(audio::is_playing(1));
        EXPECT_EQ(audio::master_volume(), 1);
    }
}

// The built-in documents, the download answered with no document: every network they list starts, and
// their first preload goes to the house ads, whose failed creative request answers "noads" and moves the
// waterfall on to the next entry at once.
TEST(LibAdsNetworksShow, TheBuiltInDocumentsAskTheHouseAdsFirst) {
    // The two cases fail the house ads in different ways, by a refusal in the reply and by a
    // connection that nothing accepts; both have to lead to the same "noads" step.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* platform;
        bool house_answers;  // the house-ads server answers a failed request; else nothing listens
        const char* house_app;
        std::vector<std::string> started;
        const char* next;  // the network of the second entry, loaded at the house ads' answer
    };
    const std::vector<Case> cases = {
        {"play",
         {},
         "Android",
         true,
         "11",
         {"admob", "applovin", "ironsource", "superawesome", "unityads"},
         "applovin"},
        {"itunes", kItunes, "iPhone OS", false, "12", {"admob", "applovin", "unityads"}, "admob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeServer house;
        house.route("/zorbil_xp.php", {.body = R"({"success":false,"info":"no campaign"})"});
        // The server object exists in both cases, but with `closed_port` the game is pointed
        // elsewhere, so its request list is only read when `house_answers` is set.
        int port = c.house_answers ? house.port() : fake::FakeServer::closed_port();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--set", "house_ads_host=127.0.0.1:" + std::to_string(port)});
        AdsGame game;
        game.start(Json("no document"), Json::object(), args, ads_game::device(c.platform));
        game.until_started();
        game->wait(1000);
        // Polls for up to 5000 ms more and stops at the first answer, so a slow failure of the
        // connection is tolerated without lengthening the quick case.
        for (int i = 0; i < 50 && game->events("ad_answer").empty(); ++i) game->wait(100);
        std::vector<std::string> started;
        for (const Json& e : game->events("native_ad"))
            if (e["call"] == "init" && e["network"] != "zorbilLib") started.push_back(e["network"]);
        // The order in which the networks start is not part of the check, so the lists in the
        // cases have to be in alphabetical order. Duplicates stay, so a network started twice
        // still fails.
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, c.started);
        if (c.house_answers) {
            std::vector<std::string> creatives;
            // `rfind` with position 0 tests the beginning of the query only: requests starting
            // with "ref=" are left out, and the rest count as requests for a creative.
            for (const auto& r : house.requests())
                if (r.query.rfind("ref=", 0) != 0) creatives.push_back(r.query);
            ASSERT_EQ(creatives.size(), 1u);
            // The "&" on both sides makes the whole value match: "&a=11&" is not found in a query
            // holding "&a=110&".
            EXPECT_NE(creatives[0].find(std::string("&a=") + c.house_app + "&"), std::string::npos)
                << creatives[0];
        }
        std::vector<Json> answers = game->events("ad_answer");
        ASSERT_FALSE(answers.empty());
        const Json& first = answers[0]["event"];
        EXPECT_EQ(first["provider"], "zorbil");
        EXPECT_EQ(first["action"], "preload");
        EXPECT_EQ(first["success"], false);
        // The second entry is asked in the same frame.
        std::vector<Json> loads;
        for (const Json& e : game->events("native_ad"))
            if (e["call"] == "load_interstitial") loads.push_back(e);
        ASSERT_FALSE(loads.empty());
        // The first load in the whole trace is taken, not the first after the answer, so a network
        // asked before the house ads had failed would be caught here by its name or, below, by its
        // time.
        EXPECT_EQ(loads[0]["network"], c.next);
        EXPECT_EQ(loads[0]["t"], answers[0]["t"]);
    }
}

}  // namespace
