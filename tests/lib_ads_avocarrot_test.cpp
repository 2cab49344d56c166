// The Avocarrot adapter over its extension's stand-in, on the Android targets only: a start that takes only
// the test mode, loads that need the placement, shows that ask the extension, and its native words.
#include "lib_ads/lib_ads_avocarrot.hpp"

#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

class AvocarrotTest : public network_fixture::NetworkTest {
  protected:
    AvocarrotTest() : NetworkTest("avocarrot") {}
    // Plans one fixed answer for a readiness query, given back directly as the call's result. An
    // empty string from plan means that it was accepted. A failed ASSERT here leaves only this
    // helper, so the calling test would still run on.
    void ready(const char* query, bool answer) {
        native::Plan plan;
        plan.result = answer;
        ASSERT_EQ(extension()->plan(query, {plan}), "");
    }
};

// Each row gives a name, the operation, its hook, the exact extension calls expected and the words
// reported for it. A load without `pid` expects neither a call nor a report, while a show that is
// not ready is still reported after its query.
TEST_F(AvocarrotTest, OperationsPassThePlacementAndTheBannersEdgeAndSize) {
    const std::vector<OpCase> cases = {
        {"start takes the test mode alone",
         "init",
         {{"pid", "p"}, {"sid", "s"}},
         {{"init", {false}}},
         {"init"}},
        {"start without ids", "init", Json::object(), {{"init", {false}}}, {"init"}},
        {"interstitial",
         "load_interstitial",
         {{"pid", "p"}},
         {{"load_interstitial", {"p"}}},
         {"interstitial_load"}},
        {"interstitial without placement", "load_interstitial", {{"sid", "s"}}, {}, {}},
        {"show not ready",
         "show_interstitial",
         Json::object(),
         {{"is_interstitial_ready", Json::array()}},
         {"interstitial_show"}},
        {"rewarded", "load_rewarded_video", {{"pid", "p"}}, {{"load_video", {"p"}}}, {"rewarded_load"}},
        {"rewarded without placement", "load_rewarded_video", Json::object(), {}, {}},
        {"rewarded show not ready",
         "show_rewarded_video",
         {{"pid", "p"}},
         {{"is_video_ready", Json::array()}},
         {"rewarded_show"}},
        {"readiness", "is_rewarded_video_ready", Json::object(), {{"is_video_ready", Json::array()}}, {}},
        {"banner defaults",
         "load_banner",
         {{"pid", "p"}},
         {{"load_banner", {"p", "top", "small"}}},
         {"banner_load"}},
        {"banner at the bottom, large",
         "load_banner",
         {{"pid", "p"}, {"yAlign", "bottom"}, {"size", "large"}},
         {{"load_banner", {"p", "bottom", "large"}}},
         {"banner_load"}},
        {"banner without placement", "load_banner", {{"yAlign", "bottom"}}, {}, {}},
        {"hide", "hide_banner", Json::object(), {{"hide_banner", Json::array()}}, {}},
        {"system events do nothing", "onSystemEvent", {{"type", "applicationResume"}}, {}, {}},
    };
    expect_operations(cases);
}

TEST_F(AvocarrotTest, TheStartPassesTheTestModeSetting) {
    // The restart comes before the adapter is made, so that the adapter belongs to the run that
    // has the setting.
    restart({"--set", "ads_test_mode=true"});
    auto avocarrot = make_adapter();
    avocarrot->init({});
    avocarrot->init({});
    // The list covers construction and both starts. The whole list is compared, so a second "init"
    // call from the repeated start would fail here.
    EXPECT_EQ(calls(), (std::vector<Json>{{"SetDebugMode", {false}}, {"init", {true}}}));
}

TEST_F(AvocarrotTest, ShowsHappenOnlyWhenTheExtensionIsReady) {
    ready("is_interstitial_ready", true);
    ready("is_video_ready", true);
    auto made = make_adapter();
    // The banner show and the preload flag are reached through the concrete type. `made` keeps
    // ownership, so this pointer is good only while `made` lives.
    auto* avocarrot = dynamic_cast<lib_ads_avocarrot::Avocarrot*>(made.get());
    ASSERT_NE(avocarrot, nullptr);
    made->init({});
    // The loaded word raises the preload flag first, so that the check after the shows proves that
    // the rewarded show lowered it.
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    EXPECT_TRUE(avocarrot->rewarded_video_preloaded());
    // Drops the calls made by construction and the start, leaving only those of the two shows in
    // the list below.
    clear();
    made->show_interstitial({});
    made->show_rewarded_video({});
    EXPECT_EQ(calls(), (std::vector<Json>{{"is_interstitial_ready", Json::array()},
                                          {"show_interstitial", Json::array()},
                                          {"is_video_ready", Json::array()},
                                          {"show_video", Json::array()}}));
    EXPECT_FALSE(avocarrot->rewarded_video_preloaded());
    // Only the last call is compared here, because the log still holds the four calls of the shows
    // above.
    avocarrot->show_banner();
    EXPECT_EQ(calls().back(), (Json{"show_banner", Json::array()}));
}

