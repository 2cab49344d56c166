#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/sound_bank.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads.hpp"
#include "platform/audio.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/native_device.hpp"
#include "platform/program.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;

using harness::app;

// Parses the file directly and not through the game's session reader. Text that is not JSON
// throws, which fails the test.
Json read_json(const std::filesystem::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

// Turns the trace into one short line per event so that the order can be compared as a list. Kinds
// not named here are left out. A sound is described by its file, a scene by its name through the
// fallback, and a pause by its channel number, as in "sound bg_music.ogg" or "scene menu".
std::vector<std::string> kinds(const harness::Harness& h) {
    std::vector<std::string> out;
    for (auto& e : h.trace()) {
        std::string ev = e["ev"];
        if (ev == "log")
            out.push_back("log " + e["text"].get<std::string>());
        else if (ev == "file_write")
            out.push_back("write " + e["name"].get<std::string>());
        else if (ev == "sound" || ev == "scene" || ev == "sound_pause")
            out.push_back(ev + " " +
                          (ev == "sound_pause" ? std::to_string(e["channel"].get<int>())
                                               : e.value("file", e.value("name", ""))));
    }
    return out;
}

class StartupOnFirstLaunch : public testing::Test {
  protected:
    harness::Harness h{app()};
};

// The whole list is compared, so an extra log line or a swapped step fails as well. The session is
// written twice: first as a new record, then with the first-run stamp. The music starts before the
// scene opens.
TEST_F(StartupOnFirstLaunch, RunsInTheFixedOrder) {
    std::vector<std::string> expected = {"log Xxxxxxxxxxxxx Loading Tavrello 1.24 xxxxxxxxxxxxxX",
                                         "log *** scale:2",
                                         "log *** physicalW:320",
                                         "log *** physicalH:480",
                                         "log *** model:Desktop",
                                         "log *** platform:Android",
                                         "write session.dat",
                                         "write session.dat",
                                         "log *** architecture:x86_64",
                                         "log is_old_apple:false",
                                         "log suffix:-hd",
                                         "log sizeMultiply:0.5",
                                         "sound bg_music.ogg",
                                         "scene menu"};
    EXPECT_EQ(kinds(h), expected);
    auto scenes = h.events("scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["effect"], "fade");
    EXPECT_EQ(scenes[0]["time"], 400);
}

TEST(StartupDescribesTheApp, DeviceInformationFollowsTheBuildSettings) {
    struct Case {
        std::vector<std::string> args;
        const char* version;
        const char* store;
    } cases[] = {{{}, "1.24", "google"},
                 {{"--set", "targetPlatform=itunes", "--set", "app_version=2.5"}, "2.5", "apple"},
                 {{"--set", "targetPlatform=amazon"}, "1.24", "amazon"}};
    // Each case launches its own game, which is gone again before the next one starts.
    for (auto& c : cases) {
        harness::Harness h{app(c.args)};
        std::map<std::string, Json> info;
        for (auto& [name, value] : platform::native::info_values()) info[name] = value;
        EXPECT_EQ(info["appVersionString"], c.version);
        EXPECT_EQ(info["targetAppStore"], c.store);
        EXPECT_EQ(info["appName"], "Tavrello");
    }
}

// The bridge needs native extensions switched on and a target that uses it. On itunes it is taken
// even when no natives file is given, unless a file says false for it. On play the case without a
// file gets none, and on windows it is not taken even when the file names it.
TEST(StartupTakesTheBridge, ByTargetAndWhatTheDeviceHas) {
    harness::TempDir dir("tavrello-bridge");
    const std::string named = (dir / "named.json").string(), absent = (dir / "absent.json").string();
    std::ofstream(named) << R"({"zorbilLib": {}})";
    std::ofstream(absent) << R"({"zorbilLib": false})";
    struct Case {
        std::string target, natives;
        bool native_extensions, taken;
    } cases[] = {{"play", "", true, false},       {"play", named, true, true},
                 {"amazon", named, true, true},   {"itunes", "", true, true},
                 {"itunes", absent, true, false}, {"itunes", "", false, false},
                 {"windows", named, true, false}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {
            "--set", "targetPlatform=" + c.target, "--set",
            std::string("nativeExtensions=") + (c.native_extensions ? "true" : "false")};
        // The option is left out entirely for an empty path, so these cases run with the
        // platform's default natives.
        if (!c.natives.empty()) args.insert(args.end(), {"--natives", c.natives});
        harness::Harness h{app(args)};
        EXPECT_EQ(static_cast<bool>(startup::zorbilLib()), c.taken) << c.target << " " << c.natives;
    }
}

// The size check keeps other keys out of a fresh record, and the stamp must be an integer because
// any other type is replaced on a later launch.
TEST_F(StartupOnFirstLaunch, WritesTheNewRecordThenStampsTheFirstRun) {
    Json session = read_json(h.documents() / "session.dat");
    EXPECT_EQ(session["music"], true);
    EXPECT_TRUE(session["first_run"].is_number_integer());
    EXPECT_EQ(session.size(), 2u);
}

// A loop count of -1 repeats without end, so the channel must still be playing after a second. The
// channel table holds 1 for a channel that was given a sound.
TEST_F(StartupOnFirstLaunch, LoopsTheMusicOnChannelOne) {
    auto sounds = h.events("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["channel"], 1);
    EXPECT_EQ(sounds[0]["loops"], -1);
    EXPECT_EQ(sounds[0]["volume"], 1.0);
    h.wait(1000);
    EXPECT_TRUE(platform::audio::is_playing(1));
    EXPECT_EQ(sound_bank::soundChannels().at(1), 1);
    EXPECT_EQ(sound_bank::sounds().size(), 5u);
}

// Channels 1 and 2 are kept back, so a click must land above them. The second click gets another
// channel because the first is still sounding. An unknown name still returns a channel number, but
// its entry in the channel table stays 0.
TEST_F(StartupOnFirstLaunch, ClicksPlayOnFreeChannelsNeverTheReservedOnes) {
    int first = playSound("button");
    int second = playSound("button");
    EXPECT_NE(first, second);
    for (int c : {first, second}) EXPECT_GT(c, 2);
    int missing = playSound("no_such_sound");
    EXPECT_GT(missing, 2);
    EXPECT_EQ(sound_bank::soundChannels().at(missing), 0);
}

// The stop is in the trace at once with its fade of 20, but the sound ends only when the fade is
// over. The wait of 100 ms covers that, and the callback given to playSound must have run by then.
TEST_F(StartupOnFirstLaunch, AFadedStopEndsTheChannelAfterTheFade) {
    bool ended = false;
    int channel = playSound("bg_music", -1, 0, [&] { ended = true; });
    h.wait(100);
    stopSound(channel, 20);
    auto stops = h.events("sound_stop");
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back()["fade"], 20);
    h.wait(100);
    EXPECT_FALSE(platform::audio::is_playing(channel));
    EXPECT_TRUE(ended);
}

// Only the interstitial leaves a hook event; the two banner calls are recorded separately, in the
// order they were made.
TEST_F(StartupOnFirstLaunch, InstallsTheAdLibraryThatRecordsItsCalls) {
    lib_ads::show_interstitial("play_button");
    lib_ads::show_banner();
    lib_ads::hide_banner();
    auto hooks = h.events("hook");
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0]["name"], "play_button");
    auto banners = h.events("banner");
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0]["action"], "show");
    EXPECT_EQ(banners[1]["action"], "hide");
}

