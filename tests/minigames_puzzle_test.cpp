// The slide puzzle, played over a stand-in view with a known picture: the shuffle, the moves, the win,
// the level buttons, closing, the pieces' pixels and the sounds.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "minigames/puzzle.hpp"
#include "platform/audio.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;

using picture::Picture;
using picture::Rgb;

// Equal but for JPEG rounding, scaling and filtering.
bool alike(const Rgb& a, const Rgb& b) {
    // One 10-unit step of the painted gradient changes red by about 8 and green by about 5 out of
    // 255. Even in the 4 by 5 puzzle neighbouring pieces lie 64 levels of red or 51 of green
    // apart, so a tolerance of 12 still tells them apart.
    return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}

// One size of the puzzle, with the number of steps its shuffle walks and the button image shown
// when the level is not chosen and when it is.
struct Level {
    const char* name;
    int number, columns, rows, steps;
    const char *normal, *selected;
};
const Level kLevels[] = {
    {"TwoByThree", 1, 2, 3, 15, "minigame_button_11.png", "minigame_button_14.png"},
    {"ThreeByFour", 2, 3, 4, 30, "minigame_button_21.png", "minigame_button_24.png"},
    {"FourByFive", 3, 4, 5, 50, "minigame_button_31.png", "minigame_button_34.png"},
};

// Test names and their listing show the level by name.
void PrintTo(const Level& l, std::ostream* os) {
    *os << l.name;
}

std::string level_name(const testing::TestParamInfo<Level>& info) {
    return info.param.name;
}

bool grid_neighbours(int a, int b, int columns) {
    // Cells count from 1, left to right and then down. Comparing numbers alone would be wrong at
    // row ends: with 3 columns, cells 3 and 4 follow each other but lie 1 + 2 = 3 steps apart.
    const int ra = (a - 1) / columns, ca = (a - 1) % columns, rb = (b - 1) / columns, cb = (b - 1) % columns;
    return std::abs(ra - rb) + std::abs(ca - cb) == 1;
}

// A sliding puzzle can be solved exactly when the arrangement's parity equals the parity of the gap's
// distance from its home cell.
bool solvable(const std::vector<int>& slots, int columns) {
    // The gap counts as the highest piece number and takes part in the inversions. With 2 columns,
    // {1, 2, 3, 4, 6, 5} has one inversion and its gap is one step from home, so both are odd and
    // it can be solved.
    const int n = static_cast<int>(slots.size());
    int inversions = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) inversions += slots[i] > slots[j];
    const int gap = static_cast<int>(std::find(slots.begin(), slots.end(), n) - slots.begin());
    const int rows = n / columns;
    const int distance = (rows - 1 - gap / columns) + (columns - 1 - gap % columns);
    return inversions % 2 == distance % 2;
}

bool in_order(const std::vector<int>& slots) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] != static_cast<int>(i) + 1) return false;
    return true;
}

class Puzzle : public testing::Test {
  protected:
    void SetUp() override {
        settings::install(settings::build({}, {}));
        // The view is made anew for each test, so the child counts checked later start from a
        // known number.
        view = display::newGroup();
        paint_view();
    }

