// The match-3 game's board rules as data: a 6 x 7 grid of cookie gems, the new-gem rule, the line test, the
// drop and the refill, the swap and its undoing, and the times that chain one move. The screen draws what
// these functions decide and tweens its images to the cells they assign. The previous kind of the new-gem
// rule lives for a run (every game of the run shares it); a grid lives for one game.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "platform/display.hpp"

namespace cookiecrush {

inline constexpr int kColumns = 6, kRows = 7, kKinds = 5;
inline constexpr double kCellSize = 50;

// The times of one move, in ms.
inline constexpr double kSwapTime = 200;           // the swap and the swap back
inline constexpr double kTestAfterSwap = 300;      // the line test after a player's swap
inline constexpr double kDropAfterTest = 150;      // a test that found lines, then the drop
inline constexpr double kRefillAfterTest = 250;    // ... then the refill
inline constexpr double kNextTestAfterTest = 750;  // ... then the next test
inline constexpr double kInputAfterLastTest = 250;
inline constexpr double kInputAfterBoard = 1260;  // gem input after the board is built
inline constexpr int kLastCascadeSound = 8;

// A cell: column 1 at the left, row 1 at the bottom.
struct Cell {
    int column = 1, row = 1;
    bool operator==(const Cell&) const = default;
};

// One gem; kind 0 is an empty cell. The id names the gem's image for the screen.
struct Gem {
    int kind = 0;
    int id = 0;
    bool swapped = false;
};

// A game's cells.
struct Grid {
    std::array<Gem, kColumns * kRows> cells{};
    Gem& at(Cell c) { return cells[index(c)]; }
    const Gem& at(Cell c) const { return cells[index(c)]; }
    bool empty(Cell c) const { return at(c).kind == 0; }
    static int index(Cell c) { return (c.column - 1) * kRows + (c.row - 1); }
    static bool inside(Cell c) {
        return c.column >= 1 && c.column <= kColumns && c.row >= 1 && c.row <= kRows;
    }
};

// A grid from rows of kinds written top row first (as a board looks), 0 for empty; ids count from 1 in
// cell order. For boards set by tests and tools.
Grid grid_from_rows(const std::array<std::array<int, kColumns>, kRows>& rows_top_first);

// ---- geometry
// -----------------------------------------------------------------------------------------------

// The centre of a cell, given the content width and Y1, the centre of the bottom row.
double column_x(int column, double content_width);
double row_y(int row, double y1);

// The frame image under a cell and its rotation in degrees, clockwise.
struct FrameImage {
    std::string image;
    double rotation = 0;
};
FrameImage grid_cell_image(Cell cell);

// ---- rules
// --------------------------------------------------------------------------------------------------

// The new-gem rule: a kind from 1 to 5 that differs from the previous kind, which it then becomes.
int new_gem_kind(platform::Random& random, int& previous_kind);

// Whether two cells are orthogonal neighbours.
bool neighbours(Cell a, Cell b);

// Exchanges two gems' cells and marks both swapped.
void swap_gems(Grid& grid, Cell a, Cell b);

// The line test: every gem lying in a horizontal or vertical line of three or more of its kind, in cell
// order. All lines are found at once; a gem in two lines is listed once.
std::vector<Cell> find_matches(const Grid& grid);

// Takes the gems of those cells off the grid.
void remove_gems(Grid& grid, const std::vector<Cell>& cells);

// A gem moved by the drop: from one row to a lower one of its column, the `order`-th gem of its column to
// move in this drop (0 first), which sets its fall time.
struct Fall {
    int id = 0;
    Cell from, to;
    int order = 0;
    double time() const { return 100 + 50.0 * order; }
};
// Lets the gems of every column fall into the holes below them, keeping their order.
std::vector<Fall> drop_gems(Grid& grid);

// A gem made by the refill: the i-th new gem of its column (from 1, bottom to top), starting at content
// y = -50 i and falling to its row.
struct NewGem {
    Gem gem;
    Cell cell;
    int i = 1;
    double start_y() const { return -kCellSize * i; }
    double time() const { return 250 + 50.0 * i; }
};
// Fills every column up to 7 gems, column 1 first, each column bottom to top, by the new-gem rule; the
// new gems get ids from `next_id` on.
std::vector<NewGem> refill_columns(Grid& grid, platform::Random& random, int& previous_kind, int& next_id);

// Undoes the swap: clears every gem's swapped mark, and when exactly two gems carried it, exchanges their
// cells again and returns them (where they stood before the swap back). Empty when nothing goes back.
std::vector<Cell> swap_back(Grid& grid);

// The cascade sound a step of `cascade_level` plays (1 to 8).
int cascade_sound(int cascade_level);

// ---- the game on screen
// ------------------------------------------------------------------------------------ One game at a time:
// `init` makes its layers in the host's group and `destroy` ends it. Every deferred step (the line test, the
// drop, the refill, a label's removal, the demo's steps, a coin's flight) is tied to the game that scheduled
// it, so a closed game's steps change nothing, also after a reopening.

struct InitOptions {
    platform::GroupPtr group;  // the host's group; the stage when null
    bool autostart = false;
    std::function<void()> pause_callback;
    std::function<void()> gameover_callback;  // kept, never called: the game has no end
};

inline constexpr int kScorePerCoin = 10;

void init(const InitOptions& options);
void restart_game();
// True saves the high score and calls the pause callback; false only clears the flag.
void pause_game(bool flag);
void destroy();
// The top of the status-bar layer; 0 when there is none.
double get_statusbar_y();

// The high score in "minigame.dat": the whole part of its number, 0 when missing, negative or not a
// number.
int read_high_score();

// What the game shows now, for tests and tools.
struct Status {
    bool open = false;
    int score = 0;
    int coin_progress = 0;
    bool game_paused = false;
    bool input_enabled = false;
    bool demo = false;  // the intro demo is on screen
    bool board = false;
    double statusbar_y = 0, y1 = 0;
    Grid grid;
};
Status status();
// The board's steps on the game open now, as its timers run them: the line test with one cascade step
// (it schedules the drop, the refill and the next test), the drop and the refill.
void check_matches(int cascade_level);
void drop_gems();
void refill_columns();
// Puts the gems of `grid` on the board at rest in their cells, in place of the board's own and its labels
// (tests, tools).
void set_board(const Grid& grid);

// ---- the run's board rules
// ---------------------------------------------------------------------------------

// The refill on the app's shared generator and the run's previous kind.
std::vector<NewGem> refill_board(Grid& grid, int& next_id);
// The kind of the gem the new-gem rule made last this run (0 before the first).
int previous_kind();
// Drops the module's run state.
void reset();

}  // namespace cookiecrush
