/*
 * Runs the title screen inside the real app and checks what a player would meet: the way into the
 * workshop and back, prompts, links, the music button and the layout. Each test drives a harness
 * with taps, keys, alert answers and waits, then reads the outcome from the event trace, the
 * images on screen, the current scene or the saved session. Tests on the TitleScene fixture share
 * one start-up; those that need other settings build their own harness with arguments. Waits
 * matter throughout, since scene changes and the music toggle are checked only after time has
 * passed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/startup.hpp"
#include "platform/audio.hpp"
#include "platform/composer.hpp"
#include "platform/internal/driver.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/harness.hpp"
#include "workshop/menu.hpp"

namespace {

using platform::Json;

using harness::app;

bool on_screen(const std::string& file) {
    return platform::driver::find_image(file) != nullptr;
}

// The trace reduced to the events that show the way into the workshop.
std::vector<std::string> way_in(const harness::Harness& h) {
    // Scenes and hooks go into one list in trace order, which lets a test require a hook to come
    // before the scene change.
    std::vector<std::string> out;
    for (auto& e : h.trace()) {
        if (e["ev"] == "scene") out.push_back("scene " + e["name"].get<std::string>());
        if (e["ev"] == "hook") out.push_back("hook " + e["name"].get<std::string>());
    }
    return out;
}

// A file that cannot be opened gives an empty text, which the JSON parser then rejects in the
// tests that parse it.
std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TitleScene : public testing::Test {
  protected:
    // Gives the title time to appear before the first tap.
    void SetUp() override { h.wait(500); }
    // Built afresh for each test, as gtest makes a new fixture object every time, so no trace
    // carries over.
    harness::Harness h{app()};
};

TEST_F(TitleScene, TwoQuickTapsOnPlayStartTheWorkshopOnce) {
    h.tap_image("menu/button_start.png");
    // There is no wait between the taps, so the second lands while the first is still being
    // served.
    h.tap_image("menu/button_start.png");
    h.wait(600);
    EXPECT_EQ(platform::composer::getSceneName(), "game");
    // The scene name alone would not show a double start; a second "scene game" in the trace
    // would.
    EXPECT_EQ(way_in(h), (std::vector<std::string>{"scene menu", "scene game"}));
}

TEST_F(TitleScene, PlayLeadsToStepOneAndTheBackKeyReturnsToTheTitle) {
    h.tap_image("menu/button_start.png");
    h.wait(500);
    EXPECT_TRUE(on_screen("img/background1_1.png"));
    EXPECT_TRUE(on_screen("button_back_11.png"));
    // Step one offers a way back but no way on yet.
    EXPECT_FALSE(on_screen("button_next_11.png"));
    h.key("back");
    h.wait(100);
    EXPECT_EQ(platform::composer::getSceneName(), "menu");
    EXPECT_TRUE(on_screen("menu/button_start.png"));
    // The workshop must be removed on leaving, not just hidden.
    EXPECT_EQ(platform::composer::getScene("game"), nullptr);
    // One event for the whole round trip: the banner is shown once and neither hidden nor shown
    // again on the return.
    auto banners = h.events("banner");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]["action"], "show");
}

TEST_F(TitleScene, TheBackButtonAtStepOneAlsoReturnsToTheTitle) {
    h.tap_image("menu/button_start.png");
    h.wait(500);
    h.tap_image("button_back_11.png");
    h.wait(100);
    EXPECT_EQ(platform::composer::getSceneName(), "menu");
    EXPECT_EQ(way_in(h), (std::vector<std::string>{"scene menu", "scene game", "scene menu"}));
}

// The 100 ms re-enable timer outlives the visit it was started for; the next visit's Play still serves.
TEST_F(TitleScene, PlayServesAgainOnTheNextVisit) {
    h.tap_image("menu/button_start.png");
    // Together with the next line this waits 550 ms, well past the 100 ms timer, before leaving.
    h.wait(50);
    h.wait(500);
    h.key("back");
    h.wait(500);
    h.tap_image("menu/button_start.png");
    h.wait(500);
    EXPECT_EQ(way_in(h), (std::vector<std::string>{"scene menu", "scene game", "scene menu", "scene game"}));
}

// The rate prompt is due a second after the first run here; the first visit still never shows it.
TEST(TitleSceneRatePrompt, FirstAppearsOnTheSecondVisit) {
    harness::Harness h{app({"--set-json", "rate_after_first_run=0"})};
    // Waits past the moment the prompt falls due, so an empty alert list means it was held back
    // and not just early.
    h.wait(1500);
    EXPECT_TRUE(h.events("alert").empty());
    h.tap_image("menu/button_start.png");
    h.wait(500);
    h.key("back");
    h.wait(100);
    auto alerts = h.events("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["buttons"], Json({"Rate", "Remind me later"}));
}

TEST_F(TitleScene, LogsEachScreenAsItIsEntered) {
    h.tap_image("menu/button_start.png");
    h.wait(500);
    std::vector<Json> screens;
    // Other analytics calls may be traced too; only the screen calls count, with the screen name
    // as their first argument.
    for (auto& e : h.events("analytics"))
        if (e["call"] == "setCurrentScreen") screens.push_back(e["args"][0]);
    EXPECT_EQ(screens, (std::vector<Json>{"menu", "game"}));
}

TEST_F(TitleScene, MakesTheParticleLibraryReachable) {
    // Compares addresses: it must be the same library object, not an equal copy.
    EXPECT_EQ(startup::Particles(), &platform::particles());
}

TEST_F(TitleScene, PrivacyLinkAsksThenOpensThePrivacyPage) {
    h.tap_image("menu/privacy.png");
    auto alerts = h.events("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["title"], "Confirm");
    EXPECT_EQ(alerts[0]["message"], "Would you like to visit our Privacy Policy webpage?");
    EXPECT_EQ(alerts[0]["buttons"], Json({"No", "Yes"}));
    // Alert buttons are numbered from 1, so 2 answers "Yes".
    h.alert(2);
    auto urls = h.events("open_url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]["url"], "https://www.tavrello.example/privacy-policy.shtml");
}

TEST_F(TitleScene, PrivacyLinkAnsweredNoOpensNothing) {
    h.tap_image("menu/privacy.png");
    h.alert(1);
    EXPECT_TRUE(h.events("open_url").empty());
}

TEST(TitleSceneWithGate, PrivacyLinkPassesTheAdultCheckFirst) {
    harness::Harness h{app({"--set", "parental_gate=true"})};
    h.wait(500);
    h.tap_image("menu/privacy.png");
    // The last alert is the one now open.
    auto gate = h.events("alert").back();
    EXPECT_EQ(gate["title"], "Adult Verification");
    std::smatch sum;
    std::string question = gate["message"];
    // The whole message must match, and the two captured numbers are the terms of the sum. For "3
    // + 4 = ?" the right button reads "7".
    ASSERT_TRUE(std::regex_match(question, sum, std::regex(R"((\d+) \+ (\d+) = \?)")));
    std::string right = std::to_string(std::stoi(sum[1]) + std::stoi(sum[2]));
    // The right answer may be on either button, so its place is looked up: first in the list means
    // button 1, otherwise button 2.
    h.alert(gate["buttons"][0] == right ? 1 : 2);
    EXPECT_EQ(h.events("alert").back()["title"], "Confirm");
    h.alert(2);
    EXPECT_EQ(h.events("open_url").size(), 1u);
}

// `name` becomes part of the gtest test name, so it may hold only letters, digits and underscores.
// `way_in` is the full expected trace, order included.
struct HookCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> way_in;
};

// gtest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const HookCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayHook : public testing::TestWithParam<HookCase> {};

TEST_P(PlayHook, FollowsTheDffInterstitialsSetting) {
    harness::Harness h{app(GetParam().args)};
    h.wait(500);
    h.tap_image("menu/button_start.png");
    h.wait(500);
    EXPECT_EQ(way_in(h), GetParam().way_in);
}

// With the setting off, the hook must fall between the two scenes; after "scene game" it would
// fail the comparison.
INSTANTIATE_TEST_SUITE_P(
    Targets, PlayHook,
    testing::Values(HookCase{"PlayTargetRequestsNoHook", {}, {"scene menu", "scene game"}},
                    HookCase{"DffOffRequestsTheHookBeforeTheSceneChange",
                             {"--set", "dff_interstitials=false"},
                             {"scene menu", "hook play_button", "scene game"}}),
    [](const testing::TestParamInfo<HookCase>& info) { return info.param.name; });

TEST(TitleSceneMusic, ToggledOffStaysOffAfterARestart) {
    // Declared outside the block so the saved text outlives the first harness, whose run ends at
    // the closing brace.
    std::string session;
    {
        harness::Harness h{app()};
        h.wait(500);
        h.tap_image("menu/button_sound_11.png");
        h.wait(400);
        EXPECT_TRUE(platform::audio::is_paused(1));
        EXPECT_TRUE(on_screen("menu/button_sound_12.png"));
        session = file_text(h.documents() / "session.dat");
        EXPECT_EQ(Json::parse(session)["music"], false);
    }
    // Started without app(), so the saved session can be put in place before start_game() runs.
    harness::Harness h{harness::Options{}};
    ASSERT_TRUE(platform::storage::write("session.dat", platform::Dir::Documents, session));
    root::start_game();
    h.wait(500);
    EXPECT_TRUE(platform::audio::is_paused(1));
    EXPECT_TRUE(on_screen("menu/button_sound_12.png"));
    EXPECT_FALSE(on_screen("menu/button_sound_11.png"));
}

TEST(TitleSceneMusic, TwoQuickTogglesApplyAndSaveOnlyTheLastState) {
    harness::Harness h{app()};
    h.wait(500);
    h.tap_image("menu/button_sound_11.png");
    // The first tap has already changed the picture, so the second must aim at the other one.
    h.tap_image("menu/button_sound_12.png");
    h.wait(400);
    EXPECT_FALSE(platform::audio::is_paused(1));
    // No pause event at all shows that the short-lived first state never reached the audio, even
    // though the final state looks the same.
    EXPECT_TRUE(h.events("sound_pause").empty());
    EXPECT_EQ(Json::parse(file_text(h.documents() / "session.dat"))["music"], true);
}

struct LayoutCase {
    std::string name;
    std::vector<std::string> args;
    bool privacy, download_title, velmora_image;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class TitleLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(TitleLayout, ShowsThePiecesOfItsTarget) {
    harness::Harness h{app(GetParam().args)};
    h.wait(500);
    EXPECT_TRUE(on_screen("menu/bg.png"));
    EXPECT_TRUE(on_screen("menu/logo.png"));
    EXPECT_TRUE(on_screen("menu/crosspromotion_bg.png"));
    // Compared with the flag rather than just expected, so a piece that shows on the wrong target
    // fails as well.
    EXPECT_EQ(on_screen("menu/privacy.png"), GetParam().privacy);
    EXPECT_EQ(on_screen("menu/firstscreen_download_more.png"), GetParam().download_title);
    EXPECT_EQ(on_screen("menu/crosspromotion_bg_2.png"), GetParam().velmora_image);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TitleLayout,
    testing::Values(LayoutCase{"PlaySecondVersion", {}, true, false, false},
                    LayoutCase{"AmazonFirstVersion", {"--set", "targetPlatform=amazon"}, true, true, false},
                    LayoutCase{"Velmora", {"--set", "targetPlatform=velmora"}, false, false, true}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(TitleSceneVelmora, LeavesForTheWorkshopWithoutAPromotionComponent) {
    harness::Harness h{app({"--set", "targetPlatform=velmora"})};
    h.wait(500);
    h.tap_image("menu/button_start.png");
    h.wait(500);
    EXPECT_EQ(platform::composer::getSceneName(), "game");
    // The title must be gone as a scene, not just covered by the workshop.
    EXPECT_EQ(platform::composer::getScene("menu"), nullptr);
}

TEST_F(TitleScene, PlacesThePiecesWhereTheScreenExpects) {
    auto play = platform::driver::find_image("menu/button_start.png");
    // Stops before the bounds are read through a null pointer.
    ASSERT_NE(play, nullptr);
    auto b = play->contentBounds();
    // The centre may be off by 3 units here, while the edges below are checked to 0.01.
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 248, 3);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, 315, 3);
    auto privacy = platform::driver::find_image("menu/privacy.png")->contentBounds();
    // The bottom edge lies 109 above 480, at 371.
    EXPECT_NEAR(privacy.yMax, 480 - 109, 0.01);
    EXPECT_NEAR((privacy.xMin + privacy.xMax) / 2, 160, 0.01);
    auto band = platform::driver::find_image("menu/crosspromotion_bg.png")->contentBounds();
    EXPECT_NEAR(band.yMax, 480, 0.01);
    auto logo = platform::driver::find_image("menu/logo.png")->contentBounds();
    EXPECT_NEAR(logo.xMin, 0, 0.01);
    EXPECT_NEAR(logo.yMin, 0, 0.01);
}

}  // namespace
