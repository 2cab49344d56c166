// The workshop entered by Play and brought to the decorating steps with a baked cookie, as the oven leaves
// it; a player's choice from the popup goes through the popup's own `choose_item`.
#pragma once

#include <filesystem>
#include <string>

#include "support/harness.hpp"
#include "support/picture.hpp"
#include "workshop/game.hpp"
#include "workshop/items.hpp"

namespace decorating_fixture {

using picture::Picture;
using picture::Rgb;

using harness::app;

class Decorating {
  public:
    explicit Decorating(harness::Harness& h);
    std::shared_ptr<game::Workshop> w() const { return game::workshop(); }
    // The oven has just finished: the machine moves on to step 5.
    void reach_step5();
    void walk_to(int step);
    // Chooses entry `position` of the current step's list in the popup.
    void choose(int position);
    void back();
    void next();
    // Chooses entry `position` of the current step's list and stamps it at each point.
    void stamp(int position, std::initializer_list<std::pair<double, double>> points);
    // The files drawn by the images under a layer, in drawing order.
    static std::vector<std::string> sources(const platform::GroupPtr& layer);

    harness::Harness& h;
};

}  // namespace decorating_fixture
