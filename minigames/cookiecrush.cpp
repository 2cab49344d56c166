/*
 * Runs a match-3 game as one `Game` object held in the run's state. `init` builds the layers, and
 * `restart_game` swaps in a fresh `Game` on the same layers, plays the demo and then creates the
 * board. A drag swaps two gems; a timed test then removes runs, drops and refills the columns and
 * schedules itself again until nothing matches, and only then does input open. The grid changes at
 * once while the images follow by transitions, tied to their gems by id. The functions that take a
 * `Grid` work without a display.
 */
#include "minigames/cookiecrush.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "app/settings.hpp"
#include "app/utils.hpp"
#include "minigames/lib_coins.hpp"
#include "platform/audio.hpp"
#include "platform/transition.hpp"
#include "toolkit/lib_object.hpp"
#include "toolkit/ui_effects.hpp"

namespace cookiecrush {

namespace {

namespace audio = platform::audio;
namespace display = platform::display;
namespace transition = platform::transition;
using platform::GroupPtr;
using platform::ImagePtr;

// One game: its layers, board, status bar and demo. Deferred steps hold it weakly and test `destroyed`.
struct Game {
    // Set before anything is torn down; `later` and `then` test it, so steps still pending on an
    // ended game do nothing.
    bool destroyed = false;
    int score = 0, coin_progress = 0;
    bool game_paused = false;
    bool input_enabled = false;
    // The y of the centre of row 1, the bottom row; set by `layout` before anything is placed on
    // the board.
    double y1 = 0;
    InitOptions options;
    GroupPtr root, game_layer, statusbar_layer;
    // The board.
    lib_object::ObjectPtr board;
    GroupPtr content, interface;
    Grid grid;
    // Holds just the gems that are in the grid: an image leaves this map as soon as its gem is
    // matched, while its bounce is still playing.
    std::map<int, ImagePtr> gems;  // by gem id
    int next_id = 1;
    std::optional<Cell> selected;
    // The status bar.
    std::vector<platform::ObjectPtr> hud;
    lib_coins::CounterPtr counter;
    lib_object::ObjectPtr progress;
    platform::TextPtr score_text;
    // The demo.
    lib_object::ObjectPtr demo;
    platform::TimerHandle demo_timer;
};
using GamePtr = std::shared_ptr<Game>;

// What the match-3 game keeps for a run: the previous kind, the sounds (loaded once), the high score in
// memory and the game open now.
struct Run {
    // 0 is no drawable kind, so the first draw of a run is accepted whatever it is.
    int previous_kind = 0;
    std::map<std::string, audio::SoundPtr> sounds;
    int high_score = 0;
    GamePtr game;
};

Run& run_state() {
    static Run run;
    return run;
}

// The length of the unbroken run of `kind` from `cell` (not counted) in the direction (dc, dr).
int run_length(const Grid& grid, Cell cell, int kind, int dc, int dr) {
    int n = 0;
    // `inside` is tested before `at`, so the walk stops at the board's edge without reading past
    // it.
    for (Cell c{cell.column + dc, cell.row + dr}; Grid::inside(c) && grid.at(c).kind == kind;
         c = {c.column + dc, c.row + dr})
        ++n;
    return n;
}

bool in_line(const Grid& grid, Cell cell) {
    const int kind = grid.at(cell).kind;
    // Without this, empty cells lying side by side would count as a run.
    if (kind == 0) return false;
    // Two equal gems besides the cell itself make a run of three. For kinds 1 1 1 the middle cell
    // counts 1 + 1 and the end cells 0 + 2 and 2 + 0, so all three are in line.
    return run_length(grid, cell, kind, -1, 0) + run_length(grid, cell, kind, 1, 0) >= 2 ||
           run_length(grid, cell, kind, 0, -1) + run_length(grid, cell, kind, 0, 1) >= 2;
}

}  // namespace

Grid grid_from_rows(const std::array<std::array<int, kColumns>, kRows>& rows_top_first) {
    Grid grid;
    int id = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            // The input lists the top row first while row 1 is the bottom, so row 1 reads the last
            // index and row `kRows` reads index 0. Ids run from 1, up each column in turn, and
            // zeros use none.
            const int kind = rows_top_first[kRows - row][column - 1];
            if (kind != 0) grid.at({column, row}) = Gem{kind, ++id, false};
        }
    return grid;
}

double column_x(int column, double content_width) {
    // Centres a board 300 wide; 25 is half of a 50 wide cell image. At a content width of 320,
    // column 1 lies at 10 + 25 = 35.
    return (content_width - 300) / 2 + 25 + kCellSize * (column - 1);
}

double row_y(int row, double y1) {
    // Screen y grows downwards, so higher rows get smaller values.
    return y1 - kCellSize * (row - 1);
}

