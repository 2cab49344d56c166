// The Applovin adapter over its extension's stand-in: native words, the calls of each operation with and
// without the zone id and the extension, and the readiness test of a rewarded show.
#include "lib_ads/lib_ads_applovin.hpp"

#include <gtest/gtest.h>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using adapter_fixture::NativeCase;
using adapter_fixture::OperationCase;
using platform::Json;
namespace native = platform::native;

// Checks the Applovin adapter at three points: the calls it makes on its extension, the answers it
// gives to native events and the analytics it sends. The operation rows hold an action as a lambda
// with the calls and analytics it must cause; expect_operations() runs them in order on the one
// adapter, so a row can build on the state the earlier ones left. make() has to run first in each
// test, and again for other settings, as it starts the program and builds the adapter from its
// context().
class ApplovinTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_applovin::Applovin> applovin;

    // The old adapter goes first, so that this fixture holds none while the program starts again;
    // the new one takes the context() of that start.
    void make(std::vector<std::string> args = {}) {
        applovin.reset();
        start(std::move(args));
        applovin = std::make_unique<lib_ads_applovin::Applovin>(context());
    }
    // Fixes the extension's reply to is_video_loaded for the questions that follow, until this
    // method is called again.
    void video_loaded(bool loaded) {
        native::Plan p;
        p.result = loaded;
        native::stand_in("zorbil.lib_ads.applovin")->plan("is_video_loaded", {p});
    }
};

TEST_F(ApplovinTest, NativeWordsGiveTheirAnswers) {
    make();
    // No ids are given, yet the events below must be answered: listening does not depend on them.
    applovin->init({});
    // Applovin reports an interstitial on screen as "displayed" and has no aborted rewarded video.
    auto cases = native_cases::with(native_cases::standard(),
                                    {{"interstitial",
                                      "displayed",
                                      {"interstitial_event", "displayed", nullptr},
                                      false,
                                      "interstitial_displayed"},
                                     native_cases::silent("interstitial", "opened"),
                                     native_cases::silent("rewardedVideo", "show_video_aborted")});
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    cases.push_back(native_cases::silent("interstitial", "finished"));
    expect_native_answers("ApplovinEvent", "applovin", cases);
}

TEST_F(ApplovinTest, InitStartsOnceWithTheFlagsAndTheTestMode) {
    make({"--set", "ads_test_mode=true"});
    // The ids in the hook do not reach the extension: init gets two flags only, and set_test_mode
    // gets the true set by ads_test_mode above. The second row has its meaning only after the
    // first, on the same adapter, and expects neither a call nor an analytics action.
    expect_operations("applovin", "ads_applovin",
                      {
                          {"first init",
                           [&] {
                               applovin->init({{"pid", "p"}, {"sid", "s"}});
                           },
                           {{"init", {false, false}}, {"set_test_mode", {true}}},
                           {"init"}},
                          {"second init",
                           [&] {
                               applovin->init({{"pid", "p"}});
                           },
                           {},
                           {}},
                      });
    // One listener, however often the core starts the network.
    size_t from = mark();
    deliver("ApplovinEvent", {{"name", "ApplovinEvent"},
                              {"provider", "applovin"},
                              {"type", "interstitial"},
                              {"status", "loaded"}});
    EXPECT_EQ(answers_since(from).size(), 1u);
}

TEST_F(ApplovinTest, OperationsPassTheZoneWhenTheEntryHasOne) {
    make();
    applovin->init({});
    // Set before the rows so that the ready show finds it; it holds until the last row sets false.
    video_loaded(true);
    // The zone only decides the argument, never whether the load is made: "zone" and "" are passed
    // as they are, while a missing, null or false sid gives an empty argument list. Each row is
    // counted by itself, so the calls of the init above are not expected in the first one. The
    // shows ignore the zone, and a rewarded show asks is_video_loaded first.
    expect_operations("applovin", "ads_applovin",
                      {
                          {"interstitial with a zone",
                           [&] {
                               applovin->load_interstitial({{"pid", "p"}, {"sid", "zone"}});
                           },
                           {{"load_interstitial", {"zone"}}},
                           {"interstitial_load"}},
                          {"interstitial with an empty zone",
                           [&] {
                               applovin->load_interstitial({{"sid", ""}});
                           },
                           {{"load_interstitial", {""}}},
                           {"interstitial_load"}},
                          {"interstitial without a zone",
                           [&] {
                               applovin->load_interstitial({{"pid", "p"}});
                           },
                           {{"load_interstitial", Json::array()}},
                           {"interstitial_load"}},
                          {"interstitial with a null zone",
                           [&] {
                               applovin->load_interstitial({{"sid", nullptr}});
                           },
                           {{"load_interstitial", Json::array()}},
                           {"interstitial_load"}},
                          {"rewarded with a zone",
                           [&] {
                               applovin->load_rewarded_video({{"sid", "z"}});
                           },
                           {{"load_video", {"z"}}},
                           {"rewarded_load"}},
                          {"rewarded without a zone",
                           [&] {
                               applovin->load_rewarded_video({{"sid", false}});
                           },
                           {{"load_video", Json::array()}},
                           {"rewarded_load"}},
                          {"show interstitial",
                           [&] {
                               applovin->show_interstitial({{"sid", "z"}});
                           },
                           {{"show_interstitial", Json::array()}},
                           {"interstitial_show"}},
                          {"show rewarded, ready",
                           [&] {
                               applovin->show_rewarded_video({{"sid", "z"}});
                           },
                           {{"is_video_loaded", Json::array()}, {"show_video", Json::array()}},
                           {"rewarded_show"}},
                          {"show rewarded, not ready",
                           [&] {
                               // Changed inside the action, after the ready row has run; the show
                               // then stops at the question but still sends "rewarded_show".
                               video_loaded(false);
                               applovin->show_rewarded_video({{"sid", "z"}});
                           },
                           {{"is_video_loaded", Json::array()}},
                           {"rewarded_show"}},
                      });
    // Rests on the last row, which left the extension answering false.
    EXPECT_FALSE(applovin->is_rewarded_video_ready({}));
}

TEST_F(ApplovinTest, WithoutTheExtensionOnlyAnalyticsAreSent) {
    // "itunes" reports through Google Analytics, which starts without native extensions.
    make({"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"});
    // Empty call lists stand beside full analytics: the adapter reports the operation whether or
    // not there is an extension to carry it out.
    expect_operations("applovin", "ads_applovin",
                      {
                          {"init", [&] { applovin->init({}); }, {}, {"init"}},
                          {"load",
                           [&] {
                               applovin->load_interstitial({{"sid", "z"}});
                           },
                           {},
                           {"interstitial_load"}},
                          {"show", [&] { applovin->show_rewarded_video({}); }, {}, {"rewarded_show"}},
                      });
    EXPECT_FALSE(applovin->is_rewarded_video_ready({}));
    // "windows" never takes an extension.
    make({"--set", "targetPlatform=windows", "--set", "showAds=true"});
    applovin->init({});
    applovin->load_interstitial({{"sid", "z"}});
    EXPECT_TRUE(calls("applovin").empty());
}

}  // namespace
