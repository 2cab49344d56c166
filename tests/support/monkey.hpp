// The monkey: seeded random taps, drags, back keys, waits, suspends with any time away and alert answers,
// written as script lines so that any run can be replayed, shrunk and kept as a regression script. It
// runs in the process of whoever calls it, on a platform and game already started (the harness, or the
// `tavrello_monkey` command's child processes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace monkey {

// Makes the random events of one seed, for a content area of w x h; taps and drags reach beyond it.
class Generator {
  public:
    Generator(uint64_t seed, double width, double height);
    // The next script line. An alert answer is given only while an alert is open (`alert_buttons` is the
    // oldest open alert's button count, 0 for none), so a recorded run replays through the strict runner.
    std::string next(int alert_buttons);

  private:
    double x();
    double y();
    double uniform(double lo, double hi);

    std::mt19937_64 rng_;
    double w_, h_;
    bool suspended_ = false;
};

// What a run reached, and its first fault (empty when none).
struct Outcome {
    std::string failure;
    bool refused = false;  // a line the script runner refused (a replay that no longer fits the game)
    long lines_run = 0;
    std::map<std::string, long> scenes;  // scene name -> times entered
    std::map<std::string, long> hooks;   // ad hook -> times asked
};

// Runs `lines` through the script runner, then `events` monkey lines. Every line is passed to `record`
// before it runs (so a crash leaves it on disk). A refused line or an `error` in the trace ends the run.
Outcome run(const std::vector<std::string>& lines, long events, uint64_t seed,
            const std::function<void(const std::string&)>& record = {});

// What a finished run left in a documents directory that a player would suffer from: a file the game
// reads back that does not decode as the game reads it, or a writer's temporary file. Empty when sound.
std::string check_documents(const std::filesystem::path& documents);

// A short sublist of `lines` that still `fails`, found by removing ever smaller chunks (at most
// `max_tries` calls of `fails`). `lines` itself must fail.
std::vector<std::string> shrink(std::vector<std::string> lines,
                                const std::function<bool(const std::vector<std::string>&)>& fails,
                                int max_tries = 300);

// The first `count` lines of a script that a replay may use: comments, blank lines, screenshots and
// `quit` are left out.
std::vector<std::string> script_prefix(const std::filesystem::path& script, size_t count);

}  // namespace monkey
