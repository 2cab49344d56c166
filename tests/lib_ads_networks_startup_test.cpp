// The ad library loading the AdColony, Kidoz, Mobvista, Vungle and Appodeal adapters from a document its
// loopback settings server answers with, on the targets and provider modes that turn them on: each starts
// once with its own arguments and makes its own load call at the first preload. The networks that no
// switch table turns on are never loaded.
#include <gtest/gtest.h>

#include "platform/native_components.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

// The server answers the game's settings request at this path, so it has to match the path that
// the ad library asks for.
constexpr const char* kPath = "/ads/get_settings_v3.php";

// The `sid` key is written even when it is null, as for the Appodeal and startapp entries. Every
// entry has the same "pr", so the order in the list is what sets two entries of one network apart.
Json entry(const char* p, Json pid, Json sid, const char* ty = "interstitial") {
    return Json{{"p", p}, {"pid", pid}, {"sid", sid}, {"pr", 1}, {"ty", ty}, {"v", "12"}};
}

// A network that must stay off is described by empty `start`, `preload` and `answers` lists, which
// turns each comparison into a check that nothing happened.
struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* store;
    Json list;
    const char* network;        // as the trace names the component
    std::vector<Json> start;    // the calls up to the first preload, after the debug switch
    std::vector<Json> preload;  // the calls of the first interstitial preload
    std::vector<Json> answers;  // the answer events the preload gives at once
};

// The window takes in `from` but not `to`, so two windows that meet at one time share no call and
// lose none.
std::vector<Json> calls_of(const harness::Harness& h, const std::string& network, double from, double to) {
    std::vector<Json> out;
    for (const Json& e : h.events("native_ad")) {
        double t = e["t"];
        if (e["network"] == network && t >= from && t < to && e["call"] != "SetDebugMode")
            out.push_back(Json{e["call"], e["args"]});
    }
    return out;
}

