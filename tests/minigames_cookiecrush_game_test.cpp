// The match-3 game on screen, opened as the overlay over the title scene: the start's timeline, one move
// on a board set by the test, the swap back, the coins, the pause window and the high score, closing in
// the middle of a cascade, the damaged record file and the layout on three screen shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "minigames/cookiecrush.hpp"
#include "platform/audio.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"

namespace {

using namespace cookiecrush;
using platform::Dir;
using platform::Json;
using Rows = std::array<std::array<int, kColumns>, kRows>;

// Written as seen on screen: the top line is row 7 and the bottom line row 1, so cell (column,
// row) is rows[kRows - row][column - 1]. Neighbours differ in both directions, so any line on this
// board comes from what a test changes.
constexpr Rows kNoLines = {{
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
}};

// Rows 1 and 2 all of kind 1: the next test removes twelve gems or more.
constexpr Rows kTwoFullRows = {{
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {4, 5, 4, 5, 4, 5},
    {1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1},
}};

// Columns count from 1: the first is centred on 35 and the sixth on 35 + 250 = 285.
double x_of(int column) {
    return 35 + 50.0 * (column - 1);
}

class CrushGame : public testing::Test {
  protected:
    explicit CrushGame(harness::Options o = harness::app()) : h(std::move(o)) {}