FrameImage grid_cell_image(Cell cell) {
    const bool left = cell.column == 1, right = cell.column == kColumns;
    const bool bottom = cell.row == 1, top = cell.row == kRows;
    // Corners are tested before edges, because a corner cell also passes two of the edge tests
    // below. One corner and one edge image serve all sides through rotation.
    if (left && bottom) return {"cookiecrush_grid_corner.png", 270};
    if (left && top) return {"cookiecrush_grid_corner.png", 0};
    if (right && bottom) return {"cookiecrush_grid_corner.png", 180};
    if (right && top) return {"cookiecrush_grid_corner.png", 90};
    if (left) return {"cookiecrush_grid_out.png", 0};
    if (right) return {"cookiecrush_grid_out.png", 180};
    if (bottom) return {"cookiecrush_grid_out.png", 270};
    if (top) return {"cookiecrush_grid_out.png", 90};
    return {"cookiecrush_grid_in.png", 0};
}

// Draws again until the kind differs from the last one drawn, so `kKinds` must be above 1 or the
// loop would not end. As columns are filled upwards, two new gems on top of each other always
// differ; equal ones can still meet across columns.
int new_gem_kind(platform::Random& random, int& previous_kind) {
    int kind = random.range(1, kKinds);
    while (kind == previous_kind) kind = random.range(1, kKinds);
    previous_kind = kind;
    return kind;
}

bool neighbours(Cell a, Cell b) {
    // The distance is 1 for a cell directly beside, above or below, 2 for a diagonal one and 0 for
    // the same cell.
    return std::abs(a.column - b.column) + std::abs(a.row - b.row) == 1;
}

void swap_gems(Grid& grid, Cell a, Cell b) {
    std::swap(grid.at(a), grid.at(b));
    // The marks travel with the gems and stay set until `swap_back`, which finds the pair by them.
    grid.at(a).swapped = true;
    grid.at(b).swapped = true;
}

// Collects cells before anything is removed, so crossing runs are both seen in full. A cell that
// lies in two runs is listed once.
std::vector<Cell> find_matches(const Grid& grid) {
    std::vector<Cell> found;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            if (in_line(grid, {column, row})) found.push_back({column, row});
    return found;
}

void remove_gems(Grid& grid, const std::vector<Cell>& cells) {
    // Leaves holes in the columns; `drop_gems` must close them before a refill.
    for (const Cell& c : cells) grid.at(c) = Gem{};
}

// Closes the holes in each column, keeping the gems' order. With gems in rows 1, 3 and 4, row 1
// stays, row 3 falls to 2 and row 4 falls to 3. The grid is already final on return; the falls
// only tell the caller what to animate.
std::vector<Fall> drop_gems(Grid& grid) {
    std::vector<Fall> falls;
    for (int column = 1; column <= kColumns; ++column) {
        // `target` is the lowest row not yet filled, so it never passes `row`; `moved` numbers the
        // falling gems of a column from 0, the lowest first.
        int target = 1, moved = 0;
        for (int row = 1; row <= kRows; ++row) {
            if (grid.empty({column, row})) continue;
            if (row > target) {
                falls.push_back({grid.at({column, row}).id, {column, row}, {column, target}, moved++});
                grid.at({column, target}) = grid.at({column, row});
                grid.at({column, row}) = Gem{};
            }
            ++target;
        }
    }
    return falls;
}

// Expects columns without holes: it only counts the gems in a column and writes above that count,
// so a gem left higher up would be overwritten. With 4 gems left, the first new one goes to row 5
// with i = 1, the next one row higher with i = 2, up to `kRows`.
std::vector<NewGem> refill_columns(Grid& grid, platform::Random& random, int& previous_kind, int& next_id) {
    std::vector<NewGem> made;
    for (int column = 1; column <= kColumns; ++column) {
        int n = 0;
        for (int row = 1; row <= kRows; ++row)
            if (!grid.empty({column, row})) ++n;
        for (int i = 1; i <= kRows - n; ++i) {
            NewGem g{Gem{new_gem_kind(random, previous_kind), next_id++, false}, {column, n + i}, i};
            grid.at(g.cell) = g.gem;
            made.push_back(g);
        }
    }
    return made;
}

// Undoes the last swap if both of its gems are still marked. When one of them was matched and
// removed, a single mark is left, and the result is empty with no gem moved.
std::vector<Cell> swap_back(Grid& grid) {
    std::vector<Cell> marked;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            Gem& gem = grid.at({column, row});
            if (!gem.swapped) continue;
            // Cleared even when nothing is swapped back, so an old mark cannot be paired with one
            // from a later swap.
            gem.swapped = false;
            marked.push_back({column, row});
        }
    if (marked.size() != 2) return {};
    std::swap(grid.at(marked[0]), grid.at(marked[1]));
    return marked;
}

int cascade_sound(int cascade_level) {
    // Levels above the last sound repeat it, and 0 or less gives the first.
    return std::clamp(cascade_level, 1, kLastCascadeSound);
}

std::vector<NewGem> refill_board(Grid& grid, int& next_id) {
    // The previous kind belongs to the run and not to a game, so the rule against repeating a draw
    // also holds from one refill to the next and across a restart.
    return refill_columns(grid, platform::random(), run_state().previous_kind, next_id);
}

int previous_kind() {
    return run_state().previous_kind;
}

