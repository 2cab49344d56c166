// The headless backend: no window and no audio device; frames are drawn only when a picture is needed.
#pragma once

#include <memory>

#include "platform/core.hpp"

namespace platform {
std::unique_ptr<Backend> make_headless_backend(const Config& config);
}