// Writes through the platform's storage, so a harness must exist before this is called.
void write_session(const std::string& text) {
    ASSERT_TRUE(platform::storage::write("session.dat", platform::Dir::Documents, text));
}

class StartupWithSession : public testing::Test {
  protected:
    // A bare platform first, so the session file is in place before the app starts.
    void start(const std::string& session_text, std::vector<std::string> args = {}) {
        write_session(session_text);
        // Drops the event of the test's own write, so that later counts of file writes cover the
        // launch alone.
        platform::trace().clear();
        root::start_game();
    }
    harness::Harness h{harness::Options{}};
};

// The music is started even when it is switched off and is then paused, so it holds its channel.
// The record has both keys, so the launch has no reason to write it.
TEST_F(StartupWithSession, MusicOffIsStartedThenPausedAtOnce) {
    start(R"({"music": false, "first_run": 1000})");
    auto pauses = h.events("sound_pause");
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0]["channel"], 1);
    EXPECT_TRUE(platform::audio::is_paused(1));
    EXPECT_TRUE(h.events("file_write").empty());
}

// The number of writes tells what the launch made of the text: 2 for a new record and its stamp, 1
// for a stamp alone, 0 for a record kept as it was.
struct SessionCase {
    std::string text;
    bool music_plays;
    int writes;
};

