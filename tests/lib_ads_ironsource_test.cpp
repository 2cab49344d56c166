// The Ironsource adapter over its extension's stand-in: a start that waits for the app key and the
// extension, the rewarded preload answered from inside the load call, shows behind readiness, and native
// words.
#include "lib_ads/lib_ads_ironsource.hpp"

#include <gtest/gtest.h>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using adapter_fixture::NativeCase;
using platform::Json;
namespace native = platform::native;

constexpr const char* kComponent = "zorbil.lib_ads.ironsource";

// Tests build the adapter with make(), script the extension's readiness with loaded(), and compare
// the trace: calls to the extension, answers delivered to the app and analytics actions. The
// adapter is a member so that one test can replace it by calling make() again, as the rewarded
// preload test does for each readiness value.
class IronsourceTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_ironsource::Ironsource> ironsource;

    // The old adapter goes first, because it was built on the context of the previous start(). The
    // new one takes context() only after start() has applied the arguments, so settings such as
    // nativeExtensions=false are in force when it is constructed.
    void make(std::vector<std::string> args = {}) {
        ironsource.reset();
        start(std::move(args));
        ironsource = std::make_unique<lib_ads_ironsource::Ironsource>(context());
    }
    // Plans what a readiness query returns. One plan serves repeated queries: the show test plans
    // true once and then shows two interstitials. A later call for the same query changes the
    // result from then on.
    void loaded(const char* query, bool is_loaded) {
        native::Plan p;
        p.result = is_loaded;
        native::stand_in(kComponent)->plan(query, {p});
    }
    // Measures listening from the outside: one "closed" event is delivered and the answers after
    // the mark are counted. 0 means the adapter does not listen, 1 that it listens once, and 2
    // would mean that it had registered twice. The mark has to come before the delivery, or the
    // answer would fall outside the count.
    size_t closed_answers() {
        size_t from = mark();
        deliver("IronsourceEvent", {{"name", "IronsourceEvent"},
                                    {"provider", "ironsource"},
                                    {"type", "interstitial"},
                                    {"status", "closed"}});
        return answers_since(from).size();
    }
};

// The four steps run in order on one adapter, so each starts from the state the last one left.
// Each step lists its label, the action, the expected extension calls and the expected analytics
// actions.
TEST_F(IronsourceTest, TheStartWaitsForTheAppKeyAndTriesAgainAtEachInit) {
    make();
    // Set before any init, so that it can be seen in the start: it is the true at the end of the
    // expected {"key", false, true}.
    utils->set_gdpr_request(true);
    expect_operations("ironsource", "ads_ironsource",
                      {
                          {"without app key",
                           [&] {
                               // The app key travels in "pid", so a "sid" alone starts nothing.
                               // The attempt is still reported as "init".
                               ironsource->init({{"sid", "s"}});
                           },
                           {},
                           {"init"}},
                          {"with a null app key",
                           [&] {
                               // A null key counts as a missing one: no call, one report, and the
                               // adapter stays free to try again.
                               ironsource->init({{"pid", nullptr}});
                           },
                           {},
                           {"init"}},
                          {"with the app key",
                           [&] {
                               // The first init with a key reaches the extension even after two
                               // failed tries, so a failed try must not latch. The "sid" is not
                               // passed on.
                               ironsource->init({{"pid", "key"}, {"sid", "s"}});
                           },
                           {{"init", {"key", false, true}}},
                           {"init"}},
                          {"once started",
                           [&] {
                               // A successful start does latch. A repeat neither calls the
                               // extension nor reports, whereas the failed tries above reported
                               // each time.
                               ironsource->init({{"pid", "key"}});
                           },
                           {},
                           {}},
                      });
    // Four inits have run by now, yet one event gives one answer. Registering the listener at each
    // init would raise this count.
    EXPECT_EQ(closed_answers(), 1u);
}

TEST_F(IronsourceTest, WithoutTheExtensionItNeverStartsNorListens) {
    make({"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"});
    expect_operations("ironsource", "ads_ironsource",
                      {
                          {"init",
                           [&] {
                               // The key is valid here, so only the absence of the extension can
                               // keep the adapter from starting.
                               ironsource->init({{"pid", "key"}});
                           },
                           {},
                           {"init"}},
                          {"init again",
                           [&] {
                               // With no start to latch, the second init is reported just like the
                               // first.
                               ironsource->init({{"pid", "key"}});
                           },
                           {},
                           {"init"}},
                          {"rewarded load",
                           [&] {
                               // The request is reported, but no outcome follows: with no
                               // extension to ask, neither "rewarded_loaded" nor "rewarded_noads"
                               // appears.
                               ironsource->load_rewarded_video({{"sid", "s"}});
                           },
                           {},
                           {"rewarded_load"}},
                      });
    EXPECT_EQ(closed_answers(), 0u);
    // Taken without a mark, so it also covers the rewarded load above, which must not produce a
    // preload answer.
    EXPECT_TRUE(answers().empty());
}

