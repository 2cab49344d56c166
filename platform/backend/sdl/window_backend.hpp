// The window backend: a resizable, letterboxed portrait window; the mouse is the finger.
#pragma once

#include <memory>

#include "platform/core.hpp"

namespace platform {
// Null, with a message, when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const Config& config);
}
