/*
 * Runs a sliding-tile puzzle cut from a snapshot of the screen. The snapshot has to be taken
 * first; starting a game then measures the pieces, builds the window and level buttons, and sets
 * off a chain of callbacks: the window bounces, the gap walks at random to shuffle, and only then
 * are touches accepted. Each slide ends with an order check, and a solved board fades in its
 * missing piece and plays a flash. One input flag guards all of this. Settings outlive a game,
 * while the open puzzle's state is replaced when it closes.
 */
#include "minigames/puzzle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "app/utils.hpp"
#include "platform/audio.hpp"
#include "platform/core.hpp"
#include "platform/input.hpp"
#include "platform/storage.hpp"
#include "platform/transition.hpp"
#include "toolkit/ui.hpp"

namespace puzzle {

namespace {

using platform::Dir;
using platform::GroupPtr;
using platform::ObjectPtr;
using platform::TouchEvent;
namespace audio = platform::audio;
namespace display = platform::display;
namespace transition = platform::transition;

// A board size and the three images of its button; a level's number is its place in kLevels, from
// 1.
struct Level {
    int columns, rows;
    const char *normal, *selected, *pressed;
};
constexpr std::array<Level, 3> kLevels = {{
    {2, 3, "minigame_button_11.png", "minigame_button_14.png", "minigame_button_13.png"},
    {3, 4, "minigame_button_21.png", "minigame_button_24.png", "minigame_button_23.png"},
    {4, 5, "minigame_button_31.png", "minigame_button_34.png", "minigame_button_33.png"},
}};

constexpr std::array<double, 3> kBounceScales = {1.1, 0.97, 1};
constexpr double kBounceStepMs = 150;
constexpr double kSlideMs = 200;
constexpr double kBackdropFadeMs = 800;
constexpr double kSolvedFadeMs = 500;
constexpr double kFlashMs = 500;
// This and the next time both count from the moment of solving: the flash runs from 500 to 1000 ms
// and the borders start to fade at 1500.
constexpr double kFlashAtMs = 500;
constexpr double kBordersAtMs = 1500;
constexpr double kWindowBand = 40;  // the window's frame pieces
constexpr double kTileBand = 20;    // a piece's border pieces

// One tile of the picture. tile_index is its home slot, counted from 1, and never changes; row and
// col are the cell it belongs to now and are updated before its glide starts. The missing piece is
// a full Piece too, hidden and marked empty_tile, so each cell has an entry.
struct Piece {
    GroupPtr group;
    platform::ImagePtr tile;
    int tile_index = 0;
    int row = 0, col = 0;
    bool empty_tile = false;
    GroupPtr borderGroup;
    transition::Handle border_transition;
};
using PiecePtr = std::shared_ptr<Piece>;

struct LevelButtons {
    ui::ButtonPtr normal, selected;
};

// pieces and slots hold the same objects in two orders, and slots has to agree with each piece's
// row and col whenever input is on. The handles and timers are kept so that destroyTiles can stop
// them.
struct State {
    // The snapshot, measured when taken.
    double w = 0, h = 0;
    // Picture geometry: piece size, pieces' area, and the window's top-left corner in the puzzle group.
    double pw = 0, ph = 0, W = 0, H = 0, ox = 0, oy = 0;

    GroupPtr root, content, puzzle, bar;
    std::array<LevelButtons, kLevels.size()> levels;
    std::vector<PiecePtr> pieces;  // by home slot
    std::vector<PiecePtr> slots;   // by the cell each piece is in now
    platform::RectPtr flash;

    transition::Handle bounce, flash_fade;
    platform::TimerHandle flash_timer, border_timer;

