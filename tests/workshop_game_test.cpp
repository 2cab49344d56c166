/*
 * Drives the workshop's step machine forwards and backwards and checks which step it lands on,
 * which entry and exit handlers run, and which hooks and banner calls follow. The fixture makes
 * the handlers write marks into the same trace that records hooks, banners and scene changes, and
 * `calls()` reads out what was added since it was last asked. Tests therefore first walk to a
 * step, which also empties that record, then make one move and compare the full list. Further
 * tests put objects or flags straight into the workshop's state to check what a back press
 * removes, what blocks it, and what is cancelled when a step is left.
 */
#include <gtest/gtest.h>

#include "app/sound_bank.hpp"
#include "app/startup.hpp"
#include "platform/composer.hpp"
#include "platform/internal/driver.hpp"
#include "support/harness.hpp"
#include "toolkit/ui_effects.hpp"
#include "workshop/game.hpp"
#include "workshop/item_menu.hpp"

namespace {

using platform::Json;

using harness::app;

// Enters the workshop by Play and has every step's entry and exit leave a mark in the trace, so the
// machine's calls and the hook and banner requests can be read in one order.
class Workshop : public testing::Test {
  protected:
    void SetUp() override {
        h.wait(500);
        h.tap_image("menu/button_start.png");
        h.wait(500);
        ASSERT_EQ(platform::composer::getSceneName(), "game");
        // The handlers are registered after the game scene has opened, so the first entry into
        // step 1 leaves no mark. `key` is captured by value because the loop's string is gone by
        // the time a handler runs.
        for (int n = 1; n <= game::kHighestStep; ++n) {
            std::string key = "step" + std::to_string(n);
            game::on_step_enter(key, [key] { mark("enter " + key); });
            game::on_step_exit(key, [key] { mark("exit " + key); });
        }
        // Skips what the title scene and the opening of the workshop have already traced.
        start = h.trace().size();
    }

    // Goes into the app's own trace and not a separate list; that is what gives marks, hooks and
    // banner calls one common order.
    static void mark(const std::string& what) { platform::trace().record("step_call", {{"call", what}}); }

    // The marks, hooks and banner calls since `start`.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (size_t i = start; i < h.trace().size(); ++i) {
            const Json& e = h.trace()[i];
            if (e["ev"] == "step_call") out.push_back(e["call"]);
            if (e["ev"] == "hook") out.push_back("hook " + e["name"].get<std::string>());
            if (e["ev"] == "banner") out.push_back("banner " + e["action"].get<std::string>());
            if (e["ev"] == "scene") out.push_back("scene " + e["name"].get<std::string>());
        }
        // Reading also empties: the next call returns only later events. A test that needs the
        // list twice must keep the first result.
        start = h.trace().size();
        return out;
    }

    // Moves forwards only. If the workshop is already at or past `step` nothing moves, but the
    // recorded calls are still dropped, so `walk_to(1)` is simply a way to clear them. A step
    // above the highest would loop for ever, since `next_step()` stays at 10.
    void walk_to(int step) {
        while (game::workshop()->step < step) game::next_step();
        calls();
    }

    std::shared_ptr<game::Workshop> w() { return game::workshop(); }

    // A new app for every test, so no step, handler or trace is carried over from one to the next.
    harness::Harness h{app()};
    size_t start = 0;
};

TEST_F(Workshop, EntersStepOneWithoutHookOrBanner) {
    EXPECT_EQ(w()->step, 1);
    EXPECT_EQ(w()->last_step, 1);
    EXPECT_TRUE(h.events("hook").empty());
    EXPECT_TRUE(h.events("banner").empty());
    EXPECT_EQ(w()->cookie_state.plate, 6);
}

// On a forward move the old step's exit comes first, then the new step's entry, then the hook,
// then any banner call. The banner is hidden on entering step 2 and shown again on entering step
// 3.
TEST_F(Workshop, WalksForwardRequestingEachStepsHook) {
    std::vector<std::string> expected;
    for (int n = 2; n <= game::kHighestStep; ++n) {
        expected.push_back("exit step" + std::to_string(n - 1));
        expected.push_back("enter step" + std::to_string(n));
        expected.push_back("hook step_" + std::to_string(n));
        if (n == 2) expected.push_back("banner hide");
        if (n == 3) expected.push_back("banner show");
    }
    walk_to(1);
    for (int n = 2; n <= game::kHighestStep; ++n) game::next_step();
    EXPECT_EQ(calls(), expected);
    // Step 10 is the end: another `next_step()` neither moves nor runs the exit handler or a hook.
    game::next_step();
    EXPECT_EQ(w()->step, 10);
    EXPECT_TRUE(calls().empty());
}

struct BackCase {
    std::string name;
    int from;
    int lands;  // the current step after the press; 0 when the workshop was left
    int last;   // the last step after the press
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as `BackCase`.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.name;
}

