// The SDL window and its OpenGL renderer, which both backends draw through (hidden, on the offscreen video
// driver, when headless). Implements render::open, close, is_open and output_size.
#pragma once

#include <string>

struct SDL_Renderer;

namespace platform::sdl {

// Null while the renderer is closed.
SDL_Renderer* renderer();

// Logs what failed with SDL's error and closes the renderer; returns false for the caller to pass on.
bool renderer_failed(const std::string& what);

}  // namespace platform::sdl
