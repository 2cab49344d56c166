/*
 * Loads an image file into an SDL surface of one fixed pixel layout and reads colours from it by
 * pixel or by content point. Reading needs a picture whose ok() holds.
 */
#include "support/picture.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>

#include "platform/display.hpp"

namespace picture {

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Picture::Picture(const std::filesystem::path& path) {
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    // RGBA32 means the bytes R, G, B, A in memory on any machine, which pixel() and alpha() index
    // directly.
    if (raw) surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
}

Picture::~Picture() {
    SDL_FreeSurface(surface_);
}

int Picture::width() const {
    return surface_->w;
}
int Picture::height() const {
    return surface_->h;
}

namespace {
const uint8_t* at_pixel(const SDL_Surface* s, int x, int y) {
    // The pitch is a row's length in bytes and may exceed 4 * width.
    return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
}
}  // namespace

Rgb Picture::pixel(int x, int y) const {
    const uint8_t* p = at_pixel(surface_, x, y);
    return {p[0], p[1], p[2]};
}

int Picture::alpha(int x, int y) const {
    return at_pixel(surface_, x, y)[3];
}

Rgb Picture::at(double cx, double cy) const {
    const platform::display::Metrics& m = platform::display::metrics();
    // With an origin of -10 and 2 pixels per unit, content x 0 is pixel 20.
    return pixel(static_cast<int>((cx - m.realOriginX) * m.pixelsPerUnit),
                 static_cast<int>((cy - m.realOriginY) * m.pixelsPerUnit));
}

}  // namespace picture