namespace {

std::string data_file() {
    return settings::text("minigame_data_file", "minigame.dat");
}

// Loads a sound on first use and keeps the result under its name. Presence in the map decides, so
// whatever the load returned is kept and not asked for again until `reset`.
audio::SoundPtr sound(const std::string& name) {
    auto& sounds = run_state().sounds;
    auto it = sounds.find(name);
    if (it != sounds.end()) return it->second;
    return sounds[name] = audio::load_sound("cookiecrush_sounds/" + name + utils::get_sfx_suffix());
}

void load_sounds() {
    // Fills the cache ahead, so that `play` does not have to load a sound in the middle of a game.
    for (int n = 1; n <= kLastCascadeSound; ++n) sound("epruveta_" + std::to_string(n));
    sound("gem_swap");
    sound("gem_swap_back");
}

void play(const std::string& name) {
    audio::play(sound(name), 0);
}

// Runs `fn` after `ms` unless the game has ended meanwhile.
platform::TimerHandle later(const GamePtr& game, double ms, std::function<void(Game&)> fn) {
    // Held weakly so that a pending timer does not keep an ended game alive.
    std::weak_ptr<Game> weak = game;
    return platform::timer_after(ms, [weak, fn](const platform::TimerEvent&) {
        // The locked pointer keeps the game in memory while `fn` runs, even if `fn` causes the run
        // to let go of it.
        auto g = weak.lock();
        if (g && !g->destroyed) fn(*g);
    });
}

// The same guard as `later`, for the end of a transition.
std::function<void(const platform::ObjectPtr&)> then(const GamePtr& game, std::function<void(Game&)> fn) {
    std::weak_ptr<Game> weak = game;
    return [weak, fn](const platform::ObjectPtr&) {
        auto g = weak.lock();
        if (g && !g->destroyed) fn(*g);
    };
}

GamePtr current() {
    return run_state().game;
}

double x_of(int column) {
    return column_x(column, display::metrics().contentWidth);
}

// Moves only the image; the caller has already put the gem into `cell` in the grid. `done` is
// dropped if the game ends before the tween does.
void tween_to(const GamePtr& game, const platform::ObjectPtr& o, Cell cell, double time,
              std::function<void(Game&)> done = {}) {
    transition::Params p;
    p.to = {{"x", x_of(cell.column)}, {"y", row_y(cell.row, game->y1)}};
    p.time = time;
    if (done) p.onComplete = then(game, done);
    transition::to(o, p);
}

// A "+1" over a removed gem: it rises and fades, and goes 1100 ms later.
void plus_one(const GamePtr& game, const GroupPtr& layer, double x, double y) {
    auto label = display::newBitmapText(layer, "+1", "fredoka", 26);
    label->x = x;
    label->y = y;
    label->setFillColor(1, 1, 1);
    transition::Params p;
    p.to = {{"y", y - 75}, {"alpha", 0}};
    p.time = 1000;
    transition::to(label, p);
    // Weak, because the label's layer may be removed before the timer fires.
    std::weak_ptr<platform::DisplayObject> weak = label;
    later(game, 1100, [weak](Game&) {
        if (auto l = weak.lock()) l->removeSelf();
    });
}

// A removed gem's bounce, after which its image goes.
void vanish(const ImagePtr& image) {
    ui_effects::Params p;
    p.scales = {1.2, 0.9, 1.1, 0.95, 1};
    // The times add up to 140 ms, just under the 150 ms that the demo waits before its gems fall.
    p.times = {30, 30, 30, 30, 20};
    std::weak_ptr<platform::DisplayObject> weak = image;
    p.callback = [weak] {
        if (auto i = weak.lock()) i->removeSelf();
    };
    ui_effects::bounce(image, p);
}

void update_score(Game& game);
void check_matches(const GamePtr& game, int cascade_level);
bool on_gem_touch(const std::weak_ptr<Game>& weak, int id, const platform::TouchEvent& ev);

ImagePtr gem_image(const GamePtr& game, const GroupPtr& layer, const Gem& gem) {
    auto image = display::newImageRect(layer, "cookiecrush_" + std::to_string(gem.kind) + ".png", 50, 50);
    // The game owns the image through `gems`, so a strong pointer in the listener would form a
    // cycle. The listener keeps the gem's id and not its cell, since the gem moves; the cell is
    // looked up at each touch.
    std::weak_ptr<Game> weak = game;
    const int id = gem.id;
    image->addTouchListener(
        [weak, id](const platform::TouchEvent& ev) { return on_gem_touch(weak, id, ev); });
    return image;
}

// Gives nothing for a gem that is no longer in the grid, which is how a touch on an image still
// playing its removal is ignored.
std::optional<Cell> cell_of(const Game& game, int id) {
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            if (game.grid.at({column, row}).id == id && !game.grid.empty({column, row}))
                return Cell{column, row};
    return std::nullopt;
}

void refill(const GamePtr& game) {
    // The grid is full again before the first image moves; each image starts at its gem's own
    // start height and falls to its cell.
    for (const NewGem& g : refill_board(game->grid, game->next_id)) {
        auto image = gem_image(game, game->content, g.gem);
        image->x = x_of(g.cell.column);
        image->y = g.start_y();
        game->gems[g.gem.id] = image;
        tween_to(game, image, g.cell, g.time());
    }
}

// Does nothing without a cell or without an image for the gem in it, so callers can pass
// `selected` unchecked.
void set_scale(const Game& game, std::optional<Cell> cell, double scale) {
    if (!cell) return;
    auto it = game.gems.find(game.grid.at(*cell).id);
    if (it != game.gems.end()) it->second->xScale = it->second->yScale = scale;
}

// Handles one event on the gem `id`. A drag picks the gem where the touch began, and the first
// "moved" event that reaches another gem's listener names the target. Returns true in all cases,
// also when input is closed.
bool on_gem_touch(const std::weak_ptr<Game>& weak, int id, const platform::TouchEvent& ev) {
    auto game = weak.lock();
    if (!game || game->destroyed || !game->input_enabled) return true;
    const auto cell = cell_of(*game, id);
    if (!cell) return true;
    if (ev.phase == "began") {
        // A selection can still be there if no closing event reached a gem. This touch then only
        // clears it, and the next one selects.
        if (game->selected) {
            set_scale(*game, game->selected, 1);
            game->selected.reset();
        } else {
            game->selected = cell;
            set_scale(*game, cell, 1.2);
        }
    } else if (ev.phase == "moved") {
        // Still on the gem where the drag began, or nothing is selected: wait for further events.
        if (!game->selected || *game->selected == *cell) return true;
        const Cell from = *game->selected;
        set_scale(*game, from, 1);
        // Dropped before the neighbour test, so a drag onto a distant or diagonal gem ends the
        // attempt instead of waiting for a better target.
        game->selected.reset();
        if (!neighbours(from, *cell)) return true;
        // Stays closed through the swap and the whole cascade; the last pass of `check_matches`
        // opens it again.
        game->input_enabled = false;
        swap_gems(game->grid, from, *cell);
        // The grid is already swapped, so `from` now holds the other gem, and each image is sent
        // to the cell where its gem is.
        tween_to(game, game->gems[game->grid.at(from).id], from, kSwapTime);
        tween_to(game, game->gems[game->grid.at(*cell).id], *cell, kSwapTime);
        play("gem_swap");
        std::weak_ptr<Game> self = game;
        // `later` hands over a reference, but `check_matches` needs a shared pointer to schedule
        // its next steps, so one is taken from the weak copy. Level 0 makes the first removal
        // level 1.
        later(game, kTestAfterSwap, [self](Game&) { check_matches(self.lock(), 0); });
    } else {
        set_scale(*game, game->selected, 1);
        game->selected.reset();
    }
    return true;
}

void remove_matches(const GamePtr& game, const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
        // Read first, because `remove_gems` below resets the cell and the id with it.
        const int id = game->grid.at(c).id;
        plus_one(game, game->interface, x_of(c.column), row_y(c.row, game->y1));
        auto it = game->gems.find(id);
        if (it != game->gems.end()) {
            vanish(it->second);
            // Taken out of the map at once, so later steps cannot move an image that is playing
            // its removal; `vanish` takes it off the screen.
            game->gems.erase(it);
        }
        remove_gems(game->grid, {c});
        ++game->score;
        ++game->coin_progress;
        // Called for each gem and not once at the end, so a coin is awarded at the very gem that
        // completes it.
        update_score(*game);
    }
}