// The clock is read relative to the network's `init`: one window covers everything before the
// first preload, the next the 200 ms around it. As the first window begins at 0 and `start` holds
// a single `init`, a second start would fail the case.
TEST(LibAdsNetworks, EachStartsOnceAndLoadsAtTheFirstPreload) {
    const std::string key = "0000000000000000000000000000000a";
    const Json appodeal_options = {{"appKey", "key"},
                                   {"testMode", false},
                                   {"autoCacheAds", true},
                                   {"supportedAdTypes", {"interstitial"}}};
    // The start arguments gather the zones of all the network's entries, the load only that of the
    // interstitial: entries with z1 and a rewarded z2 give `init` both, and `load_interstitial`
    // z1. No events are planned here, so AdColony on itunes never gets its start report and must
    // not call `set_test_mode`.
    const std::vector<Case> cases = {
        {"AdColony on amazon: the test mode right after the start",
         {"--set", "targetPlatform=amazon"},
         "amazon",
         Json::array({entry("adcolony", "app", "z1"), entry("adcolony", "app", "z2", "rewarded_video")}),
         "adcolony",
         {{"init", {"app", {"z1", "z2"}, false, false}}, {"set_test_mode", {false}}},
         {{"load_interstitial", {"z1", "app"}}},
         {}},
        {"AdColony on itunes: no test mode before the native start",
         {"--set", "targetPlatform=itunes"},
         "itunes",
         Json::array({entry("adcolony", "app", "z1")}),
         "adcolony",
         {{"init", {"app", {"z1"}, false, false}}},
         {{"load_interstitial", {"z1", "app"}}},
         {}},
        {"Kidoz on itunes",
         {"--set", "targetPlatform=itunes"},
         "itunes",
         Json::array({entry("kidoz", "a", "b")}),
         "kidoz",
         {{"init", {"a", "b"}}},
         {{"load_interstitial", Json::array()}},
         {}},
        {"Mobvista on itunes serves the renamed entries",
         {"--set", "targetPlatform=itunes"},
         "itunes",
         Json::array({entry("mobvista3", "app", "u")}),
         "mobvista",
         {{"init", {"app", key, false, false}}},
         {{"load_interstitial", {"u"}}},
         {}},
        {"Mobvista's old entries are disabled",
         {"--set", "targetPlatform=itunes"},
         "itunes",
         Json::array({entry("mobvista", "app", "u")}),
         "mobvista",
         {},
         {},
         {}},
        {"Vungle on itunes",
         {"--set", "targetPlatform=itunes"},
         "itunes",
         Json::array({entry("vungle", "app", "p1"), entry("vungle", "app", "p2", "rewarded_video")}),
         "vungle",
         {{"init", {"app", {"p1", "p2"}, false, false}}},
         {{"load_interstitial", {"p1"}}},
         {}},
        {"Vungle is off on play",
         {},
         "play",
         Json::array({entry("vungle", "app", "p1")}),
         "vungle",
         {},
         {},
         {}},
        {"Appodeal in its provider mode answers the preload at once",
         {"--set", "ads_provider_mode=appodeal"},
         "play",
         Json::array({entry("appodeal", "key", nullptr)}),
         "appodeal",
         {{"init", {"<function>", appodeal_options}}},
         {{"isLoaded", {"interstitial"}}},
         {{{"name", "interstitial_event"},
           {"provider", "appodeal"},
           {"action", "preload"},
           {"success", false}}}},
        {"Appodeal is not loaded outside its mode",
         {},
         "play",
         Json::array({entry("appodeal", "key", nullptr)}),
         "appodeal",
         {},
         {},
         {}},
        {"the Android-only networks are off in the built-in table",
         {},
         "play",
         Json::array({entry("startapp", "app", nullptr), entry("smaato", "p", "s")}),
         "startapp",
         {},
         {},
         {}},
        {"on amazon too",
         {"--set", "targetPlatform=amazon"},
         "amazon",
         Json::array({entry("avocarrot", "p", nullptr), entry("onemobile", "p", "s")}),
         "onemobile",
         {},
         {},
         {}},
        {"and the itunes table does not list them",
         {"--set", "targetPlatform=itunes"},
         "itunes",
         Json::array({entry("smaato", "p", "s")}),
         "smaato",
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeServer server;
        // The list is keyed by the store's name, so the amazon case serves {"amazon": [...]} under
        // "s". It has to be the store of the target set in `args`.
        Json doc = {{"a", "tavrello"}, {"uh", "6"}, {"h", "step_2"}, {"s", {{c.store, c.list}}}};
        server.route(kPath, {.body = doc.dump()});
        // The loopback server speaks plain HTTP, so the scheme is set along with the host and the
        // port it was given.
        std::vector<std::string> args = {"--set",
                                         "ads_settings_host=127.0.0.1:" + std::to_string(server.port()),
                                         "--set", "network_mode=http://"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        harness::Options o = harness::app(args);
        // The component has to be withdrawn before the game starts, so that startup already runs
        // without it.
        o.start = [] {
            native::withdraw("zorbil.nativeutils");
            root::start_game();
        };
        harness::Harness h(o);
        h.wait(5100);
        h.wait(900);
        std::vector<Json> inits;
        for (const Json& e : h.events("native_ad"))
            if (e["network"] == c.network && e["call"] == "init") inits.push_back(e);
        // When the network never starts there is no `init` to count from, and the time of the last
        // traced event takes its place. The windows then only have to be empty, so their exact
        // position matters little.
        double started = inits.empty() ? h.trace().back()["t"].get<double>() : inits[0]["t"].get<double>();
        // The first interstitial preload comes 17 s after the start.
        h.wait(started + 17000 - 6000 - 100);
        EXPECT_EQ(calls_of(h, c.network, 0, started + 16900), c.start);
        // Counted before the preload falls due, so the answers read below are only those that
        // arrive in the next 200 ms.
        size_t answered = h.events("ad_answer").size();
        h.wait(200);
        EXPECT_EQ(calls_of(h, c.network, started + 16900, started + 17100), c.preload);
        std::vector<Json> answers;
        for (size_t i = answered; i < h.events("ad_answer").size(); ++i)
            answers.push_back(h.events("ad_answer")[i]["event"]);
        // Only Appodeal answers within this time, because its `isLoaded` query returns at once,
        // here with no ad. The other networks wait for a native event that is not planned, so
        // their lists are empty.
        EXPECT_EQ(answers, c.answers);
    }
}

}  // namespace