    // Opens the game over the title scene, as the workshop's button does; returns when it opened.
    double open() {
        // Gives the title scene time to come up before the overlay is laid over it.
        h.wait(600);
        // Taken before the overlay is shown, so the start's times count from the call and include
        // the 200 ms fade.
        const double t0 = platform::now_ms();
        platform::composer::showOverlay("cookiecrush_scene", {"crossFade", 200, {}, true});
        return t0;
    }
    void wait_until(double t) {
        // Waiting for absolute moments keeps the length of drags and earlier waits from adding up.
        // A moment already past returns at once, so the checks after it then run late.
        if (t > platform::now_ms()) h.wait(t - platform::now_ms());
    }
    // Opens the game and waits until its gems take touches.
    void open_and_play() {
        const double t0 = open();
        // Input comes on between 3500 and 3545 ms after opening, as the first test pins down; this
        // leaves a little room after it.
        wait_until(t0 + 3600);
        ASSERT_TRUE(status().input_enabled);
    }
    // The back key as the workshop forwards it to the overlay.
    void back() {
        // The handler is called directly, so the scene must exist and have set it.
        auto scene = platform::composer::getScene("cookiecrush_scene");
        ASSERT_TRUE(scene && scene->onBackButtonPressed);
        scene->onBackButtonPressed();
    }
    // Row 1 is at the bottom and y grows downwards, so higher rows subtract: with y1 at 426, row 7
    // is at 126. The base is read from the game because it depends on the screen's shape.
    double y_of(int row) const { return status().y1 - 50.0 * (row - 1); }
    // Drags one gem onto another; returns the time of the swap's sound.
    double swap(Cell a, Cell b) {
        // The demo and earlier moves have made the same sound, so just the increase is checked.
        // The sound's own time is returned because the drag lasts 100 ms and the later steps are
        // timed from the swap.
        const size_t before = sounds("gem_swap").size();
        h.drag(x_of(a.column), y_of(a.row), x_of(b.column), y_of(b.row), 100);
        const auto after = sounds("gem_swap");
        EXPECT_EQ(after.size(), before + 1);
        return after.empty() ? 0 : after.back()["t"].get<double>();
    }
    std::vector<Json> sounds(const std::string& name) const {
        std::vector<Json> out;
        for (const Json& e : h.events("sound"))
            if (e["file"] == "cookiecrush_sounds/" + name + ".ogg") out.push_back(e);
        return out;
    }
    std::optional<Json> file(const std::string& name) const {
        // An empty result equals no Json value, so comparing it with a record also checks that the
        // file could be read.
        return platform::storage::read_json(name, Dir::Documents);
    }
    // Counts the writes themselves, since a record rewritten with the same contents looks
    // untouched in the file.
    int writes_of(const std::string& name) const {
        int n = 0;
        for (const Json& e : h.events("file_write"))
            if (e["name"] == name) ++n;
        return n;
    }
    bool grid_full() const {
        // The copy keeps the cells alive for the whole loop, whatever status() returns. Kind 0
        // marks an empty cell.
        const Grid g = status().grid;
        for (const Gem& gem : g.cells)
            if (gem.kind == 0) return false;
        return true;
    }
    harness::Harness h;
};

TEST_F(CrushGame, StartsWithTheDemoThenTheBoardThenGemInput) {
    const double t0 = open();
    EXPECT_TRUE(status().open);
    EXPECT_EQ(status().score, 0);
    EXPECT_FALSE(status().demo);
    // The waits below come in pairs round a change: the demo gives way to the board between 2240
    // and 2290 ms, and input comes on between 3500 and 3545.
    wait_until(t0 + 30);
    EXPECT_TRUE(status().demo);
    // Both files exist already at this point, though nothing has been scored or paused.
    EXPECT_TRUE(file("minigame.dat"));
    EXPECT_TRUE(file("credits.dat"));
    wait_until(t0 + 2240);
    EXPECT_FALSE(status().board);
    wait_until(t0 + 2290);
    EXPECT_TRUE(status().board);
    EXPECT_FALSE(status().demo);
    EXPECT_TRUE(grid_full());
    wait_until(t0 + 3500);
    EXPECT_FALSE(status().input_enabled);
    wait_until(t0 + 3545);
    EXPECT_TRUE(status().input_enabled);
    // The demo's sounds: its swap at 1010 and its line at 1310.
    ASSERT_EQ(sounds("gem_swap").size(), 1u);
    EXPECT_NEAR(sounds("gem_swap")[0]["t"].get<double>() - t0, 1010, 20);
    ASSERT_EQ(sounds("epruveta_1").size(), 1u);
    EXPECT_NEAR(sounds("epruveta_1")[0]["t"].get<double>() - t0, 1310, 20);
    EXPECT_EQ(status().score, 0);  // the demo scores nothing
}

TEST_F(CrushGame, OneMoveRemovesItsLineScoresDropsRefillsAndTestsAgain) {
    open_and_play();
    // Row 1 becomes 1 1 3 4 5 1 and row 2 becomes 3 4 1 1 2 3, still without a line. The swap in
    // column 3 turns row 1 into 1 1 1 4 5 1 and leaves the 3 above it.
    Rows rows = kNoLines;
    rows[kRows - 1][1] = 1;  // (2,1): with (1,1) two of kind 1 in row 1
    rows[kRows - 2][2] = 1;  // (3,2): swapped down onto (3,1) it makes the row
    set_board(grid_from_rows(rows));
    const double t = swap({3, 2}, {3, 1});
    EXPECT_FALSE(status().input_enabled);
    // The removal is due 300 ms after the swap, so the score is read on both sides of it: 0
    // before, then one point for each of the three gems.
    wait_until(t + 280);
    EXPECT_EQ(status().score, 0);
    wait_until(t + 320);
    EXPECT_EQ(status().score, 3);
    ASSERT_FALSE(sounds("epruveta_1").empty());
    // The last sound is taken because the demo has already played this one once.
    EXPECT_NEAR(sounds("epruveta_1").back()["t"].get<double>() - t, 300, 20);
    EXPECT_TRUE(status().grid.empty({1, 1}));
    EXPECT_EQ(status().grid.at({3, 2}).kind, 3);  // the other swapped gem stays in its new cell
    // By now the gems above have fallen one cell, so the hole has moved from row 1 to row 7. A
    // tenth of a second later new gems fill it.
    wait_until(t + 470);
    EXPECT_FALSE(status().grid.empty({1, 1}));  // dropped
    EXPECT_TRUE(status().grid.empty({1, 7}));
    wait_until(t + 570);
    EXPECT_TRUE(grid_full());
    EXPECT_EQ(status().coin_progress, 3);
    // Input stays off with the grid full, because the refilled board is still to be tested.
    EXPECT_FALSE(status().input_enabled);
}

TEST_F(CrushGame, ASwapThatMakesNoLineGoesBackAtAFifthOfTheVolume) {
    open_and_play();
    // Kept for its gem ids: kinds alone could not prove that the same gem returned.
    const Grid board = grid_from_rows(kNoLines);
    set_board(board);
    // Row 7 turns from 1 2 3 into 2 1 3, which makes no line in its row or columns.
    const double t = swap({1, 7}, {2, 7});
    wait_until(t + 280);
    EXPECT_TRUE(sounds("gem_swap_back").empty());
    wait_until(t + 320);
    const auto back = sounds("gem_swap_back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NEAR(back[0]["t"].get<double>() - t, 300, 20);
    EXPECT_DOUBLE_EQ(back[0]["volume"].get<double>(), 0.2);
    // The grid is back in order when the sound plays, while input waits until about 550 ms.
    EXPECT_EQ(status().grid.at({1, 7}).id, board.at({1, 7}).id);
    wait_until(t + 530);
    EXPECT_FALSE(status().input_enabled);
    wait_until(t + 570);
    EXPECT_TRUE(status().input_enabled);
    EXPECT_EQ(status().score, 0);
    EXPECT_TRUE(sounds("epruveta_1").size() == 1u);  // the demo's only
    h.wait(3000);
    // The lowered volume belongs to the channel, so it has to be back at 1 or a later sound there
    // would be quiet as well.
    EXPECT_DOUBLE_EQ(platform::audio::volume(back[0]["channel"].get<int>()), 1);
}

TEST_F(CrushGame, TenPointsSendOneCoinThatIsCreditedOnLanding) {
    open_and_play();
    set_board(grid_from_rows(kTwoFullRows));
    // The swap in row 7 makes no line itself. The test after it looks at the whole board, finds
    // the twelve gems in rows 1 and 2, and so nothing is swapped back.
    const double t = swap({1, 7}, {2, 7});
    wait_until(t + 320);
    EXPECT_GE(status().score, 12);
    // Ten points are used up by the coin, so a score of 12 leaves 2. The equation holds while the
    // score is below 20.
    EXPECT_EQ(status().coin_progress, status().score - 10);
    EXPECT_EQ(file("credits.dat"), (Json{{"credits", 0}}));
    // Removal is at 300 ms and the landing 770 to 840 ms after it. The file still says 0 just
    // before, so the credit is written on landing and not on sending.
    wait_until(t + 300 + 770);
    EXPECT_EQ(file("credits.dat"), (Json{{"credits", 0}}));
    wait_until(t + 300 + 840);
    EXPECT_EQ(file("credits.dat"), (Json{{"credits", 1}}));
}

TEST_F(CrushGame, ClosingWhileACoinFliesLosesIt) {
    open_and_play();
    set_board(grid_from_rows(kTwoFullRows));
    const double t = swap({1, 7}, {2, 7});
    // The coin left at 300 ms and would land after 1070, so it is in the air here. The long wait
    // after closing passes that moment, when a leftover step would credit it or raise an error.
    wait_until(t + 500);
    back();
    h.wait(1500);
    EXPECT_FALSE(status().open);
    EXPECT_EQ(file("credits.dat"), (Json{{"credits", 0}}));
    EXPECT_TRUE(h.events("error").empty());
}

TEST_F(CrushGame, ClosingMidCascadeAndReopeningAtOnceLeavesTheNewGameWhole) {
    open_and_play();
    set_board(grid_from_rows(kTwoFullRows));
    const double t = swap({1, 7}, {2, 7});
    wait_until(t + 400);  // removed, not yet refilled
    back();
    h.wait(250);
    // This is about 650 ms after the swap, before the old game's coin would have landed, so steps
    // left over from it would run into the new game and show in its score or grid.
    const double t0 = platform::now_ms();
    platform::composer::showOverlay("cookiecrush_scene", {"crossFade", 200, {}, true});
    EXPECT_EQ(status().score, 0);
    wait_until(t0 + 2290);
    EXPECT_TRUE(grid_full());
    h.wait(3000);
    EXPECT_TRUE(grid_full());
    EXPECT_EQ(status().score, 0);
    EXPECT_TRUE(status().input_enabled);
    EXPECT_TRUE(h.events("error").empty());
    // Only the new board's 42 gems are on screen.
    const auto gems =
        platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& o) {
            // The prefix has 12 characters and the whole name 17, which leaves five, as in 1.png.
            // That keeps longer names such as the pause button's out of the count.
            auto* i = dynamic_cast<const platform::Image*>(&o);
            return i && i->source.rfind("cookiecrush_", 0) == 0 && i->source.size() == 17 &&
                   o.visible_in_tree();
        });
    // Six columns by seven rows. A gem left over from the old board would raise the number.
    EXPECT_EQ(gems.size(), 42u);
}