void drop(const GamePtr& game) {
    // `drop_gems` has finished the grid before the loop starts, so the tweens only catch up with
    // it.
    for (const Fall& f : drop_gems(game->grid)) tween_to(game, game->gems[f.id], f.to, f.time());
}

void do_swap_back(const GamePtr& game) {
    const auto back = swap_back(game->grid);
    // Fewer than two marks means no swap was undone: one of the pair was matched, or the test did
    // not follow a swap.
    if (back.size() != 2) return;
    for (const Cell& c : back) tween_to(game, game->gems[game->grid.at(c).id], c, kSwapTime);
    // The channel is chosen by hand because its volume is lowered to 0.2 for this sound alone and
    // put back to 1 when it completes, ready for the next sound there. With no free channel the
    // sound is left out.
    const int channel = audio::find_free_channel();
    if (channel == 0) return;
    audio::set_volume(channel, 0.2);
    audio::play(sound("gem_swap_back"), channel, 0,
                [](const audio::Completion& done) { audio::set_volume(done.channel, 1); });
}

}  // namespace

namespace {

// One pass of the cascade. With matches it removes them and schedules the drop, the refill and the
// next pass; without any it undoes an unsuccessful swap and opens input after a delay.
void check_matches(const GamePtr& game, int cascade_level) {
    if (!game || game->destroyed) return;
    game->input_enabled = false;
    const auto found = find_matches(game->grid);
    if (found.empty()) {
        do_swap_back(game);
        later(game, kInputAfterLastTest, [](Game& g) { g.input_enabled = true; });
        return;
    }
    // After a swap the passes remove at levels 1, 2, 3 and so on, each with its own sound until
    // the last one repeats.
    const int level = cascade_level + 1;
    play("epruveta_" + std::to_string(cascade_sound(level)));
    remove_matches(game, found);
    std::weak_ptr<Game> weak = game;
    // The three delays must keep this order: the refill relies on columns without holes, and the
    // next test on a full board.
    later(game, kDropAfterTest, [weak](Game&) { drop(weak.lock()); });
    later(game, kRefillAfterTest, [weak](Game&) { refill(weak.lock()); });
    later(game, kNextTestAfterTest, [weak, level](Game&) { check_matches(weak.lock(), level); });
}

// Shared by the board and the demo, so the demo's cells lie exactly over those of the board to
// come.
void add_frames(const GroupPtr& layer, double y1) {
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const FrameImage f = grid_cell_image({column, row});
            auto image = display::newImageRect(layer, f.image, 50, 50);
            image->x = x_of(column);
            image->y = row_y(row, y1);
            image->rotation = f.rotation;
        }
}

