// The Chartboost adapter over its extension's stand-in and over the bridge's `Chartboost` entry: the start,
// interstitials behind `isLoaded`, the rewarded preload it answers itself, pause and teardown on the bridge,
// and native words.
#include "lib_ads/lib_ads_chartboost.hpp"

#include <gtest/gtest.h>

#include "lib_ads/lib_zorbil_win.hpp"
#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

constexpr const char* kComponent = "zorbil.lib_ads.chartboost";

// A test picks its route by how it builds the adapter: make gives the extension, on_bridge the
// bridge. One test can build several adapters in turn, and marks separate the calls of each step
// from what came before.
class ChartboostTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_chartboost::Chartboost> chartboost;

    void make(std::vector<std::string> args = {}, bool with_bridge = false) {
        // The old adapter goes before the program is started anew, so it never outlives the run
        // whose context it was given.
        chartboost.reset();
        start(std::move(args));
        // Without a bridge the context gets a null handle, which leaves the adapter only the
        // extension, if there is one.
        native::ComponentHandle bridge = with_bridge ? native::stand_in("zorbilLib") : nullptr;
        chartboost = std::make_unique<lib_ads_chartboost::Chartboost>(context(bridge));
    }
    void on_bridge(std::vector<std::string> args = {}) {
        // Switching native extensions off is what makes the adapter turn to the bridge. The
        // settings are added after the caller's own.
        args.insert(args.end(), {"--set", "nativeExtensions=false"});
        make(args, true);
    }
    // The key is the function's name on the extension, such as "isLoaded". The bridge has a single
    // "Chartboost" entry whose first argument names the operation, so there the key is
    // "Chartboost.isLoaded".
    static void plan(const char* component, const char* key, Json result) {
        native::Plan p;
        p.result = result;
        EXPECT_EQ(native::stand_in(component)->plan(key, {p}), "");
    }
    // The event that the adapter makes up itself when rewarded videos are not offered. The start
    // test also delivers it from outside, to see whether anything listens.
    static Json own_noads() {
        return {{"name", "ChartboostEvent"},
                {"provider", "chartboost"},
                {"type", "rewardedVideo"},
                {"status", "noads"}};
    }
};

