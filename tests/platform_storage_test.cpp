// Files written whole, names that would leave their directory, and JSON that decodes to nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/storage.hpp"
#include "support/service_fixture.hpp"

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

}  // namespace
