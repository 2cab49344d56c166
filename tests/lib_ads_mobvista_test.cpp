// The Mobvista adapter over its extension's stand-in: its start with the app key setting, the skippable
// video, the rewarded show that needs the reward id, and its native events.
#include "lib_ads/lib_ads_mobvista.hpp"

#include <gtest/gtest.h>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

// Uses the shared network fixture under the name "mobvista". Most tests work through the common
// interface. Those that need rewarded_video_preloaded() or show_skippable_video() cast to the
// concrete class, which is why this file includes the adapter's header.
class MobvistaTest : public network_fixture::NetworkTest {
  protected:
    MobvistaTest() : NetworkTest("mobvista") {}
};

TEST_F(MobvistaTest, OperationsPassTheirIdsAndReportOnlyWithThem) {
    // Read from the settings, so the expected init call follows the configured key and does not
    // repeat it here.
    Json key = settings_value("mobvista_app_key");
    // Must hold before get<std::string>() below, which throws on a value that is not a string.
    ASSERT_TRUE(key.is_string());
    EXPECT_EQ(key.get<std::string>().size(), 32u);
    // Missing ids are treated in two ways: a start without "pid" is still reported, while loads
    // and rewarded shows without their ids are neither called nor reported. The names cross over:
    // load_video calls load_skippable_video, and load_rewarded_video calls the extension's
    // load_video. A rewarded load passes only the unit from "sid", but a rewarded show needs "tid"
    // as well and does not even query readiness without it.
    const std::vector<OpCase> cases = {
        {"start",
         "init",
         {{"pid", "app"}, {"sid", "unused"}},
         {{"init", {"app", key, false, false}}},
         {"init"}},
        {"start without app id", "init", {{"sid", "s"}}, {}, {"init"}},
        {"interstitial",
         "load_interstitial",
         {{"pid", "app"}, {"sid", "u"}},
         {{"load_interstitial", {"u"}}},
         {"interstitial_load"}},
        {"interstitial without unit", "load_interstitial", {{"pid", "app"}}, {}, {}},
        {"show",
         "show_interstitial",
         Json::object(),
         {{"show_interstitial", Json::array()}},
         {"interstitial_show"}},
        {"skippable video", "load_video", {{"sid", "u"}}, {{"load_skippable_video", {"u"}}}, {"video_load"}},
        {"skippable video without unit", "load_video", {{"sid", nullptr}}, {}, {}},
        {"skippable show",
         "show_video",
         Json::object(),
         {{"show_skippable_video", Json::array()}},
         {"video_show"}},
        {"rewarded",
         "load_rewarded_video",
         {{"sid", "u"}, {"tid", "r"}},
         {{"load_video", {"u"}}},
         {"rewarded_load"}},
        {"rewarded without unit", "load_rewarded_video", {{"tid", "r"}}, {}, {}},
        {"rewarded show not ready",
         "show_rewarded_video",
         {{"sid", "u"}, {"tid", "r"}},
         {{"is_video_loaded", {"u"}}},
         {"rewarded_show"}},
        {"rewarded show without reward id", "show_rewarded_video", {{"sid", "u"}}, {}, {}},
        {"rewarded show without unit", "show_rewarded_video", {{"tid", "r"}}, {}, {}},
        {"readiness by unit", "is_rewarded_video_ready", {{"sid", "u"}}, {{"is_video_loaded", {"u"}}}, {}},
        {"system events do nothing", "onSystemEvent", {{"type", "applicationSuspend"}}, {}, {}},
    };
    expect_operations(cases);
}

TEST_F(MobvistaTest, TheAppKeyIsTheSettingAndNeverLogged) {
    // A known key makes the log search below possible, and debug is on so that the event dump is
    // written. Both must be set before the adapter is built.
    restart({"--set", "mobvista_app_key=0123456789abcdef0123456789abcdef", "--set", "debug=true"});
    auto mobvista = make_adapter();
    mobvista->init({{"pid", "app"}});
    // Sent to produce the debug dump, one of the places where adapter data reaches the log.
    extension()->send({{"type", "interstitial"}, {"status", "loaded"}});
    // back() on an empty vector is undefined behaviour, so the test stops here if no call was
    // made.
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().back(), (Json{"init", {"app", "0123456789abcdef0123456789abcdef", false, false}}));
    bool dumped = false;
    for (const std::string& line : h->logs()) {
        EXPECT_EQ(line.find("0123456789abcdef0123456789abcdef"), std::string::npos) << line;
        // Guards against an empty success: with nothing logged, the search for the key would pass
        // without having checked anything.
        dumped = dumped || line.find("MOBVISTA NATIVE ADS EVENT:") != std::string::npos;
    }
    EXPECT_TRUE(dumped);
}