// The first start decides for good. In the second and third rows an id is missing or null, and the
// complete start that follows still makes no "init" call and reports nothing.
TEST_F(ChartboostTest, TheStartNeedsBothIdsButItListensInAnyCase) {
    struct Case {
        Json params;
        std::vector<Json> calls;
        std::vector<std::string> analytics;
    };
    const std::vector<Case> cases = {
        {{{"pid", "app"}, {"sid", "sig"}}, {{"init", {"app", "sig"}}}, {"init"}},
        {{{"pid", "app"}}, {}, {}},
        {{{"sid", "sig"}, {"pid", nullptr}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.dump());
        make();
        size_t from = mark();
        chartboost->init(c.params);
        chartboost->init({{"pid", "app"}, {"sid", "sig"}});
        EXPECT_EQ(calls_since(from, "chartboost"), c.calls);
        EXPECT_EQ(analytics_since(from, "ads_chartboost"), c.analytics);
        deliver("ChartboostEvent", own_noads());
        // Exactly one answer shows two things: the adapter listens even without its ids, and two
        // starts do not leave two listeners.
        EXPECT_EQ(answers_since(from).size(), 1u);
    }
}

TEST_F(ChartboostTest, InterstitialsOnTheExtensionAndOnTheBridge) {
    struct Case {
        const char* name;
        bool bridge;
        Json loaded;
        const char* network;
        std::vector<Json> calls;
    };
    const std::vector<Case> cases = {
        {"extension, loaded",
         false,
         true,
         "chartboost",
         {{"load", Json::array()}, {"isLoaded", Json::array()}, {"show", Json::array()}}},
        {"extension, not loaded",
         false,
         false,
         "chartboost",
         {{"load", Json::array()}, {"isLoaded", Json::array()}}},
        {"bridge, loaded",
         true,
         true,
         "zorbilLib",
         {{"Chartboost", {"load"}}, {"Chartboost", {"isLoaded"}}, {"Chartboost", {"show"}}}},
        {"bridge, not loaded",
         true,
         false,
         "zorbilLib",
         {{"Chartboost", {"load"}}, {"Chartboost", {"isLoaded"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two steps run on both routes. Only the place of the planned answer and the
        // shape of the logged calls differ, as in {"load", []} against {"Chartboost", ["load"]}.
        if (c.bridge) {
            on_bridge();
            plan("zorbilLib", "Chartboost.isLoaded", c.loaded);
        } else {
            make();
            plan(kComponent, "isLoaded", c.loaded);
        }
        chartboost->init({{"pid", "app"}, {"sid", "sig"}});
        // The mark comes after the start, so its "init" call stays out of the compared list.
        size_t from = mark();
        chartboost->load_interstitial({});
        chartboost->show_interstitial({});
        EXPECT_EQ(calls_since(from, c.network), c.calls);
        // This query reaches the network too, so it comes after the calls have been compared.
        EXPECT_EQ(chartboost->isLoaded(), c.loaded == Json(true));
    }
}

TEST_F(ChartboostTest, AShowReportsAfterAskingAndShowsNothingWhenNothingIsLoaded) {
    // The adapter is not started and no answer is planned for "isLoaded". The show still asks and
    // is still reported, but goes no further.
    make();
    expect_operations("chartboost", "ads_chartboost",
                      {
                          {"show, nothing loaded",
                           [&] { chartboost->show_interstitial({}); },
                           {{"isLoaded", Json::array()}},
                           {"interstitial_show"}},
                      });
    EXPECT_FALSE(chartboost->isLoaded());
}

TEST_F(ChartboostTest, ARewardedPreloadWithoutRewardedSupportIsAnsweredAtOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool drop_load_video;
    };
    // Rewarded support can be missing in two ways: the extension lacks the function, or there is
    // no extension and no bridge either.
    const std::vector<Case> cases = {
        {"extension without load_video", {}, true},
        {"no extension", {"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.args);
        if (c.drop_load_video) {
            // The function is removed after the adapter was built, so the adapter has to look for
            // it at the time of the load.
            EXPECT_EQ(native::stand_in(kComponent)->leave_out("load_video"), "");
        }
        // Before the start nothing listens, so nothing answers.
        size_t from = mark();
        chartboost->load_rewarded_video({});
        EXPECT_TRUE(answers_since(from).empty());
        chartboost->init({{"pid", "app"}, {"sid", "sig"}});
        // A fresh mark keeps the start's own call and report out of the checks on the preload.
        from = mark();
        chartboost->load_rewarded_video({});
        EXPECT_TRUE(calls_since(from, "chartboost").empty());
        std::vector<Json> got = answers_since(from);
        // Must hold before got[0] is read. Exactly one answer is due, and it must already be there
        // when the load returns, as no time is allowed to pass.
        ASSERT_EQ(got.size(), 1u);
        // The made-up event travels inside the answer as "_event", the unsuccessful preload being
        // what the game acts on.
        EXPECT_EQ(got[0], (Json{{"name", "video_event"},
                                {"provider", "chartboost"},
                                {"action", "preload"},
                                {"success", false},
                                {"_event", own_noads()}}));
        EXPECT_EQ(analytics_since(from, "ads_chartboost"),
                  (std::vector<std::string>{"rewarded_load", "rewarded_noads"}));
        EXPECT_FALSE(chartboost->is_rewarded_video_ready({}));
    }
}

TEST_F(ChartboostTest, RewardedVideosGoThroughTheExtensionWhenItOffersThem) {
    make();
    chartboost->init({{"pid", "app"}, {"sid", "sig"}});
    plan(kComponent, "is_video_loaded", true);
    expect_operations("chartboost", "ads_chartboost",
                      {
                          {"load",
                           [&] { chartboost->load_rewarded_video({}); },
                           {{"load_video", Json::array()}},
                           {"rewarded_load"}},
                          {"show, ready",
                           [&] { chartboost->show_rewarded_video({}); },
                           {{"is_video_loaded", Json::array()}, {"show_video", Json::array()}},
                           {"rewarded_show"}},
                          {"show, not ready",
                           [&] {
                               // Replaces the earlier answer just before the show. The query is
                               // still made and the show still reported, but "show_video" must not
                               // follow.
                               plan(kComponent, "is_video_loaded", false);
                               chartboost->show_rewarded_video({});
                           },
                           {{"is_video_loaded", Json::array()}},
                           {"rewarded_show"}},
                          {"show, not offered",
                           [&] {
                               // Without "show_video" even the readiness query is skipped, yet the
                               // request is still reported. This row stands last because the
                               // function is not put back.
                               EXPECT_EQ(native::stand_in(kComponent)->leave_out("show_video"), "");
                               chartboost->show_rewarded_video({});
                           },
                           {},
                           {"rewarded_show"}},
                      });
}

// Four events are sent but at most three calls come of them: suspend gives "on_pause", resume
// "on_resume" and exit "destroy", while "applicationStart" gives none. The adapter is never
// started here, so these calls do not depend on init.
TEST_F(ChartboostTest, OnlyTheBridgeIsToldOfPauseResumeAndTeardownAndNotOnItunes) {
    struct Case {
        const char* name;
        bool bridge;
        std::vector<std::string> args;
        std::vector<Json> calls;
    };
    const std::vector<Case> cases = {
        {"bridge on play",
         true,
         {},
         {{"Chartboost", {"on_pause"}}, {"Chartboost", {"on_resume"}}, {"Chartboost", {"destroy"}}}},
        {"bridge on itunes", true, {"--set", "targetPlatform=itunes"}, {}},
        {"extension", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bridge)
            on_bridge(c.args);
        else
            make(c.args, true);
        size_t from = mark();
        for (const char* type :
             {"applicationSuspend", "applicationResume", "applicationStart", "applicationExit"})
            chartboost->onSystemEvent({{"type", type}});
        EXPECT_EQ(calls_since(from, "zorbilLib"), c.calls);
        EXPECT_TRUE(calls_since(from, "chartboost").empty());
    }
}

TEST_F(ChartboostTest, TheWindowsBridgeHasNoChartboostEntry) {
    chartboost.reset();
    start({"--set", "targetPlatform=windows", "--set", "showAds=true"});
    chartboost = std::make_unique<lib_ads_chartboost::Chartboost>(context(lib_zorbil_win::make()));
    chartboost->init({{"pid", "app"}, {"sid", "sig"}});
    chartboost->load_interstitial({});
    chartboost->show_interstitial({});
    chartboost->onSystemEvent({{"type", "applicationExit"}});
    EXPECT_TRUE(calls("zorbilLib").empty());
    EXPECT_TRUE(calls("chartboost").empty());
}

TEST_F(ChartboostTest, NativeWordsCarryNoInfoOnAFailedInterstitial) {
    make();
    // A start without ids is enough here, since the adapter listens in any case.
    chartboost->init({});
    // The added row gives the answer due for a failed interstitial: an unsuccessful preload,
    // reported as "interstitial_noads".
    auto cases = native_cases::with(
        native_cases::standard(),
        {{"interstitial", "noads", {"interstitial_event", "preload", false}, false, "interstitial_noads"}});
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    expect_native_answers("ChartboostEvent", "chartboost", cases);
    // The cache follows the rewarded words, yet readiness is the extension's.
    EXPECT_FALSE(chartboost->is_rewarded_video_ready({}));
}

}  // namespace