class BackFrom : public Workshop, public testing::WithParamInterface<BackCase> {};

TEST_P(BackFrom, BuildsTheStepItsExceptionChooses) {
    const BackCase& c = GetParam();
    walk_to(c.from);
    game::previous_step();
    EXPECT_EQ(calls(), c.calls);
    // Once the workshop has been left `w()` is null, so the checks on its step below must not be
    // reached.
    if (c.lands == 0) {
        EXPECT_EQ(w(), nullptr);
        EXPECT_EQ(platform::composer::getSceneName(), "menu");
        return;
    }
    EXPECT_EQ(w()->step, c.lands);
    EXPECT_EQ(w()->last_step, c.last);
}

// Two patterns show here. A plain move, such as 10 to 9, exits the step being left and records it
// as the last step. An exception, such as 9 to 8, arrives as if from the step before its target:
// it exits step 7, enters step 8 and leaves 7 as the last step. Going back from 5 skips step 4.
// None of the backward moves requests a hook.
INSTANTIATE_TEST_SUITE_P(
    Steps, BackFrom,
    testing::Values(BackCase{"TenToNine", 10, 9, 10, {"exit step10", "enter step9"}},
                    BackCase{"NineToEightByDestroyCloth", 9, 8, 7, {"exit step7", "enter step8"}},
                    BackCase{"EightToSevenByUndoAddon", 8, 7, 6, {"exit step6", "enter step7"}},
                    BackCase{"SevenToSixByUndoAddon", 7, 6, 5, {"exit step5", "enter step6"}},
                    BackCase{"SixToFiveByStep6", 6, 5, 4, {"exit step4", "enter step5"}},
                    BackCase{"FiveToThreeByUnbake", 5, 3, 5, {"exit step5", "enter step3"}},
                    BackCase{"ThreeToTwo", 3, 2, 3, {"exit step3", "enter step2", "banner hide"}},
                    BackCase{"TwoToOne", 2, 1, 2, {"exit step2", "enter step1", "banner show"}},
                    BackCase{"OneToTheTitle",
                             1,
                             0,
                             0,
                             {"exit step1", "scene menu", "exit step10", "exit step1", "banner show"}}),
    [](const testing::TestParamInfo<BackCase>& info) { return info.param.name; });

TEST_F(Workshop, ForwardMovesIntoExceptionTargetsBuildNormally) {
    // The first argument is the step to build and the second the step it is reached from. Moving
    // forward by one must give false, or the player's progress would run the undo work of a back
    // press.
    for (int target : {4, 5, 6, 7, 8}) EXPECT_FALSE(game::check_step_exception(target, target - 1));
    // Going back from 5 to 3 and from 10 to 9, and building a step from itself, also count as
    // ordinary moves.
    EXPECT_FALSE(game::check_step_exception(3, 5));
    EXPECT_FALSE(game::check_step_exception(9, 10));
    EXPECT_FALSE(game::check_step_exception(5, 5));
}

TEST_F(Workshop, BackInStepEightRemovesDecorationsNewestFirstThenBuildsSeven) {
    walk_to(8);
    std::vector<platform::ObjectPtr> placed;
    for (int i = 0; i < 3; ++i) placed.push_back(platform::display::newGroup(w()->layers.toys_group));
    // The workshop gets a copy of the list, so `placed` still holds the objects after the workshop
    // has dropped them and `removed()` can be asked.
    w()->decorations[8] = placed;
    // With three decorations, three presses remove numbers 2, 1 and 0 in turn, and the machine
    // stays in step 8 without calling a handler. Only the fourth press moves to step 7.
    for (int i = 2; i >= 0; --i) {
        game::previous_step();
        EXPECT_EQ(w()->step, 8);
        EXPECT_EQ(w()->last_step, 7);
        EXPECT_TRUE(placed[i]->removed());
        if (i > 0) {
            EXPECT_FALSE(placed[i - 1]->removed());
        }
    }
    EXPECT_TRUE(calls().empty());
    game::previous_step();
    EXPECT_EQ(w()->step, 7);
    EXPECT_EQ(calls(), (std::vector<std::string>{"exit step6", "enter step7"}));
}

TEST_F(Workshop, BackFromNineRemovesTheTablecloth) {
    walk_to(9);
    w()->tablecloth =
        platform::display::newImageRect(w()->layers.background_group, "img/background2.png", 10, 10);
    // Keeps the object alive for the check, because the back press sets the workshop's own pointer
    // to null.
    auto cloth = w()->tablecloth;
    game::previous_step();
    EXPECT_TRUE(cloth->removed());
    EXPECT_EQ(w()->tablecloth, nullptr);
}

