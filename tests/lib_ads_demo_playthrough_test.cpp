// The play-through a person can watch: assets/ads.script over the demo natives plan, whose ads open at once
// and close 3 s later, run through the program with the publisher's hosts on a loopback server. With a
// downloaded document that enables a few hooks with `s` 1, and with the built-in document, interstitials
// appear only at the hooks the document enables, under the first-show rule and the time between ads; on
// "itunes" the banner follows the steps and the audio comes back after each ad. Every shipped script that
// fits a target plays through with the demo plan there without an error. With TAVRELLO_SHOTS set, the
// screenshots of the ads are also copied into that folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "support/fake_server.hpp"
#include "support/picture.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;

const std::string kDemo = TAVRELLO_SOURCE_DIR "/assets/natives/demo.json";
constexpr const char* kSettingsPath = "/ads/get_settings_v3.php";
constexpr const char* kHosts[] = {"ads.tavrello.example", "xp.tavrello.example", "games.tavrello.example",
                                  "consent.tavrello.example", "www.tavrello.example"};

// The placeholders' colours: the full-screen ad's background and the banner strip.
const picture::Rgb kAdScreen{33, 38, 48}, kBannerStrip{41, 107, 204};

struct Played {
    std::unique_ptr<harness::TempDir> dir;  // the screenshots stay while the run is kept
    harness::Outcome outcome;
    std::vector<Json> trace;

    std::filesystem::path shot(const std::string& name) const { return *dir / name; }
};

// `script` from assets/ on `target` with the demo plan; the loopback server answers the ad settings with
// `doc`, or 404 for a null `doc` (so the built-in document holds), and 404 to everything else.
Played play(const std::string& script, const std::string& target, const Json& doc = nullptr) {
    Played run{std::make_unique<harness::TempDir>("tavrello-ads-watch"), {}, {}};
    fake::FakeServer server;
    if (!doc.is_null()) server.route(kSettingsPath, {.body = doc.dump()});
    std::vector<std::string> args = {"--headless",
                                     "--documents",
                                     "docs",
                                     "--natives",
                                     kDemo,
                                     "--set",
                                     "targetPlatform=" + target,
                                     "--set",
                                     "network_mode=http://",
                                     "--script",
                                     TAVRELLO_SOURCE_DIR "/assets/" + script + ".script",
                                     "--trace",
                                     "trace.jsonl"};
    for (const char* host : kHosts)
        args.insert(args.end(),
                    {"--connect-to", std::string(host) + "=127.0.0.1:" + std::to_string(server.port())});
    run.outcome = harness::run_program(args, {.dir = run.dir->path()});
    std::ifstream in(*run.dir / "trace.jsonl");
    for (std::string line; std::getline(in, line);) run.trace.push_back(Json::parse(line));
    return run;
}

void keep(const Played& run, const std::string& prefix, const std::vector<std::string>& shots) {
    const char* dir = std::getenv("TAVRELLO_SHOTS");
    if (!dir) return;
    for (const std::string& shot : shots)
        std::filesystem::copy_file(run.shot(shot), std::filesystem::path(dir) / (prefix + "_" + shot),
                                   std::filesystem::copy_options::overwrite_existing);
}

double t_of(const Json& e) {
    return e["t"].get<double>();
}

bool is_answer(const Json& e, const char* action) {
    if (e["ev"] != "ad_answer") return false;
    const Json& answer = e["event"];
    return answer.value("name", "") == "interstitial_event" && answer.value("action", "") == action;
}

// An ads analytics event's action: its second argument for Google Analytics, the key of its second
// argument for Firebase.
std::string analytics_action(const Json& e) {
    if (e["ev"] != "analytics" || e["args"].size() < 2) return "";
    const Json& action = e["args"][1];
    if (action.is_string()) return action;
    return action.is_object() && !action.empty() ? action.begin().key() : "";
}

// What the trace tells of the interstitials.
struct Interstitials {
    double started = -1;       // the settings answer: the library's start
    double first_loaded = -1;  // the first successful preload answer
    std::vector<std::string> hooks;
    // Each show request (the adapter's show analytics, made inside the game's call) with the hook offered
    // last before it and the analytics category of its network, and when the ads opened and closed.
    std::vector<std::string> shown_at, shown_by;
    std::vector<double> shown_t, displayed_t, closed_t;
};

Interstitials interstitials(const Played& run) {
    Interstitials out;
    std::string last_hook;
    Json settings_request;
    for (const Json& e : run.trace) {
        if (e["ev"] == "http" && e["url"].get<std::string>().find(kSettingsPath) != std::string::npos)
            settings_request = e["id"];
        if (e["ev"] == "http_done" && e["id"] == settings_request && out.started < 0) out.started = t_of(e);
        if (e["ev"] == "hook") {
            last_hook = e["name"];
            out.hooks.push_back(last_hook);
        }
        if (analytics_action(e) == "interstitial_show") {
            out.shown_at.push_back(last_hook);
            out.shown_by.push_back(e["args"][0]);
            out.shown_t.push_back(t_of(e));
        }
        if (is_answer(e, "preload") && e["event"].value("success", Json()) == true && out.first_loaded < 0)
            out.first_loaded = t_of(e);
        if (is_answer(e, "displayed")) out.displayed_t.push_back(t_of(e));
        if (is_answer(e, "closed")) out.closed_t.push_back(t_of(e));
    }
    return out;
}

