// Stand-ins for the step modules that are not built yet: every step gets an entry, an exit and a builder
// that do nothing, and steps 3 and 5 to 8 an item handler that does nothing, so the step machine runs over
// all ten steps. A step module that lands replaces its own keys.
#pragma once

namespace step_stopgaps {

void install();

}  // namespace step_stopgaps
