// Process start to the title scene's first drawn frame: the real `tavrello` program, headless, on an empty
// documents directory each time, so start-up creates the session and loads the five start-up sounds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

void BM_ProcessStartToTitleFrame(benchmark::State& state) {
    harness::TempDir dir("tavrello-startup-bench");
    fs::path script = dir / "first_frame.txt";
    std::ofstream(script) << "screenshot " << (dir / "title.png").string() << "\n";
    std::string documents = (dir / "documents").string();
    const std::vector<std::string> args = {"--headless", "--script", script.string(), "--documents",
                                           documents};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(documents);
        state.ResumeTiming();
        if (harness::run_program(args).status != 0) {
            state.SkipWithError("tavrello did not draw its title scene");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartToTitleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
