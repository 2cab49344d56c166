// The house ads end to end: the whole game with its downloaded ad settings naming the house ads first,
// against a loopback house-ads server. The player plays into the workshop up to the hook, the house ad
// shows over the game, its action goes through the parental gate, and the core and the server hear it all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "app/startup.hpp"
#include "lib_ads/lib_ads_zorbil.hpp"
#include "platform/audio.hpp"
#include "platform/composer.hpp"
#include "support/ads_game.hpp"
#include "support/house_server.hpp"
#include "support/picture.hpp"

namespace {

namespace fs = std::filesystem;
using ads_game::AdsGame;
using house_server::decoded;
using house_server::HouseServer;
using house_server::value_of;
using platform::Json;

// The house ads first, shown at the workshop's second step from the first chance on.
Json house_entry() {
    return ads_game::entry("11", 1, "interstitial", {{"p", "zorbil"}, {"s", 1}});
}
// A Chartboost entry with a third id stands for the house ads with that id as their app id.
Json chartboost_entry() {
    return ads_game::entry("cb-app", 1, "interstitial",
                           {{"p", "chartboost"}, {"sid", "cb-signature"}, {"tid", "77"}, {"s", 1}});
}

// The shared layout with a see-through backdrop, so the game shows beneath the ad.
Json see_through_template() {
    Json layout = house_server::layout();
    layout["items"][0]["custom_params"] = {{"alpha", 0.5}};
    return Json{{"success", true}, {"template", {{"version", 3}, {"layout", layout}}}};
}

// One run of the game against its own house-ads server.
struct HouseAdsRun {
    harness::TempDir dir{"tavrello-house-run"};
    HouseServer house{dir.path()};
    AdsGame game;

    void start(std::vector<std::string> args, const std::string& store = "play",
               platform::Device device = ads_game::device(), const Json& first = house_entry(),
               const std::string& hooks = "step_2") {
        args.insert(args.end(), {"--set", "house_ads_host=" + house.host()});
        game.start(ads_game::document(Json::array({first}), hooks, store), Json::object(), args, device);
        game.until_started();
    }
    // The core's answers from the house ads.
    std::vector<Json> answers() const {
        std::vector<Json> out;
        for (const Json& e : game->events("ad_answer"))
            if (e["event"].value("provider", "") == "zorbil") out.push_back(e);
        return out;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const Json& a : answers()) out.push_back(a["event"].value("action", ""));
        return out;
    }
    void until_answers(size_t count) {
        for (int i = 0; i < 300 && answers().size() < count; ++i) game->wait(50);
    }
    // Reports are sent on their own; waits until the server has `count` of them.
    void until_reports(size_t count) {
        for (int i = 0; i < 100 && house.reports().size() < count; ++i) game->wait(50);
    }
    // When each creative request was sent, on the run's clock.
    std::vector<double> creative_requests_at() const {
        std::vector<double> out;
        for (const Json& e : game->events("http")) {
            std::string url = e.value("url", "");
            if (url.find(house_server::kScript) != std::string::npos &&
                url.find("&cn=") == std::string::npos && url.find("&tpl=") == std::string::npos &&
                url.find("?ref=") == std::string::npos)
                out.push_back(e["t"]);
        }
        return out;
    }
    // From the title scene into the workshop and on to its second step, the hook.
    void play() {
        game->tap_image("menu/button_start.png");
        game->wait(700);
        game->tap_image("img/bowl2_dish.png");
        game->wait(1200);
    }
    const lib_ads_zorbil::AdRequest* request() const {
        auto* zorbil = dynamic_cast<lib_ads_zorbil::Zorbil*>(game.lib().adapter_of("zorbil"));
        return zorbil ? zorbil->interstitial() : nullptr;
    }
    bool view_open() const { return request() && request()->view(); }
    // The right answer of the gate's open alert (1 or 2).
    int right_button() const {
        Json alert = game->events("alert").back();
        static const std::regex sum(R"((\d+) \+ (\d+) = \?)");
        std::smatch m;
        std::string message = alert["message"];
        EXPECT_TRUE(std::regex_match(message, m, sum)) << message;
        int right = std::stoi(m[1]) + std::stoi(m[2]);
        return std::stoi(alert["buttons"][0].get<std::string>()) == right ? 1 : 2;
    }
    fs::path keep(const fs::path& shot) const {
        if (const char* dir = std::getenv("TAVRELLO_SCREENSHOT_DIR"))
            fs::copy_file(shot, fs::path(dir) / shot.filename(), fs::copy_options::overwrite_existing);
        return shot;
    }
};

