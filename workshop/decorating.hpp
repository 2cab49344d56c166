// Steps 5 to 9 of the workshop: the plate, the icing, stamping sprinkles, candies and toys onto the table,
// and the tablecloth. The entry and exit functions, the item handlers and the tablecloth setter are
// registered in the workshop's step tables by `install`; the stamp chosen lives for a visit, in it.
#pragma once

#include <memory>
#include <string>

#include "platform/display.hpp"
#include "workshop/items.hpp"

namespace decorating {

// The item chosen last in step 7 or 8; its record is the `param` of the background it was chosen on, so a
// new background (every step change) starts without one.
struct Stamp {
    int item = 0;
    items::ItemRecord param;
    std::weak_ptr<platform::DisplayObject> background;
    bool touching = false;  // the current touch began inside the area and stamped
};

// Stamp area: a touch stamps only strictly inside it (below the selector bar, above the bottom buttons).
struct StampArea {
    double x_left, x_right, y_top, y_bottom;
    bool inside(double x, double y) const { return x_left < x && x < x_right && y_top < y && y < y_bottom; }
};
StampArea stamp_area();

// Lays the plate of `cookie_state.plate` under the cookie, replacing the one shown.
void show_plate();
// Step 6's choice: the icing of the step-6 entry at `index`, replacing the one shown.
void set_topping(int index);
// Step 9's choice by colour name.
void set_tablecloth(const std::string& name);
// The touch response of the background while steps 7 and 8 stamp.
bool stamp_touch(const platform::TouchEvent& event);

void install();

}  // namespace decorating
