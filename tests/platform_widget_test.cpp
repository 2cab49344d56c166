#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/internal/driver.hpp"
#include "platform/widget.hpp"
#include "support/harness.hpp"

namespace {

using platform::input::inject_touch;

class PushButton : public testing::Test {
  protected:
    platform::widget::PushButtonPtr make(bool enabled = true) {
        platform::widget::ButtonOptions o;
        o.defaultFile = "cookiecrush_pause_button_11.png";
        o.overFile = "cookiecrush_pause_button_12.png";
        o.width = 45;
        o.height = 42;
        o.isEnabled = enabled;
        o.onRelease = [this](platform::widget::PushButton&) { ++releases; };
        auto b = platform::widget::newButton(nullptr, o);
        b->x = 160;
        b->y = 240;
        return b;
    }
    harness::Harness h;
    int releases = 0;
};

TEST_F(PushButton, DrawsItsNormalImageAtItsSizeAndReleasesOnATapOfIt) {
    auto b = make();
    auto bounds = b->normal->contentBounds();
    EXPECT_DOUBLE_EQ(bounds.xMax - bounds.xMin, 45);
    EXPECT_DOUBLE_EQ(bounds.yMax - bounds.yMin, 42);
    EXPECT_DOUBLE_EQ((bounds.xMin + bounds.xMax) / 2, 160);
    EXPECT_FALSE(b->pressed->isVisible);
    h.tap_image("cookiecrush_pause_button_11.png");
    EXPECT_EQ(releases, 1);
    h.tap_image("cookiecrush_pause_button_11.png");
    EXPECT_EQ(releases, 2);
}

TEST_F(PushButton, ShowsThePressedImageWhileHeldInsideOnly) {
    auto b = make();
    inject_touch("began", 160, 240);
    EXPECT_TRUE(b->pressed->isVisible);
    EXPECT_FALSE(b->normal->isVisible);
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(platform::driver::find_image("cookiecrush_pause_button_12.png", nullptr), b->pressed);
    inject_touch("moved", 20, 20);
    EXPECT_FALSE(b->pressed->isVisible);
    EXPECT_TRUE(b->normal->isVisible);
    inject_touch("moved", 170, 250);
    EXPECT_TRUE(b->pressed->isVisible);
    inject_touch("ended", 170, 250);
    EXPECT_TRUE(b->normal->isVisible);
    EXPECT_FALSE(b->pressed->isVisible);
    EXPECT_EQ(releases, 1);
}

TEST_F(PushButton, AReleaseOutsideOrATouchFromElsewhereCallsNothing) {
    auto b = make();
    inject_touch("began", 160, 240);
    inject_touch("ended", 20, 20);
    inject_touch("began", 20, 20);
    inject_touch("ended", 160, 240);
    inject_touch("began", 160, 240);
    inject_touch("cancelled", 160, 240);
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(b->normal->isVisible);
    EXPECT_FALSE(b->isPressed());
}

TEST_F(PushButton, ADisabledButtonTakesNoTouchUntilEnabledAgain) {
    auto below = platform::display::newRect(nullptr, 160, 240, 100, 100);
    int beneath = 0;
    below->addTouchListener([&](const platform::TouchEvent& ev) {
        if (ev.phase == "began") ++beneath;
        return true;
    });
    auto b = make(false);
    h.tap_image("cookiecrush_pause_button_11.png");
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(beneath, 1);  // the touch went to what lies below
    EXPECT_TRUE(b->normal->isVisible);
    b->setEnabled(true);
    h.tap_image("cookiecrush_pause_button_11.png");
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(beneath, 1);
}

TEST_F(PushButton, DisabledWhileHeldShowsTheNormalImageAndDoesNotRelease) {
    auto b = make();
    inject_touch("began", 160, 240);
    b->setEnabled(false);
    EXPECT_TRUE(b->normal->isVisible);
    EXPECT_FALSE(b->pressed->isVisible);
    inject_touch("ended", 160, 240);
    EXPECT_EQ(releases, 0);
}

TEST_F(PushButton, TheReleaseActionMayDisableOrRemoveTheButton) {
    platform::widget::ButtonOptions o;
    o.defaultFile = "pelmo_button-exit_11.png";
    o.overFile = "pelmo_button-exit_12.png";
    o.width = 70;
    o.height = 83;
    o.onRelease = [this](platform::widget::PushButton& b) {
        ++releases;
        b.setEnabled(false);
        b.removeSelf();
    };
    auto b = platform::widget::newButton(nullptr, o);
    // The anchors place the button's box: its top-right corner at (311, 14).
    b->anchorX = 1;
    b->anchorY = 0;
    b->x = 311;
    b->y = 14;
    auto bounds = b->contentBounds();
    EXPECT_DOUBLE_EQ(bounds.xMax, 311);
    EXPECT_DOUBLE_EQ(bounds.yMin, 14);
    h.tap_image("pelmo_button-exit_11.png");
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(b->removed());
    EXPECT_FALSE(b->isEnabled());
}

}  // namespace
