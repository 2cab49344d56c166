// The Unity Ads adapter over its extension's stand-in: a start that waits for the game id, the skippable
// video serving the interstitial unit, placement-keyed calls behind readiness, and native words.
#include "lib_ads/lib_ads_unityads.hpp"

#include <gtest/gtest.h>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

constexpr const char* kComponent = "zorbil.lib_ads.unityads";

// Each test calls `make` before anything else, because the adapter does not exist until then.
// Native answers are scripted with `ready`, and events are sent in with `answers_to` or the shared
// case runner.
class UnityadsTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_unityads::Unityads> unityads;

    // The order matters: an adapter from an earlier call is dropped before the game is started
    // again, and the new one takes its context only after `start`.
    void make(std::vector<std::string> args = {}) {
        unityads.reset();
        start(std::move(args));
        unityads = std::make_unique<lib_ads_unityads::Unityads>(context());
    }
    // The placements the extension has ready, for both readiness queries.
    void ready(std::vector<std::string> placements) {
        native::Plan p;
        // The whole argument list is compared with a one-element array, so a query with an extra
        // argument counts as not ready. After `ready({"z"})`, ["z"] gives true and ["y"] false.
        // The placements are captured by value because the plan is used after this function has
        // returned.
        p.compute_result = [placements](const Json& args) {
            for (const std::string& pl : placements)
                if (args == Json{pl}) return Json(true);
            return Json(false);
        };
        // Both queries get the same plan, so a test tells the skippable and the rewarded video
        // apart by which query was called, not by its answer.
        for (const char* query : {"is_skippable_video_loaded", "is_video_loaded"})
            native::stand_in(kComponent)->plan(query, {p});
    }
    size_t answers_to(const char* type, const char* status) {
        // Marked before the event is delivered, so answers from earlier in the test are not
        // counted.
        size_t from = mark();
        deliver("UnityAdsEvent",
                {{"name", "UnityAdsEvent"}, {"provider", "unityads"}, {"type", type}, {"status", status}});
        return answers_since(from).size();
    }
};

// The steps run in order on one adapter. A missing `pid` and a `false` one both leave it unstarted
// and unreported, yet still able to start once an id arrives; after that a further `init` does
// nothing.
TEST_F(UnityadsTest, TheStartWaitsForAGameId) {
    make({"--set", "ads_test_mode=true"});
    utils->set_gdpr_request(true);
    expect_operations("unityads", "ads_unityads",
                      {
                          {"without game id",
                           [&] {
                               unityads->init({{"sid", "defaultZone"}});
                           },
                           {},
                           {}},
                          {"with a false game id",
                           [&] {
                               unityads->init({{"pid", false}});
                           },
                           {},
                           {}},
                          {"with the game id",
                           [&] {
                               unityads->init({{"pid", "100001"}, {"sid", "defaultZone"}});
                           },
                           {{"init", {"100001", true, false, true}}},
                           {"init"}},
                          {"again",
                           [&] {
                               unityads->init({{"pid", "100001"}});
                           },
                           {},
                           {}},
                      });
    // One answer after four `init` calls shows that the listener was added once.
    EXPECT_EQ(answers_to("interstitial", "loaded"), 1u);
}

// With native extensions off, `init` and the load still reach analytics but make no native call.
// As no listener is added either, a "loaded" event goes unanswered, and the readiness query gives
// false instead of failing.
TEST_F(UnityadsTest, WithoutTheExtensionTheStartNeitherCallsNorListens) {
    make({"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"});
    expect_operations("unityads", "ads_unityads",
                      {
                          {"init",
                           [&] {
                               unityads->init({{"pid", "1"}});
                           },
                           {},
                           {"init"}},
                          {"skippable",
                           [&] {
                               unityads->load_video({{"sid", "z"}});
                           },
                           {},
                           {"interstitial_load"}},
                      });
    EXPECT_EQ(answers_to("interstitial", "loaded"), 0u);
    EXPECT_FALSE(unityads->is_rewarded_video_ready({{"sid", "z"}}));
}

// This adapter serves the interstitial unit through `load_video` and `show_video`, so it must not
// offer the interstitial names. A caller has to ask `offers` before choosing the operation.
TEST_F(UnityadsTest, TheSkippableVideoServesTheInterstitialUnit) {
    make();
    EXPECT_FALSE(unityads->offers("load_interstitial"));
    EXPECT_FALSE(unityads->offers("show_interstitial"));
    EXPECT_FALSE(unityads->offers("load_banner"));
    for (const char* op : {"init", "load_video", "show_video", "load_rewarded_video", "show_rewarded_video",
                           "is_rewarded_video_ready"})
        EXPECT_TRUE(unityads->offers(op)) << op;
}

