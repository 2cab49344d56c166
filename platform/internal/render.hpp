// The renderer behind the display: textures, text rasterising, drawing the tree, render targets for masks and
// snapshots, and saving pictures. Only platform code includes this; the SDL backend implements it
// (platform/backend/sdl/: the window in sdl_window, textures and text in sdl_textures, drawing in sdl_draw).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/display.hpp"

namespace platform::render {

struct ImageInfo {
    int width = 0, height = 0;  // pixels
    bool ok = false;
    // Keeps the image's pixels and texture while held; the cache lets them go some time after the last
    // holder does.
    std::shared_ptr<const void> hold;
};

// Starts the video and loads the OpenGL library, which open() does too when it has not been done, so a
// caller may do it first to know when Mesa's libraries are in. The library stays loaded while the video
// does (close(true) unloads it). Returns what failed (open() logs it), empty when it is done.
std::string load_video(bool headless);
// Starts loading, on a helper thread, the libraries the SDL backend loads by name: SDL_ttf, and SDL_mixer
// when the run opens an audio device. Best begun once load_video is done (platform/backend/sdl/
// sdl_libraries.hpp).
void preload_libraries(bool audio_device);
// Opens the renderer on a window (the backends make the window). `headless` draws offscreen.
bool open(bool headless, int pixel_w, int pixel_h);
void close(bool unload_video);
bool is_open();
// The size in pixels of what draw_frame fills (the window's drawable, which may differ from its size).
std::pair<int, int> output_size();

// Loads (and caches by full path) an image; a missing or broken file reports !ok. Works before open()
// by decoding the file only. A PNG is measured from its header and decodes on a worker thread until the
// image is first drawn.
ImageInfo image_info(const std::string& full_path);
// The size in content units of a text at a font (name as the game gives it) and size.
std::pair<double, double> measure_text(const std::string& font, double size, const std::string& text,
                                       double wrap_width, const std::string& align);

// Draws the stage with the background into the window's back buffer and shows it, with the native
// components' ads over it (platform/internal/native_views.hpp).
void draw_frame();
// The screen as a person sees it, the native components' ads included (screenshots).
bool save_screen_png(const std::string& full_path);
// The screen as the game draws it, without them (the game's own captures).
bool save_screen_jpeg(const std::string& full_path);
bool capture_jpeg(const DisplayObject& object, const std::string& full_path);
// Redraws a snapshot's group into its texture when it is dirty.
void refresh_snapshot(Snapshot& snapshot);
void forget_snapshot(uint64_t texture_id);
void clear_cache();
// The cache and the fonts: a reset frees them even when no window was ever opened.
void release_all();

}  // namespace platform::render