    // True only while the board waits for the player; off during the bounce, the shuffle, a slide
    // and after solving.
    bool input = false;
    int moves = 0;
    int steps = 0, target = 0;
    audio::SoundPtr win, slide;
    std::function<void()> onEnd;
};

// The puzzle's state for a run: the settings chosen last and the puzzle open now.
struct Run {
    Settings settings;
    State open;
};

Run& run_state() {
    static Run run;
    return run;
}

State& state() {
    return run_state().open;
}

Settings& module_settings() {
    return run_state().settings;
}

int channel() {
    return module_settings().sound_channel;
}

// ---- geometry ------------------------------------------------------------------------------------------

int slot_of(int row, int col) {
    // Slots count from 1, row by row: with 3 columns, row 2 and column 3 give 1 * 3 + 3 = 6.
    // Indexing the vectors therefore needs slot - 1.
    return (row - 1) * module_settings().columns + col;
}

// The left edge of a piece in the puzzle group, not its centre. It relies on ox and pw, so
// prepareTiles has to run first.
double cell_x(int col) {
    const State& st = state();
    return st.ox + module_settings().piece_origin_x + (col - 1) * (st.pw + module_settings().gap);
}

double cell_y(int row) {
    const State& st = state();
    return st.oy + module_settings().piece_origin_y + (row - 1) * (st.ph + module_settings().gap);
}

// Four corners and four stretched sides of `band` units around a box whose top-left is (x0, y0).
void ring(const GroupPtr& parent, const std::string& corner, const std::string& edge, double band, double x0,
          double y0, double box_w, double box_h) {
    const double in = band / 2, right = x0 + box_w - in, bottom = y0 + box_h - in;
    const double mid_x = x0 + box_w / 2, mid_y = y0 + box_h / 2;
    // Sides are shortened by a band at each end so they meet the corners: a box 300 wide with a
    // band of 40 has sides 220 long. The vertical sides are the same strip, made side_h long and
    // turned by 90 degrees.
    const double side_w = box_w - 2 * band, side_h = box_h - 2 * band;
    struct Part {
        const std::string& file;
        double x, y, length, rotation;
    };
    const Part parts[] = {
        {corner, x0 + in, y0 + in, band, 0}, {corner, right, y0 + in, band, 90},
        {corner, right, bottom, band, 180},  {corner, x0 + in, bottom, band, -90},
        {edge, mid_x, y0 + in, side_w, 0},   {edge, right, mid_y, side_h, 90},
        {edge, mid_x, bottom, side_w, 180},  {edge, x0 + in, mid_y, side_h, -90},
    };
    for (const Part& p : parts) {
        auto img = display::newImageRect(parent, p.file, p.length, band);
        img->x = p.x;
        img->y = p.y;
        img->rotation = p.rotation;
    }
}

// ---- sounds ----------------------------------------------------------------------------------------------

void playSlideSound() {
    audio::set_volume(channel(), 1);
    // Stopping the channel first makes each slide start its sound anew. The win sound uses the
    // same channel and cuts a slide sound off in the same way.
    audio::stop(channel());
    audio::play(state().slide, channel(), 0);
}

void playWinSound() {
    audio::stop(channel());
    audio::set_volume(channel(), 0.6);
    audio::play(state().win, channel(), 0);
}

// ---- moving pieces -------------------------------------------------------------------------------------

void swap_cells(Piece& a, Piece& b) {
    std::swap(a.row, b.row);
    std::swap(a.col, b.col);
}

// Moves a piece to the cell it now belongs to.
void glide(const PiecePtr& piece, double ms, std::function<void()> done) {
    transition::Params p;
    p.to = {{"x", cell_x(piece->col)}, {"y", cell_y(piece->row)}};
    p.time = ms;
    p.onComplete = [done = std::move(done)](const ObjectPtr&) { done(); };
    transition::to(piece->group, p);
}

// Lays a white rectangle centred over the pieces and fades it out; it removes itself at the end,
// and the handle lets destroyTiles cut it short.
void flashEffect() {
    State& st = state();
    const Settings& set = module_settings();
    st.flash = display::newRect(st.puzzle, st.ox + set.piece_origin_x + st.W / 2,
                                st.oy + set.piece_origin_y + st.H / 2, st.W, st.H);
    st.flash->setFillColor(1, 1, 1);
    transition::Params p;
    p.to = {{"alpha", 0}};
    p.time = kFlashMs;
    p.onComplete = [](const ObjectPtr& flash) { flash->removeSelf(); };
    st.flash_fade = transition::to(st.flash, p);
}

void fade_borders() {
    for (auto& piece : state().pieces) {
        transition::Params p;
        p.to = {{"alpha", 0}};
        p.time = kSolvedFadeMs;
        piece->border_transition = transition::to(piece->borderGroup, p);
    }
}

void onPuzzleSolved() {
    State& st = state();
    // Stays off from here on; only a new shuffle turns it on again.
    st.input = false;
    // The last piece is the missing one, as prepareTiles makes it. Its group was never moved on
    // screen during play, and a solved board puts the gap in its home cell, so showing it is
    // enough.
    const PiecePtr& missing = st.pieces.back();
    missing->group->isVisible = true;
    // The group becomes visible at once, with its border, while the picture fades in from nothing.
    missing->tile->alpha = 0;
    transition::Params p;
    p.to = {{"alpha", 1}};
    p.time = kSolvedFadeMs;
    transition::to(missing->tile, p);
    st.flash_timer = platform::timer_after(kFlashAtMs, [](const platform::TimerEvent&) {
        flashEffect();
        playWinSound();
    });
    st.border_timer =
        platform::timer_after(kBordersAtMs, [](const platform::TimerEvent&) { fade_borders(); });
}

// Solved when slot i + 1 holds the piece whose home is i + 1, for each slot; the gap is checked
// like the others.
void checkOrder() {
    const auto& slots = state().slots;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]->tile_index != static_cast<int>(i) + 1) return;
    onPuzzleSolved();
}

