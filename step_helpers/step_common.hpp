// What every step builder needs: images from the image folder, and removing an object it holds. (A step's
// own state lives in the workshop's visit.)
#pragma once

#include <string>

#include "platform/display.hpp"

namespace step_common {

// A sized image of the workshop's image folder.
platform::ImagePtr image(const platform::GroupPtr& parent, const std::string& file, double w, double h);

// Removes a held object from the display and forgets it.
template <class Ptr>
void drop(Ptr& object) {
    if (object) object->removeSelf();
    object = nullptr;
}

}  // namespace step_common
