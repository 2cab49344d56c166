// One libFuzzer program per parser; TAVRELLO_FUZZ_TARGET names which (see tests/support/fuzz_targets).
// An input that takes more than TAVRELLO_FUZZ_SLOW_MS of CPU (100 unless set) is written beside the
// crashes as "slow-N" and reported, so that slow inputs are kept like faults.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "app/settings.hpp"
#include "platform/core.hpp"
#include "support/fuzz_targets.hpp"

namespace {

fuzz_targets::Target target = nullptr;
double slow_ms = 100;
std::string found_dir;
int slow_count = 0;

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    target = fuzz_targets::find(TAVRELLO_FUZZ_TARGET);
    if (!target) {
        std::cerr << "no fuzz target " << TAVRELLO_FUZZ_TARGET << "\n";
        std::abort();
    }
    if (const char* ms = std::getenv("TAVRELLO_FUZZ_SLOW_MS")) slow_ms = std::atof(ms);
    if (const char* dir = std::getenv("TAVRELLO_FUZZ_FOUND_DIR")) found_dir = dir;
    // The game's log lines would fill the fuzzer's output, and a trace kept in memory grows with every
    // input (which the fuzzer takes for a leak); libFuzzer itself writes to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    platform::Config config;
    config.headless = true;
    platform::runtime().start(config);
    platform::trace().set_keep_in_memory(false);
    settings::install(settings::build(platform::Device{}, {}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double start = cpu_ms();
    target(data, size);
    double spent = cpu_ms() - start;
    if (spent > slow_ms && !found_dir.empty()) {
        std::string name =
            found_dir + "/slow-" + std::to_string(getpid()) + "-" + std::to_string(++slow_count);
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        std::cerr << "slow input (" << spent << " ms of CPU): " << name << "\n";
    }
    return 0;
}
