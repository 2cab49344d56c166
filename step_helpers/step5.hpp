// The step builder of step 5: the plate under the cookie, one at a time.
#pragma once

#include "platform/display.hpp"

namespace step5 {

// The plate of entry `n` of the step-5 list at its model size, in the table layer; it is the plate shown
// until destroy_plate.
platform::ImagePtr generate_plate(int n);
// Removes the plate shown; harmless when there is none.
void destroy_plate();
void destroy_assets();

void install();

}  // namespace step5