// The first neighbour of slot k that holds the missing piece, in the order left, right, above, below; 0 when
// none does.
int gap_beside(const Piece& piece) {
    const State& st = state();
    const Settings& set = module_settings();
    const int k = slot_of(piece.row, piece.col);
    // The first value of each pair guards the edges. With 2 columns, slot 3 is row 2, column 1:
    // slot 2 is one less but lies at the end of the row above, so it must not count. The guard
    // also keeps the index inside slots.
    const std::pair<bool, int> neighbours[] = {
        {piece.col > 1, k - 1},
        {piece.col < set.columns, k + 1},
        {piece.row > 1, k - set.columns},
        {piece.row < set.rows, k + set.columns},
    };
    for (auto [exists, slot] : neighbours)
        if (exists && st.slots[slot - 1]->empty_tile) return slot;
    return 0;
}

void slide_into(const PiecePtr& piece, int gap_slot) {
    State& st = state();
    const int k = slot_of(piece->row, piece->col);
    // The gap's piece takes the freed cell on paper only; just the visible piece is glided.
    swap_cells(*piece, *st.slots[gap_slot - 1]);
    glide(piece, kSlideMs, [] {
        // Input goes on before the check because a solved board switches it off again; the other
        // way round would leave a finished puzzle playable.
        state().input = true;
        checkOrder();
    });
    // Done at once, not when the glide ends, so checkOrder finds the new order when it runs.
    std::swap(st.slots[k - 1], st.slots[gap_slot - 1]);
    // Counts only the player's slides; the shuffle leaves it alone.
    st.moves += 1;
    playSlideSound();
}

bool moveTile(const std::weak_ptr<Piece>& weak, const TouchEvent& ev) {
    auto piece = weak.lock();
    if (!piece) return true;
    if (ev.phase == "began") {
        // Holds the touch on this tile, so its end is reported here even if the finger has left
        // the tile.
        platform::input::set_focus(piece->tile, ev.id);
        return true;
    }
    if (ev.phase != "ended" && ev.phase != "cancelled") return true;
    // Released before input is tested, so a touch that ends during a glide does not keep the
    // focus.
    platform::input::set_focus(nullptr, ev.id);
    State& st = state();
    if (!st.input) return true;
    // Closed before the gap is looked for; slide_into opens it when the glide ends, and a tile
    // with no gap beside it opens it again right away.
    st.input = false;
    if (int gap = gap_beside(*piece))
        slide_into(piece, gap);
    else
        st.input = true;
    return true;
}

// ---- the shuffle ----------------------------------------------------------------------------------------

void onShuffleComplete() {
    audio::stop(channel());
    // The first moment at which the player can move a tile.
    state().input = true;
}

