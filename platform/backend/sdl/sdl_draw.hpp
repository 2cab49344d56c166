// Drawing the display tree through the renderer: shapes, images, text, containers' clips, masks through
// scratch render targets, snapshots, and saving what is drawn as PNG or JPEG. Implements render::draw_frame,
// save_screen_png, capture_jpeg and refresh_snapshot.
#pragma once

namespace platform::sdl {

// Mesa keeps the render target drawn into last alive after it is destroyed, until another target is drawn
// into: after freeing targets, drawing into a one-pixel target lets their memory go.
void let_go_of_freed_targets();

// Frees the scratch targets masks are drawn through; the renderer is closing.
void close_drawing();

}  // namespace platform::sdl
