// `tavrello_monkey`: many seeded monkey runs of the whole game, headless, each in a child process of its
// own so that a crash or a sanitizer report ends only that run. A failing run is shrunk to a short script
// that fails the same way and kept beside the runs; the screens and ad hooks reached are summed up.
//
//   tavrello_monkey [--seed S] [--runs R] [--events N] [--jobs J] [--targets play,amazon,itunes]
//                   [--screens 640x960,768x1024] [--prefix-from SCRIPT,...] [--out DIR]
//   tavrello_monkey --replay FILE     runs a kept script (its first line holds the run's options)
#include "support/monkey.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core.hpp"
#include "platform/program.hpp"
#include "root/root.hpp"

namespace fs = std::filesystem;

namespace {

struct Options {
    uint64_t seed = 1;
    long runs = 8;
    long events = 2000;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> targets{"play", "amazon", "itunes"};
    std::vector<std::string> screens{"640x960", "768x1024", "1080x2340", "1536x2048"};
    std::vector<std::string> prefix_scripts;
    fs::path out = "monkey-runs";
    std::string replay;
};

// One run: the launch options (recorded as the first line of its script), the prefix and the events.
struct Run {
    uint64_t seed = 0;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    long events = 0;
    fs::path dir;
};

// Exit statuses of a child: passed, failed (error, damaged file), or a line refused (a shrink candidate
// that no longer replays, which is not the failure being shrunk).
enum Status { kPassed = 0, kFailed = 1, kRefused = 3, kNoStart = 4 };

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');)
        if (!piece.empty()) out.push_back(piece);
    return out;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Runs in the child: starts the platform and the game on the run's own folders, plays, checks, reports.
[[noreturn]] void play(const Run& run, bool record) {
    fs::create_directories(run.dir);
    platform::LaunchOptions launch;
    std::string err = platform::parse_command_line(run.args, launch);
    if (err.empty()) err = platform::apply_launch_options(launch);
    if (!err.empty()) {
        std::cerr << "monkey: " << err << "\n";
        _exit(kNoStart);
    }
    platform::Config& c = launch.config;
    c.headless = true;
    c.documents_dir = (run.dir / "documents").string();
    c.temporary_dir = (run.dir / "tmp").string();
    if (!platform::start_platform(c)) _exit(kNoStart);
    platform::trace().set_keep_in_memory(true);
    platform::guarded("start-up", root::start_game);
    std::ofstream script;
    if (record) {
        script.open(run.dir / "run.script");
        script << "# " << join(run.args) << "\n";
    }
    monkey::Outcome outcome = monkey::run(run.lines, run.events, run.seed, [&](const std::string& line) {
        if (record) script << line << std::endl;  // flushed: a crash leaves every line that ran
    });
    std::string damaged = outcome.failure.empty() ? monkey::check_documents(c.documents_dir) : "";
    platform::stop_platform();
    if (outcome.failure.empty() && damaged.empty()) damaged = monkey::check_documents(c.documents_dir);
    std::ofstream summary(run.dir / "summary.json");
    platform::Json s{{"lines", outcome.lines_run},
                     {"failure", outcome.failure.empty() ? damaged : outcome.failure},
                     {"scenes", outcome.scenes},
                     {"hooks", outcome.hooks}};
    summary << s.dump() << "\n";
    summary.close();
    if (outcome.refused) _exit(kRefused);
    _exit(outcome.failure.empty() && damaged.empty() ? kPassed : kFailed);
}

pid_t start_child(const Run& run, bool record) {
    std::cout.flush();
    pid_t pid = fork();
    if (pid == 0) {
        // The child's own output would drown the summary; its trace and summary file say what happened.
        if (!freopen((run.dir.string() + ".log").c_str(), "w", stdout)) _exit(kNoStart);
        play(run, record);
    }
    return pid;
}

// A failure: a crash (signal), a sanitizer report or a failed check. A refused line is none.
bool failed(int status) {
    if (WIFSIGNALED(status)) return true;
    return WIFEXITED(status) && WEXITSTATUS(status) != kPassed && WEXITSTATUS(status) != kRefused;
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Run make_run(const Options& o, long i) {
    Run run;
    run.seed = o.seed + static_cast<uint64_t>(i);
    const std::string& target = o.targets[static_cast<size_t>(i) % o.targets.size()];
    const std::string& screen = o.screens[static_cast<size_t>(i) / o.targets.size() % o.screens.size()];
    run.args = {"--set",  "targetPlatform=" + target, "--device", "screen=" + screen,
                "--seed", std::to_string(run.seed)};
    run.events = o.events;
    if (!o.prefix_scripts.empty()) {
        std::mt19937_64 rng(run.seed);
        const std::string& script = o.prefix_scripts[static_cast<size_t>(i) % o.prefix_scripts.size()];
        size_t all = monkey::script_prefix(script, SIZE_MAX).size();
        run.lines = monkey::script_prefix(script, std::uniform_int_distribution<size_t>(0, all)(rng));
    }
    run.dir = o.out / ("run-" + std::to_string(run.seed));
    return run;
}

// Shrinks a failing run to a short script of the same failure, kept as DIR/failure-SEED.script.
void keep_shrunk(const Run& failing) {
    std::vector<std::string> lines = read_lines(failing.dir / "run.script");
    if (!lines.empty() && lines[0].rfind("# ", 0) == 0) lines.erase(lines.begin());
    int attempt = 0;
    auto fails = [&](const std::vector<std::string>& candidate) {
        Run r = failing;
        r.lines = candidate;
        r.events = 0;
        r.dir = failing.dir.parent_path() /
                ("shrink-" + std::to_string(failing.seed) + "-" + std::to_string(++attempt));
        fs::remove_all(r.dir);
        bool f = failed(wait_for(start_child(r, false)));
        fs::remove_all(r.dir);
        fs::remove(r.dir.string() + ".log");
        return f;
    };
    std::vector<std::string> shrunk = monkey::shrink(lines, fails);
    fs::path kept = failing.dir.parent_path() / ("failure-" + std::to_string(failing.seed) + ".script");
    std::ofstream out(kept);
    out << "# " << join(failing.args) << "\n";
    for (const auto& l : shrunk) out << l << "\n";
    std::cout << "  shrunk from " << lines.size() << " to " << shrunk.size() << " lines: " << kept.string()
              << "\n";
}

int replay(const std::string& file, const fs::path& out) {
    std::vector<std::string> lines = read_lines(file);
    Run run;
    if (!lines.empty() && lines[0].rfind("# ", 0) == 0) {
        std::istringstream words(lines[0].substr(2));
        for (std::string w; words >> w;) run.args.push_back(w);
        lines.erase(lines.begin());
    }
    run.lines = lines;
    run.dir = out / "replay";
    fs::remove_all(run.dir);
    int status = wait_for(start_child(run, false));
    bool refused = WIFEXITED(status) && WEXITSTATUS(status) == kRefused;
    std::cout << file << ": "
              << (failed(status) ? "fails, " + describe(status)
                  : refused      ? "a line is refused"
                                 : "passes")
              << " (" << (run.dir.string() + ".log") << ")\n";
    return status == 0 ? 0 : 1;
}

std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return a + " needs a value";
        std::string v = argv[++i];
        try {
            if (a == "--seed")
                o.seed = std::stoull(v);
            else if (a == "--runs")
                o.runs = std::stol(v);
            else if (a == "--events")
                o.events = std::stol(v);
            else if (a == "--jobs")
                o.jobs = std::max(1, std::stoi(v));
            else if (a == "--targets")
                o.targets = split_list(v);
            else if (a == "--screens")
                o.screens = split_list(v);
            else if (a == "--prefix-from")
                o.prefix_scripts = split_list(v);
            else if (a == "--out")
                o.out = v;
            else if (a == "--replay")
                o.replay = v;
            else
                return "unknown option " + a;
        } catch (const std::exception&) {
            return a + " needs a number, got \"" + v + "\"";
        }
    }
    if (o.targets.empty() || o.screens.empty()) return "--targets and --screens need at least one value";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string err = parse(argc, argv, o);
    if (!err.empty()) {
        std::cerr << "tavrello_monkey: " << err << "\n";
        return 2;
    }
    fs::create_directories(o.out);
    if (!o.replay.empty()) return replay(o.replay, o.out);