// One step of the gap's walk: a true grid neighbour of the gap, never the cell it has just left, slides in.
void shuffleStep(int e, int p) {
    State& st = state();
    const Settings& set = module_settings();
    if (st.steps >= st.target) return onShuffleComplete();
    // Turns a slot back into its cell: with 3 columns, slot 6 gives row 5 / 3 + 1 = 2 and column 5
    // % 3 + 1 = 3.
    const int row = (e - 1) / set.columns + 1, col = (e - 1) % set.columns + 1;
    const std::pair<bool, int> neighbours[] = {
        {row > 1, e - set.columns},
        {row < set.rows, e + set.columns},
        {col > 1, e - 1},
        {col < set.columns, e + 1},
    };
    // Never empty when the board has at least 2 columns and 2 rows: even a corner has two
    // neighbours, and at most one is ruled out as p. A board with a single row or column breaks
    // this.
    std::vector<int> candidates;
    for (auto [exists, slot] : neighbours)
        if (exists && slot != p) candidates.push_back(slot);
    const int chosen = candidates[platform::random().upto(static_cast<int>(candidates.size())) - 1];
    PiecePtr piece = st.slots[chosen - 1];
    swap_cells(*piece, *st.slots[e - 1]);
    st.steps += 1;
    glide(piece, set.shuffle_step_time, [chosen, e] {
        auto& slots = state().slots;
        // Unlike in slide_into, slots is swapped only after the glide. That is fine while input is
        // off, but it must precede the next step, which looks up pieces by slot. The gap is then
        // at chosen and has just left e.
        std::swap(slots[chosen - 1], slots[e - 1]);
        shuffleStep(chosen, e);
    });
}

void shuffle() {
    State& st = state();
    const Settings& set = module_settings();
    platform::random().seed(static_cast<uint64_t>(platform::now_ms()));
    const int n = set.columns * set.rows;
    // The number of slides grows with the board: a 2 x 3 board with a factor of 2.1 gives 12.6,
    // rounded up to 13.
    st.target = static_cast<int>(std::ceil(n * set.shuffle_factor));
    st.steps = 0;
    // The walk begins at slot n because the pieces have just been laid out in home order and the
    // last one is missing.
    shuffleStep(n, 0);
    audio::stop(channel());
    audio::set_volume(channel(), 0.4);
    // Accompanies the whole walk; onShuffleComplete stops it.
    audio::play(st.slide, channel(), -1);
}

// Each scale starts the next when it is reached, and after the last one, 450 ms in all, the
// shuffle takes over. The handle in state lets destroyTiles break the chain, or an old bounce
// could start a second shuffle on a new board.
void bounce_step(size_t i) {
    if (i == kBounceScales.size()) return shuffle();
    transition::Params p;
    p.to = {{"xScale", kBounceScales[i]}, {"yScale", kBounceScales[i]}};
    p.time = kBounceStepMs;
    p.onComplete = [i](const ObjectPtr&) { bounce_step(i + 1); };
    state().bounce = transition::to(state().puzzle, p);
}

// The window pops up from its current scale, then the shuffle starts.
void bounceEffect() {
    bounce_step(0);
}

// ---- building ------------------------------------------------------------------------------------------

// Whole-pixel frames, so the sheet stays valid whatever the snapshot's size.
platform::SheetPtr cut_snapshot() {
    const State& st = state();
    const Settings& set = module_settings();
    // Rounding down keeps each frame inside the picture: a snapshot 401 wide in 2 columns gives
    // frames of 200, and the last pixel column is not used.
    const int fw = static_cast<int>(std::floor(st.w / set.columns));
    const int fh = static_cast<int>(std::floor(st.h / set.rows));
    std::vector<platform::Frame> frames;
    // Cut row by row, so that frame number, home slot and tile_index are the same number.
    for (int r = 0; r < set.rows; ++r)
        for (int c = 0; c < set.columns; ++c) frames.push_back({c * fw, r * fh, fw, fh});
    return display::newImageSheet(set.snapshot_name, Dir::Temporary, std::move(frames));
}

