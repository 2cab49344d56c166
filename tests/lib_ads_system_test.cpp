// The ad library following the application's life, driven through the game: a resume after a long time
// away starts it again from scratch, exit cancels its timers, and on "itunes" the game's audio goes quiet
// while a network's full-screen ad is up.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib_ads/lib_ads.hpp"
#include "platform/audio.hpp"
#include "platform/storage.hpp"
#include "support/ads_game.hpp"

namespace {

using ads_game::AdsGame;
using ads_game::after;
using ads_game::entry;
using platform::Json;
namespace audio = platform::audio;

// Counts the library's starts that put a document into effect.
class Starts {
  public:
    Starts() {
        // The callback holds a pointer to this object, so the destructor has to remove it before
        // the object goes. Events with a different result, or with none, are not counted.
        id_ = platform::add_listener("lib_ads_v2_event", [this](const Json& e) {
            if (e.value("result", "") == "initialized") ++count_;
            return false;
        });
    }
    ~Starts() { platform::remove_listener("lib_ads_v2_event", id_); }
    int count() const { return count_; }

  private:
    platform::ListenerId id_ = 0;
    int count_ = 0;
};

const char* kReinit = "Too long in suspend - REINIT LIB_ADS_V2";

// Matches any part of a log line, so a prefix before the text does no harm.
bool logged(const AdsGame& game, const std::string& text) {
    auto logs = game->logs();
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& l) { return l.find(text) != l.npos; });
}

// The limit is strict and depends on the build: 3600 s away changes nothing and 3601 s restarts,
// while a debug build does the same at 600 and 601. With ads off there is no start at all, however
// long the absence.
TEST(LibAdsSuspend, OnlyALongTimeAwayRestartsTheLibrary) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool suspend;
        double away;
        // Both are running totals since the game began, so 1 then 2 means one restart, and 1 then
        // 1 means none.
        int starts_before, starts_after;
    };
    const std::vector<Case> cases = {
        {"3600 s away", {}, true, 3600, 1, 1},
        {"3601 s away", {}, true, 3601, 1, 2},
        {"600 s away in a debug build", {"--set", "debug=true"}, true, 600, 1, 1},
        {"601 s away in a debug build", {"--set", "debug=true"}, true, 601, 1, 2},
        {"ads off", {"--set", "showAds=false"}, true, 100000, 0, 0},
        {"a resume without a suspend counts from the start", {}, false, 3000, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        game.start(ads_game::document(Json::array({entry("a", 1)})),
                   {{"zorbil.lib_ads.admob", ads_game::admob_plan()}}, c.args);
        // Created after game.start() but before until_started(), early enough to hear the first
        // "initialized". Being declared after the game, it is also destroyed first and removes its
        // listener while the game still exists.
        Starts starts;
        game.until_started();
        EXPECT_EQ(starts.count(), c.starts_before);
        if (c.suspend) game->suspend();
        // resume() takes seconds, whereas wait() takes milliseconds. The second of waiting below
        // gives a restart time to report itself.
        game->resume(c.away);
        game->wait(1000);
        EXPECT_EQ(starts.count(), c.starts_after);
        // The message is expected just for the 601 s debug row. The 3601 s row restarts too but
        // has no args, so it must not log; the "ads off" row has args but never restarts.
        EXPECT_EQ(logged(game, kReinit), c.starts_after > c.starts_before && !c.args.empty());
    }
}

TEST(LibAdsSuspend, ARestartKeepsTheFirstChanceSpentAndStartsNoNetworkTwice) {
    AdsGame game;
    game.start(ads_game::document(Json::array({entry("a", 1, "interstitial", {{"s", 1}})})),
               {{"zorbil.lib_ads.admob", ads_game::admob_plan("loaded", 300, 100)}});
    game.until_started();
    game->wait(1500);
    // This show uses up the first chance before the suspend, which is the state the restart must
    // not reset.
    ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
    game->wait(500);
    game->suspend();
    game->resume(4000);
    // Read straight after the resume and before any waiting, since the restart stamps this very
    // second as the time of the last ad. The minute's pause is then counted from it.
    int64_t restarted = platform::epoch_seconds();
    game->wait(2000);
    // The entry has loaded again in the new road map, yet the next ad waits a minute from the restart.
    EXPECT_TRUE(game.lib().is_interstitial_available());
    EXPECT_TRUE(game.lib().was_tried_before());
    EXPECT_EQ(game.lib().global_last_ad_shown(), restarted);
    // Just 2 s have passed since the restart, so the show is refused although an ad is loaded.
    // After 59 s more it is 61 s, past the minute, and the same call succeeds.
    EXPECT_FALSE(game.lib().show_interstitial("step_2", false, false));
    game->wait(59000);
    EXPECT_TRUE(game.lib().show_interstitial("step_2", false, false));
    // The network is set up once across both starts. Loads do repeat: one for each start makes
    // two.
    EXPECT_EQ(game.calls("admob", "init").size(), 1u);
    EXPECT_EQ(game.calls("admob", "set_test_devices").size(), 1u);
    EXPECT_EQ(game.calls("admob", "load_interstitial").size(), 2u);
}

