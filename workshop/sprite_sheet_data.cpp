/*
 * Describes three 48 x 42 frames stacked 46 apart and an endless loop over them.
 */
#include "workshop/sprite_sheet_data.hpp"

namespace sprite_sheet_data {

std::vector<platform::Frame> ladybug_sprite_sheet_data() {
    return {{2, 2, 48, 42}, {2, 48, 48, 42}, {2, 94, 48, 42}};
}

platform::SpriteSequence ladybug_animation_sequence() {
    platform::SpriteSequence s;
    s.name = "ladybug";
    // Frame numbers count from 1; 280 ms over four pictures gives 70 ms each.
    s.frames = {3, 1, 2, 1};
    s.time = 280;
    s.loopCount = 0;
    s.loopDirection = "forward";
    return s;
}

}  // namespace sprite_sheet_data