    // The stand-in for the workshop view: a stepped colour gradient over the whole content area, red growing
    // to the right and green downwards, over a backing that counts the touches it gets.
    void paint_view() {
        auto backing = display::newRect(view, 160, 240, 320, 480);
        // Returning true takes the touch. Only the ended phase is counted, so one tap adds one.
        backing->addTouchListener([this](const TouchEvent& ev) {
            if (ev.phase == "ended") ++view_taps;
            return true;
        });
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 48; ++j) {
                // The cells lie above the backing but have no listener of their own, so touches go
                // through to it. 32 by 48 cells of 10 units cover 320 by 480 and, with the
                // backing, give the view 1537 children.
                auto cell = display::newRect(view, i * 10 + 5, j * 10 + 5, 10, 10);
                cell->setFillColor((i + 0.5) / 32, (j + 0.5) / 48, 0.5);
            }
    }

    void open(int columns, int rows, int level) {
        // The snapshot must come before the start, which fails without one. It also sets a new
        // snapshot name, so the path can only be built afterwards.
        puzzle::takeSnapshot(view);
        snapshot = h.dir() / "tmp" / puzzle::settings().snapshot_name;
        ASSERT_TRUE(puzzle::startGame(columns, rows, level, view, [this] { ++ends; }));
    }
    void open(const Level& l) { open(l.columns, l.rows, l.number); }

    int gap_slot() const {
        auto slots = puzzle::status().slots;
        // The gap is the slot that holds the highest piece number. The result counts from 1, as
        // the cells do.
        return static_cast<int>(std::find(slots.begin(), slots.end(), slots.size()) - slots.begin()) + 1;
    }

    // Runs the pop-up and the shuffle frame by frame; the cells the gap visited, the first one home.
    std::vector<int> follow_shuffle() {
        std::vector<int> path{gap_slot()};
        // The limit on frames turns a shuffle that hangs into a failed check instead of an endless
        // test.
        for (int i = 0; i < 3000 && !puzzle::status().input; ++i) {
            h.wait(frame_ms);
            // Only changes are recorded. Looking every frame matters: with longer waits two steps
            // could fall between two looks and one of them would be lost.
            if (gap_slot() != path.back()) path.push_back(gap_slot());
        }
        EXPECT_TRUE(puzzle::status().input) << "the shuffle did not end";
        return path;
    }

    // The piece image showing frame `home` of the snapshot.
    ImagePtr tile(int home) const {
        const std::string name = puzzle::settings().snapshot_name;
        auto found = display::find_all(display::stage(), [&](const DisplayObject& o) {
            auto* img = dynamic_cast<const Image*>(&o);
            // The piece keeps its frame number wherever it slides, so this finds it by its home
            // and not by its present cell. The snapshot's name keeps images from other sheets out.
            return img && img->sheet && img->frame == home && img->path.ends_with(name);
        });
        return found.empty() ? nullptr : std::static_pointer_cast<Image>(found.front());
    }

    std::pair<double, double> centre(const ObjectPtr& o) const {
        // Content bounds include the scale and position of the parents, so the result can be used
        // directly as a tap position.
        Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }

    // Taps the piece in cell `slot` and lets its slide finish.
    void tap_slot(int slot) {
        // The slots tell which piece is in the cell now; the place to tap is then read from that
        // piece on screen.
        auto [x, y] = centre(tile(puzzle::status().slots[slot - 1]));
        h.tap(x, y);
        // The next tap needs the piece at rest in its new cell, since its position is read from
        // the screen.
        h.wait(250);
    }

    // Walks the gap back along the shuffle's path, which puts every piece home.
    void retrace(const std::vector<int>& path) {
        // The gap stands at path[i], and tapping the piece at path[i - 1] moves the gap there. For
        // a path of 6, 4, 3 the taps go to cell 4 and then to cell 6.
        for (size_t i = path.size() - 1; i > 0; --i) tap_slot(path[i - 1]);
    }

    std::vector<Json> channel_sounds(const std::string& file) const {
        std::vector<Json> out;
        // Matches the start of the file name, so callers can leave out the extension.
        for (auto& e : h.events("sound"))
            if (e["file"].get<std::string>().starts_with(file)) out.push_back(e);
        return out;
    }

    // Keeps a screenshot where PUZZLE_SCREENSHOTS points, to look at by eye.
    void keep(const fs::path& shot) const {
        if (const char* dir = std::getenv("PUZZLE_SCREENSHOTS"))
            fs::copy_file(shot, fs::path(dir) / shot.filename(), fs::copy_options::overwrite_existing);
    }

    // Declared first and so destroyed last: the view is released while the harness still exists.
    harness::Harness h;
    GroupPtr view;
    fs::path snapshot;
    // Counts the calls of the end callback that open() hands to the puzzle.
    int ends = 0;
    int view_taps = 0;
};

class PuzzleLevel : public Puzzle, public testing::WithParamInterface<Level> {};

