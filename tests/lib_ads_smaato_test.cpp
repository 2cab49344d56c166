// The Smaato adapter over its extension's stand-in, on the Android targets only: a start that waits for
// its id, loads that need both ids, the skippable video, and rewarded readiness from its own cache.
#include "lib_ads/lib_ads_smaato.hpp"

#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

class SmaatoTest : public network_fixture::NetworkTest {
  protected:
    SmaatoTest() : NetworkTest("smaato") {}
};

TEST_F(SmaatoTest, OperationsNeedBothIds) {
    // Shared by the rows that need a complete pair, so the rows with a single id stand out as the
    // ones where the load must be refused.
    const Json both = {{"pid", "p"}, {"sid", "s"}};
    // The names cross over: the library's load_video becomes load_skippable_video in the
    // extension, while load_rewarded_video becomes plain load_video; the show calls cross in the
    // same way. A rewarded show before a load still reports its action but does not reach the
    // extension, and readiness makes no call. A banner without an edge or size goes out as "top"
    // and "small".
    const std::vector<OpCase> cases = {
        {"start", "init", both, {{"init", {"p"}}}, {"init"}},
        {"start without id", "init", {{"sid", "s"}}, {}, {"init"}},
        {"interstitial",
         "load_interstitial",
         both,
         {{"load_interstitial", {"p", "s"}}},
         {"interstitial_load"}},
        {"interstitial without the second id", "load_interstitial", {{"pid", "p"}}, {}, {}},
        {"show",
         "show_interstitial",
         Json::object(),
         {{"show_interstitial", Json::array()}},
         {"interstitial_show"}},
        {"skippable video", "load_video", both, {{"load_skippable_video", {"p", "s"}}}, {"video_load"}},
        {"skippable video without the first id", "load_video", {{"sid", "s"}}, {}, {}},
        {"skippable show",
         "show_video",
         Json::object(),
         {{"show_skippable_video", Json::array()}},
         {"video_show"}},
        {"rewarded", "load_rewarded_video", both, {{"load_video", {"p", "s"}}}, {"rewarded_load"}},
        {"rewarded without the second id", "load_rewarded_video", {{"pid", "p"}}, {}, {}},
        {"rewarded show before any load", "show_rewarded_video", both, {}, {"rewarded_show"}},
        {"readiness asks nobody", "is_rewarded_video_ready", both, {}, {}},
        {"banner", "load_banner", both, {{"load_banner", {"p", "s", "top", "small"}}}, {"banner_load"}},
        {"banner without the first id", "load_banner", {{"sid", "s"}}, {}, {}},
        {"hide", "hide_banner", Json::object(), {{"hide_banner", Json::array()}}, {}},
    };
    expect_operations(cases);
}

TEST_F(SmaatoTest, ReadinessFollowsTheRewardedAnswersAndTheShow) {
    auto smaato = make_adapter();
    smaato->init({{"pid", "p"}});
    EXPECT_FALSE(smaato->is_rewarded_video_ready({}));
    // The "loaded" event alone turns readiness on; the test has not called a rewarded load, so the
    // flag follows the extension's words and not the adapter's own requests.
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    EXPECT_TRUE(smaato->is_rewarded_video_ready({}));
    clear();
    smaato->show_rewarded_video({});
    // The first show uses up the loaded video, so the second must not reach the extension: one
    // show_video call for two shows. Readiness is off again straight away, without waiting for a
    // closing event.
    smaato->show_rewarded_video({});
    EXPECT_EQ(calls(), (std::vector<Json>{{"show_video", Json::array()}}));
    EXPECT_FALSE(smaato->is_rewarded_video_ready({}));
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    // A later "noads" withdraws an earlier "loaded", so the last answer decides.
    extension()->send({{"type", "rewardedVideo"}, {"status", "noads"}});
    EXPECT_FALSE(smaato->is_rewarded_video_ready({}));
}

TEST_F(SmaatoTest, AStartWithoutIdLeavesItUnstarted) {
    auto made = make_adapter();
    auto* smaato = dynamic_cast<lib_ads_smaato::Smaato*>(made.get());
    ASSERT_NE(smaato, nullptr);
    // Without the "pid" key the start does not count, so started() stays false and a later init()
    // can still succeed.
    made->init({});
    EXPECT_FALSE(smaato->started());
    made->init({{"pid", ""}});
    EXPECT_TRUE(smaato->started());
    EXPECT_TRUE(smaato->show_skippable_video()) << "true whenever the extension is there";
}

TEST_F(SmaatoTest, NativeEventsFollowTheStandardMapping) {
    auto smaato = make_adapter();
    smaato->init({{"pid", "p"}});
    // Rewarded words are part of the set here, next to interstitials and banners, and the foreign
    // cases are checked in the same run.
    std::vector<EventCase> cases =
        network_fixture::standard_cases({"interstitial", "banner", "rewardedVideo"});
    for (const EventCase& c : network_fixture::foreign_cases("smaato")) cases.push_back(c);
    expect_events(cases);
}

TEST_F(SmaatoTest, WithoutNativeExtensionsNothingIsCalledOrAnswered) {
    restart({"--set", "nativeExtensions=false"});
    auto made = make_adapter();
    auto* smaato = dynamic_cast<lib_ads_smaato::Smaato*>(made.get());
    ASSERT_NE(smaato, nullptr);
    // Both ids are given to every operation, so the silence expected below cannot come from a
    // missing id; the disabled extensions are the only reason left.
    Json both = {{"pid", "p"}, {"sid", "s"}};
    made->init(both);
    for (const char* op : {"load_interstitial", "show_interstitial", "load_video", "show_video",
                           "load_rewarded_video", "show_rewarded_video", "load_banner", "hide_banner"})
        network_fixture::run(*made, op, both);
    // The same call returns true in the test of the start, where nothing had been loaded either,
    // so its result tells whether the extension is present and not whether a video was shown.
    EXPECT_FALSE(smaato->show_skippable_video());
    EXPECT_FALSE(made->is_rewarded_video_ready(both));
    // The extension calls and the answers are checked separately: the adapter must not make up a
    // failure answer for a load it could not pass on.
    EXPECT_EQ(calls(), std::vector<Json>{});
    EXPECT_EQ(answers(), std::vector<Json>{});
}

}  // namespace