PiecePtr make_piece(const platform::SheetPtr& sheet, int index, bool missing) {
    const State& st = state();
    auto piece = std::make_shared<Piece>();
    piece->tile_index = index;
    // Has no parent yet; displayTiles puts it into the puzzle group.
    piece->group = std::make_shared<platform::Group>();
    piece->tile = display::newImageRect(piece->group, sheet, index, st.pw, st.ph);
    // The tile is placed by its centre, so the group's origin becomes the piece's top-left corner,
    // which is what cell_x and cell_y give.
    piece->tile->x = st.pw / 2;
    piece->tile->y = st.ph / 2;
    piece->borderGroup = display::newGroup(piece->group);
    ring(piece->borderGroup, "tile_corner_1.png", "tile_edge_1.png", kTileBand, 0, 0, st.pw, st.ph);
    piece->empty_tile = missing;
    if (missing) {
        piece->tile->alpha = 0;
        piece->group->isVisible = false;
    } else {
        // A strong pointer in the listener would close a cycle, since the piece owns the tile that
        // owns the listener. The missing piece gets no listener at all.
        std::weak_ptr<Piece> weak = piece;
        piece->tile->addTouchListener([weak](const TouchEvent& ev) { return moveTile(weak, ev); });
    }
    return piece;
}

void prepareTiles() {
    State& st = state();
    const Settings& set = module_settings();
    const auto& m = display::metrics();
    // The larger ratio wins, so the picture fits on both axes and keeps its shape. For a 640 x 960
    // snapshot on 320 x 480 content the ratios are 640 / 220 = 2.91 and 960 / 380 = 2.53, giving a
    // picture 220 x 330, and 110 x 110 pieces at 2 x 3.
    const double s = std::max(st.w / (m.contentWidth - 100), st.h / (m.contentHeight - 100));
    st.pw = st.w / set.columns / s;
    st.ph = st.h / set.rows / s;
    st.W = set.columns * st.pw;
    st.H = set.rows * st.ph;
    // Puts the group's origin at the window's centre, so the bounce scales around the middle: a
    // picture 220 wide gives -(220 + 80) / 2 = -150.
    st.ox = -(st.W + 2 * kWindowBand) / 2;
    st.oy = -(st.H + 2 * kWindowBand) / 2;
    auto sheet = cut_snapshot();
    const int n = set.columns * set.rows;
    st.pieces.clear();
    for (int i = 1; i <= n; ++i) st.pieces.push_back(make_piece(sheet, i, i == n));
}

// Starts with each piece in its home slot and sets the three records of its place together: slots,
// row and col, and the position on screen.
void displayTiles() {
    State& st = state();
    const Settings& set = module_settings();
    st.slots = st.pieces;
    for (int r = 1; r <= set.rows; ++r)
        for (int c = 1; c <= set.columns; ++c) {
            const PiecePtr& piece = st.slots[slot_of(r, c) - 1];
            piece->row = r;
            piece->col = c;
            piece->group->x = cell_x(c);
            piece->group->y = cell_y(r);
            st.puzzle->insert(piece->group);
        }
}

ui::ButtonPtr image_button(const GroupPtr& parent, const std::string& normal, const std::string& pressed,
                           double w, double h, std::function<void()> on_release) {
    ui::ButtonParams p;
    p.defaultSrc = normal;
    p.overSrc = pressed;
    p.defaultX = p.overX = w;
    p.defaultY = p.overY = h;
    p.multiClick = true;
    p.onRelease = [on_release = std::move(on_release)](const TouchEvent&) {
        on_release();
        return true;
    };
    return ui::newButton(p, parent);
}

// Built once per game. The picture's total size depends on the snapshot and not on the columns and
// rows, so a level change can keep this window and replace only the pieces.
void createWindow() {
    State& st = state();
    const double box_w = st.W + 2 * kWindowBand, box_h = st.H + 2 * kWindowBand;
    auto main = display::newImageRect(st.puzzle, "window_main_1.png", st.W, st.H);
    main->x = st.ox + box_w / 2;
    main->y = st.oy + box_h / 2;
    ring(st.puzzle, "window_corner_1.png", "window_edge_1.png", kWindowBand, st.ox, st.oy, box_w, box_h);
    auto close = image_button(st.puzzle, "menu_close_11.png", "menu_close_12.png", 44, 44, [] { destroy(); });
    // The button's centre is the centre of the frame's top-right corner piece.
    close->x = st.ox + box_w - kWindowBand / 2;
    close->y = st.oy + kWindowBand / 2;
}

