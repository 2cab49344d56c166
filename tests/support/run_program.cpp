#include "support/run_program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace harness {

namespace {

// This process's environment with the entries of `extra` in place of those of the same name; of two
// entries of one name in `extra`, the later one holds.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& x : extra) {
        std::erase_if(env, [&](const std::string& e) { return name_of(e) == name_of(x); });
        env.push_back(x);
    }
    return env;
}

// The NULL-terminated array that exec takes; it points into `strings`.
std::vector<char*> c_array(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return out;
        }
    }
}

// Waits for the program and fills in its exit status and peak resident memory.
void wait_for(pid_t pid, Outcome& outcome) {
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) != pid)
        if (errno != EINTR) return;
    outcome.peak_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.status = 128 + WTERMSIG(status);
}

}  // namespace

Outcome run_command(std::vector<std::string> argv, const RunOptions& options) {
    std::vector<std::string> env = environment_with(options.env);
    std::vector<char*> c_argv = c_array(argv), c_env = c_array(env);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {-1, "cannot make a pipe: " + std::string(strerror(errno))};

    // The child writes both streams into the pipe; the pipe's own descriptors close on exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    if (!options.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, c_argv[0], &actions, nullptr, c_argv.data(), c_env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);

    Outcome outcome;
    if (spawned != 0) {
        outcome.output = "cannot run " + argv[0] + ": " + strerror(spawned);
    } else {
        outcome.output = read_all(pipe_fds[0]);
        wait_for(pid, outcome);
    }
    close(pipe_fds[0]);
    return outcome;
}

Outcome run_program(const std::vector<std::string>& args, RunOptions options) {
    std::vector<std::string> argv{TAVRELLO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    options.env.insert(options.env.begin(), {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    return run_command(std::move(argv), options);
}

}  // namespace harness
