#include "platform/backend/sdl/sdl_png.hpp"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::sdl {

namespace {

// Strips are compressed by at most this many threads, the caller's included, and hold at least kMinRows
// rows, so a small picture is not cut up for nothing.
constexpr int kMaxStrips = 4;
constexpr int kMinRows = 64;

// One strip's share of the zlib stream: raw deflate data ending on a byte boundary (the last strip ends
// the stream), and the Adler-32 of its uncompressed bytes.
struct Strip {
    int first_row = 0, rows = 0;
    bool last = false;
    std::string deflated;
    uLong adler = 0;
    size_t raw_bytes = 0;
    bool ok = false;
};

// Appends what deflate makes of the input, through `buffer`, until it has taken all of it (and, for
// Z_FINISH, ended the stream).
bool deflate_into(z_stream& z, std::vector<Bytef>& buffer, std::string& out, int flush) {
    for (;;) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) return false;
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return true;
    }
}

// Each row is the filter type "none" (a zero byte) and its RGB bytes; the alpha is left out.
void compress_strip(const SDL_Surface* s, Strip& strip) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const size_t row_bytes = 1 + 3 * static_cast<size_t>(s->w);
    std::vector<Bytef> row(row_bytes, 0), buffer(64 * 1024);
    strip.adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (int y = strip.first_row; ok && y < strip.first_row + strip.rows; ++y) {
        const auto* pixels =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Bytef* rgb = row.data() + 1 + 3 * x;
            rgb[0] = static_cast<Bytef>(pixels[x] >> 16);
            rgb[1] = static_cast<Bytef>(pixels[x] >> 8);
            rgb[2] = static_cast<Bytef>(pixels[x]);
        }
        strip.adler = adler32(strip.adler, row.data(), static_cast<uInt>(row_bytes));
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row_bytes);
        bool end = y + 1 == strip.first_row + strip.rows;
        ok = deflate_into(z, buffer, strip.deflated,
                          !end         ? Z_NO_FLUSH
                          : strip.last ? Z_FINISH
                                       : Z_SYNC_FLUSH);
    }
    strip.raw_bytes = row_bytes * strip.rows;
    strip.ok = ok;
    deflateEnd(&z);
}

void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// A chunk's length, type, data and CRC, with the data given in pieces.
void put_chunk(std::string& out, const char* type, const std::vector<const std::string*>& pieces) {
    size_t length = 0;
    for (const std::string* p : pieces) length += p->size();
    put32(out, static_cast<uint32_t>(length));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    out.append(type, 4);
    for (const std::string* p : pieces) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p->data()), static_cast<uInt>(p->size()));
        out += *p;
    }
    put32(out, static_cast<uint32_t>(crc));
}

std::vector<Strip> plan_strips(int height) {
    int count = std::clamp(height / kMinRows, 1, kMaxStrips);
    count = std::min<int>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<Strip> strips(count);
    for (int i = 0; i < count; ++i) {
        strips[i].first_row = height * i / count;
        strips[i].rows = height * (i + 1) / count - strips[i].first_row;
    }
    strips.back().last = true;
    return strips;
}

// The strips compressed, the first on this thread and the others on helpers (or here when none starts).
void compress_all(const SDL_Surface* s, std::vector<Strip>& strips) {
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < strips.size(); ++i) {
        try {
            helpers.emplace_back(compress_strip, s, std::ref(strips[i]));
        } catch (const std::system_error&) {
            compress_strip(s, strips[i]);
        }
    }
    compress_strip(s, strips[0]);
    for (std::thread& t : helpers) t.join();
}

}  // namespace

int write_png(const SDL_Surface* s, const char* path) {
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w <= 0 || s->h <= 0)
        return SDL_SetError("only an ARGB8888 surface is written as a PNG");
    std::vector<Strip> strips = plan_strips(s->h);
    compress_all(s, strips);
    std::string header, stream_head = "\x78\x01", stream_tail;
    uLong adler = adler32(0, nullptr, 0);
    std::vector<const std::string*> idat = {&stream_head};
    for (const Strip& strip : strips) {
        if (!strip.ok) return SDL_SetError("zlib could not compress the picture");
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.raw_bytes));
        idat.push_back(&strip.deflated);
    }
    put32(stream_tail, static_cast<uint32_t>(adler));
    idat.push_back(&stream_tail);
    std::string ihdr;
    put32(ihdr, static_cast<uint32_t>(s->w));
    put32(ihdr, static_cast<uint32_t>(s->h));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filtering, no interlace
    std::string out = "\x89PNG\r\n\x1a\n";
    put_chunk(out, "IHDR", {&ihdr});
    put_chunk(out, "IDAT", idat);
    put_chunk(out, "IEND", {});
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return SDL_SetError("cannot open the file");
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : SDL_SetError("cannot write the file");
}

}  // namespace platform::sdl