// Both buttons of a level lie on the same spot and one of them is shown. A number outside 1 to 3
// leaves all levels looking unselected.
void selectLevelButton(int level) {
    auto& levels = state().levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        const bool selected = static_cast<int>(i) + 1 == level;
        levels[i].selected->isVisible = selected;
        levels[i].normal->isVisible = !selected;
    }
}

// Stops what could still act on the old pieces before dropping them. A bounce, glide or timer left
// running would call back into state, which by then may hold another board.
void destroyTiles() {
    State& st = state();
    st.bounce.cancel();
    st.flash_fade.cancel();
    st.flash_timer.cancel();
    st.border_timer.cancel();
    if (st.flash) st.flash->removeSelf();
    st.flash.reset();
    for (auto& piece : st.pieces) {
        transition::cancel(piece->group.get());
        transition::cancel(piece->tile.get());
        piece->border_transition.cancel();
        piece->group->removeSelf();
    }
    st.pieces.clear();
    st.slots.clear();
}

void restartGame(int columns, int rows) {
    State& st = state();
    audio::stop(channel());
    st.input = false;
    st.moves = 0;
    // Has to come before the new size and pieces are set, while the old pieces and their
    // animations can still be reached.
    destroyTiles();
    // Set before prepareTiles, since the geometry, the cutting and slot_of read the size from the
    // settings.
    module_settings().columns = columns;
    module_settings().rows = rows;
    prepareTiles();
    displayTiles();
    // A bounce cut short may have left the window at some other scale.
    st.puzzle->xScale = st.puzzle->yScale = 1;
    bounceEffect();
}

void generateButtonBar() {
    State& st = state();
    st.bar = std::make_shared<platform::Group>();
    // Inserted at the first place, so the bar lies behind the window, which overlaps it during the
    // bounce.
    st.content->insert(1, st.bar);
    st.bar->x = -st.W / 2;
    // The lower edge of the window's frame.
    st.bar->y = st.H / 2 + kWindowBand;
    // The bar is laid out for a picture 266 wide and scaled to the real one. At 266 the centres
    // are 41, 133 and 225, which leaves gaps of 10 between buttons 82 wide.
    const double f = st.W / 266;
    const std::array<double, 3> xs = {41 * f, st.W / 2, st.W - 41 * f};
    for (size_t i = 0; i < kLevels.size(); ++i) {
        const Level& level = kLevels[i];
        const int number = static_cast<int>(i) + 1;
        auto pick = [number, level] {
            selectLevelButton(number);
            restartGame(level.columns, level.rows);
        };
        auto make = [&](const char* image) {
            auto b = image_button(st.bar, image, level.pressed, 82, 46, pick);
            b->xScale = b->yScale = f;
            b->x = xs[i];
            b->y = 23 * f;
            return b;
        };
        st.levels[i] = {make(level.normal), make(level.selected)};
    }
}

void destroyButtonBar() {
    State& st = state();
    if (st.bar) st.bar->removeSelf();
    st.bar.reset();
    // Drops the button pointers too, which would otherwise outlive the bar they belonged to.
    st.levels = {};
}

// Takes each touch that reaches the backdrop, so nothing beneath the puzzle reacts while it is
// open.
bool onBgTouch(const TouchEvent&) {
    return true;
}

void make_backdrop() {
    State& st = state();
    auto backdrop = display::newImageRect(st.root, "promotion_bg.png", 360, 570);
    backdrop->alpha = 0;
    backdrop->isHitTestable = true;  // swallows touches while it is still fading in
    backdrop->addTouchListener(onBgTouch);
    transition::Params p;
    p.to = {{"alpha", 1}};
    p.time = kBackdropFadeMs;
    transition::to(backdrop, p);
}

}  // namespace

