/*
 * Plays the workshop through taps on its own buttons, with a short wait after each action so that
 * the game can react before the next one. The constructor gets from the menu into the game scene,
 * `reach_step5` sets the baked state directly, and the other methods work on whatever step is then
 * current.
 */
#include "support/decorating_fixture.hpp"

#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "workshop/item_menu.hpp"

namespace decorating_fixture {

Decorating::Decorating(harness::Harness& harness) : h(harness) {
    h.wait(500);
    h.tap_image("menu/button_start.png");
    h.wait(500);
    EXPECT_EQ(platform::composer::getSceneName(), "game");
}

void Decorating::reach_step5() {
    // Step 1's bowls go as its exit removes them; steps 2 to 4 are played elsewhere.
    game::run_step_exit("step1");
    auto& c = w()->cookie_state;
    c.dough = 1;
    c.model = 1;
    w()->step = 4;
    w()->in_oven = false;
    // Moves on from the step set above, so 4 becomes 5.
    game::next_step();
    h.wait(100);
}

void Decorating::walk_to(int step) {
    // Targets below 5 still end at step 5 or later, and a target already passed presses nothing.
    if (w()->step < 5) reach_step5();
    while (w()->step < step) next();
}

void Decorating::choose(int position) {
    const items::StepList* list = items::catalogue().step(w()->step);
    item_menu::choose_item(items::record(*list, position));
    h.wait(50);
}

void Decorating::back() {
    h.tap_image("button_back_11.png");
    h.wait(50);
}

void Decorating::next() {
    h.tap_image("button_next_11.png");
    h.wait(50);
}

void Decorating::stamp(int position, std::initializer_list<std::pair<double, double>> points) {
    choose(position);
    for (auto [x, y] : points) h.tap(x, y);
    h.wait(50);
}

std::vector<std::string> Decorating::sources(const platform::GroupPtr& layer) {
    std::vector<std::string> out;
    // Looks at direct children alone: images inside a nested group are not listed.
    for (const auto& o : layer->children())
        if (auto i = std::dynamic_pointer_cast<platform::Image>(o)) out.push_back(i->source);
    return out;
}

}  // namespace decorating_fixture