TEST_F(MobvistaTest, ARewardedShowNeedsItsHooksReadinessAndPassesRewardIdAndUnit) {
    native::Plan ready;
    ready.result = true;
    // The plan is tied to the argument "u". A query for any other unit does not get this true.
    ASSERT_EQ(extension()->plan("is_video_loaded:u", {ready}), "");
    auto made = make_adapter();
    // A borrowed pointer to the same object. made keeps ownership, so the pointer is valid only
    // while made holds this adapter.
    auto* mobvista = dynamic_cast<lib_ads_mobvista::Mobvista*>(made.get());
    ASSERT_NE(mobvista, nullptr);
    made->init({{"pid", "app"}});
    extension()->send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    // The "loaded" event alone sets this flag; no readiness query is involved.
    EXPECT_TRUE(mobvista->rewarded_video_preloaded());
    clear();
    made->show_rewarded_video({{"sid", "other"}, {"tid", "r"}});
    made->show_rewarded_video({{"sid", "u"}, {"tid", "r"}});
    // The unit "other" is queried and goes no further, while "u" is queried and shown. show_video
    // takes the reward id first and the unit second, so "tid" r and "sid" u become {"r", "u"}.
    EXPECT_EQ(calls(),
              (std::vector<Json>{
                  {"is_video_loaded", {"other"}}, {"is_video_loaded", {"u"}}, {"show_video", {"r", "u"}}}));
    // The flag does not outlive the show, so a new "loaded" event is needed to set it again.
    EXPECT_FALSE(mobvista->rewarded_video_preloaded());
}

TEST_F(MobvistaTest, TheSkippableShowSaysWhetherTheExtensionIsThere) {
    auto made = make_adapter();
    auto* mobvista = dynamic_cast<lib_ads_mobvista::Mobvista*>(made.get());
    ASSERT_NE(mobvista, nullptr);
    // True without any init: the result tells whether the extension is there, not whether a video
    // is ready.
    EXPECT_TRUE(mobvista->show_skippable_video());
    // Destroys the first adapter before its extension is withdrawn. The mobvista pointer dangles
    // from here until it is assigned again below.
    made.reset();
    native::withdraw("zorbil.lib_ads.mobvista");
    made = make_adapter();
    mobvista = dynamic_cast<lib_ads_mobvista::Mobvista*>(made.get());
    EXPECT_FALSE(mobvista->show_skippable_video());
}

TEST_F(MobvistaTest, NativeEventsFollowTheStandardMappingAndASkippableVideoIsAnInterstitial) {
    auto mobvista = make_adapter();
    mobvista->init({{"pid", "app"}});
    std::vector<EventCase> cases = network_fixture::standard_cases({"interstitial", "rewardedVideo"});
    for (const EventCase& c : network_fixture::foreign_cases("mobvista")) cases.push_back(c);
    cases.push_back({{{"type", "banner"}, {"status", "loaded"}}, nullptr, nullptr, nullptr, false, nullptr});
    // A skippable video has no event type of its own in the adapter: "skippableVideo" gives
    // neither an answer nor a report, just like the banner above.
    cases.push_back(
        {{{"type", "skippableVideo"}, {"status", "loaded"}}, nullptr, nullptr, nullptr, false, nullptr});
    expect_events(cases);
}

TEST_F(MobvistaTest, WithoutTheExtensionNothingIsCalledOrAnswered) {
    native::withdraw("zorbil.lib_ads.mobvista");
    auto mobvista = make_adapter();
    // Holds all three ids, so a missing id cannot be the reason why no call is made, and the
    // operations that report only with their ids do report.
    Json hook = {{"pid", "app"}, {"sid", "u"}, {"tid", "r"}};
    mobvista->init(hook);
    for (const char* op :
         {"load_interstitial", "load_video", "show_video", "load_rewarded_video", "show_rewarded_video"})
        network_fixture::run(*mobvista, op, hook);
    EXPECT_FALSE(mobvista->is_rewarded_video_ready(hook));
    EXPECT_EQ(calls(), std::vector<Json>{});
    EXPECT_EQ(answers(), std::vector<Json>{});
    // The six requests are reported in the order they were made; the readiness check leaves no
    // entry.
    EXPECT_EQ(actions(), (std::vector<std::string>{"init", "interstitial_load", "video_load", "video_show",
                                                   "rewarded_load", "rewarded_show"}));
}

}  // namespace
