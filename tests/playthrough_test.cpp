// The scripted play-through of the workshop, run through the program as a player would: from the title
// scene through the ten steps, eating, every toy, and home again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/program.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

TEST(Playthrough, RunsFromTheTitleToHomeWithTheHooksAndBannerInStepOrder) {
    harness::TempDir dir("tavrello-playthrough");
    harness::Outcome run = harness::run_program(
        {"--headless", "--documents", "docs", "--set", "dff_interstitials=false", "--script",
         TAVRELLO_SOURCE_DIR "/assets/playthrough.script", "--trace", "trace.jsonl"},
        {.dir = dir.path()});
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<std::string> scenes, calls, missing;
    std::ifstream in(dir / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto e = platform::Json::parse(line);
        if (e["ev"] == "scene") scenes.push_back(e["name"]);
        if (e["ev"] == "hook") calls.push_back(e["name"]);
        if (e["ev"] == "banner") calls.push_back("banner " + e["action"].get<std::string>());
        // Every image, mask, sheet and sound the game loads on the way is among the built resources.
        if (e["ev"] == "log" && e["text"].get<std::string>().find("could not load") != std::string::npos)
            missing.push_back(e["text"]);
    }

    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(scenes, (std::vector<std::string>{"menu", "game", "menu"}));
    // Step 2 hides the banner and step 3 shows it again, each after its step's hook.
    EXPECT_EQ(calls, (std::vector<std::string>{"play_button", "step_2", "banner hide", "step_3",
                                               "banner show", "step_4", "step_5", "step_6", "step_7",
                                               "step_8", "step_9", "step_10", "home_button"}));
}
