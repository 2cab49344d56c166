// The Vungle adapter over its extension's stand-in: its start with the placement list, the operations
// with and without their placement, its native events, and on "itunes" the loaded-check timers on the run's
// clock.
#include "lib_ads/lib_ads_vungle.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/network_fixture.hpp"

namespace {

using network_fixture::EventCase;
using network_fixture::OpCase;
using platform::Json;
namespace native = platform::native;

// A test builds its adapter with make_adapter(), then reads what reached the extension from
// calls(), what was reported from actions() and what the core was told from answers(); extension()
// sends events and plans results.
class VungleTest : public network_fixture::NetworkTest {
  protected:
    VungleTest() : NetworkTest("vungle") {}
};

// An id counts as missing only when it is absent or null. An empty string still goes to the
// extension, and a null between two placements keeps its position in the list. All four rows
// expect the "init" action, even the two where the extension is not called.
TEST_F(VungleTest, StartTakesThePlacementListAndTheConsentFlags) {
    const std::vector<OpCase> cases = {
        {"every id",
         "init",
         {{"pid", "app"}, {"sid", {"p1", nullptr, "p2"}}},
         {{"init", {"app", {"p1", nullptr, "p2"}, false, false}}},
         {"init"}},
        {"empty ids are ids",
         "init",
         {{"pid", ""}, {"sid", ""}},
         {{"init", {"", "", false, false}}},
         {"init"}},
        {"no app id", "init", {{"sid", {"p"}}}, {}, {"init"}},
        {"no placements", "init", {{"pid", "app"}, {"sid", nullptr}}, {}, {"init"}},
    };
    expect_operations(cases);
}

TEST_F(VungleTest, ASecondStartStartsNothingAndOneEventAnswersOnce) {
    auto vungle = make_adapter();
    vungle->init({{"pid", "app"}, {"sid", {"p"}}});
    vungle->init({{"pid", "app"}, {"sid", {"p"}}});
    // The first element of a recorded call is its name, so this counts the starts and ignores
    // whatever else was called.
    int starts = 0;
    for (const Json& c : calls()) starts += c[0] == "init";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(actions(), std::vector<std::string>{"init"});
    // One event after two starts must give one answer. A second listener left behind by the second
    // init would show here as two.
    extension()->send({{"type", "interstitial"}, {"status", "loaded"}});
    EXPECT_EQ(answers().size(), 1u);
}

// A row names the operation, its parameters, the extension calls expected and the actions
// expected. Without "sid" no call goes out, and a "pid" does not replace it, yet the action is
// still reported. The readiness query is the opposite: it asks the extension but reports no
// action. The rewarded show stops after is_video_loaded, because nothing planned a true result.
TEST_F(VungleTest, OperationsNeedThePlacementButReportEveryCall) {
    const std::vector<OpCase> cases = {
        {"interstitial",
         "load_interstitial",
         {{"sid", "p"}},
         {{"load_interstitial", {"p"}}},
         {"interstitial_load"}},
        {"interstitial without placement", "load_interstitial", {{"pid", "app"}}, {}, {"interstitial_load"}},
        {"show", "show_interstitial", {{"sid", "p"}}, {{"show_interstitial", {"p"}}}, {"interstitial_show"}},
        {"show without placement", "show_interstitial", Json::object(), {}, {"interstitial_show"}},
        {"rewarded", "load_rewarded_video", {{"sid", "p"}}, {{"load_video", {"p"}}}, {"rewarded_load"}},
        {"rewarded without placement", "load_rewarded_video", Json::object(), {}, {"rewarded_load"}},
        {"rewarded show not ready",
         "show_rewarded_video",
         {{"sid", "p"}},
         {{"is_video_loaded", {"p"}}},
         {"rewarded_show"}},
        {"rewarded show without placement", "show_rewarded_video", Json::object(), {}, {"rewarded_show"}},
        {"readiness by placement",
         "is_rewarded_video_ready",
         {{"sid", "p"}},
         {{"is_video_loaded", {"p"}}},
         {}},
    };
    expect_operations(cases);
}

TEST_F(VungleTest, ARewardedShowAsksForItsPlacementAndShowsIt) {
    native::Plan ready;
    ready.result = true;
    // The ":p" limits the planned true result to calls for placement "p", so the same query for
    // "other" is not answered true. An empty string from plan() means that the plan was accepted.
    ASSERT_EQ(extension()->plan("is_video_loaded:p", {ready}), "");
    auto vungle = make_adapter();
    // Forgets the calls made while the adapter was built, so the exact list below starts with the
    // first show.
    clear();
    vungle->show_rewarded_video({{"sid", "other"}});
    vungle->show_rewarded_video({{"sid", "p"}});
    EXPECT_EQ(calls(),
              (std::vector<Json>{
                  {"is_video_loaded", {"other"}}, {"is_video_loaded", {"p"}}, {"show_video", {"p"}}}));
}

TEST_F(VungleTest, NativeEventsFollowTheStandardMapping) {
    auto vungle = make_adapter();
    vungle->init({{"pid", "app"}, {"sid", {"p"}}});
    // The adapter is held to the shared mapping for its two ad types and to the shared cases for
    // foreign events. The last row adds a banner, a type that is not among the two.
    std::vector<EventCase> cases = network_fixture::standard_cases({"interstitial", "rewardedVideo"});
    for (const EventCase& c : network_fixture::foreign_cases("vungle")) cases.push_back(c);
    cases.push_back({{{"type", "banner"}, {"status", "loaded"}}, nullptr, nullptr, nullptr, false, nullptr});
    expect_events(cases);
}

// On "itunes" each load is guarded by a one-shot 15 s check; the times are the run's, from the first load.
class VungleClockTest : public VungleTest {
  protected:
    std::unique_ptr<lib_ads_adapter::Adapter> vungle;
    double t0 = 0;

