// Step 2 of the workshop: the player rolls the chosen dough flat by dragging the rolling pin over the ball.
// What the step holds lives for a visit of the workshop, in it.
#pragma once

#include <optional>

#include "platform/display.hpp"
#include "toolkit/mathlib.hpp"

namespace game {
struct CookieState;
}

namespace step2 {

// The builder.
platform::GroupPtr load_small_dough(int dough);
// The rolled sheet with its shadow; the builder remembers the latest one.
platform::GroupPtr load_large_dough(int dough);
// The rolling pin, sliding in from the lower left.
platform::ImagePtr load_roller();
// Removes the rolling pin, the dough ball and the remembered rolled sheet.
void destroy_assets();
platform::ObjectPtr background_helper(game::CookieState& state);

// One counted stroke of the pin, `d` units long.
void dough_transform(double d);

// What the step shows, for its callers and checks.
struct Rolling {
    platform::GroupPtr dough_small, dough_large;
    platform::ImagePtr roller;
    double small_counter = 1, large_counter = 0.5;
    bool done = false;
    int roll_channel = 0;  // the roll sound playing, 0 when idle
};
// The rolling of the current visit; an untouched one outside the workshop.
const Rolling& rolling();

// The pin's own touch state: the grab offset and the anchor strokes are measured from. The anchor
// outlives a drag, so a later drag's first stroke counts from where the last counted one ended.
struct Pin {
    double _offsetX = 0, _offsetY = 0;
    std::optional<mathlib::Point> anchor;  // actual_xStart, actual_yStart
};

struct State {
    Rolling rolling;
    Pin pin;
    std::optional<platform::ListenerId> roller_event;
};

// Fills the step-2 keys of the workshop's step tables.
void install();

}  // namespace step2
