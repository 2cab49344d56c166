// The Kidoz adapter over its extension's stand-in: its start with both account ids, loads without ids,
// the rewarded show asking the extension, and its own words answered whatever the event's provider.
#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

class KidozTest : public network_fixture::NetworkTest {
  protected:
    KidozTest() : NetworkTest("kidoz") {}
};

TEST_F(KidozTest, OperationsCallTheExtensionWithoutIds) {
    // Each row gives a label, the operation, its hook, the expected extension calls and the
    // expected actions. Two rows expect an init call although a start latches, so rows cannot
    // share a started adapter. Empty strings count as ids and are passed on, while a missing id or
    // false blocks the start and its report. "rewarded show not ready" plans no result, so the
    // show ends after the readiness query.
    const std::vector<OpCase> cases = {
        {"start", "init", {{"pid", "a"}, {"sid", "b"}}, {{"init", {"a", "b"}}}, {"init"}},
        {"start with empty ids", "init", {{"pid", ""}, {"sid", ""}}, {{"init", {"", ""}}}, {"init"}},
        {"start without the second id: no report", "init", {{"pid", "a"}}, {}, {}},
        {"start without the first id", "init", {{"sid", "b"}, {"pid", false}}, {}, {}},
        {"interstitial",
         "load_interstitial",
         Json::object(),
         {{"load_interstitial", Json::array()}},
         {"interstitial_load"}},
        {"interstitial ignores ids",
         "load_interstitial",
         {{"pid", "a"}, {"sid", "b"}},
         {{"load_interstitial", Json::array()}},
         {"interstitial_load"}},
        {"show",
         "show_interstitial",
         Json::object(),
         {{"show_interstitial", Json::array()}},
         {"interstitial_show"}},
        {"rewarded",
         "load_rewarded_video",
         Json::object(),
         {{"load_video", Json::array()}},
         {"rewarded_load"}},
        {"rewarded show not ready",
         "show_rewarded_video",
         Json::object(),
         {{"is_video_loaded", Json::array()}},
         {"rewarded_show"}},
        {"readiness", "is_rewarded_video_ready", Json::object(), {{"is_video_loaded", Json::array()}}, {}},
    };
    expect_operations(cases);
}

