// The tavrello program as a user runs it: options, script lines, their errors, and the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/program.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using harness::Outcome;

// Each test gets a temporary folder of its own, which holds the script, the trace and whatever the
// script writes. A test calls run() first and then looks at the outcome, the files in the folder,
// or trace(), which has nothing to read until a run has written it.
class ProgramTest : public ::testing::Test {
  protected:
    harness::TempDir dir{"tavrello-program"};

    // Runs the script in the test's folder; `extra` holds more options, separated by spaces.
    Outcome run(const std::string& script, const std::string& extra = "") {
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the program opens it. A second run in the same test overwrites it.
        std::ofstream(dir / "s.script") << script;
        std::vector<std::string> args = {"--headless", "--documents", "docs",       "--script",
                                         "s.script",   "--trace",     "trace.jsonl"};
        std::istringstream options(extra);
        // Splitting at whitespace means an option value cannot itself hold a space. The extras
        // come after the defaults, so a test can give --script a second time.
        for (std::string option; options >> option;) args.push_back(option);
        return harness::run_program(args, {.dir = dir.path()});
    }
    // Parses one JSON value per line of the trace. A file that cannot be opened gives an empty
    // list rather than an error, so callers check for that themselves.
    std::vector<platform::Json> trace() {
        std::vector<platform::Json> out;
        std::ifstream in(dir / "trace.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(platform::Json::parse(line));
        return out;
    }
};

TEST_F(ProgramTest, ScriptRunsToItsEndWritingScreenshotsAndTrace) {
    Outcome r =
        run("# a comment\nwait 500\nexpect_scene menu\ntap 160 240\ndrag 10 10 100 100 200\nkey q\n"
            "key back up\nsuspend\nresume 3600\nscreenshot shot.png\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_regular_file(dir / "shot.png"));
    auto events = trace();
    ASSERT_FALSE(events.empty());
    bool scene = false;
    // Starts below zero so that a first event at time 0 passes the order check; events that share
    // a time pass too.
    double last_t = -1;
    for (auto& e : events) {
        EXPECT_TRUE(e.contains("t") && e["t"].is_number() && e.contains("ev")) << e.dump();
        EXPECT_GE(e["t"].get<double>(), last_t);
        last_t = e["t"].get<double>();
        if (e["ev"] == "scene" && e["name"] == "menu" && e["effect"] == "fade" && e["time"] == 400)
            scene = true;
    }
    EXPECT_TRUE(scene);
    EXPECT_GE(last_t, 500);
    std::vector<std::string> system;
    for (auto& e : events)
        if (e["ev"] == "system") system.push_back(e["type"]);
    // Comparing the whole list fixes the order and rules out extra system events. The script asks
    // for the suspend and the resume, while the start and the exit come from the run itself.
    EXPECT_EQ(system, (std::vector<std::string>{"applicationStart", "applicationSuspend", "applicationResume",
                                                "applicationExit"}));
}

TEST_F(ProgramTest, QuitEndsTheScriptEarly) {
    // The second line would fail if it ran, since no such scene is shown, so status 0 shows that
    // quit stopped the script before it.
    Outcome r = run("quit\nexpect_scene nowhere\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ProgramTest, LinesThatCannotBeDoneFailWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"wait 10\nfly away\n", "line 2: unknown script line"},
        {"wait ten\n", "line 1: \"ten\" is not a number"},
        {"tap 1\n", "line 1: tap takes 2 values"},
        {"tap_image nothing.png\n", "line 1: no image \"nothing.png\" on screen"},
        {"alert 1\n", "line 1: no open alert has a button 1"},
        {"alert cancel\n", "line 1: no alert is open to cancel"},
        {"wait 500\nexpect_scene game\n", "line 2: expected the scene \"game\""},
        {"screenshot shot.jpg\n", "line 1: a screenshot is a .png file"},
        {"key back sideways\n", "line 1: a key phase is down or up"},
    };
    for (auto& c : cases) {
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, 1) << c.script;
        // A substring match, so the output may hold other text around the message.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.script << " gave: " << r.output;
    }
}

TEST_F(ProgramTest, EveryLineIsCheckedBeforeTheFirstOneRuns) {
    Outcome late = run("screenshot early.png\nwait 10\nfly\n");
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.output.find("line 3: unknown script line"), std::string::npos) << late.output;
    // The screenshot line is valid and comes first, so its file would exist if lines ran as they
    // were read.
    EXPECT_FALSE(fs::exists(dir / "early.png"));
}

TEST_F(ProgramTest, MalformedOptionsGiveAClearMessage) {
    struct Case {
        const char* options;
        const char* message;
    } cases[] = {
        {"--set novalue", "--set expects KEY=VALUE"},
        {"--set-json a=[1,", "is not JSON"},
        {"--device screen=big", "screen must be WxH"},
        {"--device nonsense", "expected KEY=VALUE"},
        {"--seed x", "--seed needs a whole number"},
        {"--frobnicate", "unknown option"},
        {"--connect-to ads.tavrello.test", "--connect-to expects HOST=ADDR:PORT"},
        {"--connect-to a=127.0.0.1:99999", "is a number from 1 to 65535"},
        {"--natives", "--natives needs a value"},
    };
    for (auto& c : cases) {
        // The script is valid, so a failure here comes from the options.
        Outcome r = run("wait 10\n", c.options);
        EXPECT_EQ(r.status, 1) << c.options;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.options << " gave: " << r.output;
    }
    // The later --script replaces the s.script that run() passes first.
    Outcome missing = run("", "--script no-such.script");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the script"), std::string::npos);
}

TEST(SettingValues, TextUnlessTrueFalseOrNull) {
    EXPECT_EQ(platform::setting_value("true"), platform::Json(true));
    EXPECT_EQ(platform::setting_value("false"), platform::Json(false));
    EXPECT_TRUE(platform::setting_value("null").is_null());
    // As a number this would lose its trailing zero and read 1.3, so a version such as 1.30 has to
    // stay text.
    EXPECT_EQ(platform::setting_value("1.30"), platform::Json("1.30"));
    platform::LaunchOptions o;
    EXPECT_EQ(platform::parse_command_line(
                  {"--set", "app_version=1.30", "--set-json", "n=[1,2]", "--set", "x=null"}, o),
              "");
    // An assertion that stops the test, because the lines below index into the list. Both kinds of
    // option land in it in command-line order.
    ASSERT_EQ(o.settings.size(), 3u);
    EXPECT_EQ(o.settings[0].second, platform::Json("1.30"));
    EXPECT_EQ(o.settings[1].second, platform::Json::parse("[1,2]"));
    EXPECT_TRUE(o.settings[2].second.is_null());
}

}  // namespace
