// Bounds the visible area by the design area: clamps the visible-area origin to its edges and masks the
// screen beyond it with black bars above the scenes.
#pragma once

#include <vector>

#include "platform/display.hpp"

namespace lib_overlay {

struct DesignArea {
    double x0, y0, x1, y1;
};
// The design area's edges in content units (portrait or landscape).
DesignArea design_area();
// Clamps the origin and draws the bars; returns the bars drawn.
std::vector<platform::RectPtr> load();

}  // namespace lib_overlay
