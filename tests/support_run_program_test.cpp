// Running a program without a shell: its exit status, both output streams, its folder and environment.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(RunCommand, GivesTheExitStatusAndBothStreamsInTheOrderWritten) {
    struct Case {
        std::vector<std::string> argv;
        harness::RunOptions options;
        int status;
        std::string output;
    } cases[] = {
        {{"sh", "-c", "echo out; echo err >&2; echo again; exit 3"}, {}, 3, "out\nerr\nagain\n"},
        {{"true"}, {}, 0, ""},
        {{"sh", "-c", "kill -KILL $$"}, {}, 128 + 9, ""},
        {{"sh", "-c", "echo $TAVRELLO_CHECK"}, {.env = {"TAVRELLO_CHECK=1"}}, 0, "1\n"},
        {{"sh", "-c", "echo $TAVRELLO_CHECK"}, {.env = {"TAVRELLO_CHECK=1", "TAVRELLO_CHECK=2"}}, 0, "2\n"},
        {{"sh", "-c", "echo \"$HOME\""}, {.env = {"HOME=/nowhere"}}, 0, "/nowhere\n"},
        {{"sh", "-c", "echo 'a b' \"$1\"", "sh", "one; exit 4"}, {}, 0, "a b one; exit 4\n"},
    };
    for (const auto& c : cases) {
        harness::Outcome got = harness::run_command(c.argv, c.options);
        EXPECT_EQ(got.status, c.status) << c.argv.back();
        EXPECT_EQ(got.output, c.output) << c.argv.back();
    }
}

TEST(RunCommand, RunsInTheFolderGiven) {
    harness::TempDir dir;
    harness::Outcome got = harness::run_command({"pwd", "-P"}, {.dir = dir.path()});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.output, std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST(RunCommand, MeasuresThePeakResidentMemoryOfTheProgram) {
    // A started program's peak is never below this process's own peak when it started (the forked copy
    // counts), so the large program holds well above that: a text read from a pipe, 48 MB more than this
    // process ever held; `true` holds next to nothing.
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);
    const long bytes = (self.ru_maxrss + 48 * 1024) * 1024;
    const std::string n = std::to_string(bytes);
    harness::Outcome big =
        harness::run_command({"sh", "-c", "x=$(head -c " + n + " /dev/zero | tr '\\0' x); echo ${#x}"});
    harness::Outcome small = harness::run_command({"true"});
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.output, n + "\n");
    EXPECT_GT(big.peak_rss_kb, bytes / 1024);
    EXPECT_GT(small.peak_rss_kb, 0);
    EXPECT_LT(small.peak_rss_kb, big.peak_rss_kb - 16 * 1024);
}

TEST(RunCommand, AProgramThatCannotStartSaysSo) {
    harness::Outcome got = harness::run_command({"tavrello-no-such-program"});
    EXPECT_EQ(got.status, -1);
    EXPECT_NE(got.output.find("cannot run tavrello-no-such-program"), std::string::npos) << got.output;
}

TEST(RunProgram, RunsTheBuiltProgramWithItsArguments) {
    harness::Outcome got = harness::run_program({"--frobnicate"});
    EXPECT_EQ(got.status, 1);
    EXPECT_NE(got.output.find("unknown option"), std::string::npos) << got.output;
}

}  // namespace
