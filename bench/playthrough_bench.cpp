// The play-through's memory and its slowest frame.
//
// BM_PlaythroughPeakMemory runs the real `tavrello` on assets/playthrough.script and the bare SDL start
// program, and reports both peak resident memories. BM_PlaythroughFrames plays the same script in this
// process with every frame drawn, as the window draws them, and reports the slowest frame's main-thread CPU
// time with its scene (and the ten slowest, each split into update and drawing), and the resident memory on
// the first title visit and after returning to it (all of it, and the growth of what is not a mapped file:
// the libraries' code paged in as more of it runs is not).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/composer.hpp"
#include "platform/internal/driver.hpp"
#include "platform/internal/render.hpp"
#include "platform/program.hpp"
#include "root/root.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(TAVRELLO_SOURCE_DIR) / "assets" / "playthrough.script";

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long own_peak_kb() {
    std::ifstream in("/proc/self/status");
    for (std::string word; in >> word;)
        if (word == "VmHWM:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
    return 0;
}

void BM_PlaythroughPeakMemory(benchmark::State& state) {
    harness::TempDir dir("tavrello-memory-bench");
    std::vector<double> game, bare;
    for (auto _ : state) {
        fs::remove_all(dir / "documents");
        auto b = harness::run_command({BARE_START_BINARY}, {.env = {"SDL_VIDEODRIVER=offscreen"}});
        auto g = harness::run_program(
            {"--headless", "--documents", (dir / "documents").string(), "--script", kScript.string()},
            {.dir = dir.path()});
        if (b.status != 0 || g.status != 0) {
            state.SkipWithError(b.status != 0 ? "the bare SDL start failed" : g.output.c_str());
            break;
        }
        // A program's peak counts at least this process's own peak when it was started.
        if (own_peak_kb() >= std::min(b.peak_rss_kb, g.peak_rss_kb)) {
            state.SkipWithError("this process is too large to measure from: run the benchmark on its own");
            break;
        }
        bare.push_back(b.peak_rss_kb / 1024.0);
        game.push_back(g.peak_rss_kb / 1024.0);
    }
    double g = median(game), b = median(bare);
    state.counters["peak_MB"] = g;
    state.counters["bare_sdl_peak_MB"] = b;
    state.counters["over_bare_MB"] = g - b;
}
BENCHMARK(BM_PlaythroughPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Resident {
    double all_mb = 0;
    double anonymous_mb = 0;  // without the pages of mapped files (libraries' code, fonts)
};

Resident resident() {
    long pages = 0, resident = 0, file_backed = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident >> file_backed;
    double page_mb = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
    return {resident * page_mb, (resident - file_backed) * page_mb};
}

void finish_drawing() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    if (!renderer) return;
    uint32_t pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
}

// One frame's main-thread CPU time: its update (input to the last pump) and its drawing.
struct FrameTime {
    double update_ms = 0, draw_ms = 0;
    std::string scene;
    uint64_t frame = 0;
    double ms() const { return update_ms + draw_ms; }
};

// What one run of the script saw, frame by frame.
struct FrameWatch {
    bool on = false;
    double frame_start = 0;
    std::vector<FrameTime> frames;
    bool left_title = false;
    Resident first_title, last;
    std::string last_scene;

    void start_frame() { frame_start = thread_cpu_ms(); }
    // After the frame's own work: draws it (headless draws only for screenshots) and reads a pixel back, so
    // that the rasteriser finishes the frame as the window's swap would, then takes its measure.
    void end_frame() {
        if (!on) return;
        double updated = thread_cpu_ms();
        platform::render::draw_frame();
        finish_drawing();
        std::string scene = platform::composer::getSceneName();
        frames.push_back(
            {updated - frame_start, thread_cpu_ms() - updated, scene, platform::runtime().frame_count()});
        last = resident();
        if (scene == "menu" && !left_title) first_title = last;
        if (scene != "menu" && !scene.empty()) left_title = true;
        last_scene = scene;
    }
    // The slowest first.
    std::vector<FrameTime> slowest(size_t n) const {
        std::vector<FrameTime> sorted = frames;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.ms() > b.ms(); });
        sorted.resize(std::min(n, sorted.size()));
        return sorted;
    }
};

std::string fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// "game 96: 15.8 ms (update 1.4, draw 14.4)"
std::string describe(const FrameTime& f) {
    return f.scene + " " + std::to_string(f.frame) + ": " + fixed(f.ms()) + " ms (update " +
           fixed(f.update_ms) + ", draw " + fixed(f.draw_ms) + ")";
}

FrameWatch& watch() {
    static FrameWatch w;
    static bool hooked = false;
    if (!hooked) {
        // The frame's first and last work; the platform's own input pump runs before the first.
        platform::add_frame_phase(platform::Phase::Input, [] { watch().start_frame(); });
        platform::add_frame_phase(platform::Phase::Draw, [] { watch().end_frame(); });
        hooked = true;
    }
    return w;
}

void BM_PlaythroughFrames(benchmark::State& state) {
    std::vector<std::string> lines;
    std::ifstream in(kScript);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("screenshot", 0) != 0) lines.push_back(line);  // every frame is drawn anyway
    std::vector<double> slowest, first_title, returned, returned_anonymous;
    std::map<std::string, int> slowest_scenes;
    std::vector<FrameTime> last_slowest;
    for (auto _ : state) {
        harness::TempDir dir("tavrello-frames-bench");
        platform::LaunchOptions launch;
        platform::parse_command_line({"--headless", "--documents", (dir / "documents").string()}, launch);
        launch.config.temporary_dir = (dir / "tmp").string();
        if (!platform::apply_launch_options(launch).empty() || !platform::start_platform(launch.config)) {
            state.SkipWithError("the headless platform did not start");
            break;
        }
        FrameWatch& w = watch();
        w = FrameWatch{};
        w.on = true;
        platform::guarded("start-up", root::start_game);
        std::string err;
        for (const auto& line : lines)
            if (!(err = platform::driver::run_line(line)).empty()) break;
        w.on = false;
        platform::stop_platform();
        if (!err.empty() || w.last_scene != "menu") {
            state.SkipWithError(err.empty() ? "the play-through did not return to the title" : err.c_str());
            break;
        }
        last_slowest = w.slowest(10);
        if (last_slowest.empty()) {
            state.SkipWithError("the play-through drew no frame");
            break;
        }
        const FrameTime& top = last_slowest.front();
        slowest.push_back(top.ms());
        slowest_scenes[top.scene + " (frame " + std::to_string(top.frame) + ")"]++;
        first_title.push_back(w.first_title.all_mb);
        returned.push_back(w.last.all_mb);
        returned_anonymous.push_back(w.last.anonymous_mb - w.first_title.anonymous_mb);
    }
    state.counters["slowest_frame_ms"] = median(slowest);
    state.counters["first_title_MB"] = median(first_title);
    state.counters["returned_title_MB"] = median(returned);
    state.counters["returned_over_first_MB"] = median(returned) - median(first_title);
    state.counters["returned_over_first_anon_MB"] = median(returned_anonymous);
    std::string label;
    for (auto& [scene, n] : slowest_scenes) label += (label.empty() ? "slowest in " : ", ") + scene;
    // Mending the slowest frame moves the maximum to the next: the last run's ten slowest, with their split.
    for (size_t i = 0; i < last_slowest.size(); ++i)
        label += (i ? "; " : "; ten slowest: ") + describe(last_slowest[i]);
    state.SetLabel(label);
}
BENCHMARK(BM_PlaythroughFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