TEST_P(PuzzleLevel, EveryShuffleWalksTheGapBetweenGridNeighboursAndStaysSolvable) {
    const Level& l = GetParam();
    std::set<std::vector<int>> arrangements;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        h.wait(37 * run);  // a different clock, so a different seed, for each shuffle
        open(l);
        auto path = follow_shuffle();
        // The walk has to begin with the gap in its home, the last cell, since retracing the path
        // relies on it.
        ASSERT_EQ(path.front(), l.columns * l.rows);
        EXPECT_EQ(static_cast<int>(path.size()) - 1, l.steps);
        for (size_t i = 1; i < path.size(); ++i) {
            EXPECT_TRUE(grid_neighbours(path[i - 1], path[i], l.columns)) << path[i - 1] << " to " << path[i];
            // Stepping back at once would undo the step before and shorten the real shuffle.
            if (i >= 2) {
                EXPECT_NE(path[i], path[i - 2]) << "stepped straight back at " << i;
            }
        }
        auto slots = puzzle::status().slots;
        EXPECT_TRUE(solvable(slots, l.columns));
        // Each step changes the gap's distance from home by one, so after 15 steps the distance is
        // odd and cannot be 0. The even walks of 30 and 50 steps have no such guarantee.
        if (l.steps % 2 == 1) {
            EXPECT_FALSE(in_order(slots)) << "an odd walk never ends at home";
        }
        arrangements.insert(slots);
        // Closes the puzzle so that the next run opens with its own snapshot.
        puzzle::destroy();
    }
    // The set merges equal arrangements, so two different ones among the twelve runs are enough.
    EXPECT_GT(arrangements.size(), 1u) << "every shuffle came out the same";
}

TEST_P(PuzzleLevel, PlayedToTheWinTheWholePictureShowsWithAFlashAndTheWinSound) {
    const Level& l = GetParam();
    open(l);
    auto path = follow_shuffle();
    keep(h.screenshot(std::string("puzzle_shuffled_") + l.name + ".png"));
    retrace(path);
    auto status = puzzle::status();
    ASSERT_TRUE(in_order(status.slots));
    // Each retraced step is one move, and the steps of the shuffle are not counted.
    EXPECT_EQ(status.moves, l.steps);
    // The last slide locks the board at once, before the celebration begins.
    EXPECT_FALSE(status.input);
    // One sound for each slide, plus the single looped one of the shuffle: 16 for the 15-step
    // level.
    EXPECT_EQ(channel_sounds("slide_short").size(), static_cast<size_t>(l.steps) + 1);
    EXPECT_TRUE(channel_sounds("win").empty());

    // Half a second after the last slide: the flash and the win sound, the missing piece faded in.
    h.wait(600);
    // The piece of the last cell, which was the gap throughout the game.
    auto missing = tile(l.columns * l.rows);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->parent()->isVisible);
    EXPECT_DOUBLE_EQ(missing->alpha, 1);
    auto win = channel_sounds("win");
    ASSERT_EQ(win.size(), 1u);
    EXPECT_EQ(win[0]["channel"], 16);
    EXPECT_EQ(win[0]["loops"], 0);
    EXPECT_DOUBLE_EQ(win[0]["volume"].get<double>(), 0.6);

    // Two seconds after: the borders are gone and the screen shows the snapshot whole.
    h.wait(1500);
    auto shot = h.screenshot(std::string("puzzle_solved_") + l.name + ".png");
    keep(shot);
    Picture screen(shot), picture(snapshot);
    ASSERT_TRUE(screen.ok() && picture.ok());
    // With every piece home, the first and the last piece give the top left and bottom right
    // corners of the whole picture.
    Bounds first = tile(1)->contentBounds(), last = missing->contentBounds();
    // The fraction 0.5 falls on a cut between pieces wherever the number of columns or rows is
    // even, so a border left there would show up.
    for (double fx : {0.05, 0.3, 0.5, 0.7, 0.95})
        for (double fy : {0.05, 0.3, 0.5, 0.7, 0.95}) {
            double x = first.xMin + fx * (last.xMax - first.xMin),
                   y = first.yMin + fy * (last.yMax - first.yMin);
            // The same fractions are applied to the snapshot, so its different scale needs no
            // conversion.
            Rgb expected = picture.pixel(static_cast<int>(fx * picture.width()),
                                         static_cast<int>(fy * picture.height()));
            EXPECT_PRED2(alike, screen.at(x, y), expected) << "at " << fx << ", " << fy;
        }

    // The whole picture stays: taps move nothing.
    tap_slot(l.columns * l.rows - 1);
    EXPECT_TRUE(in_order(puzzle::status().slots));
    EXPECT_EQ(channel_sounds("slide_short").size(), static_cast<size_t>(l.steps) + 1);

    h.tap_image("menu_close_11.png");
    EXPECT_EQ(ends, 1);
    // Checked over the whole run at the end: starts and stops alike stay on channel 16.
    for (auto& e : h.events("sound")) EXPECT_EQ(e["channel"], 16) << e.dump();
    for (auto& e : h.events("sound_stop")) EXPECT_EQ(e["channel"], 16) << e.dump();
}

