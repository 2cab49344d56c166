// Pictures read back from PNG or JPEG files, for tests that look at what the screen showed.
#pragma once

#include <filesystem>
#include <ostream>

struct SDL_Surface;

namespace picture {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c);
// Every channel within `tolerance`.
bool near(const Rgb& a, const Rgb& b, int tolerance);

class Picture {
  public:
    explicit Picture(const std::filesystem::path& path);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const;
    int height() const;
    Rgb pixel(int x, int y) const;
    int alpha(int x, int y) const;
    // The pixel under a content point of a screenshot (the letterboxed screen's mapping).
    Rgb at(double cx, double cy) const;

  private:
    SDL_Surface* surface_ = nullptr;
};

}  // namespace picture