// A rewarded load sends no load request to the extension. It asks is_video_loaded once and turns
// the result into the preload answer at once, so a caller can receive the answer while still
// inside load_rewarded_video().
TEST_F(IronsourceTest, TheRewardedPreloadIsAnsweredBeforeTheLoadReturns) {
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        // Rebuilt on each pass, so the false case does not run on an adapter that has already
        // answered a load with true.
        make();
        ironsource->init({{"pid", "key"}});
        // The plan must be in place before the load, since the query is made during that call.
        loaded("is_video_loaded", ready);
        // What the load call leaves in the trace before it returns is all of its work.
        size_t from = mark();
        ironsource->load_rewarded_video({{"sid", "s"}});
        // The exact list matters: one query, without the "sid", and nothing that asks the
        // extension to load.
        EXPECT_EQ(calls_since(from, "ironsource"), (std::vector<Json>{{"is_video_loaded", Json::array()}}));
        EXPECT_EQ(answers_since(from), (std::vector<Json>{{{"name", "video_event"},
                                                           {"provider", "ironsource"},
                                                           {"action", "preload"},
                                                           {"success", ready}}}));
        // The request is reported before its outcome. For ready = false the list is
        // "rewarded_load", then "rewarded_noads", and the answer above carries success false.
        EXPECT_EQ(analytics_since(from, "ads_ironsource"),
                  (std::vector<std::string>{"rewarded_load", ready ? "rewarded_loaded" : "rewarded_noads"}));
    }
}

TEST_F(IronsourceTest, ShowsAskTheExtensionFirstAndPassThePlacementName) {
    make();
    ironsource->init({{"pid", "key"}});
    loaded("is_interstitial_loaded", true);
    loaded("is_video_loaded", true);
    expect_operations("ironsource", "ads_ironsource",
                      {
                          {"load interstitial",
                           [&] {
                               // Both ids are given, but the extension's load takes no arguments.
                               ironsource->load_interstitial({{"pid", "key"}, {"sid", "s"}});
                           },
                           {{"load_interstitial", Json::array()}},
                           {"interstitial_load"}},
                          {"show interstitial",
                           [&] {
                               // The "sid" is used as the placement name, and it is passed only
                               // after the readiness query has returned true.
                               ironsource->show_interstitial({{"sid", "Default"}});
                           },
                           {{"is_interstitial_loaded", Json::array()}, {"show_interstitial", {"Default"}}},
                           {"interstitial_show"}},
                          {"show interstitial without placement",
                           [&] {
                               // Without a "sid" the argument list is empty, not a null or an
                               // empty name, and the "pid" does not stand in for it.
                               ironsource->show_interstitial({{"pid", "key"}});
                           },
                           {{"is_interstitial_loaded", Json::array()}, {"show_interstitial", Json::array()}},
                           {"interstitial_show"}},
                          {"show rewarded",
                           [&] {
                               ironsource->show_rewarded_video({{"sid", "R"}});
                           },
                           {{"is_video_loaded", Json::array()}, {"show_video", {"R"}}},
                           {"rewarded_show"}},
                          {"show interstitial, not loaded",
                           [&] {
                               // Planned inside the step, because the steps above need true. With
                               // false the show stops after the query, yet "interstitial_show" is
                               // still reported: the action records the request, not a display.
                               loaded("is_interstitial_loaded", false);
                               ironsource->show_interstitial({{"sid", "Default"}});
                           },
                           {{"is_interstitial_loaded", Json::array()}},
                           {"interstitial_show"}},
                          {"show rewarded, not loaded",
                           [&] {
                               // The same rule for rewarded shows: the query is made, show_video
                               // is not called, and the report stays.
                               loaded("is_video_loaded", false);
                               ironsource->show_rewarded_video({{"sid", "R"}});
                           },
                           {{"is_video_loaded", Json::array()}},
                           {"rewarded_show"}},
                          {"system event",
                           [&] {
                               ironsource->onSystemEvent({{"type", "applicationExit"}});
                           },
                           {},
                           {}},
                      });
}

TEST_F(IronsourceTest, NativeWordsLeaveRewardedLoadsToTheAdapter) {
    make();
    ironsource->init({{"pid", "key"}});
    // These rows depart from the standard mapping. A rewarded "loaded" or "noads" gives no answer
    // and no report, because load_rewarded_video() has already answered the preload and a second
    // answer would count one load twice. "opened" becomes a "displayed" answer without a success
    // value.
    auto cases = native_cases::with(
        native_cases::standard(),
        {
            {"rewardedVideo", "loaded", nullptr, false, nullptr},
            {"rewardedVideo", "noads", nullptr, false, nullptr},
            {"rewardedVideo", "show_video_started", nullptr, false, nullptr},
            {"rewardedVideo", "opened", {"video_event", "displayed", nullptr}, false, "rewarded_displayed"},
        });
    // Foreign events join the same list, so they are tried against an adapter that is started and
    // listening.
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    expect_native_answers("IronsourceEvent", "ironsource", cases);
}

}  // namespace
