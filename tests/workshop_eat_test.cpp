// The last step as a player: eating the cookie bite by bite, the toys' actions, leaving early, and the end
// buttons with the mini-games.
#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "app/utils.hpp"
#include "minigames/puzzle.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/storage.hpp"
#include "support/decorating_fixture.hpp"
#include "workshop/eat_module.hpp"
#include "workshop/toys.hpp"

namespace {

using decorating_fixture::Decorating;
using decorating_fixture::Picture;
namespace display = platform::display;

constexpr int kCandy = 13;
constexpr double kOpening = 800;  // the "mmm" picture, the snapshot and the tap hints are over

// Walks the tree below `root` and keeps the `source` of the images that pass `visible_in_tree()`.
// Groups and other objects fail the cast to `Image` and are skipped. An image shown twice appears
// twice in the result.
std::vector<std::string> visible_sources(const platform::GroupPtr& root) {
    std::vector<std::string> out;
    for (auto& o :
         display::find_all(root, [](const platform::DisplayObject& d) { return d.visible_in_tree(); }))
        if (auto i = std::dynamic_pointer_cast<platform::Image>(o)) out.push_back(i->source);
    return out;
}

// Compares the whole source string, so the name must be written as the image was created:
// "mmm.png" and "img/mmm.png" are different here. A misspelt name also gives false, so a check
// that something is absent is worth little unless the same name is found present elsewhere.
bool shows(const platform::GroupPtr& root, const std::string& file) {
    auto s = visible_sources(root);
    return std::find(s.begin(), s.end(), file) != s.end();
}

// `d` is built from `h`, and members are initialised in the order they are declared, so `h` must
// stay above `d`. The arguments go to the app at start-up, which lets a derived fixture launch it
// with other settings.
class Eat : public testing::Test {
  protected:
    explicit Eat(std::vector<std::string> args = {}) : h(decorating_fixture::app(std::move(args))), d(h) {}
    std::shared_ptr<game::Workshop> w() { return d.w(); }
    // Waits out the opening as well. Tests that look at the opening itself call `d.walk_to(10)`
    // and do their own waiting.
    void to_step10() {
        d.walk_to(10);
        h.wait(kOpening);
    }
    // The files come in the order they were traced, so `back()` is the latest sound, and a count
    // of sound events taken earlier is the index of the next one.
    std::vector<std::string> sound_files() {
        std::vector<std::string> out;
        for (auto& e : h.events("sound")) out.push_back(e["file"]);
        return out;
    }
    harness::Harness h;
    Decorating d;
};

TEST_F(Eat, ABiteErasesTheCookieWhereItLandsAndPlaysEat) {
    to_step10();
    // This refers into the workshop's own state, so it holds only while the workshop lives. The
    // test never leaves the game scene.
    auto& c = w()->cookie_state;
    auto before = Picture(h.screenshot("before.png"));
    h.tap(c.x, c.y);
    h.wait(400);  // the crumbs have died away
    auto after = Picture(h.screenshot("after.png"));
    EXPECT_NE(before.at(c.x, c.y), after.at(c.x, c.y));
    // The tap changes the pixel it lands on but not one 60 units away on both axes, about 85 units
    // in a straight line. The bite is therefore a local mark and not a change to the whole cookie.
    EXPECT_EQ(before.at(c.x + 60, c.y + 60), after.at(c.x + 60, c.y + 60));
    EXPECT_EQ(sound_files().back(), "eat.ogg");
    ASSERT_TRUE(eat_module::snapshot());
    // The newest bite is the last child of the snapshot's group, so it is drawn over the cookie
    // and the earlier children.
    EXPECT_EQ(eat_module::snapshot()->group->children().back()->name, "bite");
}

TEST_F(Eat, ATouchBesideTheCookieStillSoundsAndThrowsCrumbs) {
    to_step10();
    h.tap(40, 400);
    // A short wait, so that the crumbs are still in flight when they are counted; after 400 ms
    // they would be gone.
    h.wait(100);
    EXPECT_EQ(sound_files().back(), "eat.ogg");
    EXPECT_GT(startup::Particles()->CountParticles(), 0);
}

TEST_F(Eat, TheSnapshotHoldsTheCookieLayerInItsPlaceAndGoingBackMakesItWhole) {
    to_step10();
    auto view = platform::composer::getScene("game")->view;
    ASSERT_TRUE(eat_module::snapshot());
    // `child()` counts from 1. The table layer is child 1 of the scene's view and the cookie layer
    // normally child 2, so the snapshot has taken the cookie layer's place between the table and
    // the toys, while the layer itself has moved inside the snapshot's group.
    EXPECT_EQ(view->child(2), eat_module::snapshot());
    EXPECT_EQ(eat_module::snapshot()->group->child(1), w()->layers.cookie_group);
    d.back();
    EXPECT_EQ(w()->step, 9);
    EXPECT_FALSE(eat_module::snapshot());
    // Going back must undo the move completely: the layer returns to slot 2, and its position to
    // 0, 0. An offset kept from the snapshot's group would shift the cookie in the earlier steps.
    EXPECT_EQ(view->child(2), w()->layers.cookie_group);
    EXPECT_DOUBLE_EQ(w()->layers.cookie_group->x, 0);
    EXPECT_DOUBLE_EQ(w()->layers.cookie_group->y, 0);
}

// `ms` is how long after entering the eating step the back key is pressed. Both values used lie
// below the 800 ms of `kOpening`.
struct LeaveAt {
    const char* name;
    double ms;
};

class LeavingEarly : public Eat, public testing::WithParamInterface<LeaveAt> {};

TEST_P(LeavingEarly, LeavesNothingBehind) {
    d.walk_to(10);
    h.wait(GetParam().ms);
    h.key("back");  // the back button is hidden until the opening is over
    h.wait(50);
    // Runs well past the end of the opening, so a timer or tween that survived the leaving would
    // have fired by now and put back the picture, the snapshot or the end buttons.
    h.wait(1000);
    EXPECT_EQ(w()->step, 9);
    EXPECT_FALSE(eat_module::snapshot());
    auto view = platform::composer::getScene("game")->view;
    // Checks the cookie layer against the table layer instead of a fixed index: it must stand
    // directly above the table, whether or not the snapshot had been taken when the key was
    // pressed.
    EXPECT_EQ(view->index_of(w()->layers.cookie_group.get()),
              view->index_of(w()->layers.table_group.get()) + 1);
    EXPECT_FALSE(shows(view, "mmm.png"));
    EXPECT_FALSE(shows(view, "button_home_11.png"));
    EXPECT_TRUE(w()->button_next->isVisible);
}

INSTANTIATE_TEST_SUITE_P(Opening, LeavingEarly,
                         testing::Values(LeaveAt{"WhileThePictureGrows", 200},
                                         LeaveAt{"AfterTheSnapshot", 600}),
                         [](const testing::TestParamInfo<LeaveAt>& i) { return std::string(i.param.name); });

TEST_F(Eat, TheEndButtonsShowOnceTheOpeningIsOver) {
    d.walk_to(10);
    auto view = platform::composer::getScene("game")->view;
    h.wait(300);
    EXPECT_TRUE(shows(view, "mmm.png"));
    EXPECT_FALSE(shows(view, "button_home_11.png"));
    // 300 + 500 = 800 ms, which is exactly `kOpening`. By then the picture must be gone and all
    // four buttons shown, so the tests that wait for `kOpening` can tap them.
    h.wait(500);
    EXPECT_FALSE(shows(view, "mmm.png"));
    for (auto* b :
         {"button_home_11.png", "button_minigame_11.png", "button_cookiecrush_11.png", "button_back_11.png"})
        EXPECT_TRUE(shows(view, b)) << b;
}

// `kind` counts from 1, and the test stamps item 4 + `kind`, so the ladybug is item 5 and the
// train item 12. `sound` and `shown` leave out the ".ogg" ending and the "img/" folder, which the
// test adds.
struct Toy {
    const char* name;
    int kind;
    const char* sound;
    const char* shown;  // what the copy draws
};

class Toys : public Eat, public testing::WithParamInterface<Toy> {};

TEST_P(Toys, ATapPlaysTheToysActionAndSoundOnce) {
    d.walk_to(8);
    d.stamp(4 + GetParam().kind, {{160, 300}});
    // Later lines read `decorations[8].at(0)`, so a stamp that did not land has to end the test
    // here.
    ASSERT_EQ(w()->decorations[8].size(), 1u) << w()->step;
    d.next();
    d.next();
    h.wait(kOpening);
    auto toy = w()->decorations[8].at(0);
    // Counted just before the tap, so `files[sounds]` is the first sound the tap causes. It must
    // be the toy's own and not "eat.ogg": a tap on a toy does not count as a bite.
    size_t sounds = h.events("sound").size();
    h.tap(160, 300);
    EXPECT_FALSE(toy->isVisible);
    auto files = sound_files();
    ASSERT_GT(files.size(), sounds);
    EXPECT_EQ(files[sounds], std::string(GetParam().sound) + ".ogg");
    EXPECT_NE(files[sounds], "eat.ogg");
    auto layer = w()->layers.toys_group;
    bool drawn = false;
    // The predicate accepts everything, so hidden objects are searched too. A copy is recognised
    // by its image file or by its object name, because either one may carry the toy's identity.
    for (auto& o : display::find_all(layer, [](const platform::DisplayObject&) { return true; })) {
        auto i = std::dynamic_pointer_cast<platform::Image>(o);
        if (i && (i->source == std::string("img/") + GetParam().shown || i->name == GetParam().name))
            drawn = true;
    }
    EXPECT_TRUE(drawn);
    h.wait(4000);
    size_t after = h.events("sound").size();
    // Taps where the placed toy lies after its action has had 4 seconds. Other sounds, such as a
    // bite, are allowed; only the toy's own sound must not come again.
    h.tap(toy->x, toy->y);
    auto later = sound_files();
    for (size_t i = after; i < later.size(); ++i) EXPECT_NE(later[i], std::string(GetParam().sound) + ".ogg");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Toys,
    testing::Values(Toy{"ladybug", 1, "ladybug", "ladybug_UntitledSheet.png"},
                    Toy{"Xylophone", 2, "xylophone", "toy22.png"}, Toy{"Ball", 3, "ball", "toy31.png"},
                    Toy{"Ufo", 4, "ufo", "toy41.png"}, Toy{"Phone", 5, "phone", "toy52.png"},
                    Toy{"Turntable", 6, "turntable", "toy63.png"},
                    Toy{"Flashlight", 7, "flashlight", "toy72.png"}, Toy{"Train", 8, "train", "toy82.png"}),
    [](const testing::TestParamInfo<Toy>& i) { return std::string(i.param.name); });

TEST_F(Eat, TheUfoFliesStraightUpAndLeavesTheScreen) {
    d.walk_to(8);
    d.stamp(8, {{160, 300}});
    d.next();
    d.next();
    h.wait(kOpening);
    h.tap(160, 300);
    // The flight is still going 1.4 seconds after the tap, so the toy is listed under its key,
    // "ufo_1". By 3.4 seconds it has left the list without another tap.
    h.wait(1400);
    auto keys = toys::active_toys();
    ASSERT_EQ(keys, std::vector<std::string>{"ufo_1"});
    h.wait(2000);
    EXPECT_TRUE(toys::active_toys().empty());
}

TEST_F(Eat, AnInPlaceToyPopsBackAndVanishes) {
    d.walk_to(8);
    d.stamp(5 + 4, {{160, 300}});  // the phone
    d.next();
    d.next();
    h.wait(kOpening);
    auto toy = w()->decorations[8].at(0);
    h.tap(160, 300);
    h.wait(1400);
    // The tap hides the placed toy while its copy acts. The toy is visible again at 1.4 seconds
    // and hidden once more by 2.2 seconds.
    EXPECT_TRUE(toy->isVisible);
    h.wait(800);
    EXPECT_FALSE(toy->isVisible);
    d.back();
    // Going back to step 9 must show the toy again, since it is still one of the cookie's
    // decorations and was only used up for the eating step.
    EXPECT_TRUE(toy->isVisible);
}

// Stamps one toy of `kind`, lays it at (x, y) heading `rotation`, and opens the eating step.
void toy_at(Decorating& d, harness::Harness& h, int kind, double x, double y, double rotation) {
    d.walk_to(8);
    d.stamp(4 + kind, {{160, 300}});
    // The stamp at 160, 300 just creates the toy. Its real position and heading are written here,
    // still in step 8, so that the eating step opens with the toy already in place.
    auto toy = d.w()->decorations[8].at(0);
    toy->x = x;
    toy->y = y;
    toy->rotation = rotation;
    d.next();
    d.next();
    h.wait(kOpening);
}

TEST_F(Eat, AStoppedToyWaitsPausedAndATapMovesItOnUntilItLeaves) {
    // From the top-left corner towards the bottom-right one: 480 units end just inside the screen.
    toy_at(d, h, 1, 10, 110, 140.2);
    h.tap(10, 110);
    h.wait(10000);
    ASSERT_EQ(toys::active_toys(), std::vector<std::string>{"ladybug_1"});
    auto pauses = h.events("sound_pause");
    // Exactly one pause: the toy stopped once and was not paused again during the rest of the ten
    // seconds.
    ASSERT_EQ(pauses.size(), 1u);
    auto ladybug = w()->layers.toys_group->children().back();
    // Rotation 0 points up and grows clockwise, so 480 units at 140.2 degrees move the toy by 480
    // × sin 140.2 = 307.2 across and -480 × cos 140.2 = 368.8 down. From 10, 110 that gives 317.2,
    // 478.8. The toy ends turned one degree further, at 141.2.
    EXPECT_NEAR(ladybug->x, 317.2, 1);
    EXPECT_NEAR(ladybug->y, 478.8, 1);
    EXPECT_DOUBLE_EQ(ladybug->rotation, 141.2);
    // Taps slightly up and left of the centre, because the toy has stopped right at the screen's
    // corner.
    h.tap(ladybug->x - 3, ladybug->y - 3);
    EXPECT_FALSE(h.events("sound_resume").empty());
    h.wait(1000);
    EXPECT_TRUE(toys::active_toys().empty());
    EXPECT_FALSE(h.events("sound_stop").empty());
}

TEST_F(Eat, AToyLeavesAloneAChannelItsSoundHasLeft) {
    // The ball rolls 480 units up from the bottom and stops on screen, after its 0.9 s sound is over.
    toy_at(d, h, 3, 160, 470, 0);
    h.tap(160, 470);
    h.wait(1000);
    h.tap(40, 300);  // a bite whose sound may take the ball's old channel
    h.wait(1000);
    ASSERT_EQ(toys::active_toys(), std::vector<std::string>{"ball_1"});
    // The ball has stopped, yet nothing is paused, because its sound ended earlier and the channel
    // may now carry the bite. The same holds for leaving the step: a stop sent to the old channel
    // would cut off somebody else's sound.
    EXPECT_TRUE(h.events("sound_pause").empty());
    d.back();
    EXPECT_TRUE(h.events("sound_stop").empty());
}

struct Home {
    const char* name;
    const char* dff;
    bool hook;
};

class HomeButton : public Eat, public testing::WithParamInterface<Home> {
  protected:
    // The setting has to be there when the app starts, so it is passed through the base
    // constructor. `GetParam()` can be used here because GoogleTest sets the parameter before it
    // builds the fixture.
    HomeButton() : Eat({"--set", std::string("dff_interstitials=") + GetParam().dff}) {}
};

TEST_P(HomeButton, ReturnsToTheTitleSceneWithTheHookRule) {
    to_step10();
    h.tap_image("button_home_11.png");
    h.wait(500);
    EXPECT_EQ(platform::composer::getSceneName(), "menu");
    // Walking to step 10 has already requested hooks of its own, so the whole list is searched for
    // this one name instead of testing whether it is empty.
    bool hooked = false;
    for (auto& e : h.events("hook")) hooked |= e["name"] == "home_button";
    EXPECT_EQ(hooked, GetParam().hook);
    EXPECT_FALSE(game::workshop());
}

INSTANTIATE_TEST_SUITE_P(Settings, HomeButton,
                         testing::Values(Home{"WithoutDffInterstitials", "false", true},
                                         Home{"WithDffInterstitials", "true", false}),
                         [](const testing::TestParamInfo<Home>& i) { return std::string(i.param.name); });

TEST_F(Eat, ThePuzzlePictureHasTheSmallLogoAndNoButtons) {
    to_step10();
    // The live screen with its buttons, taken before the puzzle opens. The puzzle's picture is
    // compared with it at two points, and both must differ.
    auto shown = Picture(h.screenshot("buttons.png"));
    h.tap_image("button_minigame_11.png");
    h.wait(50);
    ASSERT_TRUE(puzzle::status().open);
    auto picture =
        Picture(platform::storage::full_path(puzzle::settings().snapshot_name, platform::Dir::Temporary));
    ASSERT_TRUE(picture.ok());
    const auto& m = display::metrics();
    // Adds up the differences of the three colour channels. A difference of 10 in each gives 30
    // and counts as the same colour; 15 in each gives 45 and does not. Small rendering differences
    // therefore do not count as a missing button or an added logo.
    auto near = [](decorating_fixture::Rgb a, decorating_fixture::Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 40;
    };
    EXPECT_FALSE(near(picture.at(0.89 * m.contentWidth, utils::calcY(45)),
                      shown.at(0.89 * m.contentWidth, utils::calcY(45))))
        << "the home button is not in the picture";
    EXPECT_FALSE(near(picture.at(m.screenOriginX + 50, m.screenOriginY + 47),
                      shown.at(m.screenOriginX + 50, m.screenOriginY + 47)))
        << "the small logo is in the picture";
    auto view = platform::composer::getScene("game")->view;
    // The logo and the hidden buttons belong to the picture only: once it is taken, the scene
    // itself must be back as the player left it.
    EXPECT_FALSE(shows(view, "logo_small.png"));
    EXPECT_TRUE(shows(view, "button_home_11.png"));
}

TEST_F(Eat, EachOpeningOfThePuzzleTracesItsSnapshotAsAFileWrite) {
    to_step10();
    std::vector<std::string> names;
    for (int opening = 0; opening < 2; ++opening) {
        h.tap_image("button_minigame_11.png");
        h.wait(50);
        ASSERT_TRUE(puzzle::status().open);
        // Read while this opening is current, as the next one puts another name in the settings.
        names.push_back(puzzle::settings().snapshot_name);
        h.wait(3000);  // the pop-up and the shuffle
        h.tap_image("menu_close_11.png");
        h.wait(1000);
        ASSERT_FALSE(puzzle::status().open);
    }
    std::vector<std::string> traced;
    for (const auto& e : h.events("file_write"))
        if (e["dir"] == "temporary") traced.push_back(e["name"]);
    // Comparing whole lists checks number and order together: one temporary file for each opening
    // and no further temporary writes. Writes to other folders were filtered out above.
    EXPECT_EQ(traced, names);
    EXPECT_NE(names[0], names[1]);
}

TEST_F(Eat, WhileThePuzzleIsOpenHomeAndBackDoNothingThenItsEndOffersItsHook) {
    to_step10();
    h.tap_image("button_minigame_11.png");
    h.wait(50);
    h.key("back");
    h.wait(50);
    EXPECT_EQ(w()->step, 10);
    EXPECT_TRUE(w()->puzzle_open);
    // Ends the puzzle directly instead of through its close button. The end must clear
    // `puzzle_open`, or the back key would stay blocked.
    puzzle::destroy();
    h.wait(50);
    EXPECT_FALSE(w()->puzzle_open);
    // Stops the test if there is no hook, because `back()` on an empty list is undefined.
    ASSERT_FALSE(h.events("hook").empty());
    EXPECT_EQ(h.events("hook").back()["name"], "minigame_puzzle");
    h.key("back");
    h.wait(50);
    EXPECT_EQ(w()->step, 9);
}

TEST_F(Eat, TheBackKeyClosesTheMatchThreeOverlayWithBothHooks) {
    to_step10();
    h.tap_image("button_cookiecrush_11.png");
    h.wait(400);
    EXPECT_EQ(platform::composer::getSceneName("overlay"), "cookiecrush_scene");
    // Counted once the overlay is open, so only the hooks requested by closing it are compared.
    // The overlay's own "end_cookiecrush" comes first and the workshop's "minigame" follows.
    size_t hooks = h.events("hook").size();
    h.key("back");
    h.wait(600);
    EXPECT_EQ(w()->step, 10);
    EXPECT_FALSE(platform::composer::getScene("cookiecrush_scene"));
    std::vector<std::string> names;
    auto all = h.events("hook");
    for (size_t i = hooks; i < all.size(); ++i) names.push_back(all[i]["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"end_cookiecrush", "minigame"}));
}

}  // namespace
