// Touch input: hit testing down the tree, per-touch focus, app-wide touch listeners.
#pragma once

#include "platform/display.hpp"

namespace platform::input {

// Feeds one touch phase at a content point (the backends and the script runner call this).
// Each phase is hit-tested on its own: topmost visible hit-testable object first, down the tree until a
// listener reports it handled. A focused touch goes to its focus object wherever the finger is.
void inject_touch(const std::string& phase, double x, double y, int id = 0);

// Later phases of touch `id` go to `object` until focus is released (null releases).
void set_focus(const ObjectPtr& object, int id = 0);
ObjectPtr focus(int id = 0);

// App-wide touch listeners hear every touch after the objects (none consumed it).
ListenerId add_runtime_listener(TouchListener fn);
void remove_runtime_listener(ListenerId id);

// The objects under a content point that take touches, topmost first.
std::vector<ObjectPtr> hit_test(double x, double y);

void reset();

}  // namespace platform::input
