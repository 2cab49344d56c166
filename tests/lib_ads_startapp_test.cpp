// The StartApp adapter over its extension's stand-in, on the Android targets only: loads without ids, the
// banner's edge, the rewarded show asking the extension, and its native words.
#include "lib_ads/lib_ads_startapp.hpp"

#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

class StartappTest : public network_fixture::NetworkTest {
  protected:
    StartappTest() : NetworkTest("startapp") {}
};

TEST_F(StartappTest, OperationsTakeNoIds) {
    // Ids that are passed to a load are dropped: the rewarded row gives "p" and the extension
    // still gets an empty argument list. The banner passes its edge and nothing else. A rewarded
    // show reports its action, then asks is_video_loaded and stops there when the extension does
    // not confirm; readiness puts the same question, so here it costs a native call.
    const std::vector<OpCase> cases = {
        {"start", "init", {{"pid", "app"}, {"sid", "s"}}, {{"init", {"app"}}}, {"init"}},
        {"start without app id", "init", {{"sid", "s"}}, {}, {"init"}},
        {"interstitial",
         "load_interstitial",
         Json::object(),
         {{"load_interstitial", Json::array()}},
         {"interstitial_load"}},
        {"show",
         "show_interstitial",
         {{"pid", "p"}},
         {{"show_interstitial", Json::array()}},
         {"interstitial_show"}},
        {"rewarded",
         "load_rewarded_video",
         {{"pid", "p"}},
         {{"load_video", Json::array()}},
         {"rewarded_load"}},
        {"rewarded show not ready",
         "show_rewarded_video",
         Json::object(),
         {{"is_video_loaded", Json::array()}},
         {"rewarded_show"}},
        {"readiness", "is_rewarded_video_ready", Json::object(), {{"is_video_loaded", Json::array()}}, {}},
        {"banner without edge goes to the top",
         "load_banner",
         {{"pid", "p"}},
         {{"load_banner", {"top"}}},
         {"banner_load"}},
        {"banner at the bottom",
         "load_banner",
         {{"yAlign", "bottom"}},
         {{"load_banner", {"bottom"}}},
         {"banner_load"}},
        {"hide", "hide_banner", Json::object(), {{"hide_banner", Json::array()}}, {}},
    };
    expect_operations(cases);
}

TEST_F(StartappTest, AStartWithoutIdStillLatchesAndListens) {
    auto startapp = make_adapter();
    startapp->init({});
    // The first init() has already latched the adapter, so this one is ignored although it brings
    // the id: no "init" call and no second action. SetDebugMode is the one call made, and the
    // adapter listens all the same.
    startapp->init({{"pid", "app"}});
    EXPECT_EQ(calls(), (std::vector<Json>{{"SetDebugMode", {false}}}));
    EXPECT_EQ(actions(), std::vector<std::string>{"init"});
    extension()->send({{"type", "banner"}, {"status", "loaded"}});
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(StartappTest, ARewardedShowWaitsForTheExtension) {
    // Plans a true result for is_video_loaded, since without it the show would stop at the
    // question.
    native::Plan ready;
    ready.result = true;
    ASSERT_EQ(extension()->plan("is_video_loaded", {ready}), "");
    auto made = make_adapter();
    auto* startapp = dynamic_cast<lib_ads_startapp::Startapp*>(made.get());
    ASSERT_NE(startapp, nullptr);
    made->init({{"pid", "app"}});
    // The event sets the adapter's own preloaded flag, which the show further down must clear.
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    EXPECT_TRUE(startapp->rewarded_video_preloaded());
    clear();
    made->show_rewarded_video({});
    EXPECT_EQ(calls(),
              (std::vector<Json>{{"is_video_loaded", Json::array()}, {"show_video", Json::array()}}));
    EXPECT_FALSE(startapp->rewarded_video_preloaded());
}

TEST_F(StartappTest, NativeEventsFollowTheStandardMapping) {
    auto startapp = make_adapter();
    startapp->init({{"pid", "app"}});
    // The event is the first argument the table supplies; the extension's three ad types are
    // expected to use the common words, with no exceptions listed here.
    std::vector<EventCase> cases =
        network_fixture::standard_cases({"interstitial", "banner", "rewardedVideo"});
    for (const EventCase& c : network_fixture::foreign_cases("startapp")) cases.push_back(c);
    expect_events(cases);
}

}  // namespace
