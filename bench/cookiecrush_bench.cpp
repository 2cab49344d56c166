// The match-3 board's cost, headless: one cascade step of the 6 x 7 board (the line test, the removal of a
// line of three with its "+1" labels, the drop and the refill with their tweens), and the line test alone.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "minigames/cookiecrush.hpp"
#include "platform/composer.hpp"
#include "platform/program.hpp"
#include "platform/transition.hpp"
#include "root/root.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace cookiecrush;
namespace fs = std::filesystem;

// No line but the row of three 1s at the bottom left.
constexpr std::array<std::array<int, kColumns>, kRows> kOneLine = {{
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 2, 3, 4, 5, 1},
    {3, 4, 5, 1, 2, 3},
    {1, 1, 1, 4, 5, 1},
}};

// The game open over the title scene with its board built.
bool open_game(const fs::path& dir) {
    platform::Config c;
    c.headless = true;
    c.documents_dir = (dir / "documents").string();
    c.temporary_dir = (dir / "tmp").string();
    if (!platform::start_platform(c)) return false;
    root::start_game();
    platform::runtime().advance(600);
    platform::composer::showOverlay("cookiecrush_scene", {"crossFade", 200, {}, true});
    platform::runtime().advance(3600);
    return status().board;
}

void BM_CascadeStep(benchmark::State& state) {
    harness::TempDir dir;
    if (!open_game(dir.path())) {
        state.SkipWithError("the game did not open");
        return;
    }
    const Grid board = grid_from_rows(kOneLine);
    for (auto _ : state) {
        state.PauseTiming();
        platform::cancel_all_timers();
        platform::transition::cancel_all();
        set_board(board);
        // One frame lets the loop drop what was cancelled, so every step starts from the same state.
        platform::runtime().run_frame();
        state.ResumeTiming();
        check_matches(0);
        drop_gems();
        refill_columns();
    }
    platform::stop_platform();
}
BENCHMARK(BM_CascadeStep)->Unit(benchmark::kMicrosecond);

void BM_LineTest(benchmark::State& state) {
    const Grid board = grid_from_rows(kOneLine);
    for (auto _ : state) benchmark::DoNotOptimize(find_matches(board));
}
BENCHMARK(BM_LineTest)->Unit(benchmark::kMicrosecond);

}  // namespace