// The hooks offered after `t` that `h` enables, in order.
std::vector<std::string> enabled_after(const Played& run, double t, const std::vector<std::string>& h) {
    std::vector<std::string> out;
    for (const Json& e : run.trace)
        if (e["ev"] == "hook" && t_of(e) > t && std::find(h.begin(), h.end(), e["name"]) != h.end())
            out.push_back(e["name"]);
    return out;
}

Json admob(const char* ty, int pr) {
    return {{"p", "admob"}, {"pid", std::string("unit/") + ty}, {"sid", "app~1"}, {"pr", pr}, {"ty", ty},
            {"s", 1}};
}

Json document(const std::string& store) {
    return {{"a", "tavrello"},
            {"uh", "6"},
            {"h", "step_3, step_5,step_7,step_8,end_cookiecrush,minigame"},
            {"tba", "20"},
            {"s", {{store, {admob("interstitial", 1), admob("banner", 1)}}}}};
}

void expect_ad_placeholder(const Played& run, const std::string& shot, bool shown) {
    SCOPED_TRACE(shot);
    picture::Picture p(run.shot(shot));
    ASSERT_TRUE(p.ok());
    // Away from its labels and its marked frame, the placeholder covers the game.
    for (auto [x, y] : {std::pair{40.0, 120.0}, {280.0, 400.0}})
        EXPECT_EQ(picture::near(p.at(x, y), kAdScreen, 6), shown) << p.at(x, y);
}

void expect_banner_strip(const Played& run, const std::string& shot, bool shown) {
    SCOPED_TRACE(shot);
    picture::Picture p(run.shot(shot));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(picture::near(p.at(6, 8), kBannerStrip, 6), shown) << p.at(6, 8);
}

TEST(LibAdsDemoPlaythrough, ADownloadedDocumentShowsAtItsHooksUnderTheFirstShowRuleAndTheTimeBetweenAds) {
    const std::vector<std::string> h = {"step_3", "step_5",          "step_7",
                                        "step_8", "end_cookiecrush", "minigame"};
    for (const char* target : {"play", "itunes"}) {
        SCOPED_TRACE(target);
        Played run = play("ads", target, document(target));
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
        Interstitials ads = interstitials(run);
        ASSERT_GE(ads.started, 0);
        ASSERT_GE(ads.first_loaded, ads.started);
        // The first load is asked 17 s after the start; with `s` 1 the first enabled hook after its answer
        // shows. Steps 7 and 8 come within the 20 s after that ad closed and show nothing; the match-3
        // game's end shows again, and its "minigame" right after finds nothing loaded.
        EXPECT_EQ(enabled_after(run, ads.first_loaded, h).front(), "step_5");
        EXPECT_EQ(ads.shown_at, (std::vector<std::string>{"step_5", "end_cookiecrush"}));
        ASSERT_EQ(ads.displayed_t.size(), 2u);
        ASSERT_EQ(ads.closed_t.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(ads.displayed_t[i], ads.shown_t[i], 20) << "opens at once";
            EXPECT_NEAR(ads.closed_t[i] - ads.displayed_t[i], 3000, 20) << "closes 3 s later";
        }
        EXPECT_GE(ads.shown_t[1] - ads.closed_t[0], 20000);
        // The player sees the ad over step 5, and none over step 4.
        expect_ad_placeholder(run, "ads_step5.png", true);
        expect_ad_placeholder(run, "ads_step4.png", false);
        expect_ad_placeholder(run, "ads_cookiecrush_closed.png", true);
        keep(run, std::string("downloaded_") + target, {"ads_step5.png", "ads_cookiecrush_closed.png"});
    }
}