void create_board(const GamePtr& game) {
    if (game->destroyed) return;
    game->board = lib_object::new_object({}, game->game_layer);
    // Layers are added from back to front: the frame lies under the gems, and the "+1" labels on
    // `interface` lie above them.
    game->board->add_layer("back");
    add_frames(game->board->add_layer("frame"), game->y1);
    game->content = game->board->add_layer("content");
    game->interface = game->board->add_layer("interface");
    game->board->add_layer("overlay");
    game->grid = Grid{};
    game->input_enabled = false;
    // The grid is empty here, so this fills every cell. Input stays closed for a while so that
    // gems still falling in cannot be dragged.
    refill(game);
    later(game, kInputAfterBoard, [](Game& g) { g.input_enabled = true; });
}

// Leaves the status bar and score alone. It also works when no board was made, as when the demo is
// cut short.
void remove_board(Game& game) {
    if (game.board) game.board->destroy();
    game.board.reset();
    game.content.reset();
    game.interface.reset();
    game.gems.clear();
    game.grid = Grid{};
    game.selected.reset();
}

// ---- the coin progress coin -------------------------------------------------------------------------------

constexpr double kCoinSize = 26;

void update_progress(Game& game, bool animated) {
    auto coin = game.progress->items["coin"];
    // `d` is how far the mask is pushed down: 26 with no progress, 13 at half, 0 when full.
    const double p = std::min(1.0, double(game.coin_progress) / kScorePerCoin);
    const double d = kCoinSize - kCoinSize * p;
    // A transition still running would go on writing `maskY` against the new one.
    game.progress->cancel_transition();
    if (!animated || !coin->mask) {
        // Without animation the mask jumps straight to its place.
        if (coin->mask) coin->mask->maskY = d;
        return;
    }
    transition::Params p1;
    p1.time = 100;
    // Within one coin the progress only grows and `d` only shrinks, so a mask already below `d`
    // means the count has started over. At nearly full the mask is close to 0, and after the award
    // `d` is 26 again.
    if (coin->mask->maskY < d) {
        // A coin was just awarded: the coin fills, empties and fills to the new progress.
        p1.to = {{"maskY", 0}};
        std::weak_ptr<platform::DisplayObject> weak = coin;
        std::weak_ptr<lib_object::Object> owner = game.progress;
        p1.onComplete = [weak, owner, d](const platform::ObjectPtr&) {
            auto c = weak.lock();
            auto o = owner.lock();
            if (!c || !o || !c->mask) return;
            // The full coin turns empty in one step before the second half fills it to the new
            // progress.
            c->mask->maskY = kCoinSize;
            transition::Params p2;
            p2.to = {{"maskY", d}};
            p2.time = 100;
            // Recorded on the owner as well, so that the next update can cancel this second half
            // too.
            lib_object::set_transition(*o, transition::to(c, p2));
        };
    } else {
        p1.to = {{"maskY", d}};
        p1.time = 200;
    }
    lib_object::set_transition(*game.progress, transition::to(coin, p1));
}

lib_object::ObjectPtr new_coin_progress(const GroupPtr& parent) {
    auto progress = lib_object::new_object({}, parent);
    auto coin = display::newImageRect(progress, "dovanel_coin_1.png", kCoinSize, kCoinSize);
    coin->setMask("cookiecrush_mask.png");
    // `update_progress` finds the coin under this key.
    progress->items["coin"] = coin;
    return progress;
}

// Needs the status bar: the score text, counter and progress coin are used without a test.
// `restart_game` therefore makes them before any board exists.
void update_score(Game& game) {
    game.score_text->setText(std::to_string(game.score));
    if (game.coin_progress >= kScorePerCoin) {
        // Whole coins are paid and the remainder stays. At exactly `kScorePerCoin` this gives one
        // coin and leaves 0, and the progress coin below is drawn from that remainder.
        const int c = game.coin_progress / kScorePerCoin;
        game.coin_progress -= c * kScorePerCoin;
        lib_coins::AddOptions o;
        o.animation = true;
        o.group = game.root;
        o.collect_time = 500;
        o.x = display::metrics().contentCenterX;
        o.y = game.y1 - 150;
        game.counter->add_coins(c, o);
    }
    update_progress(game, true);
}

