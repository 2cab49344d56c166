/*
 * Checks the text format in which small tables are kept on the device, and the split function for
 * separated text. An entry reads key<=>value and ends with a tilde, and a colon in the key puts
 * the value into a nested table. The reader tests write raw text and compare the loaded table,
 * while the writer tests save a table and look at the raw file, so a fault shared by both
 * directions cannot hide. Damaged entries are expected to be skipped without losing their
 * neighbours.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;

struct SplitCase {
    std::string text, separator;
    std::vector<std::string> pieces;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtEverySeparator) {
    EXPECT_EQ(load_save::split(GetParam().text, GetParam().separator), GetParam().pieces);
}

// An empty piece is dropped at the very start and at the very end, but kept between two
// separators. So ";;" has three empty pieces and only the middle one stays, "a;;" keeps one empty
// piece after the a, and a single ";" gives none. A longer separator such as "<=>" is matched as a
// whole.
INSTANTIATE_TEST_SUITE_P(Cases, Split,
                         testing::Values(SplitCase{"a;b;c", ";", {"a", "b", "c"}},
                                         SplitCase{";a", ";", {"a"}}, SplitCase{"a;;b", ";", {"a", "", "b"}},
                                         SplitCase{"a;", ";", {"a"}}, SplitCase{"a;;", ";", {"a", ""}},
                                         SplitCase{";", ";", {}}, SplitCase{";;", ";", {""}},
                                         SplitCase{"", ";", {}}, SplitCase{"abc", ";", {"abc"}},
                                         SplitCase{"k<=>v", "<=>", {"k", "v"}},
                                         SplitCase{"a b", " ", {"a", "b"}}));

class KeyValueFiles : public testing::Test {
  protected:
    void SetUp() override { settings::install(settings::build({}, {{"debug", true}})); }
    // Reads the raw bytes without the loader, so a test sees what was really written. The empty
    // braces stand for the end-of-stream iterator.
    std::string file_text(const std::string& name) {
        std::ifstream in(h.documents() / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // ASSERT_TRUE returns from the function it stands in, so the helper has to be void, and a
    // failed write ends only the helper, not the test that called it.
    void write_text(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::storage::write(name, platform::Dir::Documents, text));
    }
    harness::Harness h;
};

struct ReadCase {
    std::string text;
    Json expected;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class KeyValueReader : public KeyValueFiles, public testing::WithParamInterface<ReadCase> {};

TEST_P(KeyValueReader, ReadsEachEntryByItsFirstPairSeparator) {
    write_text("case.data", GetParam().text);
    auto t = load_save::Load("case.data");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, GetParam().expected);
}

// The colon splits only the key, so 12:30 and a web address stay whole as values. Blanks around a
// number are ignored and hexadecimal is read: " 0x1A " is 16 + 10 = 26. What is not entirely a
// number stays text, as "1e", "." and "1.2.3" do, and so does 1e400, which no double can hold. A
// key of digits is normalised, 01 to 1. An entry without the full "<=>" or with an empty value is
// left out, and the entries around it still load.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueReader,
    testing::Values(
        ReadCase{"rate_dialog_choice<=>1~rate_dialog_first_show_date<=>1700000000~",
                 {{"rate_dialog_choice", 1}, {"rate_dialog_first_show_date", 1700000000}}},
        ReadCase{"flag<=>true~off<=>false~", {{"flag", true}, {"off", false}}},
        ReadCase{"1:app_name<=>Some game~1:app_id<=>7~", {{"1", {{"app_name", "Some game"}, {"app_id", 7}}}}},
        ReadCase{"time<=>12:30~", {{"time", "12:30"}}},
        ReadCase{"1:url_store<=>https://example.org/a~", {{"1", {{"url_store", "https://example.org/a"}}}}},
        ReadCase{"key<=>~other<=>x~", {{"other", "x"}}},
        ReadCase{"n<=> 0x1A ~f<=>-1.5e2~t<=>1e~", {{"n", 26}, {"f", -150}, {"t", "1e"}}},
        ReadCase{"01<=>a~", {{"1", "a"}}}, ReadCase{"", Json::object()},
        ReadCase{"a<=>1~b<=>2~c<=", {{"a", 1}, {"b", 2}}},
        ReadCase{"a<=>1~\x01\xff\xfe~b<=>two~", {{"a", 1}, {"b", "two"}}},
        ReadCase{"p<=>+.5~q<=>5.~r<=>.~s<=>-0X10~u<=>1e+3~v<=>1.2.3~",
                 {{"p", 0.5}, {"q", 5}, {"r", "."}, {"s", -16}, {"u", 1000}, {"v", "1.2.3"}}},
        // A key read again keeps its first place and takes the later value; a plain value and a table
        // replace each other.
        ReadCase{"a<=>1~b<=>2~a<=>3~", {{"a", 3}, {"b", 2}}},
        ReadCase{"t:x<=>1~t<=>5~t:y<=>2~t:x<=>3~", {{"t", {{"y", 2}, {"x", 3}}}}},
        ReadCase{"big<=>1e300~huge<=>1e400~", {{"big", 1e300}, {"huge", "1e400"}}},
        // Tens of thousands of digits: a number the reader scans without recursing, too large for a double.
        ReadCase{"long<=>" + std::string(40000, '9') + "~x<=>1~",
                 {{"long", std::string(40000, '9')}, {"x", 1}}},
        ReadCase{std::string(40000, '7') + "<=>k~", {{std::string(40000, '7'), "k"}}}));

// The name holds both a colon and a pair separator and must still come back whole: only the first
// "<=>" of an entry divides it, and colons count only before that point.
TEST_F(KeyValueFiles, SavedTablesReadBackWithTheirTypes) {
    Json table = {{"rate_dialog_choice", 1},
                  {"rate_dialog_first_show_date", 1700000000},
                  {"flag", true},
                  {"ratio", 0.25},
                  {"name", "a:b<=>c"},
                  {"1", {{"app_name", "X"}}}};
    load_save::Save(table, "options.data");
    EXPECT_NE(file_text("options.data").find("1:app_name<=>X~"), std::string::npos);
    EXPECT_NE(file_text("options.data").find("rate_dialog_choice<=>1~"), std::string::npos);
    EXPECT_EQ(load_save::Load("options.data"), table);
}

// Positions in a list become keys counted from 1, so the first record is stored under "1:".
TEST_F(KeyValueFiles, AListOfRecordsIsWrittenUnderNumberKeys) {
    load_save::Save(Json::array({{{"app_name", "A"}}, {{"app_name", "B"}}}), "list.data");
    EXPECT_EQ(file_text("list.data"), "1:app_name<=>A~2:app_name<=>B~");
}

// A tilde inside a value would end the entry early on reading, so it is replaced. The change loses
// a character, and a log line reports it.
TEST_F(KeyValueFiles, AValueWithATildeIsWrittenWithABlank) {
    load_save::Save({{"name", "a~b"}}, "t.data");
    EXPECT_EQ(file_text("t.data"), "name<=>a b~");
    auto logs = h.logs();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](auto& l) { return l.find("LOAD_SAVE (") == 0; }));
}

// An empty string does not survive a save and a load: the entry is written, but the reader treats
// it as unset.
TEST_F(KeyValueFiles, AnEmptyValueIsAbsentAfterLoading) {
    load_save::Save({{"empty", ""}, {"kept", "x"}}, "e.data");
    EXPECT_EQ(file_text("e.data"), "empty<=>~kept<=>x~");
    EXPECT_EQ(load_save::Load("e.data"), Json({{"kept", "x"}}));
}

TEST_F(KeyValueFiles, AMissingFileLoadsAsNothingWithALogLine) {
    EXPECT_FALSE(load_save::Load("missing.data"));
    auto logs = h.logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "No data to load yet."), logs.end());
}

// Both files use the same key with different values, so the loaded value tells which directory was
// read. Without a directory argument it is Documents.
TEST_F(KeyValueFiles, TheResourceDirectoryIsReadWhenGiven) {
    write_text("case.data", "a<=>documents~");
    std::filesystem::create_directories(h.dir() / "resources" / "cross");
    std::ofstream(h.dir() / "resources" / "cross" / "case.data") << "a<=>resource~";
    platform::runtime().mutable_config().resources_dir = (h.dir() / "resources").string();
    EXPECT_EQ(load_save::Load("cross/case.data", platform::Dir::Resource), Json({{"a", "resource"}}));
    EXPECT_EQ(load_save::Load("case.data"), Json({{"a", "documents"}}));
}

TEST_F(KeyValueFiles, ASaveIsOneWholeFileWrite) {
    load_save::Save({{"a", 1}}, "w.data");
    EXPECT_EQ(h.events("file_write").size(), 1u);
    EXPECT_EQ(h.events("file_write")[0]["name"], "w.data");
}

}  // namespace
