// The interstitial unit driven through the game: the waterfall over AdMob's scripted extension, the hooks
// the document enables, the first-show rule and the time between ads, and the network answers it must
// survive.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads.hpp"
#include "platform/core.hpp"
#include "support/ads_game.hpp"

namespace {

using ads_game::AdsGame;
using ads_game::after;
using ads_game::entry;
using platform::Json;

// The pid of the load that preceded each show: what the network showed.
std::vector<std::string> shown_pids(const AdsGame& game) {
    // Walks the calls in the order they were made and remembers the latest pid asked for. Loads of
    // a, b and c with shows after a and c give a, c. This holds because the unit awaits one load
    // at a time.
    std::vector<std::string> out;
    std::string last;
    for (const Json& e : game->events("native_ad")) {
        // Only AdMob's calls count; another network's load would otherwise overwrite the
        // remembered pid.
        if (e["network"] != "admob") continue;
        if (e["call"] == "load_interstitial") last = e["args"][0];
        if (e["call"] == "show_interstitial") out.push_back(last);
    }
    return out;
}

// A plan for one load that answers "noads" after the given time. Used under a key with a pid, it
// makes a single entry fail while the others still load.
Json fails(double ms = 300) {
    return {{"events", {after(ms, "interstitial", "noads")}}};
}

TEST(LibAdsInterstitial, WalksEntriesInPriorityOrderPassingFailuresAtOnce) {
    AdsGame game;
    // The priorities are out of order and of mixed kinds on purpose: the text "1" sorts as a
    // number before 2.5 and 3, which gives a, b, c.
    Json list = Json::array({entry("c", 3), entry("a", "1"), entry("b", 2.5)});
    game.start(ads_game::document(list), {{"zorbil.lib_ads.admob", ads_game::admob_plan("noads")}});
    game.until_started();
    // Three failures of 300 ms each take 900 ms, so the whole walk fits, and the 45 s re-arm is
    // still far off.
    game->wait(2000);
    EXPECT_EQ(game.first_args("load_interstitial"), (std::vector<std::string>{"a", "b", "c"}));
    auto loads = game.calls("admob", "load_interstitial");
    // The gap is the 300 ms the first answer takes and nothing more, so the next entry is asked as
    // soon as the failure is in.
    EXPECT_NEAR(loads[1]["t"].get<double>() - loads[0]["t"].get<double>(), 300, 20);
}

TEST(LibAdsInterstitial, AFailedEntryIsBackedOffBeforeItIsAskedAgain) {
    // Every entry fails; the search comes back to its start and re-arms 45 s later, when the entries are
    // still backed off (60 s, 10 s in a debug build) or free again.
    struct Case {
        const char* what;
        bool debug;
        size_t loads_at_55s, loads_at_100s;
    };
    // Both builds ask a and b once at the start and re-arm soon after 50 s and again after 95 s.
    // In release the first re-arm falls inside the 60 s back-off, so the count stays 2 and reaches
    // 4 only at the second. In debug the 10 s are long over each time, so it goes 2, 4, 6.
    for (const Case& c : {Case{"release", false, 2, 4}, Case{"debug", true, 4, 6}}) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        game.start(ads_game::document(Json::array({entry("a", 1), entry("b", 2)})),
                   {{"zorbil.lib_ads.admob", ads_game::admob_plan("noads")}},
                   {"--set", std::string("debug=") + (c.debug ? "true" : "false")});
        game.until_started();
        // The 5100 ms stand for the time the start has already used, so the counts are read at
        // about 55 s and 100 s of the run, a few seconds after each re-arm.
        game->wait(55000 - 5100);
        EXPECT_EQ(game.calls("admob", "load_interstitial").size(), c.loads_at_55s);
        game->wait(45000);
        EXPECT_EQ(game.calls("admob", "load_interstitial").size(), c.loads_at_100s);
    }
}

// Shows at hook "step_2" every 11 s: each show closes 100 ms later, and the next load follows 5 s after the
// close, or 10 s when the search first has to come back from entries at their caps.
std::vector<std::string> show_four_times(Json list) {
    // The list is taken by value, so the change to its first entry does not reach the caller's
    // case.
    AdsGame game;
    // Without this the first chance would be refused and the four shows would come out one short.
    list[0]["s"] = 1;
    Json doc = ads_game::document(list);
    // One second between ads keeps the time rule out of the way, so only caps and groups decide
    // what is shown.
    doc["tba"] = "1";
    game.start(doc, {{"zorbil.lib_ads.admob", ads_game::admob_plan("loaded", 300, 100)}});
    game.until_started();
    // Leaves time for the first load to be answered before the first ask.
    game->wait(1500);
    for (int i = 0; i < 4; ++i) {
        lib_ads::show_interstitial("step_2");
        // The longest way to the next ad is 100 ms to the close, 10 s to the next load and 300 ms
        // for its answer, 10.4 s in all. A shorter wait could ask before the ad is there.
        game->wait(11000);
    }
    return shown_pids(game);
}