    // The order matters. The target platform is set before the adapter is built, the calls of init
    // are cleared so that calls() begins with the first load, and t0 is read last because
    // preloads() counts from it.
    void start(const char* target = "itunes") {
        restart({"--set", std::string("targetPlatform=") + target});
        vungle = make_adapter();
        vungle->init({{"pid", "app"}, {"sid", {"p"}}});
        clear();
        t0 = platform::runtime().now_ms();
    }
    // Drops the adapter before the fixture itself is destroyed, while the harness it ran on still
    // exists.
    void TearDown() override { vungle.reset(); }
    // Plans the extension's answer to each load of `op`: a native event `status` after `ms`.
    void answer_loads(const char* op, const char* type, const char* status, double ms) {
        native::Plan plan;
        plan.events.push_back({ms, {{"type", type}, {"status", status}}});
        ASSERT_EQ(extension()->plan(op, {plan}), "");
    }
    // Makes the query `op` return true. `op` may be a bare name, or a name and placement such as
    // "is_video_loaded:p", which leaves other placements unplanned.
    void loaded_now(const char* op) {
        native::Plan plan;
        plan.result = true;
        ASSERT_EQ(extension()->plan(op, {plan}), "");
    }
    // The preload answers so far, as {seconds after t0 (rounded), name, success, from a native event}.
    std::vector<Json> preloads() const {
        std::vector<Json> out;
        for (const Json& e : h->events("ad_answer")) {
            const Json& a = e["event"];
            // Leaves out other providers, other actions and anything from before t0, such as an
            // answer given during start().
            if (a["provider"] != "vungle" || a["action"] != "preload" || e["t"].get<double>() < t0) continue;
            double s = (e["t"].get<double>() - t0) / 1000.0;
            // Rounding absorbs the step of the clock: an answer 15016 ms after t0 is listed as 15.
            // The last value tells a native event's answer, which carries "_event", from the
            // timer's, which does not.
            out.push_back({std::round(s), a["name"], a["success"], a.contains("_event")});
        }
        return out;
    }
};

TEST_F(VungleClockTest, ALoadWithNoAnswerIsAnsweredOnceAfterFifteenSeconds) {
    start();
    loaded_now("is_interstitial_loaded");
    vungle->load_interstitial({{"sid", "p"}});
    // 14.9 s is just short of the check and the next 200 ms cross it. The 30 s after that would
    // hold two more checks if the timer repeated.
    h->wait(14900);
    EXPECT_EQ(preloads(), std::vector<Json>{});
    h->wait(200);
    EXPECT_EQ(preloads(), (std::vector<Json>{{15, "interstitial_event", true, false}}));
    EXPECT_EQ(calls(), (std::vector<Json>{{"load_interstitial", {"p"}}, {"is_interstitial_loaded", {"p"}}}));
    h->wait(30000);
    EXPECT_EQ(preloads().size(), 1u);
    // The timer's answer is the contract's bare preload answer.
    std::vector<Json> mine;
    for (const Json& a : answers())
        if (a["provider"] == "vungle") mine.push_back(a);
    ASSERT_EQ(mine.size(), 1u);
    // Comparing the whole object also proves that no further key, such as "_event" or "info", is
    // present.
    EXPECT_EQ(mine[0], (Json{{"name", "interstitial_event"},
                             {"provider", "vungle"},
                             {"action", "preload"},
                             {"success", true}}));
}

TEST_F(VungleClockTest, ALoadedAfterFiveSecondsIsTheOnlyAnswer) {
    start();
    answer_loads("load_interstitial", "interstitial", "loaded", 5000);
    vungle->load_interstitial({{"sid", "p"}});
    // Waiting past 15 s is the point: a timer that the event had not cancelled would add a second
    // row.
    h->wait(20000);
    EXPECT_EQ(preloads(), (std::vector<Json>{{5, "interstitial_event", true, true}}));
}

TEST_F(VungleClockTest, ALoadedDuringTheLoadCallFindsItsTimerAndCancelsIt) {
    start();
    // With a delay of 0 the event arrives while the load call is still running. The timer must
    // therefore be running before the extension is called; one started afterwards would miss the
    // cancel and answer again at 15 s.
    answer_loads("load_video", "rewardedVideo", "loaded", 0);
    vungle->load_rewarded_video({{"sid", "p"}});
    h->wait(20000);
    EXPECT_EQ(preloads(), (std::vector<Json>{{0, "video_event", true, true}}));
}

// Unlike "loaded", "noads" leaves the timer running. The check at 15 s then finds nothing loaded,
// as no result was planned, and gives a second failing answer without "_event".
TEST_F(VungleClockTest, ANoadsAfterFiveSecondsIsAnsweredAgainAtFifteen) {
    start();
    answer_loads("load_interstitial", "interstitial", "noads", 5000);
    vungle->load_interstitial({{"sid", "p"}});
    h->wait(20000);
    EXPECT_EQ(preloads(), (std::vector<Json>{{5, "interstitial_event", false, true},
                                             {15, "interstitial_event", false, false}}));
}

TEST_F(VungleClockTest, ASecondLoadRestartsTheCount) {
    start();
    vungle->load_interstitial({{"sid", "p"}});
    h->wait(10000);
    vungle->load_interstitial({{"sid", "p"}});
    h->wait(30000);
    // The second load at 10 s moves the check to 10 + 15 = 25 s. The missing row at 15 shows that
    // the first timer was replaced, not joined by another.
    EXPECT_EQ(preloads(), (std::vector<Json>{{25, "interstitial_event", false, false}}));
}

// The two kinds keep separate timers, so the second load does not cancel the first. Each timer
// remembers its own placement, and only the video query for "p" is planned to be true.
TEST_F(VungleClockTest, ARewardedLoadIsCheckedWithItsOwnQueryAndAnsweredAsAVideo) {
    start();
    loaded_now("is_video_loaded:p");
    vungle->load_interstitial({{"sid", "i"}});
    vungle->load_rewarded_video({{"sid", "p"}});
    h->wait(16000);
    EXPECT_EQ(preloads(), (std::vector<Json>{{15, "interstitial_event", false, false},
                                             {15, "video_event", true, false}}));
    EXPECT_EQ(calls(), (std::vector<Json>{{"load_interstitial", {"i"}},
                                          {"load_video", {"p"}},
                                          {"is_interstitial_loaded", {"i"}},
                                          {"is_video_loaded", {"p"}}}));
}

TEST_F(VungleClockTest, ExitCancelsBothPendingTimers) {
    start();
    vungle->load_interstitial({{"sid", "p"}});
    vungle->load_rewarded_video({{"sid", "p"}});
    h->wait(5000);
    vungle->onSystemEvent({{"type", "applicationExit"}});
    // The run is now 25 s after the loads, well past the point where both checks were due.
    h->wait(20000);
    EXPECT_EQ(preloads(), std::vector<Json>{});
    // Other system events leave a pending timer alone.
    vungle->load_interstitial({{"sid", "p"}});
    vungle->onSystemEvent({{"type", "applicationSuspend"}});
    vungle->onSystemEvent({{"type", "applicationResume"}});
    h->wait(16000);
    EXPECT_EQ(preloads().size(), 1u);
}

TEST_F(VungleClockTest, OnPlayAndAmazonNoTimerIsStarted) {
    for (const char* target : {"play", "amazon"}) {
        SCOPED_TRACE(target);
        start(target);
        vungle->load_interstitial({{"sid", "p"}});
        vungle->load_rewarded_video({{"sid", "p"}});
        h->wait(20000);
        EXPECT_EQ(preloads(), std::vector<Json>{});
        // The adapter goes before the next round restarts the run that it was built on.
        vungle.reset();
    }
}

TEST_F(VungleClockTest, TheTimerSwitchTakesItsKindAndPlacement) {
    start();
    // The timer switch is called on the concrete class. The cast gives null if the factory made
    // another type, which the assertion catches.
    auto* v = dynamic_cast<lib_ads_vungle::Vungle*>(vungle.get());
    ASSERT_NE(v, nullptr);
    // No kind and on: nothing; a kind without placement only cancels.
    v->set_loaded_check_timer(true, "", "p");
    v->set_loaded_check_timer(true, "interstitial", nullptr);
    h->wait(16000);
    EXPECT_EQ(preloads(), std::vector<Json>{});
    // A kind other than the rewarded one is checked as an interstitial; no kind and off cancels all.
    v->set_loaded_check_timer(true, "banner", "b");
    h->wait(16000);
    EXPECT_EQ(calls().back(), (Json{"is_interstitial_loaded", {"b"}}));
    v->set_loaded_check_timer(true, "interstitial", "p");
    v->set_loaded_check_timer(true, "rewardedVideo", "p");
    v->set_loaded_check_timer(false, "", nullptr);
    // Checks earlier in this test may have answered already, so the count is compared with itself
    // and not with zero.
    size_t before = preloads().size();
    h->wait(16000);
    EXPECT_EQ(preloads().size(), before);
}

TEST_F(VungleClockTest, WithoutTheExtensionATimerAnswersNothing) {
    restart({"--set", "targetPlatform=itunes"});
    // Withdrawn before the adapter is built, so the adapter never has an extension to ask. That is
    // why start(), which does both steps around its own init, is not used here.
    native::withdraw("zorbil.lib_ads.vungle");
    vungle = make_adapter();
    clear();
    auto* v = dynamic_cast<lib_ads_vungle::Vungle*>(vungle.get());
    ASSERT_NE(v, nullptr);
    v->set_loaded_check_timer(true, "interstitial", "p");
    h->wait(16000);
    // Other providers may answer during the wait, so only answers in this adapter's name are ruled
    // out.
    for (const Json& a : answers()) EXPECT_NE(a["provider"], "vungle") << a.dump();
    EXPECT_EQ(calls(), std::vector<Json>{});
}

}  // namespace
