// The AdColony adapter over its extension's stand-in: its start with the zone list and the test mode set in
// two places, the operations with and without their ids, and its native events.
#include "lib_ads/lib_ads_adcolony.hpp"

#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

// Checks how the AdColony adapter turns hooks into calls on its extension, and the extension's
// events into answers and analytics. Table tests hand rows of operation, hook, expected calls and
// expected analytics to expect_operations(); other tests make an adapter, act on it and compare
// calls(), answers() and actions(), with clear() dropping what the making recorded. The
// extension's replies are set beforehand with plan(), and its events are put in with send(). After
// a restart() with other settings the adapter is made anew.
class AdcolonyTest : public network_fixture::NetworkTest {
  protected:
    AdcolonyTest() : NetworkTest("adcolony") {}
    Json mode() const { return settings_value("ads_test_mode", false); }
};

TEST_F(AdcolonyTest, StartTakesTheZoneListAndSetsTheTestModeRightAfterOffTheItunesTarget) {
    // The expected flag is read from the settings, so the rows hold whatever the test mode is. The
    // local name hides the method from here on, which is why the call needs this->.
    Json mode = this->mode();
    // A zone string is cut at its commas and empty pieces are dropped without trimming: ",z 1,,z2
    // ," gives "", "z 1", "", "z2 ", "" and so the list "z 1", "z2 ". Rows lacking an app id or
    // zones expect no native call, yet the init still counts in the analytics; an empty app id is
    // passed on.
    const std::vector<OpCase> cases = {
        {"a list passes unchanged",
         "init",
         {{"pid", "app"}, {"sid", {"z1", "z2"}}},
         {{"init", {"app", {"z1", "z2"}, false, false}}, {"set_test_mode", {mode}}},
         {"init"}},
        {"two zones joined by one comma",
         "init",
         {{"pid", "app"}, {"sid", "z1,z2"}},
         {{"init", {"app", {"z1", "z2"}, false, false}}, {"set_test_mode", {mode}}},
         {"init"}},
        {"empty pieces left out, blanks inside kept",
         "init",
         {{"pid", "app"}, {"sid", ",z 1,,z2 ,"}},
         {{"init", {"app", {"z 1", "z2 "}, false, false}}, {"set_test_mode", {mode}}},
         {"init"}},
        {"an empty app id is an id",
         "init",
         {{"pid", ""}, {"sid", {"z"}}},
         {{"init", {"", {"z"}, false, false}}, {"set_test_mode", {mode}}},
         {"init"}},
        {"no app id", "init", {{"sid", {"z"}}}, {}, {"init"}},
        {"no zones", "init", {{"pid", "app"}}, {}, {"init"}},
        {"zones false", "init", {{"pid", "app"}, {"sid", false}}, {}, {"init"}},
    };
    expect_operations(cases);
}

