// The tap hint: a disc and two rings that grow and fade where the player should touch.
#pragma once

#include <array>
#include <optional>

#include "platform/display.hpp"

namespace touch_module {

using Colour = std::array<double, 3>;  // red, green, blue on a 0-1 scale

inline constexpr double kDefaultRadius = 30;
inline constexpr Colour kDefaultColour = {1, 0.51, 1};

// One hint at (x, y), the content centre when left out; with no parent the shapes are drawn above
// everything. A new hint does not stop the earlier ones.
void start(std::optional<double> x = {}, std::optional<double> y = {}, double radius = kDefaultRadius,
           Colour colour = kDefaultColour, const platform::GroupPtr& parent = nullptr);

}  // namespace touch_module