TEST_F(CrushGame, EveryPauseWritesTheHighScoreAndClosingNever) {
    open_and_play();
    set_board(grid_from_rows(kTwoFullRows));
    const double t = swap({1, 7}, {2, 7});
    wait_until(t + 400);
    const int score = status().score;
    h.tap_image("cookiecrush_pause_button_11.png");
    h.wait(100);
    EXPECT_TRUE(status().game_paused);
    // The old record was 0, so the score itself becomes the new one.
    EXPECT_EQ(file("minigame.dat"), (Json{{"high_score", score}}));
    const int writes = writes_of("minigame.dat");
    h.tap_image("pelmo_button-play_11.png");
    h.wait(100);
    EXPECT_FALSE(status().game_paused);
    h.tap_image("cookiecrush_pause_button_11.png");
    h.wait(100);
    // One more write for the second pause shows that resuming wrote nothing and that an unchanged
    // record is still written.
    EXPECT_EQ(writes_of("minigame.dat"), writes + 1);
    h.tap_image("pelmo_button-exit_11.png");
    h.wait(600);
    EXPECT_FALSE(status().open);
    EXPECT_EQ(writes_of("minigame.dat"), writes + 1);
    EXPECT_EQ(h.events("hook").back()["name"], "end_cookiecrush");
}