// ---- the status bar ---------------------------------------------------------------------------------------

void destroy_hud(Game& game) {
    if (game.counter) game.counter->object->destroy();
    if (game.progress) game.progress->destroy();
    // The score text is also in `hud`, so it is removed here, and only its pointer is cleared
    // below.
    for (auto& item : game.hud) item->removeSelf();
    game.hud.clear();
    game.counter.reset();
    game.progress.reset();
    game.score_text.reset();
}

void layout(Game& game) {
    const auto& m = display::metrics();
    // The usable height: the visible area, but never more than the design area that the origin is clamped to.
    const double h = std::min(m.viewableContentHeight, settings::number("design_game_height", 570));
    // What the 42 high bar and 350 for the board leave over is split in three: above the bar,
    // between the two and below the board. With a height of 570 and 50 for ads, 570 - 42 - 350 -
    // 50 = 128, so each gap is about 42.7.
    double free = h - 42 - 350;
    if (settings::is_true("showAds")) free -= settings::number("ads_offset", 50);
    game.statusbar_layer->y = utils::calcY(std::round(free / 3));
    // Up from the bottom by one gap and half a cell: with an origin of 0 the example gives 570 -
    // 42.7 - 25, rounded to 502.
    game.y1 = std::round(m.screenOriginY + h - free / 3 - 25);
}

void create_hud(const GamePtr& game) {
    // On a restart the fresh game has taken over the old items, and this removes them before new
    // ones are made.
    destroy_hud(*game);
    layout(*game);
    const auto& m = display::metrics();
    const double x1 = x_of(1);
    // Goes into the same layer as the board, which is added later and so lies in front.
    auto bg = display::newImageRect(game->game_layer, "cookiecrush_bg.png", 360, 570);
    bg->x = m.contentCenterX;
    bg->y = m.contentCenterY;
    game->hud.push_back(bg);
    auto bar = display::newImageRect(game->statusbar_layer, "cookiecrush_black_bar.png", 249, 42);
    bar->anchorX = bar->anchorY = 0;
    bar->x = x1 - 26;
    game->hud.push_back(bar);
    lib_coins::init();
    game->counter = lib_coins::new_coins_display({x1 - 20, 0, false, false}, game->statusbar_layer);
    game->progress = new_coin_progress(game->statusbar_layer);
    auto icon = game->counter->object->items["coin_icon"];
    // The icon's position is relative to the counter, so the counter's own is added to lay the
    // progress coin exactly over it.
    game->progress->x = icon->x + game->counter->object->x;
    game->progress->y = icon->y + game->counter->object->y;
    auto score_icon = display::newImageRect(game->statusbar_layer, "cookiecrush_icon_score.png", 30, 30);
    // The bar is anchored at its left edge, so half its width gives the centre; 2.0 keeps the half
    // that integer division would drop.
    score_icon->x = bar->x + 249 / 2.0 + 1;
    score_icon->y = game->progress->y;
    game->hud.push_back(score_icon);
    game->score_text = display::newBitmapText(game->statusbar_layer, "0", "fredoka", 24);
    game->score_text->setFillColor(1, 1, 1);
    game->score_text->anchorX = 0;
    game->score_text->x = score_icon->x + 15 + 10;
    game->score_text->y = score_icon->y;
    game->hud.push_back(game->score_text);
    update_progress(*game, false);
    game->counter->update(false);
}

// ---- the intro demo ---------------------------------------------------------------------------------------

// The demo's pattern, row 5 to row 3, columns 2 to 5: values into a random order of the kinds.
constexpr int kPattern[3][4] = {{2, 3, 4, 1}, {1, 2, 1, 5}, {3, 1, 5, 4}};

