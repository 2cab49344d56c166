// The Superawesome adapter over its extension's stand-in: the start with the test mode and the parental
// gate, every call keyed by the placement, the rewarded readiness test, and native words.
#include "lib_ads/lib_ads_superawesome.hpp"

#include <gtest/gtest.h>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

constexpr const char* kComponent = "zorbil.lib_ads.superawesome";

// The fixture starts no adapter by itself: a test calls make() first, and from then on the base
// class's helpers, such as calls_since() and analytics(), show what that adapter did.
class SuperawesomeTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_superawesome::Superawesome> superawesome;

    void make(std::vector<std::string> args = {}, const char* left_out = nullptr) {
        // The old adapter goes before start() runs again, so none built on an earlier context
        // lives on into the new one.
        superawesome.reset();
        start(std::move(args));
        // The function is taken away before the adapter is built, so the adapter can't have seen
        // it at any point. An empty string back from leave_out() is the success this expects.
        if (left_out) {
            EXPECT_EQ(native::stand_in(kComponent)->leave_out(left_out), "");
        }
        superawesome = std::make_unique<lib_ads_superawesome::Superawesome>(context());
    }
};

TEST_F(SuperawesomeTest, TheStartSetsTheTestModeAndTheParentalGateWhenTheBuildHasOne) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* left_out;
        std::vector<Json> calls;
    };
    // The expected calls are in order: init, then the test mode, then the gate. The gate call
    // appears just when the setting is true and the extension offers the function, so "gate off"
    // and the last row both end after set_test_mode. A null ads_test_mode is passed on as false.
    const std::vector<Case> cases = {
        {"gate on",
         {"--set", "parental_gate=true", "--set", "ads_test_mode=true"},
         nullptr,
         {{"init", Json::array()}, {"set_test_mode", {true}}, {"set_parental_gate_mode", {true}}}},
        {"gate off",
         {"--set", "parental_gate=false"},
         nullptr,
         {{"init", Json::array()}, {"set_test_mode", {false}}}},
        {"gate unset",
         {"--set", "ads_test_mode=null"},
         nullptr,
         {{"init", Json::array()}, {"set_test_mode", {false}}}},
        {"gate on, not offered",
         {"--set", "parental_gate=true"},
         "set_parental_gate_mode",
         {{"init", Json::array()}, {"set_test_mode", {false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.args, c.left_out);
        // Marked after make() and before the first init, so the comparison covers the two init
        // calls below and nothing from the setup.
        size_t from = mark();
        superawesome->init({{"pid", "p"}});
        // The second init must add nothing: each row lists one native init, and the analytics hold
        // a single "init".
        superawesome->init({{"pid", "p"}});
        EXPECT_EQ(calls_since(from, "superawesome"), c.calls);
        EXPECT_EQ(analytics_since(from, "ads_superawesome"), std::vector<std::string>{"init"});
    }
}

TEST_F(SuperawesomeTest, EveryOperationNeedsThePlacement) {
    make();
    superawesome->init({});
    native::Plan ready;
    // The answer depends on the arguments: ["30"] is loaded and any other placement is not. That
    // lets one plan serve both the ready and the not ready rows below.
    ready.compute_result = [](const Json& args) { return Json(args == Json{"30"}); };
    native::stand_in(kComponent)->plan("is_video_loaded", {ready});
    // The sid is there to be ignored: the expected calls carry "30" alone, and a hook with just a
    // sid counts as having no placement.
    const Json hook = {{"pid", "30"}, {"sid", "x"}};
    const Json no_pid = {{"sid", "x"}};
    // Each row gives a name, an action, the native calls it must make and the analytics it must
    // leave. Skippable videos have native calls of their own but are counted under the
    // interstitial names. Without a placement both lists are empty, so the operation stops before
    // it records anything.
    expect_operations(
        "superawesome", "ads_superawesome",
        {
            {"load interstitial",
             [&] { superawesome->load_interstitial(hook); },
             {{"load_interstitial", {"30"}}},
             {"interstitial_load"}},
            {"show interstitial",
             [&] { superawesome->show_interstitial(hook); },
             {{"show_interstitial", {"30"}}},
             {"interstitial_show"}},
            {"load skippable",
             [&] { superawesome->load_video(hook); },
             {{"load_skippable_video", {"30"}}},
             {"interstitial_load"}},
            {"show skippable",
             [&] { superawesome->show_video(hook); },
             {{"show_skippable_video", {"30"}}},
             {"interstitial_show"}},
            {"load rewarded",
             [&] { superawesome->load_rewarded_video(hook); },
             {{"load_video", {"30"}}},
             {"rewarded_load"}},
            {"show rewarded, ready",
             [&] { superawesome->show_rewarded_video(hook); },
             {{"is_video_loaded", {"30"}}, {"show_video", {"30"}}},
             {"rewarded_show"}},
            {"show rewarded, not ready",
             [&] {
                 // Placement 31 is answered as not loaded, so show_video is never called, yet
                 // rewarded_show is still recorded: the analytics count the request and not the
                 // display.
                 superawesome->show_rewarded_video({{"pid", "31"}});
             },
             {{"is_video_loaded", {"31"}}},
             {"rewarded_show"}},
            {"load interstitial without placement", [&] { superawesome->load_interstitial(no_pid); }, {}, {}},
            {"show interstitial without placement", [&] { superawesome->show_interstitial(no_pid); }, {}, {}},
            {"load skippable without placement", [&] { superawesome->load_video(no_pid); }, {}, {}},
            {"show skippable without placement", [&] { superawesome->show_video(no_pid); }, {}, {}},
            {"load rewarded without placement",
             [&] {
                 // A pid that is present but null is treated like a missing one.
                 superawesome->load_rewarded_video({{"pid", nullptr}});
             },
             {},
             {}},
            {"show rewarded without placement", [&] { superawesome->show_rewarded_video(no_pid); }, {}, {}},
            {"readiness without placement",
             [&] { EXPECT_FALSE(superawesome->is_rewarded_video_ready(no_pid)); },
             {},
             {}},
        });
    // The positive side of the readiness check: the same method that gives false without a
    // placement gives true for 30.
    EXPECT_TRUE(superawesome->is_rewarded_video_ready(hook));
}

TEST_F(SuperawesomeTest, ARewardedShowNotReadySaysSoInTheDebugLog) {
    make({"--set", "debug=true"});
    superawesome->show_rewarded_video({{"pid", "30"}});
    bool found = false;
    // The search text begins at the end of the log line's prefix, so whatever comes before "): "
    // doesn't matter, while the placement must be in the message.
    for (const std::string& line : h->logs())
        found = found || line.find("): Rewarded not ready 30") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(SuperawesomeTest, NativeWordsDisplayInTheirOwnWord) {
    make();
    superawesome->init({});
    // Three rows are laid over the standard ones. "displayed" is the word that becomes an
    // interstitial_event, while "opened" and "show_video_aborted" lead to no such answer.
    auto cases = native_cases::with(native_cases::standard(),
                                    {
                                        {"interstitial", "opened", nullptr, false, nullptr},
                                        {"interstitial",
                                         "displayed",
                                         {"interstitial_event", "displayed", nullptr},
                                         false,
                                         "interstitial_displayed"},
                                        {"rewardedVideo", "show_video_aborted", nullptr, false, nullptr},
                                    });
    // The foreign cases join the same list, so they run against the same adapter and listener as
    // its own words.
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    expect_native_answers("SuperawesomeEvent", "superawesome", cases);
}

TEST_F(SuperawesomeTest, WithoutTheExtensionNothingIsCalledButItListens) {
    make(
        {"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false", "--set", "parental_gate=true"});
    superawesome->init({});
    superawesome->load_interstitial({{"pid", "30"}});
    superawesome->show_rewarded_video({{"pid", "30"}});
    EXPECT_TRUE(calls("superawesome").empty());
    // Analytics are recorded even though no native call is made, and rewarded_show appears without
    // any readiness answer.
    EXPECT_EQ(analytics("ads_superawesome"),
              (std::vector<std::string>{"init", "interstitial_load", "rewarded_show"}));
    // The listener has to be in place without the extension too: this "closed" event must produce
    // exactly one answer.
    deliver("SuperawesomeEvent", {{"name", "SuperawesomeEvent"},
                                  {"provider", "superawesome"},
                                  {"type", "interstitial"},
                                  {"status", "closed"}});
    EXPECT_EQ(answers().size(), 1u);
}

}  // namespace