TEST_F(CrushGame, TheBackKeyWithoutAPauseLeavesTheRecordUntouched) {
    open_and_play();
    set_board(grid_from_rows(kTwoFullRows));
    swap({1, 7}, {2, 7});
    // Long enough for the lines to be removed and scored, so there is a better score that the back
    // key must not save.
    h.wait(2000);
    const int writes = writes_of("minigame.dat");
    back();
    h.wait(600);
    EXPECT_EQ(writes_of("minigame.dat"), writes);
    EXPECT_EQ(file("minigame.dat"), (Json{{"high_score", 0}}));
}

// The texts on screen, in drawing order.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& o :
         platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& o) {
             return o.kind == platform::DisplayObject::Kind::Text && o.visible_in_tree();
         }))
        out.push_back(std::static_pointer_cast<platform::Text>(o)->text());
    return out;
}

TEST_F(CrushGame, ThePauseButtonWorksDuringTheDemoAndTheWindowShowsThatMomentsValues) {
    // Both files are written before opening, so the game starts from these values instead of
    // making new ones.
    ASSERT_TRUE(platform::storage::write("minigame.dat", Dir::Documents, R"({"high_score": 25})"));
    ASSERT_TRUE(platform::storage::write("credits.dat", Dir::Documents, R"({"credits": 7})"));
    open();
    h.wait(500);
    ASSERT_TRUE(status().demo);
    h.tap_image("cookiecrush_pause_button_11.png");
    h.wait(50);
    EXPECT_EQ(file("minigame.dat"), (Json{{"high_score", 25}}));  // rewritten unchanged
    const auto shown = texts();
    // The score is 0 during the demo and the record stays 25, as the pause keeps the higher of the
    // two.
    const std::vector<std::string> rows = {"Score:", "0", "High score:", "25", "Coins:", "7"};
    // The six texts must follow one another directly, but other texts may come before and after
    // them.
    auto at = std::search(shown.begin(), shown.end(), rows.begin(), rows.end());
    EXPECT_NE(at, shown.end()) << testing::PrintToString(shown);
    // The demo goes on behind the window, and the board comes.
    h.wait(2500);
    EXPECT_TRUE(status().board);
    EXPECT_TRUE(status().game_paused);
    // The window's close button resumes the game as the play button does, and the same search must
    // then find nothing.
    h.tap_image("menu_close_blue_11.png");
    h.wait(50);
    EXPECT_FALSE(status().game_paused);
    const auto after = texts();
    EXPECT_EQ(std::search(after.begin(), after.end(), rows.begin(), rows.end()), after.end());
}

