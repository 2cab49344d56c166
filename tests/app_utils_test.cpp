/*
 * Checks the app helpers for stored tables, screen layout, image and sound suffixes, debug
 * printing, formatting, the on-screen console and the letterbox bars. Tests that need the platform
 * construct a harness::Harness before they call a helper, since the helpers read the running
 * platform and its recorded logs and events. Build settings are shared state: settings::install
 * replaces them, and later calls see the new ones. The layout and suffix suites hand screen sizes
 * or arguments to the harness through its options, with the expected results in their value
 * tables.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/console.hpp"
#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;

// The harness is a member, so it is already running when SetUp installs the default settings.
class Files : public testing::Test {
  protected:
    void SetUp() override { settings::install(settings::build({}, {})); }
    harness::Harness h;
};

TEST_F(Files, ATableIsWrittenWholeAndReadBack) {
    Json t = {{"high_score", 12}, {"list", {1, 2}}};
    EXPECT_TRUE(utils::saveTable(t, "minigame.dat"));
    EXPECT_EQ(utils::loadTable("minigame.dat"), t);
    // The whole table goes out as one write, and reading it back adds no write event.
    EXPECT_EQ(h.events("file_write").size(), 1u);
    EXPECT_TRUE(utils::fileExists("minigame.dat"));
}

TEST_F(Files, WhatDoesNotDecodeLoadsAsNothing) {
    // The explicit length 3 matters: the text starts with a zero byte, and a plain C string would
    // end there and repeat the empty case.
    for (const std::string& text :
         std::vector<std::string>{"", "{\"a\": 1", std::string("\x00\x01\xff", 3)}) {
        ASSERT_TRUE(platform::storage::write("broken.json", platform::Dir::Documents, text));
        EXPECT_FALSE(utils::loadTable("broken.json")) << text;
    }
    EXPECT_FALSE(utils::loadTable("missing.json"));
    // About a million opening brackets and no closing one: a parser that recursed once per bracket
    // could exhaust the stack.
    ASSERT_TRUE(platform::storage::write("huge.json", platform::Dir::Documents, std::string(1 << 20, '[')));
    EXPECT_FALSE(utils::loadTable("huge.json"));
    ASSERT_TRUE(platform::storage::write("number.json", platform::Dir::Documents, "42"));
    // A bare number is a complete JSON document, so it loads although it is no table.
    EXPECT_EQ(utils::loadTable("number.json"), Json(42));
}

TEST_F(Files, FileExistsNeedsAName) {
    EXPECT_FALSE(utils::fileExists("no_folder/file.json"));
    // EXPECT_THROW checks just the type. The inner handler checks the message, then rethrows so
    // that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                utils::fileExists("");
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "fileName is missing");
                throw;
            }
        },
        std::invalid_argument);
}

TEST(FilesUnwritable, AWriteFailsWithADebugLineAndPlayGoesOn) {
    harness::Harness h;
    settings::install(settings::build({}, {{"debug", true}}));
    // A plain file takes the directory's place, so no path below it can be opened, whatever rights
    // the test runs with.
    std::filesystem::remove_all(h.documents());
    std::ofstream(h.documents()) << "a file where the directory should be";
    EXPECT_FALSE(utils::saveTable({{"a", 1}}, "x.json"));
    auto logs = h.logs();
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](auto& l) { return l.rfind("UTILS (", 0) == 0; }));
}

// ---- layout ---------------------------------------------------------------------------------------------

struct LayoutCase {
    // args, w and h set up the harness; y goes into the three functions, and the last three fields
    // are their expected results.
    std::vector<std::string> args;
    int w, h;
    double y, calcY, calcYCenter, calcYBottom;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesFromTheVisibleEdges) {
    harness::Options o;
    o.args = GetParam().args;
    o.device.screen_w = GetParam().w;
    o.device.screen_h = GetParam().h;
    o.start = root::start_game;
    harness::Harness h{o};
    EXPECT_NEAR(utils::calcY(GetParam().y), GetParam().calcY, 0.1);
    EXPECT_NEAR(utils::calcYCenter(GetParam().y), GetParam().calcYCenter, 0.1);
    EXPECT_NEAR(utils::calcYBottom(GetParam().y), GetParam().calcYBottom, 0.1);
}

// With the 50-unit ad offset, calcY adds 50, calcYCenter 25 and calcYBottom nothing. At 720 x 1280
// the scale is 720 / 320 = 2.25, so 1280 / 2.25 = 568.9 units are visible, 44.4 beyond each end of
// the 480: 10 - 44.4 + 50 = 15.6, 10 - 44.4 + 25 = -9.4 and 10 + 44.4 = 54.4.
INSTANTIATE_TEST_SUITE_P(
    Screens, Layout,
    testing::Values(LayoutCase{{}, 640, 960, 10, 10, 35, 10}, LayoutCase{{}, 640, 960, 470, 470, 495, 470},
                    LayoutCase{{}, 1080, 2340, 10, -35, -10, 55},
                    LayoutCase{{"--set", "targetPlatform=itunes"}, 640, 960, 10, 60, 35, 10},
                    LayoutCase{{"--set", "targetPlatform=itunes"}, 720, 1280, 10, 15.6, -9.4, 54.4},
                    LayoutCase{{"--set", "ads_offset=null"}, 640, 960, 10, 60, 35, 10},
                    LayoutCase{{"--set", "showAds=false"}, 640, 960, 10, 10, 10, 10}));

struct SuffixCase {
    int w, h;
    std::string suffix;
    double factor;
};

class Suffixes : public testing::TestWithParam<SuffixCase> {};

TEST_P(Suffixes, HdImagesFromOnePointSevenFivePixelsPerUnit) {
    harness::Options o;
    o.device.screen_w = GetParam().w;
    o.device.screen_h = GetParam().h;
    o.start = root::start_game;
    harness::Harness h{o};
    auto s = utils::getSuffix();
    EXPECT_EQ(s.suffix, GetParam().suffix);
    EXPECT_EQ(s.sizeMultiply, GetParam().factor);
    // Startup works out the image scale by its own call, and both must pick the same images.
    EXPECT_EQ(startup::image_scale().suffix, GetParam().suffix);
}

// The limit is inclusive: 560 / 320 = 1.75 takes the -hd images, 550 / 320 = 1.72 does not.
INSTANTIATE_TEST_SUITE_P(Screens, Suffixes,
                         testing::Values(SuffixCase{320, 480, "", 1}, SuffixCase{560, 840, "-hd", 0.5},
                                         SuffixCase{550, 825, "", 1}, SuffixCase{640, 960, "-hd", 0.5}));

TEST(SoundSuffix, IsCafOnItunesAndOggElsewhere) {
    for (auto [target, suffix] :
         {std::pair{"itunes", ".caf"}, {"play", ".ogg"}, {"amazon", ".ogg"}, {"windows", ".ogg"}}) {
        settings::install(settings::build({}, {{"targetPlatform", target}}));
        EXPECT_EQ(utils::get_sfx_suffix(), suffix) << target;
    }
}

// ---- general helpers --------------------------------------------------------------------------------

TEST(PrintR, WritesNestedTablesWithIndentInDebugBuildsOnly) {
    harness::Harness h;
    settings::install(settings::build({}, {{"debug", true}}));
    EXPECT_TRUE(utils::print_r({{"a", 1}, {"b", {{"c", 2}}}}));
    std::vector<std::string> expected = {"[a] => 1", "[b] => {", "    [c] => 2", "}"};
    EXPECT_EQ(h.logs(), expected);
    settings::install(settings::build({}, {}));
    EXPECT_FALSE(utils::print_r({{"a", 1}}));
    // Still the four lines from before: the call under release settings logged nothing.
    EXPECT_EQ(h.logs().size(), 4u);
}

TEST(Helpers, CopiesAreIndependentAndMergesOverlay) {
    Json source = {{"a", {{"b", 1}}}};
    Json copy = utils::copy_table(source);
    copy["a"]["b"] = 2;
    EXPECT_EQ(source["a"]["b"], 1);
    // On a shared key the second table wins; a first argument that is no table gives null.
    EXPECT_EQ(utils::merge_tables({{"a", 1}, {"b", 2}}, {{"b", 3}}), Json({{"a", 1}, {"b", 3}}));
    EXPECT_TRUE(utils::merge_tables(1, {{"b", 3}}).is_null());
}

TEST(Helpers, FormatTimeAndColours) {
    // 3725 = 1 * 3600 + 2 * 60 + 5. Minutes and seconds are padded to two digits, hours are not.
    EXPECT_EQ(utils::formatTime(3725), "1:02:05");
    EXPECT_EQ(utils::formatTime(59), "0:00:59");
    EXPECT_EQ(utils::formatTime(36000), "10:00:00");
    // Each channel is divided by 255, so 51 becomes 0.2, and an opaque alpha is appended.
    EXPECT_EQ(utils::rgb2unit({255, 0, 51}), (std::vector<double>{1, 0, 0.2, 1}));
    EXPECT_TRUE(utils::testNetworkConnection());
    EXPECT_EQ(utils::get_timezone(), platform::utc_offset_seconds());
}

TEST(Helpers, ARandomPointLiesOnTheLineInWholeSteps) {
    harness::Harness h;
    for (int i = 0; i < 20; ++i) {
        // Ten steps from (0, 0) to (10, 20) are (1, 2) each, so x is whole and y is twice x. The
        // point is random, hence the repeated draws.
        auto p = utils::random_point_on_line({0, 0}, {10, 20}, 10);
        EXPECT_DOUBLE_EQ(p.y, 2 * p.x);
        EXPECT_DOUBLE_EQ(p.x, std::round(p.x));
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 10);
    }
}

// ---- the console -----------------------------------------------------------------------------------------

TEST(Console, PrintsAtTheBottomAndDropsLinesAboveItsHeight) {
    harness::Harness h;
    settings::install(settings::build({}, {}));
    console::load();
    // Ten lines of size 8 do not fit into a height of 30, so the oldest must go.
    console::start({.height = 30, .font_color = std::nullopt, .font_size = 8, .terminal = true});
    for (int i = 0; i < 10; ++i) console::print("line " + std::to_string(i));
    EXPECT_LT(console::lines().size(), 10u);
    EXPECT_EQ(console::lines().back(), "line 9");
    const auto& m = platform::display::metrics();
    EXPECT_NEAR(console::group()->contentBounds().yMax, m.screenOriginY + m.viewableContentHeight, 1);
    auto logs = h.logs();
    EXPECT_EQ(logs.back().rfind("> (", 0), 0u);
    console::info();
    EXPECT_EQ(console::lines().back(), "---------------------------------------------------------");
    console::stop();
    console::print("ignored");
    EXPECT_TRUE(console::lines().empty());
}

}  // namespace

namespace {

TEST(LetterboxLandscape, ExchangesTheDesignSidesOnAWideScreen) {
    harness::Options o;
    o.device.screen_w = 1280;
    o.device.screen_h = 640;
    o.start = root::start_game;
    harness::Harness h{o};
    const auto& m = platform::display::metrics();
    ASSERT_TRUE(m.landscape());
    EXPECT_DOUBLE_EQ(m.screenOriginX, -45);
    auto bars = platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& b) {
        return b.name == "letterbox bar";
    });
    // The bars come in the order left, right, bottom, top. With the sides exchanged the design is
    // 480 x 320, so they begin at 480 + 45 = 525 and 320 + 20 = 340.
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_NEAR(bars[0]->contentBounds().xMax, -45, 0.01);
    EXPECT_NEAR(bars[1]->contentBounds().xMin, 525, 0.01);
    EXPECT_NEAR(bars[2]->contentBounds().yMin, 340, 0.01);
    EXPECT_NEAR(bars[3]->contentBounds().yMax, -20, 0.01);
}

}  // namespace