class StartupReadsTheSession : public StartupWithSession, public testing::WithParamInterface<SessionCase> {};

TEST_P(StartupReadsTheSession, TreatsWhatDoesNotDecodeAsNoRecord) {
    start(GetParam().text);
    EXPECT_EQ(platform::audio::is_paused(1), !GetParam().music_plays);
    EXPECT_EQ(h.events("file_write").size(), static_cast<size_t>(GetParam().writes));
    Json session = read_json(h.documents() / "session.dat");
    EXPECT_TRUE(session.is_object());
    EXPECT_TRUE(session.contains("first_run"));
    // Only a record made anew has a known music value; in the other cases the file keeps what it
    // held.
    if (GetParam().writes == 2) {
        EXPECT_EQ(session["music"], true);
    }
    utils::saveSession();
    // A missing key reads as 0 and passes. What must not happen is that saving turns an unset
    // value into a stored null.
    EXPECT_FALSE(read_json(h.documents() / "session.dat").value("music", Json(0)).is_null());
}

// Only a music value of false silences the game, so a missing key and the text "off" both play.
// The three raw bytes are given with their length because the first is a zero, at which a plain
// literal would end. The last case holds false for the music and still plays, which shows that
// nothing is taken from text that does not decode as a whole.
INSTANTIATE_TEST_SUITE_P(Files, StartupReadsTheSession,
                         testing::Values(SessionCase{R"({"first_run": 5})", true, 0},
                                         SessionCase{R"({"music": true})", true, 1},
                                         SessionCase{R"({"music": "off", "first_run": 5})", true, 0},
                                         // A stamp that is no whole number of seconds is made anew.
                                         SessionCase{R"({"music": true, "first_run": 1e300})", true, 1},
                                         SessionCase{R"({"music": true, "first_run": "5"})", true, 1},
                                         SessionCase{"", true, 2}, SessionCase{R"({"music": fal)", true, 2},
                                         SessionCase{"[1, 2, 3]", true, 2}, SessionCase{"42", true, 2},
                                         SessionCase{std::string("\x00\xff\x10", 3), true, 2},
                                         // Nested far deeper than any record: reads as no record.
                                         SessionCase{R"({"music": false, "x": )" + std::string(50000, '[') +
                                                         std::string(50000, ']') + "}",
                                                     true, 2}));

TEST_F(StartupWithSession, ADebugBuildSaysWhenTheSessionDoesNotDecode) {
    // Has to come before the start, as the launch builds its settings from these values.
    platform::set_launch_settings({{"debug", true}});
    start("not json");
    auto logs = h.logs();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
        return l.rfind("MAIN (", 0) == 0 &&
               l.find("session.dat does not hold a session record") != std::string::npos;
    }));
    EXPECT_NE(std::find(logs.begin(), logs.end(), "[music] => true"), logs.end());
}

