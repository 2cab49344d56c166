// Step 10: eating the cookie bite by bite with flying crumbs, playing with the toys, and the end buttons.
// The eating and the end buttons are prepared once per visit, on the step's first entry.
#pragma once

#include "platform/display.hpp"

namespace step10 {

struct State {
    bool prepared = false;
};

// The snapshot's touch response: a bite with its sound and crumbs at the finger.
bool eat_touch(const platform::TouchEvent& event);
// The crumb particles "Eat" and their emitter "EatEmmiter" in the particles layer.
void create_eat_particles();

void install();

}  // namespace step10
