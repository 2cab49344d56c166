// Process start to the title scene's first drawn frame: the real `tavrello` program, headless, on an empty
// documents directory each time, so start-up creates the session and loads the five start-up sounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void BM_ProcessStartToTitleFrame(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("tavrello-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "first_frame.txt";
    std::ofstream(script) << "screenshot " << (dir / "title.png").string() << "\n";
    std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "tavrello").string();
    std::string documents = (dir / "documents").string();
    std::vector<std::string> args = {program,         "--headless",  "--script",
                                     script.string(), "--documents", documents};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(documents);
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tavrello did not draw its title scene");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ProcessStartToTitleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
