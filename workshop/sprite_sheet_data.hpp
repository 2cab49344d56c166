// The ladybug toy's frames in "ladybug_UntitledSheet.png" and its walking animation.
#pragma once

#include <vector>

#include "platform/display.hpp"

namespace sprite_sheet_data {

std::vector<platform::Frame> ladybug_sprite_sheet_data();
platform::SpriteSequence ladybug_animation_sequence();

}  // namespace sprite_sheet_data
