// Step 1 of the workshop: six dough bowls on two shelves; touching one chooses the dough and moves on. What
// the step holds lives for a visit of the workshop, in it.
#pragma once

#include <functional>
#include <vector>

#include "platform/display.hpp"

namespace step1 {

struct State {
    platform::GroupPtr shelves;  // the group `generate_shelves` made
    std::vector<platform::ImagePtr> shelf_images;
    std::vector<platform::GroupPtr> bowls;
    bool bowl_chosen = false;
};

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