// Both the file and the session in memory are checked, since either could have received a new
// stamp.
TEST_F(StartupWithSession, AFirstRunStampIsKeptAcrossLaunches) {
    start(R"({"music": true, "first_run": 1234})");
    EXPECT_EQ(read_json(h.documents() / "session.dat")["first_run"], 1234);
    EXPECT_EQ(utils::session()["first_run"], 1234);
}

// ---- the back key ---------------------------------------------------------------------------------------

class TestScene : public platform::composer::Scene {};

// The pointer is copied into the handler and written through on each press, so it may be null only
// when no handler is asked for, and the counter must live as long as keys can reach the scene.
void register_other_scene(bool with_back_handler, int* back_calls) {
    platform::composer::register_scene("other", [=] {
        auto s = std::make_shared<TestScene>();
        if (with_back_handler) s->onBackButtonPressed = [back_calls] { ++*back_calls; };
        return s;
    });
}

// Counts by file name, so the music started at launch does not count as a click.
size_t clicks(const harness::Harness& h) {
    size_t n = 0;
    for (auto& e : h.events("sound"))
        if (e["file"] == "button.ogg") ++n;
    return n;
}

TEST(BackKey, OnTheTitleSceneClicksAndStaysOpen) {
    harness::Harness h{app()};
    // The title scene fades in over 400 ms, and this lets the change finish before the key
    // arrives.
    h.wait(500);
    h.key("back");
    EXPECT_EQ(clicks(h), 1u);
    EXPECT_EQ(platform::composer::getSceneName(), "menu");
    EXPECT_TRUE(h.events("default_back").empty());
    EXPECT_FALSE(platform::runtime().quitting());
}

TEST(BackKey, GoesHomeWithoutAnEffectFromASceneWithoutABackHandler) {
    harness::Harness h{app()};
    register_other_scene(false, nullptr);
    h.wait(500);
    platform::composer::gotoScene("other");
    h.key("back");
    EXPECT_EQ(platform::composer::getSceneName(), "menu");
    auto scenes = h.events("scene");
    // A null effect means the scene changes at once, unlike the fade used at launch.
    EXPECT_TRUE(scenes.back()["effect"].is_null());
}

TEST(BackKey, GoesToTheScenesOwnBackHandler) {
    harness::Harness h{app()};
    int calls = 0;
    register_other_scene(true, &calls);
    h.wait(500);
    platform::composer::gotoScene("other");
    h.key("back");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::composer::getSceneName(), "other");
}

// A press acts on its down phase. The up phase is still reported as consumed, so the system does
// not act on it either.
TEST(BackKey, TheUpPhaseAloneIsConsumedAndDoesNothing) {
    harness::Harness h{app()};
    h.key("back", "up");
    EXPECT_EQ(clicks(h), 0u);
    auto keys = h.events("key");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["consumed"], true);
}

TEST(BackKey, WhileBlockedByAHouseAdTheKeyIsLeftAlone) {
    harness::Harness h{app({"--set", "debug=true"})};
    startup::set_key_event_blocked(true);
    // The test above shows the up phase consumed; while blocked, the same event must come back
    // unconsumed, and the debug log names the reason.
    EXPECT_FALSE(platform::dispatch_key("back", "up"));
    EXPECT_EQ(clicks(h), 0u);
    auto logs = h.logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "MAIN: KEY_EVENT_BLOCKED"), logs.end());
}

struct KeyCase {
    std::string platform_name, environment, key;
    bool back_press;
};

class BackKeyPerDevice : public testing::TestWithParam<KeyCase> {};

TEST_P(BackKeyPerDevice, IsABackPressOnlyWhereThePlatformHasOne) {
    platform::Device d;
    d.platform = GetParam().platform_name;
    d.environment = GetParam().environment;
    // The device is set before the launch, so the game runs on it from its first step.
    harness::Harness h{app({}, d)};
    bool consumed = platform::dispatch_key(GetParam().key, "down");
    EXPECT_EQ(consumed, GetParam().back_press);
    EXPECT_EQ(clicks(h), GetParam().back_press ? 1u : 0u);
}

