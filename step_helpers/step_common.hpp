// What every step builder needs: its state that a fresh start-up forgets, images from the image folder,
// and removing an object it holds.
#pragma once

#include <string>

#include "platform/core.hpp"
#include "platform/display.hpp"

namespace step_common {

// One state record per step module; a runtime reset replaces it with a new one, so no object of an
// earlier run survives into the next.
template <class State>
State& module_state() {
    static State s;
    static bool hooked = [] {
        platform::add_reset_hook([] { s = State{}; });
        return true;
    }();
    (void)hooked;
    return s;
}

// A sized image of the workshop's image folder.
platform::ImagePtr image(const platform::GroupPtr& parent, const std::string& file, double w, double h);

// Removes a held object from the display and forgets it.
template <class Ptr>
void drop(Ptr& object) {
    if (object) object->removeSelf();
    object = nullptr;
}

}  // namespace step_common
