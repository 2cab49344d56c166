// Runs a program as a user would, without a shell: the built `tavrello` for the tests of the program,
// or any other command, in a folder of its own and with extra environment variables.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace harness {

// The members have initializers so that a designated initializer may name only some of them.
struct RunOptions {
    std::filesystem::path dir{};     // the working folder; empty for this process's own
    std::vector<std::string> env{};  // NAME=VALUE entries, added to this process's environment or replacing
};

struct Outcome {
    int status = -1;     // the exit status; 128 + the signal when one ended it; -1 when it did not start
    std::string output;  // standard output and standard error together, in the order written
    // The program's peak resident memory; never below this process's own peak when it started the program
    // (the kernel counts the process the program was started from), so measure from a small process.
    long peak_rss_kb = 0;
};

// argv[0] is an absolute path or a name found on PATH. Waits for the program to end.
Outcome run_command(std::vector<std::string> argv, const RunOptions& options = {});

// The built tavrello (TAVRELLO_BINARY) with `args`, on SDL's offscreen video and dummy audio drivers.
Outcome run_program(const std::vector<std::string>& args, RunOptions options = {});

}  // namespace harness
