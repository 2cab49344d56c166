// Decorating the baked cookie as a player: the plate, the icing, stamping sprinkles, candies and toys,
// taking them back one per back press, and the tablecloth.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/utils.hpp"
#include "platform/input.hpp"
#include "support/decorating_fixture.hpp"
#include "workshop/decorating.hpp"

namespace {

using decorating_fixture::Decorating;

// The driver keeps working on the harness, so the harness must stay declared first. The workshop
// is fetched anew through w() on each use instead of being stored.
class Decorate : public testing::Test {
  protected:
    harness::Harness h{decorating_fixture::app()};
    Decorating d{h};
    std::shared_ptr<game::Workshop> w() { return d.w(); }
};

// Positions in the catalogue lists.
constexpr int kTray1 = 9;
// These must follow the order of the catalogue; an item inserted earlier in a list would make a
// test pick something else.
constexpr int kSprinkle = 5;
constexpr int kLadybug = 5, kBall = 7, kUfo = 8, kCandy = 13;

// Gives an empty string for an object that isn't an image, so a comparison fails cleanly instead
// of dereferencing null.
std::string source(const platform::ObjectPtr& o) {
    auto i = std::dynamic_pointer_cast<platform::Image>(o);
    return i ? i->source : "";
}

// The step opens with a default plate, and choosing another replaces its image. The cookie must be
// the last child of its group, which draws it on top. Child positions count from 1, so an index
// equal to the number of children means the plate is topmost in the table group.
TEST_F(Decorate, StepFiveLaysTheCookieOnPlateSixThenOnTheChosenPlate) {
    d.reach_step5();
    ASSERT_EQ(w()->step, 5);
    EXPECT_EQ(source(w()->plate), "img/plate1-4.png");
    ASSERT_TRUE(w()->cookie_state.base);
    EXPECT_EQ(w()->layers.cookie_group->children().back(), w()->cookie_state.base);
    d.choose(kTray1);
    EXPECT_EQ(source(w()->plate), "img/plate2-1.png");
    EXPECT_EQ(w()->layers.table_group->index_of(w()->plate.get()), w()->layers.table_group->numChildren());
}

// Going back skips step four, and what step five laid out must be gone so that it can be built
// again.
TEST_F(Decorate, BackFromStepFiveLandsInStepThreeWithoutCookieOrPlate) {
    d.reach_step5();
    d.back();
    EXPECT_EQ(w()->step, 3);
    EXPECT_FALSE(w()->plate);
    EXPECT_FALSE(w()->cookie_state.base);
}

// Each step undoes only its own work: the icing goes, but the plate chosen in step five stays
// instead of falling back to the default one.
TEST_F(Decorate, BackFromStepSixRemovesTheIcingAndKeepsThePlate) {
    d.reach_step5();
    d.choose(kTray1);
    d.next();
    ASSERT_EQ(w()->step, 6);
    d.choose(items::listed_items(items::catalogue().step6, "glaze1", 1).front());
    ASSERT_TRUE(w()->icing);
    d.back();
    EXPECT_EQ(w()->step, 5);
    EXPECT_FALSE(w()->icing);
    EXPECT_EQ(source(w()->plate), "img/plate2-1.png");
    EXPECT_TRUE(w()->cookie_state.base);
}

// The catalogue offset is added to the cookie's stored position, not to the screen origin. Being
// last in the cookie group keeps the icing above the cookie.
TEST_F(Decorate, IcingLiesOnTheCookieAtItsOffset) {
    d.walk_to(6);
    int position = items::listed_items(items::catalogue().step6, "pattern1", 1).front();
    d.choose(position);
    const items::Entry& e = items::catalogue().step6.at(position);
    ASSERT_TRUE(w()->icing);
    EXPECT_EQ(source(w()->icing), "img/" + e.model_file_name);
    EXPECT_DOUBLE_EQ(w()->icing->x, w()->cookie_state.x + e.offset_x);
    EXPECT_DOUBLE_EQ(w()->icing->y, w()->cookie_state.y + e.offset_y);
    EXPECT_EQ(w()->layers.cookie_group->children().back(), w()->icing);
}

struct Touch {
    const char* name;
    double dx, dy;  // from a corner of the stamp area, inwards
    bool stamps;
};

class StampArea : public Decorate, public testing::WithParamInterface<Touch> {};

// The border itself doesn't count. With dx = 0 the touch is exactly on the left edge and leaves
// nothing, while 1 unit inwards on both axes leaves one stamp.
TEST_P(StampArea, StampsOnlyStrictlyInside) {
    d.walk_to(7);
    auto area = decorating::stamp_area();
    d.stamp(kSprinkle, {{area.x_left + GetParam().dx, area.y_top + GetParam().dy}});
    EXPECT_EQ(w()->decorations[7].size(), GetParam().stamps ? 1u : 0u);
}

// The last argument names each case after its text field. GoogleTest needs such names to be unique
// and free of spaces, so new cases must keep to that.
INSTANTIATE_TEST_SUITE_P(Touches, StampArea,
                         testing::Values(Touch{"Inside", 1, 1, true}, Touch{"OnTheLeftEdge", 0, 10, false},
                                         Touch{"OnTheTopEdge", 10, 0, false},
                                         Touch{"LeftOfTheArea", -1, 10, false}),
                         [](const testing::TestParamInfo<Touch>& i) { return std::string(i.param.name); });

TEST_F(Decorate, AStampLiesAtTheFingerTurnedAndPlaysTheClick) {
    d.walk_to(7);
    // Walking to the step may already have played sounds, so they are counted first and the stamp
    // has to add a new one.
    size_t clicks = h.events("sound").size();
    d.stamp(kSprinkle, {{150, 250}});
    ASSERT_EQ(w()->decorations[7].size(), 1u);
    auto s = w()->decorations[7][0];
    EXPECT_DOUBLE_EQ(s->x, 150);
    EXPECT_DOUBLE_EQ(s->y, 250);
    EXPECT_GE(s->rotation, 1);
    EXPECT_LE(s->rotation, 360);
    EXPECT_EQ(s->parent(), w()->layers.cookie_group.get());
    auto sounds = h.events("sound");
    ASSERT_GT(sounds.size(), clicks);
    EXPECT_EQ(sounds.back()["file"], "button.ogg");
}

// Candy goes into the cookie's own group, toys into a separate layer. An ordinary stamp is turned
// by 1 to 360 degrees, so a rotation of exactly 0 shows that the ufo wasn't turned.
TEST_F(Decorate, ToysLieOnTheToysLayerAndTheUfoStaysUpright) {
    d.walk_to(8);
    d.stamp(kCandy, {{100, 200}});
    d.stamp(kUfo, {{150, 250}, {200, 300}});
    auto& placed = w()->decorations[8];
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0]->parent(), w()->layers.cookie_group.get());
    for (int i : {1, 2}) {
        EXPECT_EQ(placed[i]->parent(), w()->layers.toys_group.get());
        EXPECT_EQ(placed[i]->rotation, 0);
    }
}