// Shows a sample swap and match made of images only; the game's grid, gems and score are not
// touched. `on_end` is called after the last fall, and not at all if the demo or the game goes
// first.
void play_intro(const GamePtr& game, std::function<void()> on_end) {
    const auto& m = display::metrics();
    auto demo = lib_object::new_object({}, game->root);
    game->demo = demo;
    auto dim = display::newRect(demo, m.contentCenterX, m.contentCenterY, m.viewableContentWidth,
                                m.viewableContentHeight);
    dim->setFillColor(0, 0, 0, 0.5);
    // Takes the touches over the visible area while the demo is shown.
    dim->addTouchListener([](const platform::TouchEvent&) { return true; });
    demo->items["dim"] = dim;
    auto layer = demo->add_layer("board");
    add_frames(layer, game->y1);
    std::vector<int> kinds = {1, 2, 3, 4, 5}, perm;
    // Draws the five kinds without putting any back, so the pattern's values stand for five
    // different kinds and the sample holds no run but the planned one.
    while (!kinds.empty()) {
        const int i = platform::random().range(0, int(kinds.size()) - 1);
        perm.push_back(kinds[i]);
        kinds.erase(kinds.begin() + i);
    }
    auto gem_at = [&](int column, int row, int kind) {
        auto image = display::newImageRect(layer, "cookiecrush_" + std::to_string(kind) + ".png", 50, 50);
        image->x = x_of(column);
        image->y = row_y(row, game->y1);
        // The key names the cell, so the steps below find gems by place.
        demo->items["gem_" + std::to_string(column) + "_" + std::to_string(row)] = image;
        return image;
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) gem_at(c + 2, 5 - r, perm[kPattern[r][c] - 1]);
    std::weak_ptr<lib_object::Object> weak = demo;
    const double y1 = game->y1;
    demo->timers["swap"] = later(game, 1000, [weak, y1, on_end, layer](Game& g) {
        auto d = weak.lock();
        if (!d || d->destroyed()) return;
        auto a = d->items["gem_3_3"], b = d->items["gem_3_4"];
        // Keeps the keys true to the cells after the swap, so the removal of row 4 below also
        // takes the gem that has just moved up.
        std::swap(d->items["gem_3_3"], d->items["gem_3_4"]);
        play("gem_swap");
        transition::Params pa;
        pa.to = {{"y", row_y(4, y1)}};
        pa.time = 300;
        transition::to(a, pa);
        transition::Params pb;
        pb.to = {{"y", row_y(3, y1)}};
        pb.time = 300;
        // The callback has only a reference, while `plus_one` and `later` need the shared pointer.
        GamePtr game = current();
        pb.onComplete = [weak, y1, on_end, layer, game](const platform::ObjectPtr&) {
            auto d = weak.lock();
            if (!d || d->destroyed() || game->destroyed) return;
            play("epruveta_1");
            for (int column = 2; column <= 4; ++column) {
                const std::string key = "gem_" + std::to_string(column) + "_4";
                plus_one(game, layer, x_of(column), row_y(4, y1));
                vanish(std::static_pointer_cast<platform::Image>(d->items[key]));
                d->items.erase(key);
            }
            // Kept in the demo's timers like the swap above. The wait lets the removal bounce
            // finish before the gems from row 5 come down.
            d->timers["fall"] = later(game, 150, [weak, y1, on_end, layer](Game&) {
                auto d = weak.lock();
                if (!d || d->destroyed()) return;
                for (int column = 2; column <= 4; ++column) {
                    transition::Params fall;
                    fall.to = {{"y", row_y(4, y1)}};
                    fall.time = 300;
                    transition::to(d->items["gem_" + std::to_string(column) + "_5"], fall);
                    auto fresh = display::newImageRect(
                        layer, "cookiecrush_" + std::to_string(platform::random().range(1, kKinds)) + ".png",
                        50, 50);
                    fresh->x = x_of(column);
                    // One row above the sample's top row; it falls to row 5 while the gem there
                    // falls to row 4.
                    fresh->y = row_y(6, y1);
                    d->items["new_" + std::to_string(column)] = fresh;
                    transition::Params drop = fall;
                    drop.to = {{"y", row_y(5, y1)}};
                    // The three columns fall together for the same time, so a single completion is
                    // enough, and `on_end` is called once.
                    if (column == 3)
                        drop.onComplete = [weak, on_end](const platform::ObjectPtr&) {
                            auto d = weak.lock();
                            if (d && !d->destroyed()) on_end();
                        };
                    transition::to(fresh, drop);
                }
            });
        };
        transition::to(b, pb);
        (void)g;
    });
}

}  // namespace

// ---- the module's operations ---------------------------------------------------------------------------

int read_high_score() {
    const auto table = utils::loadTable(data_file());
    if (!table || !table->is_object()) return 0;
    const auto it = table->find("high_score");
    if (it == table->end() || !it->is_number()) return 0;
    const double whole = std::trunc(it->get<double>());
    // The limits are applied while the value is still a double, because converting one that does
    // not fit an int is undefined. 12.9 gives 12, -3 gives 0 and 5e9 gives 2000000000.
    return whole <= 0 ? 0 : whole >= 2e9 ? 2000000000 : int(whole);
}

void init(const InitOptions& options) {
    settings::debug_line("COOKIECRUSH", "init()");
    load_sounds();
    // Writes a first table only when there is no file, so a stored score survives.
    if (!utils::fileExists(data_file())) utils::saveTable(platform::Json{{"high_score", 0}}, data_file());
    run_state().high_score = read_high_score();
    // At most one game is open; an earlier one is closed with its layers before the new ones are
    // made.
    if (run_state().game) destroy();
    auto game = std::make_shared<Game>();
    game->options = options;
    game->root = display::newGroup(options.group);
    game->game_layer = display::newGroup(game->root);
    game->statusbar_layer = display::newGroup(game->root);
    run_state().game = game;
    // Without autostart there are only empty layers until `restart_game` is called.
    if (options.autostart) restart_game();
}