TEST(LibAdsDemoPlaythrough, TheBuiltInDocumentRefusesTheFirstChanceAndShowsAMinuteAfterTheStart) {
    // Its hooks are step 10, the puzzle's end and the match-3 game's end; its entries have `s` 0. On "play"
    // the house ads find nothing and Applovin loads; on "itunes" AdMob does.
    struct Case {
        const char* target;
        const char* network;
    };
    for (const Case& c : {Case{"play", "ads_applovin"}, Case{"itunes", "ads_admob"}}) {
        SCOPED_TRACE(c.target);
        Played run = play("ads", c.target);
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
        Interstitials ads = interstitials(run);
        ASSERT_GE(ads.first_loaded, 0);
        double step_10 = -1;
        for (const Json& e : run.trace)
            if (e["ev"] == "hook" && e["name"] == "step_10") step_10 = t_of(e);
        EXPECT_GT(step_10, ads.first_loaded) << "loaded in time for the first chance";
        EXPECT_EQ(ads.shown_at, (std::vector<std::string>{"end_cookiecrush"}));
        ASSERT_EQ(ads.shown_t.size(), 1u);
        EXPECT_GE(ads.shown_t[0] - ads.started, 60000) << "a minute after the start";
        EXPECT_EQ(ads.shown_by, (std::vector<std::string>{c.network}));
        ASSERT_EQ(ads.closed_t.size(), 1u);
        expect_ad_placeholder(run, "ads_step10.png", false);
        expect_ad_placeholder(run, "ads_cookiecrush_closed.png", true);
        keep(run, std::string("built_in_") + c.target, {"ads_cookiecrush_closed.png"});
    }
}

TEST(LibAdsDemoPlaythrough, OnItunesTheBannerFollowsTheStepsAndTheAudioComesBackAfterEachAd) {
    Played run = play("ads", "itunes", document("itunes"));
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    // The game's banner calls and AdMob's, in order: the banner loads on the title once the library has
    // started, step 2 hides it and step 3 loads it again, each ad hides it and 1 s after it closed it loads
    // again.
    std::vector<std::string> banner;
    std::vector<double> closed;
    for (const Json& e : run.trace) {
        if (e["ev"] == "banner") banner.push_back("game " + e["action"].get<std::string>());
        if (e["ev"] == "hook") banner.push_back(e["name"]);
        if (e["ev"] == "native_ad" && e["network"] == "admob" &&
            (e["call"] == "hide_banner" || e["call"] == "load_banner"))
            banner.push_back(e["call"]);
        if (is_answer(e, "closed")) {
            banner.push_back("closed");
            closed.push_back(t_of(e));
        }
    }
    EXPECT_EQ(banner,
              (std::vector<std::string>{
                  "load_banner",     "play_button", "step_2",   "game hide", "hide_banner", "step_3",
                  "game show",       "load_banner", "step_4",   "step_5",    "hide_banner", "closed",
                  "load_banner",     "step_6",      "step_7",   "step_8",    "step_9",      "step_10",
                  "end_cookiecrush", "hide_banner", "minigame", "closed",    "load_banner", "home_button"}));
    // The strip and the frame behind it on the title, gone at step 2, back at step 4.
    expect_banner_strip(run, "ads_title.png", true);
    expect_banner_strip(run, "ads_step2.png", false);
    expect_banner_strip(run, "ads_step4.png", true);
    picture::Picture title(run.shot("ads_title.png")), step2(run.shot("ads_step2.png"));
    EXPECT_NE(title.at(6, 55), step2.at(6, 55)) << "the frame shows below the strip";
    // Every channel pauses as each ad opens and resumes 1 s after it closed; the music is not paused again.
    std::vector<double> paused, resumed;
    for (const Json& e : run.trace) {
        if (e["ev"] == "sound_pause") {
            EXPECT_EQ(e["channel"], 0) << "every channel at once";
            paused.push_back(t_of(e));
        }
        // (the toys of the last step pause and resume their own channels)
        if (e["ev"] == "sound_resume" && e["channel"] == 0) resumed.push_back(t_of(e));
    }
    ASSERT_EQ(closed.size(), 2u);
    ASSERT_EQ(paused.size(), 2u);
    ASSERT_EQ(resumed.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_LT(paused[i], closed[i]);
        EXPECT_NEAR(resumed[i], closed[i] + 1000, 20);
    }
    keep(run, "itunes", {"ads_title.png", "ads_step2.png", "ads_step4.png", "ads_step5.png"});
}

TEST(LibAdsDemoPlaythrough, EveryShippedScriptPlaysThroughWithTheDemoOnEveryTarget) {
    // The slide puzzle has no button on "windows".
    const std::vector<std::string> scripts = {"demo",   "prepare",     "playthrough",
                                              "puzzle", "cookiecrush", "ads"};
    for (const std::string& script : scripts) {
        std::vector<std::pair<std::string, std::future<Played>>> runs;
        for (const char* target : {"play", "amazon", "itunes", "windows"})
            if (!(script == "puzzle" && std::string(target) == "windows"))
                runs.emplace_back(target,
                                  std::async(std::launch::async, [=] { return play(script, target); }));
        for (auto& [target, future] : runs) {
            SCOPED_TRACE(script + " on " + target);
            Played run = future.get();
            EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
            ASSERT_FALSE(run.trace.empty());
            for (const Json& e : run.trace) {
                EXPECT_NE(e["ev"], "error") << e.dump();
                EXPECT_NE(e["ev"], "script_error") << e.dump();
            }
        }
    }
}

}  // namespace
