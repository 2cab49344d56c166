// Step 1 of the workshop: six dough bowls on two shelves; touching one chooses the dough and moves on.
#pragma once

#include <functional>

#include "platform/display.hpp"

namespace step1 {

// The builder.
platform::GroupPtr generate_shelves();
// Bowl group n (1 to 6), placed by its bottom centre; its sign is the group's fourth member.
platform::GroupPtr generate_bowl(int n);
// The choice animation: the bowl swells and its sign swings; `callback` runs when the sign has settled.
void animate(const platform::GroupPtr& bowl, std::function<void()> callback);
void destroy_bowl(const platform::GroupPtr& bowl);
// Removes the two shelf images.
void destroy_assets();
platform::ObjectPtr background_helper();

// Fills the step-1 keys of the workshop's step tables.
void install();

}  // namespace step1
