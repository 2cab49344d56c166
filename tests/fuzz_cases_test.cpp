// Every fuzz target over its seeds and over every input the fuzzers have found (kept as regression cases):
// a target aborts on a fault of its own, and the sanitizer build watches the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fuzz_targets.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FuzzCases : public testing::TestWithParam<fuzz_targets::Entry> {};

TEST_P(FuzzCases, SeedsAndFoundInputsPassThroughTheParser) {
    harness::Harness h(harness::app());
    int cases = 0;
    for (const char* folder : {"fuzz/seeds/", "tests/fuzz_cases/"}) {
        fs::path dir = fs::path(TAVRELLO_SOURCE_DIR) / folder / GetParam().name;
        if (!fs::is_directory(dir)) continue;
        for (const auto& file : fs::directory_iterator(dir)) {
            std::string bytes = read_file(file.path());
            SCOPED_TRACE(file.path().string());
            GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++cases;
        }
    }
    EXPECT_GT(cases, 0) << "a fuzz target without seeds";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCases, testing::ValuesIn(fuzz_targets::all()),
                         [](const testing::TestParamInfo<fuzz_targets::Entry>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
