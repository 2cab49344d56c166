// The parsers of outside input as fuzz targets: each takes any bytes and must neither crash nor trip a
// sanitizer nor break its own round trip. The libFuzzer programs under fuzz/ call them, and the test suite
// replays the seeds and every input the fuzzers ever found (fuzz/seeds/<target>/, tests/fuzz_cases/<target>/)
// through the same functions. They run on a started headless platform with the build settings installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_targets {

using Target = void (*)(const uint8_t* data, size_t size);

struct Entry {
    const char* name;  // the folder name of its corpus and found cases
    Target run;
};

// Every target, by name.
const std::vector<Entry>& all();
// The target of a name; null when none.
Target find(const std::string& name);

}  // namespace fuzz_targets
