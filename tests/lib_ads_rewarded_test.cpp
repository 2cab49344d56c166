// The rewarded-video unit driven through the game over AdMob's scripted extension: it preloads by itself,
// waits after failures, counts its shows per cycle and limits the views of a hook name per day and hour.
#include <gtest/gtest.h>

#include "platform/storage.hpp"
#include "support/ads_game.hpp"

namespace {

using ads_game::AdsGame;
using ads_game::after;
using ads_game::entry;
using platform::Json;

// Takes the common AdMob plan and replaces its video part: `load` decides how a load is answered,
// and a show starts at once and finishes 500 ms later. The tests add those 500 ms when they work
// out the end of a playback.
Json video_plan(Json load) {
    Json plan = ads_game::admob_plan();
    plan["load_video"] = load;
    plan["show_video"] = {{"events",
                           {after(0, "rewardedVideo", "show_video_started"),
                            after(500, "rewardedVideo", "show_video_finished")}}};
    return plan;
}

// The answer comes 300 ms after the load call, which is why ReArmDelays counts from the load time
// plus 300.
Json loads(const char* status) {
    return {{"events", {after(300, "rewardedVideo", status)}}};
}

// Trace times in milliseconds, on the same clock as platform::now_ms(), so the two can be
// subtracted.
std::vector<double> load_times(const AdsGame& game) {
    std::vector<double> out;
    for (const Json& c : game.calls("admob", "load_video")) out.push_back(c["t"]);
    return out;
}

TEST(LibAdsRewarded, ReArmDelays) {
    struct Case {
        const char* what;
        Json plan;
        const char* then;  // what the test does once the first entry answered
        double delay_ms;   // from that first answer (or the test's act) to the second load
    };
    // In the second row the empty plan leaves the load unanswered, so it is the question about
    // readiness that moves the unit on. In the third, 3500 is the 500 ms of playback plus the 3 s
    // wait, counted from the show.
    const std::vector<Case> cases = {
        {"a failed preload waits 3 s", video_plan(loads("noads")), "", 3000},
        {"readiness asked while nothing is ready: 1 s", video_plan(Json::object()), "ask", 1000},
        {"a playback end: 3 s, on to the next entry past the one at its cap", video_plan(loads("loaded")),
         "show", 3500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        game.start(ads_game::document(
                       Json::array({entry("v1", 1, "rewarded_video"), entry("v2", 2, "rewarded_video")})),
                   {{"zorbil.lib_ads.admob", c.plan}});
        game.until_started();
        // Long enough for the first load and its answer 300 ms later, yet shorter than the 3 s
        // retry, so exactly one load has happened when the test acts.
        game->wait(1300);
        ASSERT_EQ(load_times(game).size(), 1u);
        double from = load_times(game)[0] + 300;
        if (std::string(c.then) == "ask") {
            from = platform::now_ms();
            EXPECT_FALSE(game.lib().is_video_ready("reward", false));
        } else if (std::string(c.then) == "show") {
            EXPECT_TRUE(game.lib().is_video_ready("reward", true));
            from = platform::now_ms();
            game.lib().show_video("reward");
        }
        game->wait(5000);
        // The second load has to ask for the next entry, not repeat the first, and no third load
        // may fall inside the 5 s.
        ASSERT_EQ(game.first_args("load_video"), (std::vector<std::string>{"v1", "v2"}));
        EXPECT_NEAR(load_times(game)[1] - from, c.delay_ms, 40);
    }
}

TEST(LibAdsRewarded, ACycleEndsAtTheCapsAndStartsAgainAfter3s) {
    AdsGame game;
    game.start(ads_game::document(Json::array({entry("v1", 1, "rewarded_video")})),
               {{"zorbil.lib_ads.admob", video_plan(loads("loaded"))}});
    game.until_started();
    game->wait(1300);
    game.lib().show_video("");
    game->wait(500);
    // The playback end re-arms 3 s later; the one entry is at its cap, so the cycle ends and 3 s later
    // starts again with that entry.
    double ended = game.calls("admob", "show_video")[0]["t"].get<double>() + 500;
    game->wait(7000);
    // Two loads in all: the first preload and the one that opens the new cycle, 3000 + 3000 ms
    // after the playback ended.
    auto times = load_times(game);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1] - ended, 6000, 40);
    EXPECT_FALSE(game.file("lib_ads_data.json").value().contains(""));
}