TEST_F(AvocarrotTest, TheAsynchronousCheckKeepsTheExtensionsAnswer) {
    native::Plan plan;
    // `reply` goes to the function passed with the call, unlike `result`, which the call itself
    // returns. The adapter must therefore keep the answer when it arrives.
    plan.reply = true;
    ASSERT_EQ(extension()->plan("is_video_loaded", {plan}), "");
    auto made = make_adapter();
    auto* avocarrot = dynamic_cast<lib_ads_avocarrot::Avocarrot*>(made.get());
    ASSERT_NE(avocarrot, nullptr);
    clear();
    avocarrot->is_rewarded_video_ready_check_async();
    EXPECT_FALSE(avocarrot->rewarded_video_preloaded()) << "the answer comes on the next frame";
    h->wait(50);
    EXPECT_TRUE(avocarrot->rewarded_video_preloaded());
    // The log writes a passed callback as "<function>", so this also shows that the check handed
    // one over.
    EXPECT_EQ(calls(), (std::vector<Json>{{"is_video_loaded", {"<function>"}}}));
}

TEST_F(AvocarrotTest, NativeEventsMapWithItsOwnDisplayedStatus) {
    auto avocarrot = make_adapter();
    avocarrot->init({});
    std::vector<EventCase> cases;
    for (const EventCase& c : network_fixture::standard_cases({"interstitial", "banner", "rewardedVideo"})) {
        std::string status = c.event["status"];
        // These two statuses are taken out of the shared cases because this adapter gives no
        // answer to them. They come back below as rows that expect nothing.
        if (status == "opened" || status == "show_video_error") continue;
        cases.push_back(c);
    }
    auto ev = [](const char* type, const char* status) { return Json{{"type", type}, {"status", status}}; };
    cases.push_back({ev("interstitial", "displayed"), "interstitial_event", "displayed", nullptr, false,
                     "interstitial_displayed"});
    // Nulls in place of the answer and of the reported word mean that the event must pass without
    // either.
    cases.push_back({ev("interstitial", "opened"), nullptr, nullptr, nullptr, false, nullptr});
    cases.push_back({ev("rewardedVideo", "show_video_error"), nullptr, nullptr, nullptr, false, nullptr});
    for (const EventCase& c : network_fixture::foreign_cases("avocarrot")) cases.push_back(c);
    expect_events(cases);
}

TEST_F(AvocarrotTest, NoExtensionOffTheAndroidTargetsOrWithoutNativeExtensions) {
    // Each list is a run in which the adapter must stay silent. Element 1 is the first setting's
    // text, such as "targetPlatform=itunes", and serves as the trace label.
    for (auto args : {std::vector<std::string>{"--set", "targetPlatform=itunes"},
                      std::vector<std::string>{"--set", "targetPlatform=windows", "--set", "showAds=true"},
                      std::vector<std::string>{"--set", "nativeExtensions=false"}}) {
        SCOPED_TRACE(args[1]);
        restart(args);
        auto avocarrot = make_adapter();
        // The hook carries both ids, so a missing placement cannot be the reason that the loads
        // make no call.
        Json hook = {{"pid", "p"}, {"sid", "s"}};
        avocarrot->init(hook);
        for (const char* op : {"load_interstitial", "show_interstitial", "load_rewarded_video",
                               "show_rewarded_video", "load_banner", "hide_banner"})
            network_fixture::run(*avocarrot, op, hook);
        EXPECT_FALSE(avocarrot->is_rewarded_video_ready(hook));
        EXPECT_EQ(calls(), std::vector<Json>{});
        EXPECT_EQ(answers(), std::vector<Json>{});
        avocarrot.reset();
    }
}

}  // namespace
