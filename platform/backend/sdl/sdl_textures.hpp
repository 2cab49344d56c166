// Every texture the renderer draws from: images and masks decoded from files, rasterised text with its fonts
// (found through <resources>/fonts/fonts.json only), render targets and the snapshots' textures. Every
// texture holds premultiplied colour. Implements render::image_info, measure_text, forget_snapshot,
// clear_cache and release_all.
//
// An image's pixels live while a display object, mask or sheet holds them (render::ImageInfo::hold), and a
// few megabytes of the most recently released stay warm; the rest is freed when a new image is looked up or
// a frame is drawn. PNG files decode on worker threads that only decode; the loop's thread uploads, after a
// frame is drawn for what is decoded and held but not drawn yet, or when the image is first drawn.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Texture;

namespace platform::sdl {

// An image's texture, made from the decoded file once the renderer is open; null when it did not load.
SDL_Texture* image_texture(const std::string& path);
// A mask's texture: where its image is light (the luminance times the image's alpha) becomes the alpha.
SDL_Texture* mask_texture(const std::string& path);
// A text rasterised white at the device pixel size, so it is sharp and its colour is a vertex tint; null
// for an empty text or when no font loads.
SDL_Texture* text_texture(const std::string& font, double size, const std::string& text, double wrap_width,
                          const std::string& align);

// An empty render target drawn with linear filtering; null when the renderer cannot make one.
SDL_Texture* new_target_texture(int w, int h);

struct SnapshotTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels
};
// The texture a snapshot was drawn into, or null; the id comes from add_snapshot_texture (from 1).
SnapshotTexture* snapshot_texture(uint64_t id);
uint64_t add_snapshot_texture(SnapshotTexture texture);

// Logs the line only the first time for `key` until the caches are cleared (a missing image, once).
void log_once(const std::string& key, const std::string& line);

// A frame was drawn: a few decoded images not drawn yet are uploaded, and texts unused for a while are
// dropped, so texts that change every frame do not pile up.
void frame_drawn();
// The bytes the textures now held take (four a pixel): images, masks, texts and snapshots.
double texture_bytes();

// Closes every font and forgets the font map (read again for the next run's resources).
void close_fonts();

}  // namespace platform::sdl
