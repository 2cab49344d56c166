// The adapters as the ad library drives them in a whole game: a loopback settings server lists one network,
// and the trace shows that network's start and its first load with the arguments they carry, on a target
// or in a provider mode that loads it.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/native_components.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;

constexpr const char* kPath = "/ads/get_settings_v3.php";

// The flag `iphone` and the arguments have to agree: the flag sets the device and the store list
// that gets the entry, while the target itself comes from "targetPlatform=itunes" in `args`.
struct Case {
    const char* what;
    std::vector<std::string> args;  // beyond the settings host
    bool iphone;
    Json entry;                  // the one entry of the document (`pr` 1)
    // Where this is "1", the applovin, inmobi and unityads cases expect a last init argument of
    // true or 1; applovin with "0" expects false there.
    const char* eu;              // the document's `eu`
    // This can differ from the entry's `p`: the document lists "superawesome2", but the calls are
    // traced under "superawesome".
    const char* network;         // the component as traced
    // Left empty by the tests that look at answers or at the bridge instead of comparing this
    // list.
    std::vector<Json> expected;  // its calls, {call, args}, from the start to the first load
};

class AdaptersRun : public testing::Test {
  protected:
    // The server and the directory belong to the fixture, so they outlive the harness that a test
    // holds in a local variable, and the game can use both for as long as it runs.
    fake::FakeServer server;
    harness::TempDir dir{"tavrello-natives"};

    // Starts the game, lets the library start and parse the served document, then waits for the first
    // preload of the entry's unit.
    std::unique_ptr<harness::Harness> run(const Case& c, const Json& natives = nullptr) {
        // The document maps each store to a list of entries under `s`. Only the store chosen by
        // `iphone` gets a list here, and that list has a single entry, so no second network
        // competes for the load.
        Json doc = {{"a", "tavrello"}, {"eu", c.eu}, {"h", "play_button"}};
        std::string store = c.iphone ? "itunes" : "play";
        // Copied because the case is const and the priority member is added here; the copy's `ty`
        // also picks the last wait below.
        Json entry = c.entry;
        entry["pr"] = 1;
        doc["s"][store] = Json::array({entry});
        server.route(kPath, {.body = doc.dump()});
        // The server's port is known only at run time, so the host setting is put together here.
        // The case's own arguments follow it.
        std::vector<std::string> args = {"--set",
                                         "ads_settings_host=127.0.0.1:" + std::to_string(server.port()),
                                         "--set", "network_mode=http://"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (!natives.is_null()) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the harness is built with its path.
            std::ofstream(dir / "natives.json") << natives.dump();
            args.insert(args.end(), {"--natives", (dir / "natives.json").string()});
        }
        platform::Device device;
        if (c.iphone) device.platform = "iPhone OS";
        harness::Options o = harness::app(args, device);
        // Without the publisher's utilities the library does not wait for an advertising id.
        o.start = [] {
            // The component has to be withdrawn before the game starts, which is why the harness
            // gets its own start function here.
            platform::native::withdraw("zorbil.nativeutils");
            root::start_game();
        };
        auto h = std::make_unique<harness::Harness>(o);
        // The first wait passes the library's start, five seconds in, by 100 ms, and the second
        // leaves 900 ms for the document to arrive and be parsed. The last one reaches the first
        // preload, which takes longer for a rewarded video: 26000 ms in all against 23000 ms for
        // the other types, "interstitial_video" included.
        h->wait(5100);
        h->wait(900);
        h->wait(entry["ty"] == "rewarded_video" ? 20000 : 17000);
        return h;
    }
    // Gives the network's calls in trace order, each as a pair of name and argument list, such as
    // ["init", ["key", false, false]]. This is the shape of `expected`, so the two can be compared
    // directly.
    static std::vector<Json> calls(const harness::Harness& h, const std::string& network) {
        std::vector<Json> out;
        for (const Json& e : h.events("native_ad"))
            if (e["network"] == network) out.push_back(Json{e["call"], e["args"]});
        return out;
    }
};

// A null `sid` leaves the member out, while an empty string keeps it. The first two applovin cases
// rely on this: one serves an empty zone and expects it as the load's argument, the other serves
// none and expects a load without arguments.
Json entry(const char* p, const char* ty, Json pid, Json sid) {
    Json e = {{"p", p}, {"ty", ty}, {"pid", pid}};
    if (!sid.is_null()) e["sid"] = sid;
    return e;
}

