// The scripted play-through run through the program with AdMob answering every load a second later and
// closing every ad 100 ms after it opened (an open ad takes the script's taps, as it would a player's):
// interstitials appear only at the hooks the document enables, under the first-show rule and the time
// between ads; on "itunes" the banner follows the steps and the audio comes back after each ad.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "support/fake_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;

constexpr const char* kPath = "/ads/get_settings_v3.php";

struct Played {
    std::vector<Json> trace;
    // The hook names offered, and those at which AdMob was told to show (the hook offered last before it).
    std::vector<std::string> hooks, shown_at;
    std::vector<double> shown_times, closed_times;
};

// The shipped play-through; `through_step_9` lingers 6 s on the title first, so the ad library has
// started before the workshop's first banner calls, and stops where step 10 begins.
std::string script_in(const harness::TempDir& dir, bool through_step_9) {
    std::string shipped = TAVRELLO_SOURCE_DIR "/assets/playthrough.script";
    if (!through_step_9) return shipped;
    std::ifstream in(shipped);
    std::ofstream out(dir / "steps.script");
    out << "wait 6000\n";
    for (std::string line; std::getline(in, line) && line.rfind("# Step 10", 0) != 0;) out << line << "\n";
    return (dir / "steps.script").string();
}

Played play(const std::string& store, const Json& doc, bool through_step_9 = false) {
    harness::TempDir dir("tavrello-ads-play");
    fake::FakeServer server;
    if (doc.is_null())
        server.route(kPath, {.status = 404, .body = "no"});
    else
        server.route(kPath, {.body = doc.dump()});
    std::vector<std::string> args = {"--headless",
                                     "--documents",
                                     "docs",
                                     "--set",
                                     "targetPlatform=" + store,
                                     "--set",
                                     "ads_settings_host=127.0.0.1:" + std::to_string(server.port()),
                                     "--set",
                                     "network_mode=http://",
                                     "--natives",
                                     TAVRELLO_SOURCE_DIR "/tests/natives/admob_answering.json",
                                     "--script",
                                     script_in(dir, through_step_9),
                                     "--trace",
                                     "trace.jsonl"};
    if (store == "itunes") args.insert(args.end(), {"--device", "platform=iPhone OS"});
    // The first interstitial loads a second after the settings, in time for the early steps.
    if (through_step_9) args.insert(args.end(), {"--set-json", "preload_time_interstitial=1"});
    harness::Outcome run = harness::run_program(args, {.dir = dir.path()});
    EXPECT_EQ(run.status, 0) << run.output;
    Played out;
    std::ifstream in(dir / "trace.jsonl");
    std::string last_hook;
    for (std::string line; std::getline(in, line);) {
        Json e = Json::parse(line);
        out.trace.push_back(e);
        if (e["ev"] == "hook") {
            last_hook = e["name"];
            out.hooks.push_back(last_hook);
        }
        if (e["ev"] == "native_ad" && e["call"] == "show_interstitial") {
            out.shown_at.push_back(last_hook);
            out.shown_times.push_back(e["t"]);
        }
        if (e["ev"] == "ad_answer" && e["event"]["action"] == "closed") out.closed_times.push_back(e["t"]);
    }
    return out;
}

Json admob(const char* ty, Json pr, Json extra = Json::object()) {
    Json e = {{"p", "admob"}, {"pid", std::string("unit/") + ty}, {"sid", "app~1"}, {"pr", pr}, {"ty", ty}};
    e.update(extra);
    return e;
}

bool enabled(const std::string& h, const std::string& hook) {
    return ("," + h + ",").find("," + hook + ",") != std::string::npos;
}