TEST(LibAdsSuspend, ARestartDestroysTheBannerAndKeepsTheGamesHide) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden by the game" : "shown");
        AdsGame game;
        Json plan = ads_game::admob_plan();
        plan["load_banner"] = {{"events", {after(300, "banner", "loaded")}}};
        game.start(ads_game::document(Json::array({entry("b1", 1, "banner")}), "step_2", "itunes"),
                   {{"zorbil.lib_ads.admob", plan}}, {"--set", "targetPlatform=itunes"},
                   ads_game::device("iPhone OS"));
        game.until_started();
        game->wait(1500);
        ASSERT_EQ(game.calls("admob", "load_banner").size(), 1u);
        ASSERT_TRUE(game.lib().banner().has_shown());
        if (hidden) lib_ads::hide_banner();
        // Taken before the restart, because afterwards frame() gives either null or a new frame,
        // and the old one could no longer be asked whether it was removed.
        auto frame = game.lib().banner().frame();
        game->suspend();
        game->resume(4000);
        EXPECT_TRUE(frame->removed());
        // The restart hides the banner once in both cases. When the game had hidden it first, that
        // call makes the second.
        EXPECT_EQ(game.calls("admob", "hide_banner").size(), hidden ? 2u : 1u);
        // A banner has shown before, so the new start waits 5 s for its first one.
        game->wait(4800);
        // At 4.8 s the 5 s wait is still running, so the one load is the one from before the
        // suspend. At 5.2 s a second load is due, but just when the game has not hidden the
        // banner.
        EXPECT_EQ(game.calls("admob", "load_banner").size(), 1u);
        game->wait(400);
        EXPECT_EQ(game.calls("admob", "load_banner").size(), hidden ? 1u : 2u);
        EXPECT_EQ(game.lib().banner().frame() != nullptr, !hidden);
        // The game's hide outlives the restart, which is why no new banner is loaded or framed in
        // that case.
        EXPECT_EQ(game.lib().banner().keep_banner_hidden(), hidden);
    }
}