TEST_P(PuzzleLevel, PiecesShowTheirOwnPartOfTheSnapshot) {
    const Level& l = GetParam();
    open(l);
    follow_shuffle();
    Picture screen(h.screenshot("pieces.png")), picture(snapshot);
    ASSERT_TRUE(screen.ok() && picture.ok());
    // Twice the 320 by 480 content area in each direction.
    EXPECT_EQ(picture.width(), 640);
    EXPECT_EQ(picture.height(), 960);
    // Size of one piece in snapshot pixels, rounded down: 213 by 240 for the 3 by 4 level.
    const int fw = picture.width() / l.columns, fh = picture.height() / l.rows;
    // Stops before the last piece, whose place is the gap while the game is played.
    for (int home = 1; home < l.columns * l.rows; ++home) {
        SCOPED_TRACE("piece " + std::to_string(home));
        auto [x, y] = centre(tile(home));
        int col = (home - 1) % l.columns, row = (home - 1) / l.columns;
        // Compares the centres. In the 3 by 4 level piece 4 has column 0 and row 1, so it is held
        // against pixel (106, 360), wherever the piece lies on screen.
        EXPECT_PRED2(alike, screen.at(x, y), picture.pixel(col * fw + fw / 2, row * fh + fh / 2));
    }
    // The pieces' area fits into 220 x 380, aspect kept (220 x 330 here), and the window shows at 0.8.
    Bounds area = tile(1)->contentBounds();
    for (int home = 2; home <= l.columns * l.rows; ++home) {
        Bounds b = tile(home)->contentBounds();
        // Grows the box until it holds all the pieces, so the result does not depend on how they
        // were shuffled.
        area = {std::min(area.xMin, b.xMin), std::min(area.yMin, b.yMin), std::max(area.xMax, b.xMax),
                std::max(area.yMax, b.yMax)};
    }
    EXPECT_NEAR(area.xMax - area.xMin, 220 * 0.8, 0.01);
    EXPECT_NEAR(area.yMax - area.yMin, 330 * 0.8, 0.01);
}

