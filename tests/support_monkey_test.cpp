// The monkey: its events replay as they were made, its runs through the whole game end clean on every
// target and screen, its document check finds what a player would suffer from, and its shrinker keeps
// only what a failure needs.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/storage.hpp"
#include "support/harness.hpp"
#include "support/monkey.hpp"
#include "support/temp_dir.hpp"

namespace {

std::vector<std::string> lines_of(uint64_t seed, int alert_buttons, int count) {
    monkey::Generator gen(seed, 320, 480);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(gen.next(alert_buttons));
    return out;
}

TEST(MonkeyEvents, AreTheSameForASeedAndAnswerAlertsOnlyWhenOneIsOpen) {
    EXPECT_EQ(lines_of(7, 0, 500), lines_of(7, 0, 500));
    EXPECT_NE(lines_of(7, 0, 500), lines_of(8, 0, 500));
    std::map<std::string, int> verbs;
    auto closed = lines_of(7, 0, 2000);
    for (size_t i = 0; i < closed.size(); ++i) {
        std::string verb = closed[i].substr(0, closed[i].find(' '));
        ++verbs[verb];
        // Every suspend comes back: the next line resumes.
        if (verb == "suspend") {
            ASSERT_LT(i + 1, closed.size());
            EXPECT_EQ(closed[i + 1].rfind("resume ", 0), 0u);
        }
    }
    for (const char* v : {"tap", "drag", "wait", "key", "suspend", "resume"}) EXPECT_GT(verbs[v], 0) << v;
    EXPECT_EQ(verbs["alert"], 0);
    int answers = 0;
    for (const auto& l : lines_of(7, 2, 500)) {
        if (l.rfind("alert ", 0) != 0) continue;
        ++answers;
        EXPECT_TRUE(l == "alert cancel" || l == "alert 1" || l == "alert 2") << l;
    }
    EXPECT_GT(answers, 0);
}

struct Shape {
    std::string target;
    std::string screen;
};

class MonkeyRun : public testing::TestWithParam<Shape> {};

// A short monkey through the game: no refused line, no error, and every stored file reads back.
TEST_P(MonkeyRun, EndsWithoutAnErrorAndWithEveryFileReadable) {
    harness::Harness h(harness::app(
        {"--set", "targetPlatform=" + GetParam().target, "--device", "screen=" + GetParam().screen}));
    auto prefix = monkey::script_prefix(TAVRELLO_SOURCE_DIR "/assets/playthrough.script", 40);
    monkey::Outcome out = monkey::run(prefix, 400, 11);
    EXPECT_EQ(out.failure, "");
    EXPECT_GE(out.lines_run, 40);
    EXPECT_FALSE(out.scenes.empty());
    EXPECT_EQ(monkey::check_documents(h.documents()), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, MonkeyRun,
                         testing::Values(Shape{"play", "640x960"}, Shape{"amazon", "1080x2340"},
                                         Shape{"itunes", "1536x2048"}));

struct DocumentCase {
    std::string name;
    std::string text;
    std::string complaint;  // empty: the directory is sound
};

class MonkeyDocuments : public testing::TestWithParam<DocumentCase> {};

TEST_P(MonkeyDocuments, NamesAFileThePlayerWouldLoseOrALeftoverTemporary) {
    harness::Harness h;
    std::filesystem::create_directories(h.documents() / "xpcache");
    ASSERT_TRUE(platform::storage::write("session.dat", platform::Dir::Documents, R"({"music": true})"));
    ASSERT_TRUE(platform::storage::write(GetParam().name, platform::Dir::Documents, GetParam().text));
    std::string complaint = monkey::check_documents(h.documents());
    if (GetParam().complaint.empty())
        EXPECT_EQ(complaint, "");
    else
        EXPECT_NE(complaint.find(GetParam().complaint), std::string::npos) << complaint;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MonkeyDocuments,
    testing::Values(DocumentCase{"options.data", "rate_dialog_choice<=>2~", ""},
                    DocumentCase{"lib_ads_data.json", R"({"last_suspend": 5})", ""},
                    DocumentCase{"xpcache/banner.png", "\x89PNG", ""},
                    DocumentCase{"credits.dat", "{\"coins\": 1", "credits.dat does not decode"},
                    DocumentCase{"xpcache/t.json", "[", "xpcache/t.json does not decode"},
                    DocumentCase{".session.dat.tmp123-4", "{}",
                                 ".session.dat.tmp123-4 is a temporary file"}));

TEST(MonkeyShrink, KeepsOnlyTheLinesAFailureNeeds) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) lines.push_back("wait " + std::to_string(i));
    lines[17] = "tap 1 1";
    lines[80] = "key back";
    int calls = 0;
    // Fails only when the tap comes before the back key, as an order-dependent fault does.
    auto fails = [&](const std::vector<std::string>& c) {
        ++calls;
        auto tap = std::find(c.begin(), c.end(), "tap 1 1");
        return tap != c.end() && std::find(tap, c.end(), "key back") != c.end();
    };
    EXPECT_EQ(monkey::shrink(lines, fails), (std::vector<std::string>{"tap 1 1", "key back"}));
    EXPECT_LE(calls, 300);
    // A budget of tries ends the search early with a list that still fails.
    auto partial = monkey::shrink(lines, fails, 4);
    EXPECT_TRUE(fails(partial));
    EXPECT_LT(partial.size(), lines.size());
}

}  // namespace