TEST_F(Workshop, BackFromFiveRemovesTheBakedCookieAndThePlate) {
    walk_to(5);
    auto base = platform::display::newGroup(w()->layers.cookie_group);
    auto plate = platform::display::newGroup(w()->layers.table_group);
    // The cookie and the plate sit in different layers, so clearing one layer would not remove
    // both.
    w()->cookie_state.base = base;
    w()->plate = plate;
    game::previous_step();
    EXPECT_TRUE(base->removed());
    EXPECT_TRUE(plate->removed());
    EXPECT_EQ(w()->cookie_state.base, nullptr);
}

TEST_F(Workshop, ButtonsFollowTheStepTable) {
    // Relies on the table's rows being in ascending order, as `walk_to()` cannot go back: a row
    // for an earlier step would be checked against the buttons of a later one.
    for (const game::StepRow& row : game::step_table) {
        walk_to(row.step);
        EXPECT_EQ(w()->button_back->isVisible, row.button_back) << row.step;
        EXPECT_EQ(w()->button_next->isVisible, row.button_next) << row.step;
        EXPECT_EQ(w()->layers.topmenu_group->isVisible, row.show_selector) << row.step;
    }
}

TEST_F(Workshop, NextButtonLeadsOneStepOn) {
    walk_to(5);
    h.tap_image("button_next_11.png");
    EXPECT_EQ(w()->step, 6);
    EXPECT_EQ(calls(), (std::vector<std::string>{"exit step5", "enter step6", "hook step_6"}));
}

TEST_F(Workshop, TheClothStepsDrawTheClothAboveTheBackground) {
    walk_to(9);
    auto cloth = platform::display::newGroup(w()->layers.background_group);
    w()->tablecloth = cloth;
    game::next_step();
    // The last child is drawn on top. Entering step 10 must leave the background image in the
    // layer but below the cloth, or the cloth would be covered.
    EXPECT_EQ(w()->layers.background_group->children().back(), cloth);
    EXPECT_TRUE(platform::driver::find_image("img/background2.png"));
}

TEST_F(Workshop, BackKeyWithThePopupOpenOnlyClosesIt) {
    walk_to(5);
    item_menu::open_item_menu("plates");
    ASSERT_TRUE(w()->menu.popup_open);
    // One press does one thing. With the pop-up open it closes the pop-up and no step handler
    // runs; the next press is an ordinary one and goes from 5 to 3.
    h.key("back");
    EXPECT_FALSE(w()->menu.popup_open);
    EXPECT_EQ(w()->step, 5);
    EXPECT_TRUE(calls().empty());
    h.key("back");
    EXPECT_EQ(w()->step, 3);
}

TEST_F(Workshop, BackKeyDoesNothingDuringTheOvenOrWithThePuzzleOpen) {
    walk_to(4);
    w()->in_oven = true;
    h.key("back");
    EXPECT_EQ(w()->step, 4);
    // Cleared so that the second half tests `puzzle_open` alone.
    w()->in_oven = false;
    walk_to(10);
    w()->puzzle_open = true;
    h.key("back");
    EXPECT_EQ(w()->step, 10);
    EXPECT_TRUE(calls().empty());
}

TEST_F(Workshop, BackKeyGoesToTheMatchThreeGameWhileItIsOpen) {
    bool closed = false;
    // Puts a minimal scene under the overlay's name that merely notes the press. It does not close
    // itself, so the test has to hide the overlay, and hiding it is what requests the "minigame"
    // hook.
    platform::composer::register_scene("cookiecrush_scene", [&closed] {
        auto s = std::make_shared<platform::composer::Scene>();
        s->onBackButtonPressed = [&closed] { closed = true; };
        return s;
    });
    walk_to(10);
    platform::composer::showOverlay("cookiecrush_scene", {"", 0, {}, true});
    h.key("back");
    EXPECT_TRUE(closed);
    EXPECT_EQ(w()->step, 10);
    platform::composer::hideOverlay();
    EXPECT_EQ(calls(), (std::vector<std::string>{"hook minigame"}));
}

// A back press during a step's animation leaves the step; the animation's completion must not move a
// machine that has gone.
TEST_F(Workshop, LeavingAStepCancelsItsTimersAndTweensWithoutCompletions) {
    auto bowl = platform::display::newGroup(w()->layers.cookie_group);
    int completions = 0;
    // The workshop is already in step 1, so this handler first runs when the test goes on to step
    // 2 and back.
    game::on_step_enter("step1", [&] {
        platform::transition::Params p;
        p.to = {{"xScale", 1.2}};
        p.time = 250;
        // Both completions would call `next_step()`, as a real step's animation might. One shared
        // counter shows whether either of them ran.
        p.onComplete = [&](const platform::ObjectPtr&) { ++completions, game::next_step(); };
        game::step_tween(bowl, p);
        game::step_timer(250, [&] { ++completions, game::next_step(); });
    });
    walk_to(2);
    game::previous_step();
    calls();
    // 100 of the 250 ms have passed, so the tween and the timer are both running when the key is
    // pressed. The 500 ms after it would be enough for both to finish.
    h.wait(100);
    h.key("back");
    h.wait(500);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(platform::composer::getSceneName(), "menu");
    EXPECT_EQ(calls(), (std::vector<std::string>{"exit step1", "scene menu", "exit step10", "exit step1",
                                                 "banner show"}));
}

