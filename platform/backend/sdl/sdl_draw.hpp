// Drawing the display tree through the renderer: shapes, images, text, containers' clips, masks through
// scratch render targets, snapshots, and saving what is drawn as PNG or JPEG. Implements render::draw_frame,
// save_screen_png, capture_jpeg and refresh_snapshot.
#pragma once

struct SDL_Texture;

namespace platform::sdl {

// Destroys a render target so that its memory goes at once: neither SDL's framebuffer objects nor Mesa's
// last drawn target keep it alive.
void destroy_target(SDL_Texture* texture);

// Frees the scratch targets masks are drawn through; the renderer is closing.
void close_drawing();

}  // namespace platform::sdl