TEST_P(PuzzleLevel, ALevelButtonRebuildsThePuzzleAtItsSizeAndShufflesIt) {
    const Level& l = GetParam();
    // Starts under a different level number, so that the button to be tapped shows its unselected
    // image.
    open(2, 3, l.number == 1 ? 3 : 1);
    follow_shuffle();
    h.tap_image(l.normal);
    auto status = puzzle::status();
    EXPECT_EQ(status.columns, l.columns);
    EXPECT_EQ(status.rows, l.rows);
    EXPECT_EQ(status.moves, 0);
    // The new shuffle has begun as soon as the button is tapped, so input is closed again.
    EXPECT_FALSE(status.input);
    EXPECT_NE(driver::find_image(l.selected), nullptr);
    EXPECT_EQ(driver::find_image(l.normal), nullptr);
    auto path = follow_shuffle();
    EXPECT_EQ(static_cast<int>(path.size()) - 1, l.steps);
    // One looped sound for each of the two shuffles. No piece was slid by hand, so nothing else
    // may be added.
    EXPECT_EQ(channel_sounds("slide_short").size(), 2u);

    // The selected button shuffles the same size again.
    h.tap_image(l.selected);
    EXPECT_FALSE(puzzle::status().input);
    follow_shuffle();
    EXPECT_EQ(puzzle::status().columns, l.columns);
    EXPECT_EQ(channel_sounds("slide_short").size(), 3u);
    EXPECT_EQ(ends, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, PuzzleLevel, testing::ValuesIn(kLevels), level_name);

TEST_F(Puzzle, ALevelButtonDuringTheShuffleOrTheCelebrationStopsItAtOnce) {
    open(2, 3, 1);
    // Long enough for the shuffle to be running and its sound to be looping.
    h.wait(600);
    h.tap_image("minigame_button_21.png");
    EXPECT_EQ(h.events("sound_stop").back()["channel"], 16);
    auto path = follow_shuffle();
    // The start cell plus 30 steps. Steps left over from the interrupted 2 by 3 shuffle would
    // change this number.
    EXPECT_EQ(path.size(), 31u) << "only the new size's walk runs";

    retrace(path);
    h.wait(600);
    ASSERT_EQ(channel_sounds("win").size(), 1u);
    // Tapped after the win sound but before the celebration has finished.
    h.tap_image("minigame_button_31.png");
    follow_shuffle();
    // Gives any timers left from the celebration time to fire on the new pieces. A second win
    // sound or a faded part would give them away.
    h.wait(2000);
    EXPECT_EQ(channel_sounds("win").size(), 1u);
    for (int home = 1; home < 20; ++home) EXPECT_DOUBLE_EQ(tile(home)->parent()->child(2)->alpha, 1);
    EXPECT_FALSE(in_order(puzzle::status().slots));
}

TEST_F(Puzzle, ATapMovesOnlyAPieceNextToTheGap) {
    open(3, 4, 2);
    follow_shuffle();
    const int gap = gap_slot();
    for (int slot = 1; slot <= 12; ++slot) {
        // Leaves out the gap itself and the cells beside it, so each remaining tap must have no
        // effect.
        if (slot == gap || grid_neighbours(slot, gap, 3)) continue;
        auto before = puzzle::status().slots;
        tap_slot(slot);
        EXPECT_EQ(puzzle::status().slots, before) << "slot " << slot;
    }
    EXPECT_EQ(puzzle::status().moves, 0);
    EXPECT_EQ(channel_sounds("slide_short").size(), 1u);

    // The cell above the gap, or the one below when the gap is in the top row: gap 5 gives 2 and
    // gap 2 gives 5.
    int beside = gap > 3 ? gap - 3 : gap + 3;
    // Noted before the tap, because the slide puts the gap in this cell.
    int home = puzzle::status().slots[beside - 1];
    tap_slot(beside);
    EXPECT_EQ(puzzle::status().slots[gap - 1], home);
    EXPECT_EQ(gap_slot(), beside);
    EXPECT_EQ(puzzle::status().moves, 1);
    auto slides = channel_sounds("slide_short");
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[1]["channel"], 16);
    EXPECT_EQ(slides[1]["loops"], 0);
    EXPECT_DOUBLE_EQ(slides[1]["volume"].get<double>(), 1);
}

TEST_F(Puzzle, ATouchThatEndsAwayFromThePieceStillMovesIt) {
    open(2, 3, 1);
    follow_shuffle();
    const int gap = gap_slot();
    const int beside = gap > 2 ? gap - 2 : gap + 2;
    auto [x, y] = centre(tile(puzzle::status().slots[beside - 1]));
    // The touch starts on the piece and ends in the corner of the screen, far outside it. Where
    // the finger is lifted does not decide the move.
    h.drag(x, y, 5, 5, 200);
    h.wait(250);
    EXPECT_EQ(gap_slot(), beside);
}

TEST_F(Puzzle, TheShuffleLoopsTheSlideSoundQuietlyAndTapsWhileItRunsMoveNothing) {
    open(2, 3, 1);
    h.wait(600);
    auto loop = channel_sounds("slide_short");
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0]["channel"], 16);
    // A loop count of -1 repeats the sound until it is stopped, so the end of the shuffle has to
    // stop it.
    EXPECT_EQ(loop[0]["loops"], -1);
    EXPECT_DOUBLE_EQ(loop[0]["volume"].get<double>(), 0.4);
    auto [x, y] = centre(tile(1));
    h.tap(x, y);
    // Shows both that the tap was ignored and that the shuffle's own steps do not count as moves.
    EXPECT_EQ(puzzle::status().moves, 0);
    follow_shuffle();
    EXPECT_FALSE(audio::is_playing(16));
    EXPECT_EQ(puzzle::status().moves, 0);
    EXPECT_EQ(channel_sounds("slide_short").size(), 1u);
}

TEST_F(Puzzle, TheBackdropKeepsTouchesFromTheViewBelow) {
    open(2, 3, 1);
    h.tap(5, 5);  // at once, while the backdrop is still transparent
    follow_shuffle();
    // The other corner is tried once the shuffle is over. Both points lie over the view's backing,
    // so a touch let through would be counted.
    h.tap(5, 475);
    EXPECT_EQ(view_taps, 0);
}