    std::map<pid_t, Run> running;
    std::vector<std::pair<Run, int>> failures;
    std::map<std::string, long> scenes, hooks;
    long lines = 0, next = 0;
    while (next < o.runs || !running.empty()) {
        while (next < o.runs && static_cast<int>(running.size()) < o.jobs) {
            Run run = make_run(o, next++);
            fs::remove_all(run.dir);
            running[start_child(run, true)] = run;
        }
        int status = 0;
        pid_t pid = wait(&status);
        if (pid < 0) break;
        Run run = running[pid];
        running.erase(pid);
        std::ifstream in(run.dir / "summary.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto summary = platform::Json::parse(text, nullptr, false);
        if (summary.is_object()) {
            lines += summary.value("lines", 0L);
            for (auto& [k, v] : summary["scenes"].items()) scenes[k] += v.get<long>();
            for (auto& [k, v] : summary["hooks"].items()) hooks[k] += v.get<long>();
        }
        if (failed(status)) {
            std::string why = summary.is_object() ? summary.value("failure", "") : "";
            std::cout << "run " << run.seed << " (" << join(run.args) << "): " << describe(status)
                      << (why.empty() ? "" : ": " + why) << "\n";
            failures.emplace_back(run, status);
        } else {
            fs::remove_all(run.dir);
            fs::remove(run.dir.string() + ".log");
        }
    }
    for (auto& [run, status] : failures) keep_shrunk(run);
    std::cout << o.runs << " runs, " << lines << " lines, " << failures.size() << " failed\nscenes:";
    for (auto& [k, v] : scenes) std::cout << " " << k << "=" << v;
    std::cout << "\nhooks:";
    for (auto& [k, v] : hooks) std::cout << " " << k << "=" << v;
    std::cout << "\n";
    return failures.empty() ? 0 : 1;
}
