/*
 * Plays touches against buttons, labels and toggles and checks what they call and show. A button
 * takes a press only if the touch began on it, follows the finger while it moves, and decides by
 * where the finger lifts. Toggles turn a loosely typed starting value into on or off, show the
 * matching piece, and flip on a tap. The fixture installs default settings before a control is
 * made and counts releases for the button tests.
 */
#include <gtest/gtest.h>

#include "app/settings.hpp"
#include "platform/input.hpp"
#include "support/harness.hpp"
#include "toolkit/toggle.hpp"
#include "toolkit/ui.hpp"

namespace {

using platform::input::inject_touch;

class Controls : public testing::Test {
  protected:
    void SetUp() override { settings::install(settings::build({}, {})); }
    // Builds a button with separate normal and pressed images, so tests can tell its look by which
    // one is visible. The release handler counts on the fixture, which outlives the touches sent
    // in the test.
    ui::ButtonPtr button(bool multi) {
        ui::ButtonParams p;
        p.defaultSrc = "button_next_11.png";
        p.overSrc = "button_next_12.png";
        p.defaultX = p.defaultY = p.overX = p.overY = 50;
        p.multiClick = multi;
        p.onRelease = [this](const platform::TouchEvent&) {
            ++releases;
            return true;
        };
        auto b = ui::newButton(p);
        b->x = 160;
        b->y = 240;
        return b;
    }
    harness::Harness h;
    int releases = 0;
};

TEST_F(Controls, AReleaseInsideCallsOnRelease) {
    auto b = button(true);
    h.tap(160, 240);
    h.tap(170, 250);
    EXPECT_EQ(releases, 2);
}

// Sliding off hides the pressed image while the finger is still down, and lifting outside then
// gives up the focus without a release.
TEST_F(Controls, AReleaseOutsideCallsNothingAndShowsTheNormalImage) {
    auto b = button(true);
    inject_touch("began", 160, 240);
    EXPECT_TRUE(b->pressed->isVisible);
    EXPECT_FALSE(b->normal->isVisible);
    inject_touch("moved", 300, 400);
    EXPECT_FALSE(b->pressed->isVisible);
    inject_touch("ended", 300, 400);
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(b->normal->isVisible);
    EXPECT_FALSE(b->isFocus);
}

// Leaving the button doesn't cancel the press, because only the point where the finger lifts
// decides.
TEST_F(Controls, SlidingBackInsideBeforeLiftingReleasesNormally) {
    auto b = button(true);
    inject_touch("began", 160, 240);
    inject_touch("moved", 300, 400);
    inject_touch("moved", 165, 245);
    EXPECT_TRUE(b->pressed->isVisible);
    inject_touch("ended", 165, 245);
    EXPECT_EQ(releases, 1);
}

// Without multiClick the first release uses the button up, so the second tap adds nothing.
TEST_F(Controls, AButtonWithoutMultiClickServesOnce) {
    auto b = button(false);
    h.tap(160, 240);
    h.tap(160, 240);
    EXPECT_EQ(releases, 1);
}

// The lift lands on the button, but without a "began" there it had no press to finish.
TEST_F(Controls, ATouchThatBeganElsewhereIsIgnored) {
    auto b = button(true);
    inject_touch("began", 10, 10);
    inject_touch("ended", 160, 240);
    EXPECT_EQ(releases, 0);
}

// With onEvent given, it receives both phases along with the id, and onRelease isn't called even
// though it is set too.
TEST_F(Controls, OnEventReplacesPressAndRelease) {
    ui::ButtonParams p;
    p.defaultSrc = "button_next_11.png";
    p.defaultX = p.defaultY = 50;
    p.id = "next";
    std::vector<std::string> phases;
    p.onEvent = [&](const ui::ButtonEvent& e) {
        phases.push_back(e.phase + ":" + e.id.value_or(""));
        return true;
    };
    p.onRelease = [this](const platform::TouchEvent&) { return ++releases > 0; };
    auto b = ui::newButton(p);
    b->x = 160;
    b->y = 240;
    h.tap(160, 240);
    EXPECT_EQ(phases, (std::vector<std::string>{"press:next", "release:next"}));
    EXPECT_EQ(releases, 0);
}

// Pieces are listed back to front: one black shadow shifted by 3, eight outline copies and the
// text, 10 in all. The text is made at size 40 and scaled by 0.5, so it shows at 20. Setting
// outline leaves out the eight copies, and 2 pieces remain.
TEST_F(Controls, ACaptionIsAShadowEightOutlinesAndTheText) {
    ui::ButtonParams p;
    p.defaultSrc = "button_next_11.png";
    p.text = "Go";
    auto b = ui::newButton(p);
    ASSERT_EQ(b->caption.size(), 10u);
    EXPECT_EQ(b->caption[0]->x, 3);
    EXPECT_EQ(b->caption[0]->fill.r, 0);
    EXPECT_EQ(b->caption.back()->fill.r, 1);
    EXPECT_EQ(b->caption.back()->size, 40);
    EXPECT_EQ(b->caption.back()->xScale, 0.5);
    p.outline = true;
    auto plain = ui::newButton(p);
    EXPECT_EQ(plain->caption.size(), 2u);
}

// The bounds are x, y, width and height, so the right edge is 10 + 100 = 110. A longer text must
// still end there, which means setText has to align again. Empty parameters give a label with
// nothing in it.
TEST_F(Controls, ALabelAlignsWithinItsBounds) {
    ui::LabelParams p;
    p.bounds = std::vector<double>{10, 20, 100, 30};
    p.text = "Hello";
    p.align = "right";
    auto l = ui::newLabel(p);
    EXPECT_NEAR(l->label->contentBounds().xMax, 110, 0.01);
    EXPECT_NEAR(l->label->contentBounds().yMin, 20, 0.01);
    l->setText("Hello again");
    EXPECT_NEAR(l->label->contentBounds().xMax, 110, 0.01);
    EXPECT_EQ(ui::newLabel({})->numChildren(), 0);
}

// ---- the toggle ---------------------------------------------------------------------------------------

toggle::Params images(platform::Json state) {
    toggle::Params p;
    p.on = "menu/button_sound_11.png";
    p.off = "menu/button_sound_12.png";
    p.onWidth = p.onHeight = p.offWidth = p.offHeight = 55;
    p.state = state;
    return p;
}

struct StateCase {
    platform::Json state;
    bool on;
};

// Only false and the text "false" start the toggle off. Null and 0 count as on, so the value can't
// be tested as a plain C++ condition.
class ToggleState : public Controls, public testing::WithParamInterface<StateCase> {};

TEST_P(ToggleState, StartsOffOnlyForFalse) {
    auto t = toggle::new_(images(GetParam().state));
    EXPECT_EQ(t->state, GetParam().on);
    EXPECT_EQ(t->onPiece->isVisible, GetParam().on);
    EXPECT_EQ(t->offPiece->isVisible, !GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(States, ToggleState,
                         testing::Values(StateCase{false, false}, StateCase{"false", false},
                                         StateCase{nullptr, true}, StateCase{true, true},
                                         StateCase{"true", true}, StateCase{0, true}));

TEST_F(Controls, ATouchFlipsTheToggleAndCallsBack) {
    auto p = images(true);
    int calls = 0;
    // Adds 10 for a change to on and 1 for a change to off, so the total shows both how often it
    // ran and with which state.
    p.callback = [&](toggle::Toggle& t) { calls += t.state ? 10 : 1; };
    auto t = toggle::new_(p);
    t->x = 160;
    t->y = 240;
    h.tap(160, 240);
    EXPECT_FALSE(t->state);
    EXPECT_TRUE(t->offPiece->isVisible);
    EXPECT_EQ(calls, 1);
    // The second argument decides whether the callback runs: the total stays at 1 here, then the
    // next call switches off and brings it to 2.
    t->setState(true, false);
    EXPECT_EQ(calls, 1);
    t->setState("false", true);
    EXPECT_EQ(calls, 2);
}

// Text alone offers no image to touch, so a hit area is made for it. The tap lands a fifth of its
// height below the toggle's position to show that the area, not just its middle, takes touches.
TEST_F(Controls, ATextToggleTakesTouchesOnItsHitArea) {
    toggle::Params p;
    p.onText = "ON";
    p.offText = "OFF";
    auto t = toggle::new_(p);
    t->x = 160;
    t->y = 240;
    ASSERT_TRUE(t->hitArea);
    EXPECT_EQ(t->hitArea->numChildren(), 2);
    h.tap(160, 240 + t->hitArea->height() * 0.2);
    EXPECT_FALSE(t->state);
}

// Caught by hand rather than with EXPECT_THROW so that the message can be compared as well.
TEST_F(Controls, AToggleNeedsParameters) {
    try {
        toggle::new_(std::nullopt);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "You must supply parameters to make a new Toggle");
    }
}

}  // namespace
