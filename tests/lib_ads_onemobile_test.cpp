// The Onemobile adapter over its extension's stand-in, on the Android targets only: a start that waits
// for its id, loads that need both ids, and interstitial and banner words only.
#include "lib_ads/lib_ads_onemobile.hpp"

#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

// The shared helpers used below, such as make_adapter() and extension(), work on the network named
// here.
class OnemobileTest : public network_fixture::NetworkTest {
  protected:
    OnemobileTest() : NetworkTest("onemobile") {}
};

TEST_F(OnemobileTest, OperationsNeedBothIds) {
    // A row holds a label, the operation, its arguments, the extension calls expected and the
    // actions expected to be reported. A load that lacks an id expects neither, while a start
    // without an id still reports "init" although the extension is not called.
    const std::vector<OpCase> cases = {
        {"start", "init", {{"pid", "p"}, {"sid", "s"}}, {{"init", {"p"}}}, {"init"}},
        {"start without id", "init", {{"sid", "s"}}, {}, {"init"}},
        {"interstitial",
         "load_interstitial",
         {{"pid", "p"}, {"sid", "s"}},
         {{"load_interstitial", {"p", "s"}}},
         {"interstitial_load"}},
        {"interstitial without the second id", "load_interstitial", {{"pid", "p"}}, {}, {}},
        {"interstitial without the first id", "load_interstitial", {{"sid", "s"}}, {}, {}},
        {"show",
         "show_interstitial",
         Json::object(),
         {{"show_interstitial", Json::array()}},
         {"interstitial_show"}},
        {"banner defaults",
         "load_banner",
         {{"pid", "p"}, {"sid", "s"}},
         {{"load_banner", {"p", "s", "top", "small"}}},
         {"banner_load"}},
        {"banner at the bottom",
         "load_banner",
         {{"pid", "p"}, {"sid", "s"}, {"yAlign", "bottom"}, {"size", "big"}},
         {{"load_banner", {"p", "s", "bottom", "big"}}},
         {"banner_load"}},
        {"banner without the second id", "load_banner", {{"pid", "p"}}, {}, {}},
        {"hide", "hide_banner", Json::object(), {{"hide_banner", Json::array()}}, {}},
    };
    expect_operations(cases);
    auto onemobile = make_adapter();
    // These operations must not be offered at all, which is more than a load that does nothing.
    // The name is streamed so that a failure tells which one it was.
    for (const char* op :
         {"load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready", "load_video"})
        EXPECT_FALSE(onemobile->offers(op)) << op;
}

TEST_F(OnemobileTest, AStartWithoutIdReportsListensToNothingAndALaterOneStarts) {
    auto made = make_adapter();
    // started() is reached through the concrete type, so the adapter is cast first, and a null
    // result ends the test before it is used.
    auto* onemobile = dynamic_cast<lib_ads_onemobile::Onemobile*>(made.get());
    ASSERT_NE(onemobile, nullptr);
    clear();
    made->init({{"sid", "s"}});
    EXPECT_FALSE(onemobile->started());
    // No start has succeeded yet, so the adapter is not listening and this event must bring no
    // answer.
    extension()->send({{"type", "interstitial"}, {"status", "loaded"}});
    EXPECT_EQ(answers(), std::vector<Json>{});
    made->init({{"pid", "p"}});
    // The repeated start must change nothing: three init() calls give one extension call, with
    // "p", and two "init" actions, one for the start without an id and one for the start that
    // worked.
    made->init({{"pid", "again"}});
    EXPECT_TRUE(onemobile->started());
    EXPECT_EQ(calls(), (std::vector<Json>{{"init", {"p"}}}));
    EXPECT_EQ(actions(), (std::vector<std::string>{"init", "init"}));
    extension()->send({{"type", "interstitial"}, {"status", "loaded"}});
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(OnemobileTest, NativeEventsOfInterstitialsAndBannersOnly) {
    auto onemobile = make_adapter();
    onemobile->init({{"pid", "p"}});
    std::vector<EventCase> cases = network_fixture::standard_cases({"interstitial", "banner"});
    // The rewarded words keep their event but lose their expectations, so an answer to one of them
    // fails the test.
    for (const EventCase& c : network_fixture::standard_cases({"rewardedVideo"}))
        cases.push_back({c.event, nullptr, nullptr, nullptr, false, nullptr});
    for (const EventCase& c : network_fixture::foreign_cases("onemobile")) cases.push_back(c);
    expect_events(cases);
}

}  // namespace
