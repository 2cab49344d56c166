// Files written whole, names that would leave their directory, and JSON that decodes to nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/storage.hpp"
#include "support/service_fixture.hpp"
#include "support/temp_dir.hpp"

namespace storage = platform::storage;
using platform::Dir;
using platform::Json;

namespace {

class StorageTest : public test_support::ServiceTest {};

TEST_F(StorageTest, WritingWholeReplacesTheFileAndLeavesNoTemporaryFile) {
    for (Dir dir : {Dir::Documents, Dir::Temporary}) {
        ASSERT_TRUE(storage::make_directory("xpcache", dir));
        ASSERT_TRUE(storage::write("xpcache/a.json", dir, "first version, longer than the second"));
        ASSERT_TRUE(storage::write("xpcache/a.json", dir, "second"));
        EXPECT_EQ(storage::read("xpcache/a.json", dir), "second");
        EXPECT_EQ(storage::list("xpcache", dir), std::vector<std::string>{"a.json"});
        EXPECT_TRUE(storage::exists("xpcache/a.json", dir));
        EXPECT_FALSE(storage::exists("xpcache", dir)) << "a directory is not a file";
        EXPECT_TRUE(storage::is_directory("xpcache", dir));
        EXPECT_TRUE(storage::is_directory("", dir));
        EXPECT_TRUE(storage::remove("xpcache/a.json", dir));
        EXPECT_FALSE(storage::remove("xpcache/a.json", dir));
        EXPECT_FALSE(storage::read("xpcache/a.json", dir));
    }
    auto writes = events("file_write");
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0]["name"], "xpcache/a.json");
    EXPECT_EQ(writes[0]["dir"], "documents");
    EXPECT_EQ(writes[3]["dir"], "temporary");
    // A write into a missing folder fails whole: no file, no temporary file, no trace.
    EXPECT_FALSE(storage::write("nowhere/b.json", Dir::Documents, "x"));
    EXPECT_EQ(storage::list("", Dir::Documents), std::vector<std::string>{"xpcache"});
    EXPECT_EQ(events("file_write").size(), 4u);
}

TEST_F(StorageTest, NamesThatLeaveTheirDirectoryAreRefused) {
    std::filesystem::create_directories(root_ + "/outside");
    for (const char* name : {"../outside/x", "/tmp/x", "a/../../outside/x", "..", "xpcache/.."}) {
        EXPECT_FALSE(storage::write(name, Dir::Documents, "x")) << name;
        EXPECT_FALSE(storage::exists(name, Dir::Documents)) << name;
        EXPECT_FALSE(storage::read(name, Dir::Documents)) << name;
        EXPECT_FALSE(storage::make_directory(name, Dir::Documents)) << name;
        EXPECT_TRUE(logged("refused the file name \"" + std::string(name) + "\"")) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "/outside"));
    EXPECT_FALSE(storage::write("a.json", Dir::Resource, "x")) << "the resources are read-only";
    EXPECT_TRUE(events("file_write").empty());
}

TEST_F(StorageTest, DecodingGivesNothingForWhatIsNotJson) {
    struct Case {
        const char* text;
        bool strict, lenient;
    } cases[] = {
        {R"({"b": 1, "a": [1, 2.5, "x", true, null]})", true, true},
        {R"({"a": 1,})", false, true},
        {R"([1, 2, ] )", false, true},
        {R"({"a": {"b": [1,],},})", false, true},
        {R"({"s": "a,}"})", true, true},
        {R"([1,,])", false, false},
        {R"({,})", false, false},
        {"not json", false, false},
        {"", false, false},
        {R"({"a": 1)", false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(storage::decode(c.text).has_value(), c.strict) << c.text;
        EXPECT_EQ(storage::decode_lenient(c.text).has_value(), c.lenient) << c.text;
    }
    // Nesting: up to kMaxJsonDepth levels decode; one more, or fifty thousand, read as not JSON. Brackets
    // inside texts do not count.
    auto nested = [](int depth, const std::string& inner = "") {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    EXPECT_TRUE(storage::decode(nested(storage::kMaxJsonDepth)));
    EXPECT_FALSE(storage::decode(nested(storage::kMaxJsonDepth + 1)));
    EXPECT_FALSE(storage::decode_lenient(nested(50000)));
    EXPECT_TRUE(storage::decode(nested(2, R"("[[[[\"{{{")")));
    EXPECT_TRUE(storage::nested_within(nested(10, R"("]]]]]]")"), 10));
    EXPECT_FALSE(storage::nested_within(nested(11), 10));
    // Member order and the kinds of numbers are kept; a comma inside a text is left alone.
    Json v = *storage::decode_lenient(R"({"b": 1, "a": [2.5, "x,]"],})");
    EXPECT_EQ(v.begin().key(), "b");
    EXPECT_TRUE(v["b"].is_number_integer());
    EXPECT_TRUE(v["a"][0].is_number_float());
    EXPECT_EQ(v["a"][1], "x,]");
    EXPECT_EQ(storage::encode(v), R"({"b":1,"a":[2.5,"x,]"]})");
    // A file that does not decode reads as absent.
    ASSERT_TRUE(storage::write("bad.json", Dir::Documents, "{broken"));
    EXPECT_FALSE(storage::read_json("bad.json", Dir::Documents));
    ASSERT_TRUE(storage::write_json("good.json", Dir::Documents, v));
    EXPECT_EQ(storage::read_json("good.json", Dir::Documents), v);
}

// The id of a process that has just ended.
std::string ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

TEST_F(StorageTest, LeftoversOfKilledRunsAreRemovedAndNothingElse) {
    namespace fs = std::filesystem;
    const std::string gone = ended_process(), us = std::to_string(::getpid());
    const fs::path docs = storage::full_path("", Dir::Documents);
    const std::vector<std::string> removed = {".session.dat.tmp" + gone + "-3", ".a.b.tmp" + gone + "-0"};
    const std::vector<std::string> kept = {"session.dat",         ".x.tmp" + us + "-1",  ".notours.tmp",
                                           "a.tmp" + gone + "-2", ".y.tmp" + gone + "-", ".z.tmp" + gone};
    for (const auto& name : removed) std::ofstream(docs / name) << "half";
    for (const auto& name : kept) std::ofstream(docs / name) << "kept";
    EXPECT_EQ(storage::remove_leftover_temporaries(Dir::Documents), 2);
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(docs / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(docs / name)) << name;

    harness::TempDir parent("tavrello-runs");
    const std::vector<std::string> stay = {"tavrello-" + us, "tavrello-abc", "tavrello-test12",
                                           "other-" + gone};
    for (const auto& name : stay) fs::create_directories(parent / name / "inner");
    fs::create_directories(parent / ("tavrello-" + gone) / "inner");
    EXPECT_EQ(storage::remove_stale_run_directories(parent.path().string()), 1);
    EXPECT_FALSE(fs::exists(parent / ("tavrello-" + gone)));
    for (const auto& name : stay) EXPECT_TRUE(fs::exists(parent / name)) << name;
}

}  // namespace
