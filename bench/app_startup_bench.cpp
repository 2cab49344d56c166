// Process start to the title scene's first drawn frame: the real `tavrello` program, headless, on an empty
// documents directory each time, so start-up creates the session and loads the five start-up sounds. Beside
// it, in the same iterations, the floor: a program that only starts SDL's offscreen video with the OpenGL
// renderer and reads one frame back. The counters are the medians of both and their ratio. The argument is
// the virtual time waited before the frame is saved: 0 for the very first frame (the title scene is in place
// but still transparent: it fades in), 400 for the first frame showing the whole title.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs the command and returns its wall time in ms, or a negative number when it failed.
template <class Run>
double timed_ms(Run run) {
    auto start = std::chrono::steady_clock::now();
    if (run().status != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The medians of the game's and the bare program's times, and their ratio, as the benchmark's counters.
void report_side_by_side(benchmark::State& state, const std::vector<double>& game,
                         const std::vector<double>& bare) {
    double g = median(game), b = median(bare);
    state.counters["title_ms"] = g;
    state.counters["bare_sdl_ms"] = b;
    state.counters["ratio"] = b > 0 ? g / b : 0;
}

void BM_ProcessStartToTitleFrame(benchmark::State& state) {
    harness::TempDir dir("tavrello-startup-bench");
    fs::path script = dir / "first_frame.txt";
    std::ofstream out(script);
    if (state.range(0) > 0) out << "wait " << state.range(0) << "\n";
    out << "screenshot " << (dir / "title.png").string() << "\n";
    out.close();
    std::string documents = (dir / "documents").string();
    const std::vector<std::string> args = {"--headless", "--script", script.string(), "--documents",
                                           documents};
    std::vector<double> game, bare;
    for (auto _ : state) {
        fs::remove_all(documents);
        double bare_ms = timed_ms(
            [] { return harness::run_command({BARE_START_BINARY}, {.env = {"SDL_VIDEODRIVER=offscreen"}}); });
        double game_ms = timed_ms([&] { return harness::run_program(args); });
        if (bare_ms < 0 || game_ms < 0) {
            state.SkipWithError(bare_ms < 0 ? "the bare SDL start failed"
                                            : "tavrello did not draw its title scene");
            break;
        }
        bare.push_back(bare_ms);
        game.push_back(game_ms);
        state.SetIterationTime(game_ms / 1000);
    }
    report_side_by_side(state, game, bare);
}
BENCHMARK(BM_ProcessStartToTitleFrame)
    ->Arg(0)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// The same in a window on the X display (run under Xvfb): the window's start to its first frame saved (the
// window's clock is the wall's, so it does not wait for the fade), beside the bare program opening a shown
// window there.
void BM_WindowStartToTitleFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display: run the benchmarks under xvfb-run");
        return;
    }
    harness::TempDir dir("tavrello-window-bench");
    fs::path script = dir / "first_frame.txt";
    std::ofstream(script) << "screenshot " << (dir / "title.png").string() << "\nquit\n";
    std::string documents = (dir / "documents").string();
    const std::vector<std::string> args = {"--script", script.string(), "--documents", documents};
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    std::vector<double> game, bare;
    for (auto _ : state) {
        fs::remove_all(documents);
        double bare_ms = timed_ms([&] {
            return harness::run_command({BARE_START_BINARY, "--window"}, {.env = env});
        });
        double game_ms = timed_ms([&] { return harness::run_program(args, {.env = env}); });
        if (bare_ms < 0 || game_ms < 0) {
            state.SkipWithError(bare_ms < 0 ? "the bare SDL window failed"
                                            : "tavrello's window did not draw");
            break;
        }
        bare.push_back(bare_ms);
        game.push_back(game_ms);
        state.SetIterationTime(game_ms / 1000);
    }
    report_side_by_side(state, game, bare);
}
BENCHMARK(BM_WindowStartToTitleFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