TEST(LibAdsSuspend, ExitCancelsEveryPreloadTimer) {
    AdsGame game;
    Json plan = ads_game::admob_plan();
    plan["load_banner"] = Json::object();
    // One entry of each kind, so that each of the three load calls checked below would have had a
    // reason to happen.
    Json list = Json::array({entry("a", 1), entry("v", 2, "rewarded_video"), entry("b", 3, "banner")});
    game.start(ads_game::document(list, "step_2", "itunes"), {{"zorbil.lib_ads.admob", plan}},
               {"--set", "targetPlatform=itunes"}, ads_game::device("iPhone OS"));
    game.until_started();
    // Sent as soon as the library has started, before the preloads are due. The minute that
    // follows is far longer than the 1.5 s in which other tests here see their ads load.
    platform::dispatch_system_event("applicationExit");
    game->wait(60000);
    for (const char* call : {"load_interstitial", "load_video", "load_banner"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(game.calls("admob", call).empty());
    }
}

// The trace's audio events from `since` on, as "pause 0", "resume 0", "pause 1" ...
std::vector<std::string> audio_events(const AdsGame& game, double since) {
    std::vector<std::string> out;
    for (const Json& e : game->trace()) {
        // An event at exactly `since` is kept. Callers read the clock just before showing an ad,
        // and the pause can carry that same time.
        if (e["t"].get<double>() < since) continue;
        if (e["ev"] == "sound_pause") out.push_back("pause " + e["channel"].dump());
        if (e["ev"] == "sound_resume") out.push_back("resume " + e["channel"].dump());
    }
    return out;
}

// Returns with both an interstitial and a rewarded video loaded, so a test can show either at
// once. A null session stands for one with the music on.
void start_with_ads(AdsGame& game, const std::string& store, const Json& session) {
    Json list = Json::array({entry("a", 1, "interstitial", {{"s", 1}}), entry("v", 2, "rewarded_video")});
    // The interstitial closes 2000 ms after it opens. The video below reports its start at once
    // and its end after 3000 ms. The waits in the audio tests are worked out from these times.
    Json plan = ads_game::admob_plan("loaded", 300, 2000);
    plan["load_video"] = {{"events", {after(300, "rewardedVideo", "loaded")}}};
    plan["show_video"] = {{"events",
                           {after(0, "rewardedVideo", "show_video_started"),
                            after(3000, "rewardedVideo", "show_video_finished")}}};
    std::vector<std::string> args = {"--set", "targetPlatform=" + store};
    game.start(ads_game::document(list, "step_2", store), {{"zorbil.lib_ads.admob", plan}}, args,
               ads_game::device(store == "itunes" ? "iPhone OS" : "Android"), [session] {
                   // An empty object is not null, so it is written as it is; that is how the
                   // "music missing" case reaches the game without the default.
                   if (!session.is_null())
                       platform::storage::write("session.dat", platform::Dir::Documents, session.dump());
                   else
                       platform::storage::write("session.dat", platform::Dir::Documents,
                                                Json{{"music", true}}.dump());
               });
    game.until_started();
    game->wait(1500);
}

TEST(LibAdsAudio, QuietWhileAnAdIsUpAndBackASecondAfterItCloses) {
    struct Case {
        const char* what;
        Json session;
        bool music_paused_after;
    };
    const std::vector<Case> cases = {
        {"music on", {{"music", true}}, false},
        {"music missing counts as on", Json::object(), false},
        {"music off stays paused", {{"music", false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        start_with_ads(game, "itunes", c.session);
        EXPECT_EQ(audio::is_paused(1), c.music_paused_after);
        // Noted before the show, so the trace is read from the ad onwards and a pause made at
        // startup for "music off" is left out.
        double shown = platform::now_ms();
        ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
        game->wait(100);
        EXPECT_EQ(audio_events(game, shown), (std::vector<std::string>{"pause 0"}));
        EXPECT_DOUBLE_EQ(audio::master_volume(), 0.0001);
        // The single pause of channel 0 silences channel 1 as well: no "pause 1" is recorded, yet
        // the music must not be playing.
        EXPECT_TRUE(audio::is_paused(1) || !audio::is_playing(1));
        // Closed 2 s after it opened; the audio comes back 1 s later.
        game->wait(2000 + 900 - 100);
        EXPECT_DOUBLE_EQ(audio::master_volume(), 0.0001);
        game->wait(200);
        std::vector<std::string> expected = {"pause 0", "resume 0"};
        // With the music off, channel 1 has to be paused again after "resume 0", or the ad's end
        // would leave it unpaused against the player's setting.
        if (c.music_paused_after) expected.push_back("pause 1");
        EXPECT_EQ(audio_events(game, shown), expected);
        EXPECT_DOUBLE_EQ(audio::master_volume(), 1);
        EXPECT_EQ(audio::is_paused(1), c.music_paused_after);
    }
}

TEST(LibAdsAudio, ASecondAdWithinThatSecondStaysSilent) {
    AdsGame game;
    start_with_ads(game, "itunes", nullptr);
    ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
    // Stops at 2500 ms, between the close at 2000 and the return of the audio at 3000.
    game->wait(2000 + 500);
    // The interstitial closed 500 ms ago; a rewarded video opens now.
    double second = platform::now_ms();
    ASSERT_TRUE(game.lib().is_video_ready("", true));
    game.lib().show_video("");
    game->wait(1500);
    // The interstitial's own return was due 500 ms into this wait. No "resume 0" may appear, so
    // the second ad has to call off or outlast the first one's timer.
    EXPECT_EQ(audio_events(game, second), (std::vector<std::string>{"pause 0"}));
    EXPECT_DOUBLE_EQ(audio::master_volume(), 0.0001);
    // The video ends 3 s after it started; its own second later the audio is back.
    game->wait(2500);
    EXPECT_EQ(audio_events(game, second), (std::vector<std::string>{"pause 0", "resume 0"}));
    EXPECT_DOUBLE_EQ(audio::master_volume(), 1);
    EXPECT_TRUE(audio::is_playing(1));
}

TEST(LibAdsAudio, NothingOnPlay) {
    AdsGame game;
    start_with_ads(game, "play", nullptr);
    double shown = platform::now_ms();
    ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
    game->wait(4000);
    // Shows that an ad really was up, without which the empty list of audio events would prove
    // nothing. The 4 s cover its 2 s on screen and the second after it.
    EXPECT_EQ(game.shows(), 1u);
    EXPECT_TRUE(audio_events(game, shown).empty());
    EXPECT_DOUBLE_EQ(audio::master_volume(), 1);
    EXPECT_TRUE(audio::is_playing(1));
}

}  // namespace
