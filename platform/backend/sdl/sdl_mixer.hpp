// SDL_mixer behind the audio channel model, for runs with an audio device.
#pragma once

#include <memory>

#include "platform/internal/mixer.hpp"

namespace platform::audio {

// Null, with a log line, when no audio device opens.
std::unique_ptr<Mixer> open_sdl_mixer();

}  // namespace platform::audio