TEST(LibAdsPlaythrough, InterstitialsOnlyAtTheHooksTheDocumentEnables) {
    const std::string h = "step_3,step_5,step_7,step_9,home_button";
    Json doc = {{"a", "tavrello"},
                {"uh", "6"},
                {"h", h},
                {"tba", "15"},
                {"s", {{"play", {admob("interstitial", 1, {{"s", 1}})}}}}};
    Played p = play("play", doc);
    ASSERT_FALSE(p.shown_at.empty());
    for (const std::string& hook : p.shown_at) EXPECT_TRUE(enabled(h, hook)) << hook;
    // The first show is at the first enabled hook after the first load answered.
    double loaded = -1;
    for (const Json& e : p.trace)
        if (e["ev"] == "ad_answer" && e["event"]["action"] == "preload") {
            loaded = e["t"];
            break;
        }
    ASSERT_GE(loaded, 0);
    std::string first_enabled;
    for (const Json& e : p.trace)
        if (e["ev"] == "hook" && e["t"].get<double>() > loaded && enabled(h, e["name"])) {
            first_enabled = e["name"];
            break;
        }
    EXPECT_EQ(p.shown_at[0], first_enabled);
    // Later shows come at least 15 s after the last ad closed.
    for (size_t i = 1; i < p.shown_times.size(); ++i)
        EXPECT_GE(p.shown_times[i] - p.closed_times[i - 1], 15000 - 1000);
}

TEST(LibAdsPlaythrough, TheBuiltInDocumentRefusesTheFirstChance) {
    // Its hooks include step_10, reached after AdMob's first load has answered; its entries have `s` 0, so
    // that first chance shows nothing, and no second chance comes within the minute.
    Played p = play("play", nullptr);
    bool loaded_before_step_10 = false;
    for (const Json& e : p.trace) {
        if (e["ev"] == "ad_answer" && e["event"]["action"] == "preload") loaded_before_step_10 = true;
        if (e["ev"] == "hook" && e["name"] == "step_10") break;
    }
    EXPECT_TRUE(loaded_before_step_10);
    EXPECT_TRUE(p.shown_at.empty());
}

TEST(LibAdsPlaythrough, OnItunesTheBannerFollowsTheStepsAndTheAudioComesBack) {
    const std::string h = "step_4,step_9";
    Json doc = {{"a", "tavrello"},
                {"uh", "6"},
                {"h", h},
                {"tba", "15"},
                {"s", {{"itunes", {admob("interstitial", 1, {{"s", 1}}), admob("banner", 1)}}}}};
    Played p = play("itunes", doc, true);
    // Step 4 shows; step 9 comes more than 15 s after that ad closed.
    EXPECT_EQ(p.shown_at, (std::vector<std::string>{"step_4", "step_9"}));
    // Each of the game's banner calls reaches AdMob in the same frame: a hide hides, a show loads again.
    std::vector<std::string> banner;
    for (size_t i = 0; i < p.trace.size(); ++i) {
        const Json& e = p.trace[i];
        if (e["ev"] == "banner") banner.push_back("game " + e["action"].get<std::string>());
        if (e["ev"] == "native_ad" && (e["call"] == "hide_banner" || e["call"] == "load_banner"))
            banner.push_back(e["call"]);
    }
    ASSERT_GE(banner.size(), 4u);
    EXPECT_EQ(banner[0], "load_banner");
    auto hide = std::find(banner.begin(), banner.end(), "game hide");
    ASSERT_NE(hide, banner.end());
    EXPECT_EQ(*(hide + 1), "hide_banner");
    auto show = std::find(hide, banner.end(), "game show");
    ASSERT_NE(show, banner.end());
    EXPECT_EQ(*(show + 1), "load_banner");
    // Every channel is resumed 1 s after each ad closed.
    for (double closed : p.closed_times) {
        bool resumed = false;
        for (const Json& e : p.trace)
            if (e["ev"] == "sound_resume" && e["channel"] == 0 &&
                std::abs(e["t"].get<double>() - closed - 1000) < 20)
                resumed = true;
        EXPECT_TRUE(resumed) << closed;
    }
}

}  // namespace