void restart_game() {
    settings::debug_line("COOKIECRUSH", "restart_game()");
    auto old = current();
    // A restart needs the layers that `init` made, so without an open game it does nothing.
    if (!old) return;
    // A fresh game object: whatever the last one scheduled stays tied to it and does nothing here.
    old->destroyed = true;
    if (old->demo) old->demo->destroy();
    old->demo_timer.cancel();
    remove_board(*old);
    auto game = std::make_shared<Game>();
    game->options = old->options;
    game->root = old->root;
    game->game_layer = old->game_layer;
    game->statusbar_layer = old->statusbar_layer;
    // Handed over so that `create_hud` can remove the old items and draw a bar that starts at 0.
    game->hud = std::move(old->hud);
    game->counter = std::move(old->counter);
    game->progress = std::move(old->progress);
    run_state().game = game;
    create_hud(game);
    std::weak_ptr<Game> weak = game;
    // The same handle serves this short wait and the one after the demo, so a single cancel stops
    // whichever is pending.
    game->demo_timer = later(game, 10, [weak](Game& g) {
        play_intro(weak.lock(), [weak] {
            auto game = weak.lock();
            if (!game || game->destroyed) return;
            game->demo_timer = later(game, 500, [weak](Game& g) {
                // The demo goes before the board is made, so the dimming and its touch block are
                // gone when play starts.
                if (g.demo) g.demo->destroy();
                g.demo.reset();
                create_board(weak.lock());
            });
        });
        (void)g;
    });
}

void pause_game(bool flag) {
    settings::debug_line("COOKIECRUSH", std::string("pause_game(") + (flag ? "true" : "false") + ")");
    auto game = current();
    if (!game) return;
    // Only recorded, for `status` to report; resuming does nothing more than clear it.
    game->game_paused = flag;
    if (!flag) return;
    // The one place where the current score is taken into the high score. It is saved before the
    // callback runs, so the callback can already read the new value from the file.
    run_state().high_score = std::max(run_state().high_score, game->score);
    utils::saveTable(platform::Json{{"high_score", run_state().high_score}}, data_file());
    if (game->options.pause_callback) game->options.pause_callback();
}

void destroy() {
    settings::debug_line("COOKIECRUSH", "destroy()");
    auto game = current();
    if (!game) return;
    // Set before the teardown, so callbacks triggered by it find an ended game.
    game->destroyed = true;
    game->demo_timer.cancel();
    if (game->demo) game->demo->destroy();
    game->demo.reset();
    remove_board(*game);
    destroy_hud(*game);
    // The contents are gone by now; the two inner groups are removed before the root that holds
    // them.
    for (auto* layer : {&game->statusbar_layer, &game->game_layer, &game->root})
        if (*layer) (*layer)->removeSelf();
    // Lets go of the caller's callback and group, even if someone still holds the game.
    game->options = {};
    run_state().game.reset();
}

// Gives 0 when no game is open.
double get_statusbar_y() {
    auto game = current();
    return game && game->statusbar_layer ? game->statusbar_layer->y : 0;
}

// A snapshot: the grid is copied, so later moves do not change it. Without a game the defaults are
// returned.
Status status() {
    Status s;
    auto game = current();
    if (!game) return s;
    s.open = true;
    s.score = game->score;
    s.coin_progress = game->coin_progress;
    s.game_paused = game->game_paused;
    s.input_enabled = game->input_enabled;
    s.demo = game->demo != nullptr;
    s.board = game->board != nullptr;
    s.statusbar_y = game->statusbar_layer ? game->statusbar_layer->y : 0;
    s.y1 = game->y1;
    s.grid = game->grid;
    return s;
}

// The public forms of this and the next two steps act on the open game and do nothing until its
// board exists, so a call during the demo has no effect.
void check_matches(int cascade_level) {
    if (auto game = current(); game && game->board) check_matches(game, cascade_level);
}

void drop_gems() {
    if (auto game = current(); game && game->board) drop(game);
}

void refill_columns() {
    if (auto game = current(); game && game->board) refill(game);
}

// Replaces the gems of an existing board, placing the images directly in their cells without a
// fall and without testing for matches.
void set_board(const Grid& grid) {
    auto game = current();
    if (!game || !game->board) return;
    for (auto* layer : {&game->content, &game->interface})
        while ((*layer)->numChildren() > 0) (*layer)->remove(1);
    game->gems.clear();
    game->grid = grid;
    game->selected.reset();
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const Gem& gem = grid.at({column, row});
            if (gem.kind == 0) continue;
            auto image = gem_image(game, game->content, gem);
            image->x = x_of(column);
            image->y = row_y(row, game->y1);
            game->gems[gem.id] = image;
            // Keeps new ids above those brought in, so a refilled gem cannot share an id, and with
            // it an image, with one of these.
            game->next_id = std::max(game->next_id, gem.id + 1);
        }
}

void reset() {
    // Forgets the sounds, the previous kind, the high score and the open game. Layers are not
    // removed here; that is the work of `destroy`, which has to come first.
    run_state() = Run{};
}

}  // namespace cookiecrush