struct Record {
    const char* name;
    std::string text;
    int high_score;
};
// The framework uses this to print a parameter. The name is shown because the text may hold raw
// bytes.
void PrintTo(const Record& r, std::ostream* os) {
    *os << r.name;
}

class DamagedRecord : public CrushGame, public testing::WithParamInterface<Record> {};

TEST_P(DamagedRecord, OpensPausesAndRewritesTheRecordWhole) {
    // The same damaged text goes into both files, so the coins' file is put through it as well.
    ASSERT_TRUE(platform::storage::write("minigame.dat", Dir::Documents, GetParam().text));
    ASSERT_TRUE(platform::storage::write("credits.dat", Dir::Documents, GetParam().text));
    open_and_play();
    // Opening must leave the damaged file byte for byte as it was; the pause below is what
    // replaces it with a whole record.
    EXPECT_EQ(platform::storage::read("minigame.dat", Dir::Documents), GetParam().text);
    EXPECT_EQ(read_high_score(), GetParam().high_score);
    h.tap_image("cookiecrush_pause_button_11.png");
    h.wait(100);
    EXPECT_EQ(file("minigame.dat"), (Json{{"high_score", GetParam().high_score}}));
    h.tap_image("pelmo_button-exit_11.png");
    h.wait(600);
    EXPECT_TRUE(h.events("error").empty());
}

// The length 3 keeps the zero byte, at which a plain literal would end. A fraction is cut, 7.7 to
// 7 and not 8; a number given as text and a negative one both count as 0.
INSTANTIATE_TEST_SUITE_P(Files, DamagedRecord,
                         testing::Values(Record{"Binary", std::string("\x01\xfe\x00", 3), 0},
                                         Record{"CutShort", R"({"high_)", 0}, Record{"Empty", "", 0},
                                         Record{"AnArray", "[5]", 0}, Record{"FieldMissing", "{}", 0},
                                         Record{"AText", R"({"high_score": "9"})", 0},
                                         Record{"AFraction", R"({"high_score": 7.7})", 7},
                                         Record{"Negative", R"({"high_score": -3})", 0},
                                         Record{"Large", R"({"high_score": 1234567})", 1234567}),
                         [](const testing::TestParamInfo<Record>& info) {
                             return std::string(info.param.name);
                         });

struct Shape {
    const char* name;
    int w, h;
    // Expected positions in content units: the top of the status bar and the centre of row 1.
    double statusbar_top, y1;
};
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

class BoardLayout : public testing::TestWithParam<Shape> {};

TEST_P(BoardLayout, PlacesTheStatusBarAndTheBottomRow) {
    // The screen's size must be set before the harness is built, so this test makes its own
    // instead of using the CrushGame fixture.
    platform::Device d;
    d.screen_w = GetParam().w;
    d.screen_h = GetParam().h;
    harness::Harness h(harness::app({}, d));
    h.wait(600);
    platform::composer::showOverlay("cookiecrush_scene", {"crossFade", 200, {}, true});
    // Half of the fade is enough, since the layout is in place before the overlay has fully
    // appeared.
    h.wait(100);
    EXPECT_NEAR(status().statusbar_y, GetParam().statusbar_top, 0.01);
    EXPECT_DOUBLE_EQ(status().y1, GetParam().y1);
}

// The taller the screen, the higher the bar and the lower the bottom row: from 29 to 14 and from
// 426 to 441.
INSTANTIATE_TEST_SUITE_P(Screens, BoardLayout,
                         testing::Values(Shape{"TwoByThree", 640, 960, 29, 426},
                                         Shape{"NineBySixteen", 720, 1280, 14.56, 440},
                                         Shape{"NineByNineteenAndAHalf", 1080, 2340, 14, 441}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