// One drag makes one decoration, which follows the finger. The last move ends 20 above the area
// and is ignored, so the stamp stays at (160, 260). It is drawn at alpha 0.7 while held and
// becomes solid on lifting, even when the finger lifts outside.
TEST_F(Decorate, ADraggedStampFollowsInsideTheAreaAndStaysAtItsLastPointInside) {
    d.walk_to(7);
    d.choose(kSprinkle);
    auto area = decorating::stamp_area();
    platform::input::inject_touch("began", 150, 250);
    platform::input::inject_touch("moved", 160, 260);
    platform::input::inject_touch("moved", 160, area.y_top - 20);
    auto s = w()->decorations[7].at(0);
    EXPECT_DOUBLE_EQ(s->x, 160);
    EXPECT_DOUBLE_EQ(s->y, 260);
    EXPECT_DOUBLE_EQ(s->alpha, 0.7);
    platform::input::inject_touch("ended", 160, area.y_top - 20);
    EXPECT_DOUBLE_EQ(s->alpha, 1);
    EXPECT_EQ(w()->decorations[7].size(), 1u);
}

// Candies, ball and ladybugs make 2 + 1 + 2 = 5 decorations, and they must come off in reverse
// order whatever their kind or layer. Only when none are left does a sixth press change the step,
// and the sprinkle from step seven is still there.
TEST_F(Decorate, BackInStepEightRemovesTheNewestDecorationOnePressAtATime) {
    d.walk_to(7);
    d.stamp(kSprinkle, {{60, 200}});
    d.next();
    d.stamp(kCandy, {{100, 200}, {120, 220}});
    d.stamp(kBall, {{150, 250}});
    d.stamp(kLadybug, {{170, 270}, {190, 290}});
    // A copy, so the objects stay reachable after the workshop drops them from its own list and
    // can still be asked whether they were removed.
    std::vector<platform::ObjectPtr> placed = w()->decorations[8];
    ASSERT_EQ(placed.size(), 5u);
    for (int press = 1; press <= 5; ++press) {
        d.back();
        EXPECT_EQ(w()->step, 8) << "press " << press;
        EXPECT_EQ(w()->decorations[8].size(), 5u - press);
        EXPECT_TRUE(placed[5 - press]->removed()) << "press " << press;
        // Press 2 removes placed[3] and must leave placed[2] alone. On press 5 the index would be
        // -1, hence the guard.
        if (press < 5) {
            EXPECT_FALSE(placed[4 - press]->removed());
        }
    }
    d.back();
    EXPECT_EQ(w()->step, 7);
    EXPECT_EQ(w()->decorations[7].size(), 1u);
    // A touch inside the area shows that returning to a step doesn't bring back the item picked
    // there earlier.
    h.tap(200, 300);
    EXPECT_EQ(w()->decorations[7].size(), 1u) << "stamping stays off until an item is chosen";
}