// A moment in the puzzle's life at which it is closed.
struct CloseMoment {
    const char* name;
    double after_ms;  // from the start; 0 waits for the shuffle to end
    bool solve;
};
const CloseMoment kCloseMoments[] = {
    {"WhileItPopsUp", 200, false},
    {"WhileItShuffles", 900, false},
    {"WhilePlaying", 0, false},
    {"AfterTheWin", 0, true},
};

void PrintTo(const CloseMoment& m, std::ostream* os) {
    *os << m.name;
}

class PuzzleClose : public Puzzle, public testing::WithParamInterface<CloseMoment> {};

TEST_P(PuzzleClose, ClosingDeletesTheSnapshotStopsTheSoundAndCallsTheEndOnce) {
    const CloseMoment& m = GetParam();
    open(2, 3, 1);
    if (m.after_ms > 0) {
        h.wait(m.after_ms);
    } else {
        auto path = follow_shuffle();
        if (m.solve) {
            retrace(path);
            // Waits until the celebration, two seconds long, is over.
            h.wait(2100);
        }
    }
    // The file must still be there just before closing, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(fs::exists(snapshot));
    auto close = driver::find_image("menu_close_11.png");
    ASSERT_NE(close, nullptr);
    // Kept from before the close, because the button is gone when the same spot is tapped again.
    auto [x, y] = centre(close);
    h.tap(x, y);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(fs::exists(snapshot));
    EXPECT_FALSE(puzzle::status().open);
    EXPECT_FALSE(audio::is_playing(16));
    EXPECT_FALSE(h.events("sound_stop").empty());
    EXPECT_EQ(h.events("sound_stop").back()["channel"], 16);
    // Only the painted cells and the backing remain, so the puzzle left no objects in the view.
    EXPECT_EQ(view->numChildren(), 32 * 48 + 1);
    EXPECT_EQ(tile(1), nullptr);

    // Nothing of the puzzle is left to fire or to touch: the tap reaches the view.
    h.wait(3000);
    // A total of one view tap shows two things: this tap got through, and the earlier one that
    // closed the puzzle did not.
    h.tap(x, y);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(view_taps, 1);
}

std::string close_name(const testing::TestParamInfo<CloseMoment>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Moments, PuzzleClose, testing::ValuesIn(kCloseMoments), close_name);

TEST_F(Puzzle, WithoutASnapshotTheStartFailsWithALogLine) {
    EXPECT_FALSE(puzzle::startGame(2, 3, 1, view, [this] { ++ends; }));
    // A failed start leaves the view as it was, with nothing half built.
    EXPECT_EQ(view->numChildren(), 32 * 48 + 1);
    auto logs = h.logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "puzzle: no snapshot to cut"), logs.end());

    // Closing deletes the snapshot, so the next start needs a new one.
    open(2, 3, 1);
    puzzle::destroy();
    EXPECT_FALSE(puzzle::startGame(2, 3, 1, view));
    // The one call comes from destroying the puzzle that did open; the failed start with a
    // callback did not call it.
    EXPECT_EQ(ends, 1);
}

TEST_F(Puzzle, EachSnapshotHasItsOwnNameInTheTemporaryDirectory) {
    puzzle::takeSnapshot(view);
    const std::string first = puzzle::settings().snapshot_name;
    h.wait(100);
    puzzle::takeSnapshot(view);
    const std::string second = puzzle::settings().snapshot_name;
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.ends_with(".jpg"));
    // The first file stays beside the second, as taking a snapshot does not remove the one before.
    EXPECT_TRUE(storage::exists(first, Dir::Temporary));
    EXPECT_TRUE(storage::exists(second, Dir::Temporary));
}

TEST_F(Puzzle, TheSizeChosenLastStaysWhenTheStartGivesNone) {
    open(4, 5, 3);
    puzzle::destroy();
    // Destroying the puzzle deleted its snapshot but kept the chosen size, so only a new picture
    // is needed.
    puzzle::takeSnapshot(view);
    ASSERT_TRUE(puzzle::startGame(std::nullopt, std::nullopt, std::nullopt, view));
    EXPECT_EQ(puzzle::status().columns, 4);
    EXPECT_EQ(puzzle::status().rows, 5);
    // The level does not carry over with the size: the first level's button shows as selected over
    // a 4 by 5 puzzle.
    EXPECT_NE(driver::find_image("minigame_button_14.png"), nullptr);
}

}  // namespace