// The back key counts on Android and WinPhone but not on an iPhone. The q key takes its place only
// in the simulator, so on a real Android device it is an ordinary key.
INSTANTIATE_TEST_SUITE_P(
    Devices, BackKeyPerDevice,
    testing::Values(KeyCase{"Android", "device", "back", true}, KeyCase{"WinPhone", "device", "back", true},
                    KeyCase{"iPhone OS", "device", "back", false}, KeyCase{"Android", "simulator", "q", true},
                    KeyCase{"Android", "device", "q", false}, KeyCase{"Android", "device", "a", false}));

// ---- the letterbox --------------------------------------------------------------------------------------

struct ScreenCase {
    int w, h;
    double origin_x, origin_y;
    size_t bars;
};

class Letterbox : public testing::TestWithParam<ScreenCase> {};

// Finds the bars by their display name anywhere below the stage.
std::vector<platform::ObjectPtr> letterbox_bars() {
    return platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& o) {
        return o.name == "letterbox bar";
    });
}

TEST_P(Letterbox, ClampsTheOriginAndBarsOutsideTheDesignArea) {
    platform::Device d;
    d.screen_w = GetParam().w;
    d.screen_h = GetParam().h;
    harness::Harness h{app({}, d)};
    const auto& m = platform::display::metrics();
    EXPECT_NEAR(m.screenOriginX, GetParam().origin_x, 0.1);
    EXPECT_NEAR(m.screenOriginY, GetParam().origin_y, 0.1);
    auto bars = letterbox_bars();
    EXPECT_EQ(bars.size(), GetParam().bars);
}

// The design area is 320 by 480 and is scaled to fit. At 768 by 1024 the scale is 1024 / 480 =
// 2.133, which makes the screen 360 units wide and puts the origin at -(360 - 320) / 2 = -20. At
// 720 by 1280 it is 2.25, with 568.9 units of height and an origin of -44.4. At 1080 by 2340 it
// would be -106.7, which is beyond the limit of -45, so the rest is covered by two bars.
INSTANTIATE_TEST_SUITE_P(Screens, Letterbox,
                         testing::Values(ScreenCase{768, 1024, -20, 0, 0}, ScreenCase{720, 1280, 0, -44.4, 0},
                                         ScreenCase{640, 960, 0, 0, 0}, ScreenCase{1080, 2340, 0, -45, 2}));

TEST(Letterbox, A9By19Point5PhoneShowsBlackBarsBeyondTheDesignArea) {
    platform::Device d;
    d.screen_w = 1080;
    d.screen_h = 2340;
    harness::Harness h{app({}, d)};
    h.wait(600);
    // The result is 10 plus the clamped origin of -45; the true screen edge would have given
    // -96.7.
    EXPECT_DOUBLE_EQ(utils::calcY(10), -35);
    auto shot = h.screenshot("tall.png");
    EXPECT_TRUE(std::filesystem::exists(shot));
    auto bars = letterbox_bars();
    ASSERT_EQ(bars.size(), 2u);
    // Each bar covers what the clamp cuts off: 106.7 - 45 = 61.7 units. The first lies below the
    // visible area, from 480 + 45 = 525 on, and the second ends at -45 above it.
    for (auto& bar : bars) EXPECT_NEAR(bar->height(), 61.7, 0.1);
    EXPECT_NEAR(bars[0]->contentBounds().yMin, 525, 0.01);
    EXPECT_NEAR(bars[1]->contentBounds().yMax, -45, 0.01);
    // The bars lie above the scenes.
    auto& kids = platform::display::stage()->children();
    // Later children of the stage are drawn over earlier ones, so a higher index keeps the bars on
    // top of whatever the scenes draw outside the visible area.
    EXPECT_GT(std::find(kids.begin(), kids.end(), bars[0]) - kids.begin(),
              std::find(kids.begin(), kids.end(), platform::composer::root()) - kids.begin());
}

}  // namespace