// A start that lacks an id still uses up the adapter's one start. A caller must therefore have
// both ids at the first init, since supplying them later has no effect.
TEST_F(KidozTest, AStartWithoutIdsStillListensAndLatches) {
    auto kidoz = make_adapter();
    kidoz->init({{"pid", "a"}});
    // Complete ids, but too late: the first init has latched, so no init call appears below.
    kidoz->init({{"pid", "a"}, {"sid", "b"}});
    // SetDebugMode comes from building the adapter, not from init. The "start" row above does not
    // list it, and here it is the only call.
    EXPECT_EQ(calls(), (std::vector<Json>{{"SetDebugMode", {false}}}));
    extension()->send({{"type", "interstitial"}, {"status", "loaded"}});
    // One answer shows two things: the incomplete init did register the listener, and the second
    // init did not add another.
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(KidozTest, ARewardedShowShowsOnlyWhatTheExtensionHasLoaded) {
    native::Plan ready;
    ready.result = true;
    // plan() returns an empty string when it accepts the plan. The test stops otherwise, because
    // the show below would then fail for the wrong reason.
    ASSERT_EQ(extension()->plan("is_video_loaded", {ready}), "");
    auto kidoz = make_adapter();
    // Drops the SetDebugMode call made during construction, so the list below holds only the
    // readiness check and the show.
    clear();
    EXPECT_TRUE(kidoz->is_rewarded_video_ready({}));
    kidoz->show_rewarded_video({});
    // Readiness is not remembered. is_rewarded_video_ready() asks once, the show asks again for
    // itself, and only then comes show_video, which takes no arguments.
    EXPECT_EQ(calls(), (std::vector<Json>{{"is_video_loaded", Json::array()},
                                          {"is_video_loaded", Json::array()},
                                          {"show_video", Json::array()}}));
}

TEST_F(KidozTest, ItsOwnWordsAreAnsweredWhateverTheProvider) {
    auto kidoz = make_adapter();
    kidoz->init({{"pid", "a"}, {"sid", "b"}});
    // Leaves out both "name" and "provider", so each row built with it also shows that the adapter
    // needs neither to accept an event from its extension.
    auto ev = [](const char* type, const char* status) {
        return Json{{"type", type}, {"status", status}, {"info", "why"}};
    };
    // After the payload come the answer's name, action and success, then a flag and the analytics
    // action. A null success is for answers without that field. For example, rewardedVideo with
    // "failed" gives video_event, "preload", false and "rewarded_noads". Failure is spelled
    // "failed" here, so the standard "noads" gives nothing, just as "reward" takes the place of
    // "show_video_finished". The last row sends an array instead of an object, which must be
    // ignored too.
    const std::vector<EventCase> cases = {
        {ev("interstitial", "loaded"), "interstitial_event", "preload", true, false, "interstitial_loaded"},
        {ev("interstitial", "failed"), "interstitial_event", "preload", false, false, "interstitial_noads"},
        {ev("interstitial", "closed"), "interstitial_event", "closed", nullptr, false, "interstitial_closed"},
        {ev("interstitial", "displayed"), "interstitial_event", "displayed", nullptr, false,
         "interstitial_displayed"},
        {ev("banner", "loaded"), "banner_event", "show", true, false, "banner_loaded"},
        {ev("banner", "failed"), "banner_event", "show", false, false, "banner_noads"},
        {ev("panelView", "loaded"), "panel_event", "preload", true, false, "panel_loaded"},
        {ev("panelView", "failed"), "panel_event", "preload", false, false, "panel_noads"},
        {ev("panelView", "closed"), "panel_event", "closed", nullptr, false, "panel_closed"},
        {ev("panelView", "displayed"), "panel_event", "displayed", nullptr, false, "panel_displayed"},
        {ev("rewardedVideo", "loaded"), "video_event", "preload", true, false, "rewarded_loaded"},
        {ev("rewardedVideo", "failed"), "video_event", "preload", false, false, "rewarded_noads"},
        {ev("rewardedVideo", "reward"), "video_event", "playback_ended", true, false, "rewarded_finished"},
        {ev("rewardedVideo", "closed"), "video_event", "closed", nullptr, false, "rewarded_closed"},
        {ev("rewardedVideo", "displayed"), "video_event", "displayed", nullptr, false, "rewarded_displayed"},
        // Another provider, none, or another event name inside: still Kidoz's.
        {{{"provider", "admob"}, {"type", "interstitial"}, {"status", "loaded"}},
         "interstitial_event",
         "preload",
         true,
         false,
         "interstitial_loaded"},
        {{{"provider", ""}, {"type", "rewardedVideo"}, {"status", "reward"}},
         "video_event",
         "playback_ended",
         true,
         false,
         "rewarded_finished"},
        {{{"name", "AdmobEvent"}, {"type", "banner"}, {"status", "loaded"}},
         "banner_event",
         "show",
         true,
         false,
         "banner_loaded"},
        // The standard words, other kinds and malformed fields give nothing.
        {ev("interstitial", "noads"), nullptr, nullptr, nullptr, false, nullptr},
        {ev("interstitial", "opened"), nullptr, nullptr, nullptr, false, nullptr},
        {ev("interstitial", "clicked"), nullptr, nullptr, nullptr, false, nullptr},
        {ev("rewardedVideo", "show_video_finished"), nullptr, nullptr, nullptr, false, nullptr},
        {ev("rewardedVideo", "show_video_aborted"), nullptr, nullptr, nullptr, false, nullptr},
        {ev("panelView", "noads"), nullptr, nullptr, nullptr, false, nullptr},
        {ev("native", "loaded"), nullptr, nullptr, nullptr, false, nullptr},
        {{{"type", "interstitial"}}, nullptr, nullptr, nullptr, false, nullptr},
        {{{"type", 3}, {"status", "loaded"}}, nullptr, nullptr, nullptr, false, nullptr},
        {{{"type", "interstitial"}, {"status", nullptr}}, nullptr, nullptr, nullptr, false, nullptr},
        {Json::array({"interstitial", "loaded"}), nullptr, nullptr, nullptr, false, nullptr},
    };
    expect_events(cases);
}

TEST_F(KidozTest, ARewardThenCloseIsAFinishedPlaybackThenAClose) {
    auto kidoz = make_adapter();
    kidoz->init({{"pid", "a"}, {"sid", "b"}});
    // Clears what construction and init left, so the answers read below belong to the two events.
    clear();
    extension()->send({{"type", "rewardedVideo"}, {"status", "reward"}});
    extension()->send({{"type", "rewardedVideo"}, {"status", "closed"}});
    std::vector<Json> got = answers();
    // Stops the test on a wrong count, since got[0] and got[1] would otherwise read past the end.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["action"], "playback_ended");
    EXPECT_EQ(got[0]["success"], true);
    EXPECT_EQ(got[1]["action"], "closed");
    // The close carries no success field at all, so whether the reward was earned can be learned
    // only from the "playback_ended" answer before it.
    EXPECT_FALSE(got[1].contains("success"));
}

TEST_F(KidozTest, WithoutTheExtensionNothingIsCalledOrAnswered) {
    // Withdrawn before the adapter is built, so that construction also runs without the extension.
    native::withdraw("zorbil.lib_ads.kidoz");
    auto kidoz = make_adapter();
    kidoz->init({{"pid", "a"}, {"sid", "b"}});
    for (const char* op :
         {"load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video"})
        network_fixture::run(*kidoz, op, Json::object());
    // With nothing to ask, readiness is false and not an error.
    EXPECT_FALSE(kidoz->is_rewarded_video_ready({}));
    // Even the SetDebugMode call that construction normally makes is absent.
    EXPECT_EQ(calls(), std::vector<Json>{});
    EXPECT_EQ(answers(), std::vector<Json>{});
    // Requests are reported with or without the extension. The readiness check above adds no
    // entry, as it reports nothing in the normal case either.
    EXPECT_EQ(actions(), (std::vector<std::string>{"init", "interstitial_load", "interstitial_show",
                                                   "rewarded_load", "rewarded_show"}));
    // These operations are not offered by this adapter at all, which differs from being offered
    // and doing nothing.
    for (const char* op : {"load_banner", "load_video", "load_panel", "onSystemEvent"})
        EXPECT_FALSE(kidoz->offers(op)) << op;
}

}  // namespace