// The first press takes off the only sprinkle and stays in step seven. The second one changes the
// step and clears the icing too, so step six starts bare.
TEST_F(Decorate, BackFromStepSevenWithoutSprinklesReachesStepSixWithoutIcing) {
    d.walk_to(6);
    d.choose(items::listed_items(items::catalogue().step6, "glaze1", 1).front());
    d.next();
    d.stamp(kSprinkle, {{100, 200}});
    d.back();
    EXPECT_EQ(w()->step, 7);
    d.back();
    EXPECT_EQ(w()->step, 6);
    EXPECT_FALSE(w()->icing);
}

TEST_F(Decorate, TheClothChosenLastIsTheOnlyOneAndBackFromStepNineRemovesIt) {
    d.walk_to(9);
    // The colour categories of the bar: green, pink, blue, yellow.
    h.tap(130, utils::calcY(45));
    // A second colour right after the first must replace its cloth rather than lie over it, so
    // only the later image may be found in the background group.
    h.tap(190, utils::calcY(45));
    h.wait(50);
    auto cloths = Decorating::sources(w()->layers.background_group);
    EXPECT_EQ(std::count(cloths.begin(), cloths.end(), "img/tablecloth_2.png"), 0);
    EXPECT_EQ(std::count(cloths.begin(), cloths.end(), "img/tablecloth_3.png"), 1);
    d.back();
    EXPECT_EQ(w()->step, 8);
    EXPECT_FALSE(w()->tablecloth);
    // Entering step nine again doesn't restore the removed cloth, and the plain background is the
    // only image left in its group.
    d.next();
    EXPECT_EQ(w()->step, 9);
    EXPECT_FALSE(w()->tablecloth);
    cloths = Decorating::sources(w()->layers.background_group);
    EXPECT_EQ(cloths, std::vector<std::string>{"img/background2.png"});
}

TEST_F(Decorate, StepNineShowsEveryStepEightDecorationAgain) {
    d.walk_to(8);
    d.stamp(kBall, {{150, 250}});
    d.stamp(kCandy, {{100, 200}});
    // Hidden by hand here, so the checks after the step change pass only if entering step nine
    // turns each one visible again, toys and candies alike.
    for (auto& o : w()->decorations[8]) o->isVisible = false;
    d.next();
    for (auto& o : w()->decorations[8]) EXPECT_TRUE(o->isVisible);
}

}  // namespace