TEST(LibAdsInterstitial, CapsAndMidGroupsLimitShowsPerCycle) {
    struct Case {
        const char* what;
        Json list;
        std::vector<std::string> shown;
    };
    // An entry without a cap shows once per cycle. In the group case a's show uses up the count of
    // group 7, so b is skipped, c shows because its mid is text, d has no group, and then every
    // entry is spent and the cycle starts again at a.
    const std::vector<Case> cases = {
        {"a cap of 2 shows twice, then the next entry, then the cycle starts again",
         Json::array(
             {entry("a", 1, "interstitial", {{"cap", "2"}}), entry("b", 2, "interstitial", {{"cap", 1}})}),
         {"a", "a", "b", "a"}},
        {"a cap that is not a number counts as 1",
         Json::array({entry("a", 1, "interstitial", {{"cap", "many"}}), entry("b", 2)}),
         {"a", "b", "a", "b"}},
        {"a mid group shares its count; a text mid of the same digits is another group",
         Json::array({entry("a", 1, "interstitial", {{"mid", 7}}),
                      entry("b", 2, "interstitial", {{"mid", 7}}),
                      entry("c", 3, "interstitial", {{"mid", "7"}}), entry("d", 4)}),
         {"a", "c", "d", "a"}},
        {"a null mid is no group",
         Json::array({entry("a", 1, "interstitial", {{"mid", nullptr}}),
                      entry("b", 2, "interstitial", {{"mid", nullptr}})}),
         {"a", "b", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case plays in a new game, so no count carries over from the case before.
        EXPECT_EQ(show_four_times(c.list), c.shown);
    }
}

TEST(LibAdsInterstitial, TheSameProviderQueueIsServedLastWithTheRuleLifted) {
    struct Case {
        const char* what;
        Json fpe;
        Json c_plan;  // the third entry's loads
        std::vector<std::string> loads;
        std::vector<std::string> shown;
    };
    // All entries belong to AdMob. With fpe 1, b is put off after a's show because the provider is
    // the same, and c is asked first. When c fails, b is loaded after all, giving a, c, b; when c
    // loads, b is not asked. Only the number 1 sets the rule, so with the text "1" b follows a
    // directly.
    const std::vector<Case> cases = {
        {"queued behind a failing entry, then tried last", 1, fails(), {"a", "c", "b"}, {"a", "b"}},
        {"the text \"1\" does not count", "1", fails(), {"a", "b"}, {"a", "b"}},
        {"a later entry that loads and shows drops the queue", 1, Json::object(), {"a", "c"}, {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        Json list = Json::array({entry("a", 1, "interstitial", {{"s", 1}}),
                                 entry("b", 2, "interstitial", {{"fpe", c.fpe}}), entry("c", 3)});
        Json plan = ads_game::admob_plan("loaded", 300, 100);
        // An empty plan leaves c on the general one, which loads. The key with the pid applies to
        // c's loads alone.
        if (!c.c_plan.empty()) plan["load_interstitial:c"] = c.c_plan;
        Json doc = ads_game::document(list);
        // The second ask comes 7 s after the first, which the usual 60 s would refuse.
        doc["tba"] = "1";
        game.start(doc, {{"zorbil.lib_ads.admob", plan}});
        game.until_started();
        game->wait(1500);
        lib_ads::show_interstitial("step_2");
        // Covers the close after 100 ms, the 5 s re-arm, c's failure and b's load of 300 ms each,
        // 5.7 s together.
        game->wait(7000);
        // Read before the second show, so loads that follow its close cannot slip in.
        EXPECT_EQ(game.first_args("load_interstitial"), c.loads);
        lib_ads::show_interstitial("step_2");
        game->wait(100);
        EXPECT_EQ(shown_pids(game), c.shown);
    }
}

TEST(LibAdsInterstitial, ReArmDelays) {
    // When the next load is asked for after an event of the waterfall, on the run's clock.
    struct Case {
        const char* what;
        Json list;
        Json plan;
        bool show;         // show once the first entry has loaded
        const char* from;  // the call or the answer the delay runs from
        double delay_ms;   // from that moment to the next load
    };
    // The two closed cases differ only in whether an entry is left. Alone, a is at its cap of 1,
    // so the search first returns to its start and the two waits of 5 s add up; with b left, one
    // wait is enough.
    const std::vector<Case> cases = {
        {"a failed answer: the next entry at once", Json::array({entry("a", 1), entry("b", 2)}),
         ads_game::admob_plan("noads"), false, "noads", 0},
        {"a search that found nothing: 45 s", Json::array({entry("a", 1)}), ads_game::admob_plan("noads"),
         false, "noads", 45000},
        {"closed: 5 s, then back from the entry at its cap: 5 s more",
         Json::array({entry("a", 1, "interstitial", {{"s", 1}})}), ads_game::admob_plan("loaded", 300, 100),
         true, "closed", 10000},
        {"closed with an entry left: 5 s",
         Json::array({entry("a", 1, "interstitial", {{"s", 1}}), entry("b", 2)}),
         ads_game::admob_plan("loaded", 300, 100), true, "closed", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        // A debug build backs failures off for 10 s only, so the 45 s re-arm asks again.
        game.start(ads_game::document(c.list), {{"zorbil.lib_ads.admob", c.plan}}, {"--set", "debug=true"});
        game.until_started();
        game->wait(1500);
        if (c.show) lib_ads::show_interstitial("step_2");
        // Long enough for the slowest case, 45 s after a failure that comes early in the run.
        game->wait(50000);
        // Stays negative if the answer never came, and the assertion after the loop then stops the
        // case before it measures from nothing.
        double from = -1;
        for (const Json& a : game->events("ad_answer")) {
            // The network's own event travels inside the core's answer, and the status is read
            // from there.
            const Json& native = a["event"]["_event"];
            if (native.value("status", "") == c.from) {
                from = a["t"];
                // The first match is the one that counts; later failures or closes would start
                // another delay.
                break;
            }
        }
        ASSERT_GE(from, 0);
        double next = -1;
        // The comparison includes equality because a failed answer and the next load share the
        // same moment on the run's clock, the case with a delay of 0. Loads before the answer are
        // passed over.
        for (const Json& call : game.calls("admob", "load_interstitial"))
            if (call["t"].get<double>() >= from) {
                next = call["t"];
                break;
            }
        ASSERT_GE(next, 0);
        EXPECT_NEAR(next - from, c.delay_ms, 40);
    }
}

TEST(LibAdsInterstitial, ShowsOnlyLoadedEntriesAtEnabledHooks) {
    // The hook list has blanks, empty parts and a repeat, and still enables step_2 and nothing
    // else.
    const Json doc =
        ads_game::document(Json::array({entry("a", 1, "interstitial", {{"s", 1}})}), " step_2, , step_2,");
    {
        // This game lives in its own block so that it is gone before the second one starts.
        AdsGame game;
        // The answer takes 3000 ms, so the ask after 1500 ms finds the load still under way.
        game.start(doc, {{"zorbil.lib_ads.admob", ads_game::admob_plan("loaded", 3000)}});
        game.until_started();
        game->wait(1500);
        // Asked for, not yet loaded.
        EXPECT_FALSE(game.lib().show_interstitial("step_2", false, false));
        game->wait(100);
        EXPECT_EQ(game.shows(), 0u);
        // An ask refused for want of a loaded ad leaves the first chance unspent.
        EXPECT_FALSE(game.lib().was_tried_before());
    }
    AdsGame game;
    game.start(doc, {{"zorbil.lib_ads.admob", ads_game::admob_plan()}});
    game.until_started();
    game->wait(1500);
    // The names in the document are trimmed, but the hook asked for is compared as it stands, so a
    // trailing blank or capital letters do not match.
    for (const char* hook : {"step_3", "", "step_2 ", "STEP_2"}) {
        SCOPED_TRACE(hook);
        EXPECT_FALSE(game.lib().show_interstitial(hook, false, false));
    }
    // A hook not enabled neither preloads nor spends the first chance.
    EXPECT_EQ(game.calls("admob", "load_interstitial").size(), 1u);
    EXPECT_FALSE(game.lib().was_tried_before());
    // The same game now shows at the right hook, which proves the refusals above came from the
    // names and not from a missing ad.
    EXPECT_TRUE(game.lib().show_interstitial("step_2", false, false));
    game->wait(100);
    EXPECT_EQ(game.shows(), 1u);
}

// One show at the first chance, then asks `at` seconds after it closed.
struct TimeCase {
    const char* what;
    Json s;
    // Null leaves the field out of the document, and the time between ads is then 60 s.
    Json tba;
    bool first;
    std::vector<std::pair<double, bool>> later;  // seconds after the close, and whether it shows
};

TEST(LibAdsTimeRule, FirstChanceAndTimeBetweenAds) {
    // The later asks sit a second or two either side of the limit: with 60 s, 59 is refused and 61
    // shows; with "90", 61 is refused and 91 shows. A refused ask does not start the wait again,
    // or the 61 after a 59 would fail.
    const std::vector<TimeCase> cases = {
        {"s 0 refuses the first chance", 0, nullptr, false, {{61, true}}},
        {"s 1 shows it", 1, nullptr, true, {{59, false}, {61, true}}},
        {"s \"1\" too", "1", nullptr, true, {{61, true}}},
        {"s of another kind refuses", Json::array({1}), nullptr, false, {{61, true}}},
        {"tba \"90\"", 1, "90", true, {{61, false}, {91, true}}},
        {"tba \"0\" means 60", 1, "0", true, {{59, false}, {61, true}}},
        {"tba \"abc\" means 60", 1, "abc", true, {{59, false}, {61, true}}},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        // The second entry gives the later asks an ad to show once the first has reached its cap.
        Json doc =
            ads_game::document(Json::array({entry("a", 1, "interstitial", {{"s", c.s}}), entry("b", 2)}));
        if (!c.tba.is_null()) doc["tba"] = c.tba;
        game.start(doc, {{"zorbil.lib_ads.admob", ads_game::admob_plan("loaded", 300, 1000)}});
        game.until_started();
        game->wait(1500);
        // Read just before the ask, so it is the same second the data file is expected to keep.
        int64_t asked = platform::epoch_seconds();
        EXPECT_EQ(game.lib().show_interstitial("step_2", false, false), c.first);
        // The first chance is spent whether it showed or was refused by `s`.
        EXPECT_TRUE(game.lib().was_tried_before());
        // The data file keeps the time of the last show allowed.
        Json data = game.file("lib_ads_data.json").value();
        if (c.first)
            EXPECT_EQ(data["last_suspend"], asked);
        else
            EXPECT_FALSE(data.contains("last_suspend"));
        // The ad closes 1000 ms after its show, so the later times count from just past the close.
        game->wait(1100);
        double since = 0;
        for (auto [at, shows] : c.later) {
            // The times are measured from the close, so only the difference is waited: 59 and then
            // 61 means 59 s and then 2 s. The 100 ms after each ask add a little drift, well
            // inside the margins.
            game->wait((at - since) * 1000);
            since = at;
            SCOPED_TRACE(at);
            // Counted anew for each ask, because earlier shows are already in the total.
            size_t before = game.shows();
            EXPECT_EQ(game.lib().show_interstitial("step_2", false, false), shows);
            game->wait(100);
            EXPECT_EQ(game.shows(), before + (shows ? 1 : 0));
        }
    }
}

TEST(LibAdsTimeRule, AShowWhileAReloadIsAwaitedShowsAndCountsNothing) {
    AdsGame game;
    Json plan = ads_game::admob_plan("loaded", 300, 100);
    // The first load answers after 300 ms and the second only after 20 s, which leaves a long
    // stretch in which the reload is awaited.
    plan["load_interstitial"] = Json::array({{{"events", {after(300, "interstitial", "loaded")}}},
                                             {{"events", {after(20000, "interstitial", "loaded")}}}});
    Json doc = ads_game::document(Json::array({entry("a", 1, "interstitial", {{"s", 1}})}));
    // With 1 s between ads the time rule has long passed at the second ask, so the awaited load is
    // the only reason to refuse.
    doc["tba"] = "1";
    game.start(doc, {{"zorbil.lib_ads.admob", plan}});
    game.until_started();
    game->wait(1500);
    ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
    // The reload goes out about 10.1 s after the show and is answered 20 s later, so 12 s lands in
    // between.
    game->wait(12000);
    ASSERT_EQ(game.calls("admob", "load_interstitial").size(), 2u);
    // The file and the time of the last show are taken before the refused ask and compared after
    // it, so a write made by that ask would be noticed.
    Json data = game.file("lib_ads_data.json").value();
    int64_t last_shown = game.lib().global_last_ad_shown();
    EXPECT_FALSE(game.lib().show_interstitial("step_2", false, false));
    EXPECT_FALSE(game.lib().is_interstitial_available());
    game->wait(100);
    EXPECT_EQ(game.shows(), 1u);
    EXPECT_EQ(game.lib().global_last_ad_shown(), last_shown);
    EXPECT_EQ(game.file("lib_ads_data.json").value(), data);
    // The count went back to 0 when the search started over from the entry at its cap, and the
    // refused ask must leave it there.
    EXPECT_EQ(game.lib().road_map().at("interstitial").hooks[0]["displayed"], 0);
}

TEST(LibAdsInterstitialBadInput, StrayAnswersAreIgnored) {
    AdsGame game;
    Json plan = ads_game::admob_plan("loaded", 300, 100);
    // A second answer to the one load, failing, comes after the first.
    plan["load_interstitial"] = {
        {"events", {after(1000, "interstitial", "loaded"), after(1100, "interstitial", "noads")}}};
    // Built only to take its entry list, which then goes into a document for the iTunes store.
    Json doc = ads_game::document(Json::array({entry("a", 1, "interstitial", {{"s", 1}})}));
    game.start(ads_game::document(doc["s"]["play"], "step_2", "itunes"), {{"zorbil.lib_ads.admob", plan}},
               {"--set", "targetPlatform=itunes"}, ads_game::device("iPhone OS"));
    game.until_started();
    // While no entry is current, and a closed without a displayed.
    platform::dispatch(
        {{"name", "interstitial_event"}, {"provider", "admob"}, {"action", "preload"}, {"success", true}});
    platform::dispatch({{"name", "interstitial_event"}, {"provider", "admob"}, {"action", "closed"}});
    // An unknown action, an action that is not text and an event without fields have to pass
    // without starting a load or stopping the game.
    platform::dispatch({{"name", "interstitial_event"}, {"provider", "admob"}, {"action", "exploded"}});
    platform::dispatch({{"name", "interstitial_event"}, {"action", 5}});
    platform::dispatch({{"name", "interstitial_event"}});
    platform::dispatch_system_event("applicationDaydream");
    // The stray "closed" re-armed the unit 5 s later; its load is now awaited.
    game->wait(5200);
    // One load and no more: the stray events have armed a single search, and its answer is still
    // to come.
    ASSERT_EQ(game.calls("admob", "load_interstitial").size(), 1u);
    // A provider that is not awaited answers first.
    platform::dispatch({{"name", "interstitial_event"},
                        {"provider", "applovin"},
                        {"action", "preload"},
                        {"success", false}});
    // Runs past both scripted answers, "loaded" at 1000 ms and the late "noads" at 1100 ms.
    game->wait(1500);
    // The ad is still held, so neither AppLovin's failure nor the second answer to a settled load
    // has taken it away.
    EXPECT_TRUE(game.lib().is_interstitial_available());
    EXPECT_EQ(game.calls("admob", "load_interstitial").size(), 1u);
    EXPECT_TRUE(game.lib().show_interstitial("step_2", false, false));
    game->wait(1200);
    EXPECT_EQ(game.shows(), 1u);
}

TEST(LibAdsInterstitialBadInput, FieldsOfTheWrongKindAreReadSafely) {
    AdsGame game;
    // Every optional field has a kind the unit does not expect, among them a `par` text that is
    // not valid JSON. Both entries must still take part in the waterfall.
    Json list = Json::array(
        {entry("a", 1, "interstitial",
               {{"cap", Json::array({2})}, {"s", "yes"}, {"mid", nullptr}, {"fpe", true}, {"par", 5}}),
         entry("b", 2, "interstitial", {{"cap", nullptr}, {"mid", {{"x", 1}}}, {"par", "[}"}})});
    Json doc = ads_game::document(list);
    doc["tba"] = Json::array();
    game.start(doc, {{"zorbil.lib_ads.admob", ads_game::admob_plan("loaded", 300, 100)}});
    game.until_started();
    game->wait(1500);
    // An array for tba counts as no value and gives the usual 60 s.
    EXPECT_EQ(game.lib().MIN_TIME_BETWEEN_ADS(), 60);
    EXPECT_FALSE(game.lib().show_interstitial("step_2", false, false));  // `s` "yes" is not 1
    // Just past those 60 s the first chance no longer matters, and the ad loaded at the start is
    // still waiting to be shown.
    game->wait(61000);
    EXPECT_TRUE(game.lib().show_interstitial("step_2", false, false));
    game->wait(100);
    EXPECT_EQ(shown_pids(game), (std::vector<std::string>{"a"}));
}

}  // namespace