TEST_F(AdaptersRun, EachNetworkStartsAndMakesItsFirstLoad) {
    const std::vector<std::string> itunes = {"--set", "targetPlatform=itunes"};
    const std::vector<std::string> fyber_mode = {"--set", "ads_provider_mode=fyber"};
    const std::vector<std::string> appodeal_mode = {"--set", "ads_provider_mode=appodeal"};
    // Each list runs from the debug switch through init to the first load, and Json::array()
    // stands for a call traced with no arguments. The load's name depends on both network and
    // type: "interstitial_video" becomes load_skippable_video, a rewarded video on ironsource
    // shows as is_video_loaded, and chartboost's interstitial is a plain load. Fyber and
    // chartboost appear only with a provider mode set.
    const std::vector<Case> cases = {
        {"applovin on play with an empty zone",
         {},
         false,
         entry("applovin", "interstitial", "pre-set", ""),
         "0",
         "applovin",
         {{"SetDebugMode", {false}},
          {"init", {false, false}},
          {"set_test_mode", {false}},
          {"load_interstitial", {""}}}},
        {"applovin on itunes, rewarded, without a zone",
         itunes,
         true,
         entry("applovin", "rewarded_video", "pre-set", nullptr),
         "1",
         "applovin",
         {{"SetDebugMode", {false}},
          {"init", {false, true}},
          {"set_test_mode", {false}},
          {"load_video", Json::array()}}},
        {"inmobi on play",
         {"--set", "inmobi_account_id=acc"},
         false,
         entry("inmobi", "interstitial", "1500", nullptr),
         "1",
         "inmobi",
         {{"SetDebugMode", {false}}, {"init", {"acc", false, 1}}, {"load_interstitial", {"1500"}}}},
        {"ironsource on play",
         {},
         false,
         entry("ironsource", "interstitial", "key", "DefaultInterstitial"),
         "0",
         "ironsource",
         {{"SetDebugMode", {false}}, {"init", {"key", false, false}}, {"load_interstitial", Json::array()}}},
        {"ironsource on itunes, rewarded",
         itunes,
         true,
         entry("ironsource", "rewarded_video", "key", "DefaultRewardedVideo"),
         "0",
         "ironsource",
         {{"SetDebugMode", {false}}, {"init", {"key", false, false}}, {"is_video_loaded", Json::array()}}},
        {"mytarget on play",
         {},
         false,
         entry("mytarget", "interstitial", "x", "204"),
         "0",
         "mytarget",
         {{"SetDebugMode", {false}}, {"init", {false, false}}, {"load_interstitial", {"204"}}}},
        {"superawesome on play, under its document key",
         {},
         false,
         entry("superawesome2", "interstitial_video", "10002", nullptr),
         "0",
         "superawesome",
         {{"SetDebugMode", {false}},
          {"init", Json::array()},
          {"set_test_mode", {false}},
          {"load_skippable_video", {"10002"}}}},
        {"unityads on itunes",
         itunes,
         true,
         entry("unityads", "interstitial_video", "100002", "defaultZone"),
         "1",
         "unityads",
         {{"SetDebugMode", {false}},
          {"init", {"100002", false, false, true}},
          {"load_skippable_video", {"defaultZone"}}}},
        {"fyber in its mode on play",
         fyber_mode,
         false,
         entry("fyber", "interstitial", "app", "token"),
         "0",
         "fyber",
         {{"SetDebugMode", {false}}, {"init", {"app", "token"}}, {"load_interstitial", Json::array()}}},
        {"chartboost in the appodeal mode",
         appodeal_mode,
         false,
         entry("chartboost", "interstitial", "app", "sig"),
         "0",
         "chartboost",
         {{"SetDebugMode", {false}}, {"init", {"app", "sig"}}, {"load", Json::array()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new game, and the harness is destroyed at the end of the pass, before
        // the next case sets its own document on the shared server.
        auto h = run(c);
        // The whole list is compared, so an extra call, a missing one or a different order fails,
        // not just a wrong argument.
        EXPECT_EQ(calls(*h, c.network), c.expected);
    }
}

TEST_F(AdaptersRun, OnItunesFyberStartsAndLoadsThroughTheBridge) {
    // The name, network and expected calls stay empty because the test reads the trace itself.
    Case c = {"",   {"--set", "targetPlatform=itunes", "--set", "ads_provider_mode=fyber"},
              true, entry("fyber", "interstitial", "app", "token"),
              "0",  "",
              {}};
    auto h = run(c);
    std::vector<Json> fyber;
    // On the bridge the network's name is the call and the operation is its first argument, so
    // init is traced as "Fyber" with ["init", "app", "token"]. Other calls on the bridge are
    // skipped.
    for (const Json& call : calls(*h, "zorbilLib"))
        if (call[0] == "Fyber") fyber.push_back(call[1]);
    EXPECT_EQ(fyber, (std::vector<Json>{{"init", "app", "token"}, {"load_interstitial"}}));
    // The extension component must stay untouched, or the network would be driven by two routes.
    EXPECT_TRUE(calls(*h, "fyber").empty());
}

// Two networks answer a rewarded preload themselves, from inside the load call.
TEST_F(AdaptersRun, RewardedPreloadsAnsweredInsideTheLoadCall) {
    // Neither case passes a natives plan, so no planned event can be the source of the answer. The
    // chartboost case also turns native extensions off.
    const std::vector<Case> cases = {
        {"ironsource", {}, false, entry("ironsource", "rewarded_video", "key", "R"), "0", "ironsource", {}},
        {"chartboost",
         {"--set", "ads_provider_mode=appodeal", "--set", "nativeExtensions=false"},
         false,
         entry("chartboost", "rewarded_video", "app", "sig"),
         "0",
         "chartboost",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = run(c);
        std::vector<Json> answers = h->events("ad_answer");
        // A fatal check, because the lines below index the first answer.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["event"]["name"], "video_event");
        EXPECT_EQ(answers[0]["event"]["provider"], c.network);
        EXPECT_EQ(answers[0]["event"]["action"], "preload");
        EXPECT_EQ(answers[0]["event"]["success"], false);
    }
}

// A natives plan answers each network's first load 300 ms later, and its adapter passes the answer on.
TEST_F(AdaptersRun, APlannedLoadedBecomesTheNetworksPreloadAnswer) {
    // The component is the full name that a natives plan uses, while the network inside `run` is
    // the short one found in the trace and in the answer's provider.
    struct Planned {
        Case run;
        const char* component;
        const char* op;
    };
    const std::vector<std::string> itunes = {"--set", "targetPlatform=itunes"};
    // Fyber appears twice because its route depends on the target: its own component on play, and
    // the bridge on itunes, where the operation is planned as "Fyber.load_interstitial". The
    // operation has to be the one the adapter really calls for the entry's type, as with
    // load_skippable_video for unityads, or the planned event is never set off.
    const std::vector<Planned> cases = {
        {{"applovin", {}, false, entry("applovin", "interstitial", "pre-set", ""), "0", "applovin", {}},
         "zorbil.lib_ads.applovin",
         "load_interstitial"},
        {{"inmobi", {}, false, entry("inmobi", "interstitial", "1500", nullptr), "0", "inmobi", {}},
         "zorbil.lib_ads.inmobi",
         "load_interstitial"},
        {{"ironsource", itunes, true, entry("ironsource", "interstitial", "key", "D"), "0", "ironsource", {}},
         "zorbil.lib_ads.ironsource",
         "load_interstitial"},
        {{"mytarget", itunes, true, entry("mytarget", "interstitial", "x", "204"), "0", "mytarget", {}},
         "zorbil.lib_ads.mytarget",
         "load_interstitial"},
        {{"superawesome",
          {},
          false,
          entry("superawesome2", "interstitial", "10001", nullptr),
          "0",
          "superawesome",
          {}},
         "zorbil.lib_ads.superawesome",
         "load_interstitial"},
        {{"unityads",
          {},
          false,
          entry("unityads", "interstitial_video", "1", "defaultZone"),
          "0",
          "unityads",
          {}},
         "zorbil.lib_ads.unityads",
         "load_skippable_video"},
        {{"chartboost",
          {"--set", "ads_provider_mode=appodeal"},
          false,
          entry("chartboost", "interstitial", "app", "sig"),
          "0",
          "chartboost",
          {}},
         "zorbil.lib_ads.chartboost",
         "load"},
        {{"fyber",
          {"--set", "ads_provider_mode=fyber"},
          false,
          entry("fyber", "interstitial", "app", "t"),
          "0",
          "fyber",
          {}},
         "zorbil.lib_ads.fyber",
         "load_interstitial"},
        {{"fyber",
          {"--set", "targetPlatform=itunes", "--set", "ads_provider_mode=fyber"},
          true,
          entry("fyber", "interstitial", "app", "t"),
          "0",
          "fyber",
          {}},
         "zorbilLib",
         "Fyber.load_interstitial"},
    };
    for (const Planned& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " " + c.op);
        // The plan nests component, operation and a list of events, each with its delay in
        // milliseconds. The event holds just a type and a status, so the provider, action and
        // success checked below are not simply copied from it.
        Json natives = {
            {c.component,
             {{c.op,
               {{"events", Json::array({{{"after", 300},
                                         {"event", {{"type", "interstitial"}, {"status", "loaded"}}}}})}}}}}};
        auto h = run(c.run, natives);
        // The event comes 300 ms after the load, so even a load made at the very end of the waits
        // in `run` is answered with 100 ms to spare.
        h->wait(400);
        std::vector<Json> answers = h->events("ad_answer");
        ASSERT_EQ(answers.size(), 1u);
        const Json& a = answers[0]["event"];
        EXPECT_EQ(a["name"], "interstitial_event");
        // For superawesome this is the short name, not the "superawesome2" of the served entry.
        EXPECT_EQ(a["provider"], c.run.network);
        EXPECT_EQ(a["action"], "preload");
        EXPECT_EQ(a["success"], true);
    }
}

}  // namespace
