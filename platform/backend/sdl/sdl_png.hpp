// Screenshots as PNG files, written with zlib alone. A run that takes a screenshot waits for it, and most
// of libpng's time went on choosing a filter for every row: here rows go unfiltered (the flat art
// compresses as well that way) and horizontal strips of the picture are compressed side by side on
// helper threads, joined into one zlib stream as parallel gzip does. The helpers only compress the pixels
// they are given; the caller waits for all of them.
#pragma once

struct SDL_Surface;

namespace platform::sdl {

// Writes an ARGB8888 surface (as the renderer reads it back) to `path` as an 8-bit RGB PNG, without the
// alpha. Returns 0, or -1 with SDL's error set.
int write_png(const SDL_Surface* s, const char* path);

}  // namespace platform::sdl