TEST_F(Workshop, AStepsTweenOnAnObjectItRemovesNeverCompletes) {
    bool completed = false;
    platform::ObjectPtr dough;
    game::on_step_enter("step2", [&] {
        dough = platform::display::newGroup(w()->layers.cookie_group);
        platform::transition::Params p;
        p.time = 250;
        p.to = {{"alpha", 0}};
        p.onComplete = [&](const platform::ObjectPtr&) { completed = true; };
        // Started directly and not through `step_tween()`, so the step does not own it. Removing
        // the object must be enough to cancel the tween.
        platform::transition::to(dough, p);
    });
    game::on_step_exit("step2", [&] {
        // `dough` is null until step 2 has been entered, so an exit before that has nothing to
        // remove.
        if (dough) dough->removeSelf();
    });
    walk_to(2);
    game::previous_step();
    h.wait(500);
    EXPECT_FALSE(completed);
}

TEST_F(Workshop, PopBounceSquashesGrowsAndSettles) {
    auto button = platform::display::newGroup(w()->layers.interface_group);
    game::pop_bounce(button);
    // The squash to 0.95 is applied at once, before any time passes. The button is near its 1.1
    // peak after 300 ms and back at exactly 1 by 500 ms.
    EXPECT_DOUBLE_EQ(button->xScale, 0.95);
    EXPECT_TRUE(ui_effects::tween_slot(button.get(), "toy_transition").active());
    h.wait(300);
    EXPECT_NEAR(button->xScale, 1.1, 0.01);
    h.wait(200);
    EXPECT_DOUBLE_EQ(button->xScale, 1);
    EXPECT_DOUBLE_EQ(button->yScale, 1);
    // The slot is emptied at the end, so a finished bounce cannot be mistaken for one that is
    // still running.
    EXPECT_FALSE(ui_effects::tween_slot(button.get(), "toy_transition"));
}

TEST_F(Workshop, AddsItsFifteenSoundsToTheBank) {
    for (const char* key :
         {"ball", "phone", "flashlight", "xylophone", "train", "turntable", "ufo", "ladybug", "success",
          "oven_ring", "oven_slide", "oven_timer", "oven_ventilation", "sound1", "sound2"}) {
        // Checked before `at()`, which throws for an unknown key and would hide which sound is
        // missing behind an exception.
        ASSERT_TRUE(sound_bank::sounds().count(key)) << key;
        EXPECT_TRUE(sound_bank::sounds().at(key) && sound_bank::sounds().at(key)->loaded()) << key;
    }
    // Key and file name can differ: code asks for "sound1" but "roll1.ogg" is played.
    EXPECT_EQ(sound_bank::sounds().at("sound1")->file, "roll1.ogg");
}

TEST_F(Workshop, ComingBackStartsAFreshCookieAtStepOne) {
    walk_to(8);
    w()->cookie_state.plate = 3;
    // This decoration costs one extra press. The loop below needs eight: one for the decoration,
    // then steps 7, 6, 5, 3, 2 and 1, and finally the title.
    w()->decorations[8] = {platform::display::newGroup(w()->layers.toys_group)};
    while (platform::composer::getSceneName() == "game") h.key("back");
    h.wait(500);
    h.tap_image("menu/button_start.png");
    h.wait(500);
    ASSERT_EQ(platform::composer::getSceneName(), "game");
    EXPECT_EQ(w()->step, 1);
    // The changed plate and the decoration belong to the workshop that was left. The new one
    // starts from its defaults, so plate 3 is 6 again.
    EXPECT_EQ(w()->cookie_state.plate, 6);
    EXPECT_TRUE(w()->decorations[8].empty());
}

TEST_F(Workshop, LayersStandInDrawingOrder) {
    auto view = platform::composer::getScene("game")->view;
    const game::Layers& l = w()->layers;
    // Later children are drawn over earlier ones, so the particles cover everything and the toys
    // lie on the cookie. The cookie layer's place as second child also matters to the eating step,
    // which puts its snapshot there.
    std::vector<platform::ObjectPtr> expected = {l.table_group,     l.cookie_group,  l.toys_group,
                                                 l.interface_group, l.topmenu_group, l.particles_group};
    EXPECT_EQ(view->children(), expected);
    // The background is not a layer of the view itself but the first child of the table group, so
    // it is drawn below whatever else stands on the table.
    EXPECT_EQ(l.table_group->child(1), l.background_group);
}

}  // namespace
