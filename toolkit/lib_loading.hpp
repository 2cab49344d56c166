// The loading dots: a row of dots on one display object of the model, each fading from full opacity to a
// resting one in turn, so a wave runs from left to right. The caller places, inserts and destroys it; the
// dots run until then.
#pragma once

#include "platform/display.hpp"
#include "toolkit/lib_object.hpp"

namespace lib_loading {

struct Options {
    int cnt = 3;              // number of dots
    double spacing = 30;      // between dot centres
    double time = 1000;       // one period, ms
    double min_alpha = 0.25;  // resting opacity
};

// The dots, centred on the object's origin, in `parent` (the stage when null).
lib_object::ObjectPtr new_loading_dots(const Options& options = {},
                                       const platform::GroupPtr& parent = nullptr);

}  // namespace lib_loading