TEST(HouseAdsRun, ShownOverTheGameAtTheHookClickedThroughTheGateAndReported) {
    struct Case {
        const char* what;
        bool gate;
        Json entry;
        std::string app_id;
    };
    const std::vector<Case> cases = {
        {"gate off", false, house_entry(), "11"},
        {"gate on", true, house_entry(), "11"},
        {"through the Chartboost remap", false, chartboost_entry(), "77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HouseAdsRun run;
        run.house.set_template(see_through_template());
        run.start({"--set-json", std::string("parental_gate=") + (c.gate ? "true" : "false")}, "play",
                  ads_game::device(), c.entry);
        run.until_answers(1);
        ASSERT_EQ(run.house.script("creative").size(), 1u);
        EXPECT_EQ(value_of(decoded(run.house.script("creative")[0]), "a"), c.app_id);
        for (const Json& call : run.game->events("native_ad"))
            EXPECT_NE(call["network"], "chartboost") << "no Chartboost beside the house ads: " << call;
        ASSERT_EQ(run.actions(), std::vector<std::string>{"preload"});
        ASSERT_EQ(run.answers()[0]["event"]["success"], true);
        run.until_reports(1);
        EXPECT_EQ(run.house.reports(), std::vector<std::string>{"loaded"});

        run.play();
        ASSERT_EQ(platform::composer::getSceneName(), "game");
        ASSERT_TRUE(run.view_open());
        EXPECT_TRUE(startup::key_event_blocked().value_or(false));
        picture::Picture ad(run.keep(run.game->screenshot("house_ad_over_the_game.png")));
        ASSERT_TRUE(ad.ok());
        EXPECT_TRUE(picture::near(ad.at(160, 396), {26, 179, 51}, 8)) << "the action " << ad.at(160, 396);
        EXPECT_TRUE(picture::near(ad.at(300, 20), {0, 128, 255}, 8)) << "the close image " << ad.at(300, 20);

        run.game->tap(160, 396);
        if (c.gate) {
            run.game->wait(100);
            EXPECT_TRUE(run.game->events("open_url").empty()) << "the gate asks first";
            run.game->alert(3 - run.right_button());
            run.game->wait(100);
            EXPECT_TRUE(run.view_open()) << "a wrong answer leaves the view open";
            run.game->tap(160, 396);
            run.game->wait(100);
            run.game->alert(run.right_button());
        }
        run.game->wait(300);
        ASSERT_EQ(run.game->events("open_url").size(), 1u);
        EXPECT_EQ(run.game->events("open_url")[0]["url"], "https://store.example/app");
        EXPECT_FALSE(run.view_open());
        EXPECT_FALSE(startup::key_event_blocked().value_or(true));
        EXPECT_EQ(run.actions(), (std::vector<std::string>{"preload", "displayed", "clicked", "closed"}));
        run.until_reports(3);
        EXPECT_EQ(run.house.reports(), (std::vector<std::string>{"loaded", "displayed", "clicked"}));
        std::string zero = lib_ads_zorbil::kZeroId;
        EXPECT_EQ(value_of(decoded(run.house.script("report").at(2)), "asku"),
                  house_server::openssl_vector(zero + "com.zorbil.other", zero));

        // Beneath the ad was the game: the see-through backdrop is the game's picture half tinted.
        picture::Picture plain(run.keep(run.game->screenshot("the_game_after_the_ad.png")));
        ASSERT_TRUE(plain.ok());
        EXPECT_EQ(platform::composer::getSceneName(), "game");
        for (auto [x, y] : {std::pair{40.0, 150.0}, std::pair{200.0, 250.0}}) {
            picture::Rgb g = plain.at(x, y);
            picture::Rgb want{(g.r + 0) / 2, (g.g + 128) / 2, (g.b + 255) / 2};
            EXPECT_TRUE(picture::near(ad.at(x, y), want, 12)) << x << "," << y << " " << ad.at(x, y);
        }

        // The core asks again 10 s after the close (5 s, and 5 more to come back from the entry at its cap);
        // the cached template and images serve the next creative.
        double closed_at = run.answers()[3]["t"];
        run.until_answers(5);
        ASSERT_EQ(run.actions().size(), 5u);
        ASSERT_EQ(run.creative_requests_at().size(), 2u);
        EXPECT_NEAR(run.creative_requests_at()[1] - closed_at, 10000, 50);
        EXPECT_EQ(run.actions()[4], "preload");
        EXPECT_EQ(run.answers()[4]["event"]["success"], true);
        EXPECT_EQ(run.house.script("creative").size(), 2u);
        EXPECT_EQ(run.house.script("template").size(), 1u);
        EXPECT_EQ(run.house.image_requests("/img/close-hd.png"), 1);
    }
}

TEST(HouseAdsRun, OnItunesTheHouseAdLeavesTheMusicPlayingAndEveryChannelIsResumedAfterItsClose) {
    HouseAdsRun run;
    // Here the title scene's play button is a hook: the workshop comes in beneath the open view.
    run.start({"--set", "targetPlatform=itunes"}, "itunes", ads_game::device("iPhone OS"), house_entry(),
              "play_button");
    run.until_answers(1);
    ASSERT_EQ(run.answers().size(), 1u);
    run.game->tap_image("menu/button_start.png");
    run.game->wait(800);
    EXPECT_EQ(platform::composer::getSceneName(), "game");
    ASSERT_TRUE(run.view_open()) << "the view stays across the scene change that follows the hook";
    EXPECT_EQ(run.actions(), (std::vector<std::string>{"preload", "displayed"}));
    EXPECT_TRUE(run.game->events("sound_pause").empty()) << "no pause for the house ads' own view";
    EXPECT_TRUE(platform::audio::is_playing(1)) << "the music plays on under the house ad";
    run.game->tap(300, 20);  // the close image
    run.game->wait(100);
    ASSERT_FALSE(run.view_open());
    EXPECT_EQ(run.actions(), (std::vector<std::string>{"preload", "displayed", "closed"}));
    run.until_reports(2);
    EXPECT_EQ(run.house.reports(), (std::vector<std::string>{"loaded", "displayed"}));
    double closed_at = run.answers().back()["t"];
    run.game->wait(1100);
    std::vector<Json> resumes = run.game->events("sound_resume");
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(resumes[0]["channel"], 0) << "every channel";
    EXPECT_NEAR(resumes[0]["t"].get<double>() - closed_at, 1000, 40);
    for (int channel = 1; channel <= platform::audio::kChannels; ++channel)
        EXPECT_FALSE(platform::audio::is_paused(channel)) << channel;
    EXPECT_TRUE(platform::audio::is_playing(1));
}

TEST(HouseAdsRun, AFailingImageLeavesNoFileOneNoadsAndTheRetryAfterTheBackOffFetchesItAgain) {
    // One entry: after its failure the search re-arms every 45 s, and asks the house ads again at the first
    // re-arm past their back-off (60 s, 10 s in a debug build).
    struct Case {
        const char* what;
        fake::Route image;
        bool debug;
        double back_off_ms, retry_ms;
    };
    const std::vector<Case> cases = {
        {"not found, release", {.status = 404, .body = "no"}, false, 60000, 90000},
        {"partial content, debug",
         {.status = 206, .body = "x", .content_type = "image/png"},
         true,
         10000,
         45000},
        {"a JPEG type, debug", {.body = "x", .content_type = "image/jpeg"}, true, 10000, 45000},
        {"not modified, debug", {.status = 304}, true, 10000, 45000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HouseAdsRun run;
        run.house.server.route("/img/close-hd.png", c.image);
        run.start({"--set-json", std::string("debug=") + (c.debug ? "true" : "false")});
        run.until_answers(1);
        ASSERT_EQ(run.answers().size(), 1u);
        Json noads = run.answers()[0];
        EXPECT_EQ(noads["event"]["success"], false);
        EXPECT_EQ(noads["event"]["_event"]["status"], "noads");
        EXPECT_FALSE(fs::exists(run.game->documents() / "xpcache/close-hd.png"));
        EXPECT_TRUE(run.house.reports().empty());
        run.house.server.route("/img/close-hd.png", {.body = run.house.png, .content_type = "image/png"});

        double failed_at = noads["t"];
        run.game->wait(c.back_off_ms - 500);
        EXPECT_EQ(run.answers().size(), 1u) << "one noads, and no load in the back-off";
        EXPECT_EQ(run.house.script("creative").size(), 1u);
        run.game->wait(c.retry_ms - c.back_off_ms + 500);
        run.until_answers(2);
        ASSERT_EQ(run.answers().size(), 2u);
        EXPECT_EQ(run.answers()[1]["event"]["success"], true);
        ASSERT_EQ(run.creative_requests_at().size(), 2u);
        EXPECT_NEAR(run.creative_requests_at()[1] - failed_at, c.retry_ms, 50);
        EXPECT_EQ(run.house.image_requests("/img/close-hd.png"), 2) << "fetched again";
        EXPECT_TRUE(fs::exists(run.game->documents() / "xpcache/close-hd.png"));
        run.until_reports(1);
        EXPECT_EQ(run.house.reports(), std::vector<std::string>{"loaded"});
    }
}

}  // namespace
