// The step builder of steps 6 to 10: the icing of a cookie and the decorations stamped on the table.
#pragma once

#include <string>
#include <utility>

#include "platform/display.hpp"
#include "workshop/game.hpp"

namespace fillings {

// The icing image of entry `n` of the step-6 list, at its model size, in `parent`.
platform::ImagePtr generate_topping(int n, const platform::GroupPtr& parent);
// Where the icing of entry `n` goes from the cookie's centre (0, 0 when the entry gives none).
std::pair<double, double> topping_offset(int n);

// What a stamped decoration carries besides its image.
struct AddonTags {
    std::string parentx;  // the entry's category ("toys" for toys)
    int idx = 0;          // the entry's id: the toy's kind for toys
    int indexx = 0;       // the entry's position in its list; step 10 makes it the toy's place in step 8
};

// The image of entry `n` of the list "step" + `step`, at its model size, in `parent`, tagged from its entry.
platform::ImagePtr generate_addon(int n, int step, const platform::GroupPtr& parent);
// The tags a decoration made by generate_addon carries; null for anything else.
AddonTags* addon_tags(platform::DisplayObject* decoration);

// The table top of the chosen dough, centred horizontally at the bottom of the visible area.
platform::ObjectPtr background_helper(game::CookieState& cookie);

void install();

}  // namespace fillings