const Settings& settings() {
    return module_settings();
}

// Captures the view to a file and loads it back only to measure it. Both the size and the file are
// used up by one game, since destroy clears them, so each game needs a new snapshot.
void takeSnapshot(const ObjectPtr& view) {
    State& st = state();
    Settings& set = module_settings();
    set.snapshot_name = utils::number_text(platform::now_ms()) + ".jpg";
    display::capture_to_file(view, set.snapshot_name, Dir::Temporary);
    auto picture = display::newImage(nullptr, set.snapshot_name, Dir::Temporary);
    // A picture that could not be loaded counts as size 0, which startGame refuses.
    st.w = picture->placeholder ? 0 : picture->width();
    st.h = picture->placeholder ? 0 : picture->height();
    picture->removeSelf();
}

bool startGame(std::optional<int> columns, std::optional<int> rows, std::optional<int> level,
               const GroupPtr& parent, std::function<void()> onEnd) {
    State& st = state();
    Settings& set = module_settings();
    // Refuses before anything is built or stored, so on false the caller's onEnd is not kept
    // either.
    if (st.w <= 0 || st.h <= 0 || !platform::storage::exists(set.snapshot_name, Dir::Temporary)) {
        platform::log("puzzle: no snapshot to cut");
        return false;
    }
    if (onEnd) st.onEnd = std::move(onEnd);
    // Both must be given to count; otherwise the size used last stays.
    if (columns && rows) {
        set.columns = *columns;
        set.rows = *rows;
    }
    st.win = audio::load_sound("win" + utils::get_sfx_suffix());
    st.slide = audio::load_sound("slide_short" + utils::get_sfx_suffix());
    st.input = false;
    st.moves = 0;

    const auto& m = display::metrics();
    st.root = display::newGroup(parent);
    st.root->x = m.contentCenterX;
    st.root->y = m.contentCenterY;
    make_backdrop();
    st.content = display::newGroup(st.root);
    st.puzzle = display::newGroup(st.content);
    // Hidden while it is being filled, then shown at a tenth of its size, from where the bounce
    // makes it pop up.
    st.puzzle->isVisible = false;

    prepareTiles();
    // Before displayTiles, so the pieces are inserted later and lie over the window's main
    // picture.
    createWindow();
    displayTiles();
    generateButtonBar();
    // Only marks a button; the board's size comes from columns and rows, and the caller has to
    // keep the two in step.
    selectLevelButton(level.value_or(1));

    // Scales the window and the button bar together; the backdrop hangs on root and keeps its
    // size.
    st.content->xScale = st.content->yScale = set.puzzle_scale;
    st.puzzle->xScale = st.puzzle->yScale = 0.1;
    st.puzzle->isVisible = true;
    bounceEffect();
    return true;
}

void destroy() {
    State& st = state();
    // With no puzzle open this does nothing, so a second call neither frees the sounds again nor
    // repeats onEnd.
    if (!st.root) return;
    destroyButtonBar();
    destroyTiles();
    st.root->removeSelf();
    audio::stop(channel());
    audio::free_sound(st.win);
    audio::free_sound(st.slide);
    platform::storage::remove(module_settings().snapshot_name, Dir::Temporary);
    // Moved out and called only after the state is cleared, so the callback may take a snapshot or
    // start a new puzzle without this reset wiping it.
    auto onEnd = std::move(st.onEnd);
    st = State{};
    if (onEnd) onEnd();
}

Status status() {
    const State& st = state();
    Status s;
    s.open = st.root != nullptr;
    s.columns = module_settings().columns;
    s.rows = module_settings().rows;
    // Lists, cell by cell, the home number of the piece lying there: 1 to n in order when solved,
    // with n standing for the gap.
    for (auto& piece : st.slots) s.slots.push_back(piece->tile_index);
    s.input = st.input;
    s.moves = st.moves;
    return s;
}

void reset() {
    // Drops settings and state alike, without calling onEnd or removing the puzzle from the
    // screen; an open puzzle needs destroy first.
    run_state() = Run{};
}

}  // namespace puzzle