// Each row gives the expected native calls, then the expected analytics. The report comes before
// the placement check, so a row without a placement still has its analytics entry but an empty
// call list.
TEST_F(UnityadsTest, OperationsReportFirstThenNeedThePlacement) {
    make();
    unityads->init({{"pid", "1"}});
    // Only "z" is ready, so the rows that use "y" show a query answered with false and no show
    // after it.
    ready({"z"});
    expect_operations("unityads", "ads_unityads",
                      {
                          {"load skippable",
                           [&] {
                               // The placement is `sid`; the `pid` passed along does not reach the
                               // native call.
                               unityads->load_video({{"pid", "1"}, {"sid", "z"}});
                           },
                           {{"load_skippable_video", {"z"}}},
                           {"interstitial_load"}},
                          {"load skippable without placement",
                           [&] {
                               unityads->load_video({{"pid", "1"}});
                           },
                           {},
                           {"interstitial_load"}},
                          {"show skippable, ready",
                           [&] {
                               unityads->show_video({{"sid", "z"}});
                           },
                           {{"is_skippable_video_loaded", {"z"}}, {"show_skippable_video", {"z"}}},
                           {"interstitial_show"}},
                          {"show skippable, not ready",
                           [&] {
                               unityads->show_video({{"sid", "y"}});
                           },
                           {{"is_skippable_video_loaded", {"y"}}},
                           {"interstitial_show"}},
                          {"show skippable without placement",
                           [&] {
                               // A null `sid` counts as no placement, just like a missing one, and
                               // then not even the readiness query is made.
                               unityads->show_video({{"sid", nullptr}});
                           },
                           {},
                           {"interstitial_show"}},
                          {"load rewarded",
                           [&] {
                               // Mind the names: the adapter's `load_rewarded_video` calls the
                               // native "load_video", while its own `load_video` calls
                               // "load_skippable_video". The show operations cross over in the
                               // same way.
                               unityads->load_rewarded_video({{"sid", "z"}});
                           },
                           {{"load_video", {"z"}}},
                           {"rewarded_load"}},
                          {"load rewarded without placement",
                           [&] { unityads->load_rewarded_video({}); },
                           {},
                           {"rewarded_load"}},
                          {"show rewarded, ready",
                           [&] {
                               unityads->show_rewarded_video({{"sid", "z"}});
                           },
                           {{"is_video_loaded", {"z"}}, {"show_video", {"z"}}},
                           {"rewarded_show"}},
                          {"show rewarded, not ready",
                           [&] {
                               unityads->show_rewarded_video({{"sid", "y"}});
                           },
                           {{"is_video_loaded", {"y"}}},
                           {"rewarded_show"}},
                          {"show rewarded without placement",
                           [&] { unityads->show_rewarded_video({}); },
                           {},
                           {"rewarded_show"}},
                      });
}

// For the skippable video "finished" is the word that closes the interstitial; "closed" and
// "opened" are ignored, so a player that ends gives one closing answer. For rewarded video
// "show_video_error" has no answer here, unlike in the AdMob adapter.
TEST_F(UnityadsTest, NativeWordsEndTheSkippableVideoWithFinished) {
    make();
    unityads->init({{"pid", "1"}});
    std::vector<adapter_fixture::NativeCase> cases = {
        {"interstitial", "loaded", {"interstitial_event", "preload", true}, false, "interstitial_loaded"},
        {"interstitial", "noads", {"interstitial_event", "preload", false}, false, "interstitial_noads"},
        {"interstitial",
         "displayed",
         {"interstitial_event", "displayed", nullptr},
         false,
         "interstitial_displayed"},
        {"interstitial", "finished", {"interstitial_event", "closed", nullptr}, false, "interstitial_closed"},
        {"interstitial", "closed", nullptr, false, nullptr},
        {"interstitial", "opened", nullptr, false, nullptr},
        {"interstitial", "clicked", nullptr, false, nullptr},
        {"rewardedVideo", "loaded", {"video_event", "preload", true}, false, "rewarded_loaded"},
        {"rewardedVideo", "noads", {"video_event", "preload", false}, false, "rewarded_noads"},
        {"rewardedVideo",
         "show_video_started",
         {"video_event", "displayed", nullptr},
         false,
         "rewarded_displayed"},
        {"rewardedVideo",
         "show_video_finished",
         {"video_event", "playback_ended", true},
         false,
         "rewarded_finished"},
        {"rewardedVideo",
         "show_video_aborted",
         {"video_event", "playback_ended", false},
         false,
         "rewarded_aborted"},
        {"rewardedVideo", "show_video_error", nullptr, false, nullptr},
        {"rewardedVideo", "clicked", nullptr, false, nullptr},
        {"banner", "loaded", nullptr, false, nullptr},
    };
    // The shared foreign cases are added to this table so that they run against the same started
    // adapter as its own words.
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    expect_native_answers("UnityAdsEvent", "unityads", cases);
}

}  // namespace