TEST_F(AdcolonyTest, AStartWithoutIdsListensAndASecondStartStartsNothing) {
    auto adcolony = make_adapter();
    // Without zones this start makes no native call, but it uses up the one start: the next init
    // has both ids and still gives nothing. The SetDebugMode call comes from the making of the
    // adapter.
    adcolony->init({{"pid", "app"}});
    adcolony->init({{"pid", "app"}, {"sid", {"z"}}});
    EXPECT_EQ(calls(), (std::vector<Json>{{"SetDebugMode", {false}}}));
    EXPECT_EQ(actions(), std::vector<std::string>{"init"});
    // The listener is in place although the extension was never started, and two inits still give
    // one answer.
    extension()->send({{"type", "interstitial"}, {"status", "loaded"}});
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(AdcolonyTest, TheTestModeFollowsTheNativeStartOnEveryTarget) {
    struct Case {
        const char* target;
        std::vector<Json> calls;  // after the start and its "success"
    };
    for (const char* target : {"itunes", "amazon", "play"}) {
        SCOPED_TRACE(target);
        restart({"--set", std::string("targetPlatform=") + target, "--set", "ads_test_mode=true"});
        auto adcolony = make_adapter();
        clear();
        adcolony->init({{"pid", "app"}, {"sid", {"z"}}});
        // Off itunes the test mode is sent twice, right after the start and again on the "success"
        // event; on itunes only the event sends it. So amazon ends with init, set_test_mode,
        // set_test_mode and itunes with init, set_test_mode.
        std::vector<Json> expected = {{"init", {"app", {"z"}, false, false}}};
        if (std::string(target) != "itunes") expected.push_back({"set_test_mode", {true}});
        EXPECT_EQ(calls(), expected);
        extension()->send({{"type", "init"}, {"status", "success"}});
        expected.push_back({"set_test_mode", {true}});
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(answers(), std::vector<Json>{});
        adcolony.reset();
    }
}

TEST_F(AdcolonyTest, OperationsPassZoneThenAppIdAndNeedTheZone) {
    // For the loads and the rewarded show the zone decides: an empty one passes, a missing or null
    // one stops the operation before both the call and the analytics. The app id is optional in a
    // load and its absence only shortens the arguments. A rewarded show that is not ready still
    // counts as "rewarded_show".
    const std::vector<OpCase> cases = {
        {"interstitial",
         "load_interstitial",
         {{"pid", "app"}, {"sid", "z"}},
         {{"load_interstitial", {"z", "app"}}},
         {"interstitial_load"}},
        {"interstitial with an empty zone",
         "load_interstitial",
         {{"pid", "app"}, {"sid", ""}},
         {{"load_interstitial", {"", "app"}}},
         {"interstitial_load"}},
        {"interstitial without app id: left out",
         "load_interstitial",
         {{"sid", "z"}},
         {{"load_interstitial", {"z"}}},
         {"interstitial_load"}},
        {"interstitial without zone", "load_interstitial", {{"pid", "app"}}, {}, {}},
        {"interstitial with a null zone", "load_interstitial", {{"pid", "app"}, {"sid", nullptr}}, {}, {}},
        {"show",
         "show_interstitial",
         Json::object(),
         {{"show_interstitial", Json::array()}},
         {"interstitial_show"}},
        {"rewarded",
         "load_rewarded_video",
         {{"pid", "app"}, {"sid", "z"}},
         {{"load_video", {"z", "app"}}},
         {"rewarded_load"}},
        {"rewarded without zone", "load_rewarded_video", {{"pid", "app"}}, {}, {}},
        {"rewarded show not ready",
         "show_rewarded_video",
         {{"sid", "z"}},
         {{"is_video_loaded", Json::array()}},
         {"rewarded_show"}},
        {"rewarded show without zone", "show_rewarded_video", Json::object(), {}, {}},
        {"readiness asks the extension",
         "is_rewarded_video_ready",
         {{"sid", "z"}},
         {{"is_video_loaded", Json::array()}},
         {}},
        {"system events do nothing", "onSystemEvent", {{"type", "applicationExit"}}, {}, {}},
    };
    expect_operations(cases);
}

TEST_F(AdcolonyTest, ARewardedShowWaitsForTheExtensionsReadiness) {
    native::Plan ready;
    ready.result = true;
    ASSERT_EQ(extension()->plan("is_video_loaded", {ready}), "");
    auto adcolony = make_adapter();
    clear();
    EXPECT_TRUE(adcolony->is_rewarded_video_ready({{"sid", "z"}}));
    adcolony->show_rewarded_video({{"pid", "app"}, {"sid", "z"}});
    // The first question comes from the readiness test, the second from the show itself, which
    // asks again and then passes the zone without the app id.
    EXPECT_EQ(calls(), (std::vector<Json>{{"is_video_loaded", Json::array()},
                                          {"is_video_loaded", Json::array()},
                                          {"show_video", {"z"}}}));
    EXPECT_EQ(actions(), std::vector<std::string>{"rewarded_show"});
}

TEST_F(AdcolonyTest, TheSwitchForTheTestModeIsForwarded) {
    auto made = make_adapter();
    auto* adcolony = dynamic_cast<lib_ads_adcolony::Adcolony*>(made.get());
    ASSERT_NE(adcolony, nullptr);
    clear();
    adcolony->set_test_mode(true);
    EXPECT_EQ(calls(), (std::vector<Json>{{"set_test_mode", {true}}}));
    EXPECT_FALSE(made->offers("set_test_mode")) << "no contract operation";
}

TEST_F(AdcolonyTest, NativeEventsFollowTheStandardMapping) {
    auto adcolony = make_adapter();
    adcolony->init({{"pid", "app"}, {"sid", {"z"}}});
    std::vector<EventCase> cases = network_fixture::standard_cases({"interstitial", "rewardedVideo"});
    for (const EventCase& c : network_fixture::foreign_cases("adcolony")) cases.push_back(c);
    // Banners are not AdColony's: their statuses give nothing.
    cases.push_back({{{"type", "banner"}, {"status", "loaded"}}, nullptr, nullptr, nullptr, false, nullptr});
    expect_events(cases);
}

TEST_F(AdcolonyTest, TheRewardedCacheFollowsTheEventsAndTheShow) {
    native::Plan ready;
    ready.result = true;
    ASSERT_EQ(extension()->plan("is_video_loaded", {ready}), "");
    auto made = make_adapter();
    auto* adcolony = dynamic_cast<lib_ads_adcolony::Adcolony*>(made.get());
    ASSERT_NE(adcolony, nullptr);
    made->init({{"pid", "app"}, {"sid", {"z"}}});
    EXPECT_FALSE(adcolony->rewarded_video_preloaded());
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    EXPECT_TRUE(adcolony->rewarded_video_preloaded());
    // The show drops the adapter's own flag although the extension would still answer true, so the
    // flag and is_video_loaded are two separate things.
    made->show_rewarded_video({{"sid", "z"}});
    EXPECT_FALSE(adcolony->rewarded_video_preloaded());
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    extension()->send({{"type", "rewardedVideo"}, {"status", "noads"}});
    EXPECT_FALSE(adcolony->rewarded_video_preloaded());
}

TEST_F(AdcolonyTest, WithoutTheExtensionNothingIsCalledOrAnswered) {
    // Withdrawn before the adapter is made, so that the adapter finds no extension. The analytics
    // are still sent, one for each operation in the order of the calls, and the readiness question
    // adds none.
    native::withdraw("zorbil.lib_ads.adcolony");
    auto adcolony = make_adapter();
    Json hook = {{"pid", "app"}, {"sid", "z"}};
    adcolony->init({{"pid", "app"}, {"sid", {"z"}}});
    for (const char* op :
         {"load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video"})
        network_fixture::run(*adcolony, op, hook);
    EXPECT_FALSE(adcolony->is_rewarded_video_ready(hook));
    EXPECT_EQ(all_calls(), std::vector<Json>{});
    EXPECT_EQ(answers(), std::vector<Json>{});
    EXPECT_EQ(actions(), (std::vector<std::string>{"init", "interstitial_load", "interstitial_show",
                                                   "rewarded_load", "rewarded_show"}));
}

TEST_F(AdcolonyTest, OnWindowsOrWithoutNativeExtensionsNoExtensionIsTaken) {
    for (auto args : {std::vector<std::string>{"--set", "targetPlatform=windows", "--set", "showAds=true"},
                      std::vector<std::string>{"--set", "nativeExtensions=false"}}) {
        // args[1] is the first setting, so the trace reads "targetPlatform=windows" or
        // "nativeExtensions=false".
        SCOPED_TRACE(args[1]);
        restart(args);
        auto adcolony = make_adapter();
        adcolony->init({{"pid", "app"}, {"sid", {"z"}}});
        adcolony->load_interstitial({{"sid", "z"}});
        EXPECT_EQ(all_calls(), std::vector<Json>{});
        adcolony.reset();
    }
}

}  // namespace
