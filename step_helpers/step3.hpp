// Step 3 of the workshop: a cutter chosen from the popup cuts the cookie's shape out of the rolled sheet.
// The builder also makes the raw and baked cookies of the later steps. What it holds lives for a visit of
// the workshop, in it.
#pragma once

#include <optional>
#include <string>

#include "platform/display.hpp"

namespace game {
struct CookieState;
}

namespace step3 {

struct State {
    platform::GroupPtr cutter;
    std::optional<platform::ListenerId> cutter_listener;
    platform::ImagePtr cookie_image, cookie_shadow;  // the cookie `load_cookie` made last
    platform::GroupPtr piece;
};

struct Offset {
    double x = 0, y = 0;
};

// The builder.
platform::GroupPtr load_model(int position);  // the cutter of entry `position` of the step-3 list
Offset model_offset(int position);
// The cut piece: a fresh rolled sheet of `dough` under the mask of cutter `model`; replaces any earlier one.
platform::GroupPtr load_masked_dough(int dough, int model);
// The cookie of a dough and cutter, raw or baked, with its shadow below when asked; the builder remembers
// this image and shadow.
platform::GroupPtr load_cookie(int dough, int model, bool baked, bool with_shadow);
// Removes the remembered cookie image and shadow and the cut piece.
void destroy_cookie();
// Removes the cutter, then `destroy_cookie`.
void destroy_assets();
platform::ObjectPtr background_helper(game::CookieState& state);

// The mask file of cutter `model`.
std::string mask_file(int model);

// Fills the step-3 keys of the workshop's step tables.
void install();

}  // namespace step3
