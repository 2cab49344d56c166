// The match-3 board rules on boards set by the tests: the line test, the drop, the refill, the swap and
// its undoing, the new-gem rule on a seeded generator, the frame images and the geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "minigames/cookiecrush.hpp"

namespace {

using namespace cookiecrush;
using Rows = std::array<std::array<int, kColumns>, kRows>;

// Kinds 1 to 5 laid so that no line of three stands anywhere: the filler every board below starts from.
constexpr Rows kNoLines = {{
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
}};

// A board from the filler with `kind` written over the given cells.
Grid board_with(const std::vector<Cell>& cells, int kind = 9) {
    // The default kind 9 does not occur in the filler, so the written cells can only line up with
    // each other.
    Rows rows = kNoLines;
    // The rows are listed from the top down while cell rows count from the bottom up, from 1. With
    // seven rows, cell (1,1) is rows[6][0] and cell (1,7) is rows[0][0].
    for (const Cell& c : cells) rows[kRows - c.row][c.column - 1] = kind;
    return grid_from_rows(rows);
}

// Makes the comparison independent of the order in which cells are reported. It also merges
// duplicates, so a cell reported twice has to be caught by a separate check on the size.
std::set<std::pair<int, int>> as_set(const std::vector<Cell>& cells) {
    std::set<std::pair<int, int>> s;
    for (const Cell& c : cells) s.insert({c.column, c.row});
    return s;
}

struct LineCase {
    const char* name;
    std::vector<Cell> cells;
    size_t matched;  // how many of `cells` the test marks (all, or none)
};

class LineTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineTest, MarksEveryGemOfTheShapeOnce) {
    const LineCase& c = GetParam();
    Grid grid = board_with(c.cells);
    const auto found = find_matches(grid);
    // The count catches a gem reported once for its row and again for its column. In LShape the
    // corner (1,1) belongs to both lines, so counting twice would give 6 instead of 5.
    EXPECT_EQ(found.size(), c.matched);
    // The cases without a line still list the cells they mark, so comparing sets would fail there.
    // An empty result is already proved by the size.
    if (c.matched > 0) {
        EXPECT_EQ(as_set(found), as_set(c.cells));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LineTest,
    testing::Values(LineCase{"NoLine", {}, 0}, LineCase{"RowOfThree", {{1, 1}, {2, 1}, {3, 1}}, 3},
                    LineCase{"ColumnOfThree", {{6, 5}, {6, 6}, {6, 7}}, 3},
                    LineCase{"RowOfFour", {{2, 4}, {3, 4}, {4, 4}, {5, 4}}, 4},
                    LineCase{"RowOfFive", {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}, 5},
                    LineCase{"ColumnOfFive", {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}, 5},
                    LineCase{"LShape", {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}}, 5},
                    LineCase{"TShape", {{2, 5}, {3, 5}, {4, 5}, {3, 4}, {3, 3}}, 5},
                    LineCase{"PlusShape", {{3, 4}, {2, 4}, {4, 4}, {3, 3}, {3, 5}}, 5},
                    LineCase{"TwoStacked", {{4, 1}, {4, 2}}, 0},
                    LineCase{"TwoApartInARow", {{1, 3}, {3, 3}}, 0},
                    LineCase{"Diagonal", {{1, 1}, {2, 2}, {3, 3}}, 0}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(CookiecrushBoard, EmptyCellsNeverMakeALine) {
    // The cells of a new grid are all alike, so looking for equal neighbours is not enough: empty
    // cells have to be left out of the test.
    Grid grid;
    EXPECT_TRUE(find_matches(grid).empty());
}

TEST(CookiecrushBoard, SwapWhoseLineHoldsOneOfItsGems) {
    // Kind 9 at (1,1) and (2,1); a 9 at (3,2) swapped down onto (3,1) makes the row; the gem it changed
    // places with goes up to (3,2) and stays there.
    Grid grid = board_with({{1, 1}, {2, 1}, {3, 2}});
    // Remembered by id because the swap moves this gem to (3,2), and kinds repeat over the board.
    const int other = grid.at({3, 1}).id;
    swap_gems(grid, {3, 2}, {3, 1});
    EXPECT_TRUE(grid.at({3, 1}).swapped);
    EXPECT_TRUE(grid.at({3, 2}).swapped);
    const auto found = find_matches(grid);
    EXPECT_EQ(as_set(found), as_set({{1, 1}, {2, 1}, {3, 1}}));
    // Takes away the swapped gem now at (3,1) and leaves its partner at (3,2) with nothing to
    // change places with.
    remove_gems(grid, found);
    EXPECT_TRUE(swap_back(grid).empty());  // one swapped gem is gone: nothing goes back
    EXPECT_EQ(grid.at({3, 2}).id, other);
    // The mark is cleared even though nothing moved. Left standing, it would still be there beside
    // the two marks of the next swap.
    EXPECT_FALSE(grid.at({3, 2}).swapped);
}

TEST(CookiecrushBoard, SwapThatMakesNoLineGoesBack) {
    Grid grid = grid_from_rows(kNoLines);
    const int a = grid.at({2, 3}).id, b = grid.at({3, 3}).id;
    swap_gems(grid, {2, 3}, {3, 3});
    // Row 3 now reads 1, 3, 2, 4, 5, 1. The rest of the test only makes sense while no line
    // exists, hence the assertion that stops it.
    ASSERT_TRUE(find_matches(grid).empty());
    const auto back = swap_back(grid);
    // Compared as a vector, so the order of the two cells counts as well.
    EXPECT_EQ(back, (std::vector<Cell>{{2, 3}, {3, 3}}));
    EXPECT_EQ(grid.at({2, 3}).id, a);
    EXPECT_EQ(grid.at({3, 3}).id, b);
    EXPECT_FALSE(grid.at({2, 3}).swapped);
    EXPECT_FALSE(grid.at({3, 3}).swapped);
    EXPECT_TRUE(swap_back(grid).empty());  // the marks are cleared: a second call does nothing
}

TEST(CookiecrushBoard, FirstSwapClearsAFirstFillLineAndThenGoesBack) {
    // The first fill left a column of three 9s in column 6; the player's swap in the far corner makes none.
    Grid grid = board_with({{6, 1}, {6, 2}, {6, 3}});
    const int a = grid.at({1, 7}).id, b = grid.at({2, 7}).id;
    swap_gems(grid, {1, 7}, {2, 7});
    // The search covers the whole board and reports a line wherever it stands, whether or not the
    // swap made it.
    const auto found = find_matches(grid);
    EXPECT_EQ(as_set(found), as_set({{6, 1}, {6, 2}, {6, 3}}));
    remove_gems(grid, found);
    // The four gems left in column 6 fall from rows 4 to 7 into rows 1 to 4, and the refill then
    // fills rows 5 to 7. Columns 1 and 2 are full and do not move. The refill needs the drop
    // first, so that the empty cells lie at the top.
    drop_gems(grid);
    int next_id = 100, previous = 0;
    platform::Random random;
    random.seed(3);
    refill_columns(grid, random, previous, next_id);
    // Both swapped gems survived, wherever the cascade moved them: they change places again.
    const auto back = swap_back(grid);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(grid.at({1, 7}).id, a);
    EXPECT_EQ(grid.at({2, 7}).id, b);
}

TEST(CookiecrushBoard, NeighboursAreOrthogonalOnly) {
    // The accepted pairs differ by one step on one axis only. The diagonal differs by one on both,
    // and a cell is not its own neighbour.
    EXPECT_TRUE(neighbours({3, 3}, {4, 3}));
    EXPECT_TRUE(neighbours({3, 3}, {3, 2}));
    EXPECT_FALSE(neighbours({3, 3}, {4, 4}));  // diagonal
    EXPECT_FALSE(neighbours({3, 3}, {5, 3}));  // two cells away
    EXPECT_FALSE(neighbours({3, 3}, {3, 3}));
}

TEST(CookiecrushBoard, DropKeepsOrderAndTimesEachColumnsFalls) {
    // Column 2 holds gems in rows 1, 3, 4 and 7; column 5 is full; every other column is empty.
    Grid grid;
    // The pairs are kind, then id. The ids 11 to 14 follow the gems after they have moved.
    grid.at({2, 1}) = {1, 11};
    grid.at({2, 3}) = {2, 12};
    grid.at({2, 4}) = {3, 13};
    grid.at({2, 7}) = {4, 14};
    for (int row = 1; row <= kRows; ++row) grid.at({5, row}) = {1 + row % 5, 50 + row};
    const auto falls = drop_gems(grid);
    // The gem in row 1 and the full column 5 have nothing empty below them, so they give no entry;
    // only ids 12, 13 and 14 fall.
    ASSERT_EQ(falls.size(), 3u);
    EXPECT_EQ(falls[0].id, 12);
    EXPECT_EQ(falls[0].from, (Cell{2, 3}));
    EXPECT_EQ(falls[0].to, (Cell{2, 2}));
    // The time does not follow the distance alone. Ids 12 and 13 both fall one row but take 100
    // and 150 ms, and id 14 falls three rows in 200 ms.
    EXPECT_DOUBLE_EQ(falls[0].time(), 100);
    EXPECT_EQ(falls[1].to, (Cell{2, 3}));
    EXPECT_DOUBLE_EQ(falls[1].time(), 150);
    EXPECT_EQ(falls[2].id, 14);
    EXPECT_EQ(falls[2].to, (Cell{2, 4}));
    EXPECT_DOUBLE_EQ(falls[2].time(), 200);
    // Listed from row 1 upwards; an id of 0 marks an empty cell.
    const int expected_ids[] = {11, 12, 13, 14, 0, 0, 0};
    for (int row = 1; row <= kRows; ++row) EXPECT_EQ(grid.at({2, row}).id, expected_ids[row - 1]) << row;
}

TEST(CookiecrushBoard, RefillFillsEveryColumnFromAbove) {
    Grid grid = board_with({});
    // After the drop, column 1 is empty in rows 5, 6 and 7 and column 4 in row 7. That makes four
    // new gems.
    remove_gems(grid, {{1, 1}, {1, 2}, {1, 7}, {4, 5}});
    drop_gems(grid);
    platform::Random random;
    random.seed(7);
    int previous = 0, next_id = 100;
    const auto made = refill_columns(grid, random, previous, next_id);
    // New gems come column by column, the lowest empty cell first.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].cell, (Cell{1, 5}));
    EXPECT_EQ(made[0].i, 1);
    // The numbers here and in the first fill fit a start at -50 * i and a time of 250 + 50 * i: i
    // = 1 gives -50 and 300 ms, i = 3 gives 400 ms, i = 7 gives -350 and 600 ms.
    EXPECT_DOUBLE_EQ(made[0].start_y(), -50);
    EXPECT_DOUBLE_EQ(made[0].time(), 300);
    EXPECT_EQ(made[2].cell, (Cell{1, 7}));
    EXPECT_DOUBLE_EQ(made[2].time(), 400);
    EXPECT_EQ(made[3].cell, (Cell{4, 7}));
    // The count i starts again at 1 in each column.
    EXPECT_EQ(made[3].i, 1);
    EXPECT_EQ(next_id, 104);
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) EXPECT_FALSE(grid.empty({column, row}));
}

TEST(CookiecrushBoard, FirstFillTimesAreThreeToSixHundredMs) {
    Grid grid;
    // No seed is needed, since only times and start heights are checked and not the kinds drawn.
    platform::Random random;
    int previous = 0, next_id = 1;
    const auto made = refill_columns(grid, random, previous, next_id);
    ASSERT_EQ(made.size(), size_t(kColumns * kRows));
    EXPECT_DOUBLE_EQ(made.front().time(), 300);
    // Index 6 is the top gem of column 1, the seventh one made.
    EXPECT_DOUBLE_EQ(made[kRows - 1].time(), 600);
    EXPECT_DOUBLE_EQ(made[kRows - 1].start_y(), -350);
}

TEST(CookiecrushBoard, NoTwoGemsMadeOneAfterAnotherShareAKind) {
    // Across columns, cascade steps and games: one generator and one previous kind for the whole run.
    platform::Random random;
    random.seed(42);
    int previous = 0, next_id = 1;
    std::vector<int> kinds;
    for (int game = 0; game < 3; ++game) {
        Grid grid;
        for (const auto& g : refill_columns(grid, random, previous, next_id)) kinds.push_back(g.gem.kind);
        for (int step = 0; step < 20; ++step) {
            // Step 7 names (2,1) twice, so it removes two gems where the other steps remove three.
            // A game makes 42 + 59 = 101 gems, and three games make 303, just above the 300 asked
            // for below.
            remove_gems(grid, {{1 + step % kColumns, 1}, {2, 1 + step % kRows}, {5, 4}});
            drop_gems(grid);
            for (const auto& g : refill_columns(grid, random, previous, next_id)) kinds.push_back(g.gem.kind);
        }
    }
    ASSERT_GT(kinds.size(), 300u);
    // The list runs on over columns, steps and games, so this also compares the last gem of one
    // refill with the first of the next.
    for (size_t i = 1; i < kinds.size(); ++i) EXPECT_NE(kinds[i], kinds[i - 1]) << i;
    for (int k : kinds) {
        EXPECT_GE(k, 1);
        EXPECT_LE(k, kKinds);
    }
    std::set<int> seen(kinds.begin(), kinds.end());
    EXPECT_EQ(seen.size(), size_t(kKinds));
    EXPECT_EQ(previous, kinds.back());
}

TEST(CookiecrushBoard, TheRunsPreviousKindCarriesAcrossGamesUntilReset) {
    // The previous kind outlives a single board, so an earlier test may have left one behind.
    reset();
    EXPECT_EQ(previous_kind(), 0);
    platform::random().seed(5);
    Grid first;
    int next_id = 1;
    const int last = refill_board(first, next_id).back().gem.kind;
    EXPECT_EQ(previous_kind(), last);
    Grid second;
    // A new grid alone does not start the rule afresh: its first gem still has to differ from the
    // last one of the board before.
    EXPECT_NE(refill_board(second, next_id).front().gem.kind, last);
    reset();
    EXPECT_EQ(previous_kind(), 0);
}

TEST(CookiecrushBoard, CascadeSoundStopsAtEight) {
    // Paired with the levels by index. Level 0 is raised to sound 1, and levels above 8 stay at 8.
    const int expected[] = {1, 1, 2, 7, 8, 8, 8};
    const int levels[] = {0, 1, 2, 7, 8, 9, 30};
    for (size_t i = 0; i < std::size(levels); ++i)
        EXPECT_EQ(cascade_sound(levels[i]), expected[i]) << levels[i];
}

TEST(CookiecrushBoard, FrameImagesByCell) {
    struct Case {
        Cell cell;
        const char* image;
        double rotation;
    };
    // Row 7 is the top. One corner image serves all four corners, unturned at the top left and
    // then 90 degrees further at each corner clockwise; the edge image does the same starting from
    // the left side.
    const Case cases[] = {
        {{1, 1}, "cookiecrush_grid_corner.png", 270}, {{1, 7}, "cookiecrush_grid_corner.png", 0},
        {{6, 1}, "cookiecrush_grid_corner.png", 180}, {{6, 7}, "cookiecrush_grid_corner.png", 90},
        {{1, 4}, "cookiecrush_grid_out.png", 0},      {{6, 2}, "cookiecrush_grid_out.png", 180},
        {{3, 1}, "cookiecrush_grid_out.png", 270},    {{5, 7}, "cookiecrush_grid_out.png", 90},
        {{3, 4}, "cookiecrush_grid_in.png", 0},
    };
    for (const Case& c : cases) {
        const FrameImage f = grid_cell_image(c.cell);
        EXPECT_EQ(f.image, c.image) << c.cell.column << "," << c.cell.row;
        EXPECT_DOUBLE_EQ(f.rotation, c.rotation) << c.cell.column << "," << c.cell.row;
    }
}

TEST(CookiecrushBoard, CellCentres) {
    // Six cells of 50 are centred in the width: (320 - 300) / 2 + 25 = 35 for column 1, and 35 + 5
    // * 50 = 285 for column 6. At width 360 the margin grows to 30, which gives 55.
    EXPECT_DOUBLE_EQ(column_x(1, 320), 35);
    EXPECT_DOUBLE_EQ(column_x(6, 320), 285);
    EXPECT_DOUBLE_EQ(column_x(1, 360), 55);
    EXPECT_DOUBLE_EQ(row_y(1, 426), 426);
    // Rows go up the screen from the given y: 426 - 6 * 50 = 126.
    EXPECT_DOUBLE_EQ(row_y(7, 426), 126);
}

}  // namespace