TEST(LibAdsRewarded, ReadinessCountsTheViewsOfTheLastDayAndHour) {
    // The check runs at 8 s into the run; views are given relative to that moment.
    const int64_t now = ads_game::kEpoch + 8;
    // `views` and `kept` are plain Json so that a row can also hold something that is not a list.
    struct Case {
        const char* what;
        Json limits;
        Json views;
        bool ready;
        Json kept;  // the views in the file afterwards
    };
    // The day's window includes its edge: a view 86400 s old counts and one of 86401 s is dropped.
    // In the hour row the views 3000 and 60 s old reach the limit of 2, while the one 4000 s old
    // stays in the file because the day still needs it. Without limits even a view of 90000 s is
    // left alone, so old views are removed only while counting.
    const std::vector<Case> cases = {
        {"a view 24 h and 1 s old no longer counts and is removed",
         {{"shows_per_day", 3}},
         {now - 86401, now - 7200, now - 60},
         true,
         {now - 7200, now - 60}},
        {"three views in the last 24 h reach the day's limit",
         {{"shows_per_day", "3"}},
         {now - 86400, now - 7200, now - 60},
         false,
         {now - 86400, now - 7200, now - 60}},
        {"two views in the last hour reach the hour's limit",
         {{"shows_per_day", 10}, {"shows_per_hour", 2}},
         {now - 4000, now - 3000, now - 60},
         false,
         {now - 4000, now - 3000, now - 60}},
        {"without limits nothing is counted", {{"other", 1}}, {now - 90000}, true, {now - 90000}},
        {"a view list that is not a list reads as none", {{"shows_per_day", 1}}, "many", true, "many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        // The limits are keyed by hook name and travel in the entry as JSON text, hence the dump()
        // when the entry is built.
        Json par = {{"reward", c.limits}};
        Json doc = ads_game::document(Json::array({entry("v1", 1, "rewarded_video", {{"par", par.dump()}})}));
        game.start(doc, {{"zorbil.lib_ads.admob", video_plan(loads("loaded"))}}, {}, ads_game::device(), [&] {
            platform::storage::write("lib_ads_data.json", platform::Dir::Documents,
                                     Json{{"reward", c.views}}.dump());
        });
        game.until_started();
        // The start leaves the clock at 5.1 s, so this reaches the 8 s on which `now` is based.
        // The assertion after it stops the case if that sum no longer holds, since the edges
        // depend on single seconds.
        game->wait(8000 - 5100);
        ASSERT_EQ(platform::epoch_seconds(), now);
        // A hook without limits is ready, which proves that a video is loaded; a false answer for
        // "reward" then comes from its views alone.
        EXPECT_TRUE(game.lib().is_video_ready("other_hook", true));
        EXPECT_EQ(game.lib().is_video_ready("reward", true), c.ready);
        EXPECT_EQ(game.file("lib_ads_data.json").value()["reward"], c.kept);
    }
}

TEST(LibAdsRewarded, AShowAddsAViewAndWaitsForALoad) {
    AdsGame game;
    game.start(ads_game::document(Json::array({entry("v1", 1, "rewarded_video")})),
               {{"zorbil.lib_ads.admob", video_plan(loads("loaded"))}}, {}, ads_game::device(), [] {
                   platform::storage::write("lib_ads_data.json", platform::Dir::Documents,
                                            Json{{"reward", {{"not", "a list"}}}}.dump());
               });
    game.until_started();
    // Before the first load has answered nothing shows.
    game.lib().show_video("reward");
    game->wait(1300);
    game.lib().show_video("reward");
    game.lib().show_video("reward");
    EXPECT_EQ(game.calls("admob", "show_video").size(), 1u);
    // The early show and the second of the pair leave no view, and the object stored under
    // "reward" gives way to a list with one time. The clock has not moved since the show, so the
    // current second is the one recorded.
    EXPECT_EQ(game.file("lib_ads_data.json").value()["reward"], Json::array({platform::epoch_seconds()}));
}

}  // namespace
