#include "platform/backend/sdl/sdl_textures.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl/decode_workers.hpp"
#include "platform/backend/sdl/sdl_draw.hpp"
#include "platform/backend/sdl/sdl_libraries.hpp"
#include "platform/backend/sdl/sdl_window.hpp"
#include "platform/internal/render.hpp"

namespace platform::sdl {

namespace {

// Images decode on this many workers; the loop's thread uploads them.
constexpr int kDecoders = 4;
// Images no longer used stay decoded while the most recently used of them take at most this many bytes.
constexpr double kWarmBytes = 4 * 1024 * 1024;
// After a frame is drawn, images decoded for a display object but not drawn yet are uploaded, about this
// many bytes a frame: making a texture costs the loop's thread about a millisecond a megabyte here.
constexpr double kUploadBytesPerFrame = 2 * 1024 * 1024;

struct ImageEntry {
    render::ImageInfo info;          // without its hold: the entry only watches its users
    SDL_Surface* surface = nullptr;  // decoded and premultiplied, until a texture takes its place
    SDL_Texture* texture = nullptr;
    std::future<SDL_Surface*> decoding;           // a worker decoding the surface, until the loop takes it
    std::shared_ptr<std::atomic<bool>> unwanted;  // set when the entry goes before its worker has begun
    std::weak_ptr<const void> users;              // the display objects, masks and sheets drawing from it
    uint64_t idle_since = 0;                      // when its last user let go (0 while it has users)
};

using ImageCache = std::unordered_map<std::string, ImageEntry>;

// What the users of an image share: the image stays while one of them holds it.
struct ImageUser {};

struct TextEntry {
    SDL_Surface* surface = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels
    uint64_t last_used = 0;
};

// The generated font map: the game's font names to files in <resources>/fonts/, and the face for names it
// does not hold.
struct FontMap {
    bool read = false;
    std::map<std::string, std::string> files;  // name -> full path
    std::string fallback_name, fallback_file;  // empty when the map names no fallback
};

struct State {
    bool ttf_started = false;
    DecodeWorkers workers{kDecoders};
    uint64_t ticks = 0;  // counts the image look-ups, the clock of the warm set
    ImageCache images;
    ImageCache masks;
    FontMap font_map;
    std::map<std::string, std::string> font_files;  // font name -> the file it resolved to
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::unordered_map<std::string, TextEntry> texts;
    std::unordered_map<uint64_t, SnapshotTexture> snapshots;
    uint64_t next_snapshot = 1;
    std::set<std::string> logged;
    uint64_t frames = 0;
};

State& state() {
    static State s;
    return s;
}

double ppu() {
    return display::metrics().pixelsPerUnit;
}

// ---- surfaces ---------------------------------------------------------------------------------------------

SDL_Surface* to_rgba(SDL_Surface* s) {
    SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return out;
}

template <class Fn>
void for_each_pixel(SDL_Surface* s, Fn fn) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) fn(row + 4 * x);
    }
    SDL_UnlockSurface(s);
}

void premultiply(SDL_Surface* s) {
    for_each_pixel(s, [](uint8_t* p) {
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] * p[3] + 127) / 255);
    });
}

void luminance_to_alpha(SDL_Surface* s) {
    for_each_pixel(s, [](uint8_t* p) {
        double lum = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
        p[0] = p[1] = p[2] = p[3] = static_cast<uint8_t>(std::lround(lum));
    });
}

void free_pair(SDL_Surface* surface, SDL_Texture* texture) {
    if (surface) SDL_FreeSurface(surface);
    if (texture) SDL_DestroyTexture(texture);
}

// Decodes the file to premultiplied RGBA (or a mask's alpha); null when it does not decode.
SDL_Surface* decode_surface(const std::string& path, bool as_mask) {
    const ImageLibrary* image = image_library();
    SDL_Surface* raw = image ? image->Load(path.c_str()) : nullptr;
    if (!raw) return nullptr;
    SDL_Surface* s = raw->format->format == SDL_PIXELFORMAT_RGBA32 ? raw : to_rgba(raw);
    if (!s) return nullptr;
    if (as_mask)
        luminance_to_alpha(s);
    else
        premultiply(s);
    return s;
}

uint32_t be32(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// A PNG file's size from its header, without decoding it; nullopt for any other file.
std::optional<std::pair<int, int>> png_size(const std::string& path) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[24];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    if (std::memcmp(head, kSignature, 8) != 0 || be32(head + 8) != 13 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    uint32_t w = be32(head + 16), h = be32(head + 20);
    if (w == 0 || h == 0 || w > 1u << 15 || h > 1u << 15) return std::nullopt;
    return std::pair{static_cast<int>(w), static_cast<int>(h)};
}

// A PNG is measured from its header and decoded on a worker; anything else is decoded here and now.
ImageEntry decode(const std::string& path, bool as_mask) {
    ImageEntry e;
    if (auto size = png_size(path)) {
        e.info = {size->first, size->second, true, nullptr};
        auto unwanted = std::make_shared<std::atomic<bool>>(false);
        auto task = std::make_shared<std::packaged_task<SDL_Surface*()>>(
            [path, as_mask, unwanted] { return *unwanted ? nullptr : decode_surface(path, as_mask); });
        std::future<SDL_Surface*> decoding = task->get_future();
        if (state().workers.post([task] { (*task)(); })) {
            e.decoding = std::move(decoding);
            e.unwanted = std::move(unwanted);
            return e;
        }
        // With no thread to be had the loop decodes the file when it is first drawn.
        e.decoding =
            std::async(std::launch::deferred, [path, as_mask] { return decode_surface(path, as_mask); });
        return e;
    }
    e.surface = decode_surface(path, as_mask);
    if (e.surface) e.info = {e.surface->w, e.surface->h, true, nullptr};
    return e;
}

// The worker's surface, once it is done; a file that no longer decodes as its header said has none.
void take_decoded(ImageEntry& e) {
    if (!e.decoding.valid()) return;
    e.surface = e.decoding.get();
    if (e.surface && (e.surface->w != e.info.width || e.surface->h != e.info.height)) {
        SDL_FreeSurface(e.surface);
        e.surface = nullptr;
    }
}

void free_entry(ImageEntry& e) {
    // A decode left for the loop is dropped unrun; a worker that has not begun skips its file, and one
    // decoding is waited for.
    if (e.decoding.valid() && e.decoding.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        e.decoding = {};
    if (e.unwanted) *e.unwanted = true;
    take_decoded(e);
    free_pair(e.surface, e.texture);
    e.surface = nullptr;
    e.texture = nullptr;
}

double entry_bytes(const ImageEntry& e) {
    return 4.0 * e.info.width * e.info.height;
}

// Whether a display object, mask or sheet holds the entry; a mask is drawn from the masks' cache but held
// through its image.
bool in_use(const ImageCache& cache, const std::string& path, const ImageEntry& e) {
    const State& s = state();
    if (&cache == &s.images) return !e.users.expired();
    auto image = s.images.find(path);
    return image != s.images.end() && !image->second.users.expired();
}

// Frees the images and masks nothing uses any longer, but for the most recently used of them that fit in
// kWarmBytes, so that a step going back and forth does not decode them again.
void release_unused() {
    auto& s = state();
    struct Idle {
        uint64_t since;
        ImageCache* cache;
        std::string path;
    };
    std::vector<Idle> idle;
    for (ImageCache* cache : {&s.images, &s.masks}) {
        for (auto& [path, e] : *cache) {
            if (in_use(*cache, path, e)) {
                e.idle_since = 0;
                continue;
            }
            if (e.idle_since == 0) e.idle_since = s.ticks;
            idle.push_back({e.idle_since, cache, path});
        }
    }
    std::sort(idle.begin(), idle.end(), [](const Idle& a, const Idle& b) { return a.since > b.since; });
    double warm = 0;
    for (const Idle& i : idle) {
        auto it = i.cache->find(i.path);
        double bytes = entry_bytes(it->second);
        if (warm + bytes <= kWarmBytes) {
            warm += bytes;
            continue;
        }
        free_entry(it->second);
        i.cache->erase(it);
    }
}

ImageEntry& entry(ImageCache& cache, const std::string& path, bool as_mask) {
    auto it = cache.find(path);
    if (it == cache.end()) {
        release_unused();
        it = cache.emplace(path, decode(path, as_mask)).first;
    }
    return it->second;
}

SDL_Texture* texture_from(SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer(), s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// The texture takes the surface's place once the renderer is open.
SDL_Texture* upload(SDL_Surface*& surface, SDL_Texture*& texture) {
    if (!texture && surface && renderer()) {
        texture = texture_from(surface);
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    return texture;
}

// A worker's surface that is ready to take without waiting; a decode left for the loop never is.
bool decoded(const ImageEntry& e) {
    return e.decoding.valid() && e.decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Uploads the images a display object holds and no frame has drawn yet, a few a frame, so that the frame
// that first shows them (a scene fading in, a menu opening) does not make all their textures at once.
void upload_ahead() {
    if (!renderer()) return;
    auto& s = state();
    double bytes = 0;
    for (ImageCache* cache : {&s.images, &s.masks}) {
        for (auto& [path, e] : *cache) {
            if (bytes >= kUploadBytesPerFrame) return;
            if (e.texture || !in_use(*cache, path, e) || !(e.surface || decoded(e))) continue;
            take_decoded(e);
            if (upload(e.surface, e.texture)) bytes += entry_bytes(e);
        }
    }
}

// ---- fonts ------------------------------------------------------------------------------------------------

// The asset generator copies the faces into <resources>/fonts/ and names them in fonts.json:
// {"name": {"file": "file.ttf", "fallback": true}} (or {"name": "file.ttf"}), optionally under a "fonts" key.
FontMap read_font_map() {
    FontMap map;
    map.read = true;
    std::string dir = runtime().config().resources_dir + "/fonts/";
    std::ifstream in(dir + "fonts.json");
    Json doc = in ? Json::parse(in, nullptr, false) : Json();
    if (doc.is_discarded() || !doc.is_object()) {
        log("WARNING: no font map in " + dir + "fonts.json; text is not drawn");
        return map;
    }
    const Json& table = doc.contains("fonts") && doc["fonts"].is_object() ? doc["fonts"] : doc;
    for (auto& [name, v] : table.items()) {
        std::string file;
        if (v.is_string()) file = v.get<std::string>();
        if (v.is_object() && v.contains("file") && v["file"].is_string()) file = v["file"].get<std::string>();
        if (file.empty()) continue;
        map.files[name] = dir + file;
        if (v.is_object() && v.value("fallback", false) && map.fallback_file.empty()) {
            map.fallback_name = name;
            map.fallback_file = dir + file;
        }
    }
    return map;
}

const FontMap& font_map() {
    if (!state().font_map.read) state().font_map = read_font_map();
    return state().font_map;
}

std::string fallback_text() {
    const FontMap& map = font_map();
    return map.fallback_file.empty() ? "fonts.json names no fallback" : "using \"" + map.fallback_name + "\"";
}

std::string font_file(const std::string& name) {
    auto& files = state().font_files;
    auto it = files.find(name);
    if (it != files.end()) return it->second;
    const FontMap& map = font_map();
    auto mapped = map.files.find(name);
    if (mapped != map.files.end()) return files[name] = mapped->second;
    log("WARNING: no font is named \"" + name + "\"; " + fallback_text());
    return files[name] = map.fallback_file;
}

TTF_Font* font(const std::string& name, int pixel_size) {
    const TtfLibrary* ttf = ttf_library();
    if (!ttf) {
        log_once("ttf", "WARNING: cannot load " TAVRELLO_TTF_LIBRARY "; text is not drawn");
        return nullptr;
    }
    if (!state().ttf_started) {
        if (ttf->Init() != 0) return nullptr;
        state().ttf_started = true;
    }
    std::string file = font_file(name);
    if (file.empty()) return nullptr;
    auto key = std::make_pair(file, pixel_size);
    auto it = state().fonts.find(key);
    if (it != state().fonts.end()) return it->second;
    TTF_Font* f = ttf->OpenFont(file.c_str(), pixel_size);
    const std::string& fallback = font_map().fallback_file;
    if (!f && file != fallback) {
        log("WARNING: the font \"" + name + "\" did not load (" + file + "); " + fallback_text());
        state().font_files[name] = fallback;
        return font(name, pixel_size);
    }
    return state().fonts[key] = f;
}

// ---- text -------------------------------------------------------------------------------------------------

int wrapped_align(const std::string& align) {
    if (align == "center") return TTF_WRAPPED_ALIGN_CENTER;
    if (align == "right") return TTF_WRAPPED_ALIGN_RIGHT;
    return TTF_WRAPPED_ALIGN_LEFT;
}

// Places rendered lines inside a surface as wide as the wrap width, aligned as asked.
SDL_Surface* pad_to_width(SDL_Surface* s, int width, const std::string& align) {
    if (!s || s->w >= width) return s;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, s->h, 32, SDL_PIXELFORMAT_RGBA32);
    int x = align == "center" ? (width - s->w) / 2 : align == "right" ? width - s->w : 0;
    SDL_Rect dst{x, 0, s->w, s->h};
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(s, nullptr, out, &dst);
    SDL_FreeSurface(s);
    return out;
}

TextEntry rasterise(const std::string& font_name, int pixel_size, const std::string& text, int wrap_px,
                    const std::string& align) {
    TextEntry e;
    TTF_Font* f = font(font_name, pixel_size);
    if (!f) return e;
    const TtfLibrary& ttf = *ttf_library();
    e.height = ttf.FontLineSkip(f);
    e.width = wrap_px;
    if (text.empty()) return e;
    ttf.SetFontWrappedAlign(f, wrapped_align(align));
    SDL_Surface* s = ttf.RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, wrap_px);
    if (!s) return e;
    s = pad_to_width(to_rgba(s), wrap_px, align);
    premultiply(s);
    e.surface = s;
    e.width = s->w;
    e.height = s->h;
    return e;
}

TextEntry& text_entry(const std::string& font_name, double size, const std::string& text, double wrap_width,
                      const std::string& align) {
    int px = std::max(1, static_cast<int>(std::lround(size * ppu())));
    int wrap_px = wrap_width > 0 ? std::max(1, static_cast<int>(std::lround(wrap_width * ppu()))) : 0;
    std::string key = font_name + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrap_px) + '\x1f' +
                      align + '\x1f' + text;
    auto it = state().texts.find(key);
    if (it == state().texts.end())
        it = state().texts.emplace(key, rasterise(font_name, px, text, wrap_px, align)).first;
    it->second.last_used = state().frames;
    return it->second;
}

}  // namespace

// ---- the backend's textures -------------------------------------------------------------------------------

SDL_Texture* image_texture(const std::string& path) {
    ImageEntry& e = entry(state().images, path, false);
    take_decoded(e);
    return upload(e.surface, e.texture);
}

SDL_Texture* mask_texture(const std::string& path) {
    ImageEntry& e = entry(state().masks, path, true);
    take_decoded(e);
    return upload(e.surface, e.texture);
}

SDL_Texture* text_texture(const std::string& font, double size, const std::string& text, double wrap_width,
                          const std::string& align) {
    TextEntry& e = text_entry(font, size, text, wrap_width, align);
    return upload(e.surface, e.texture);
}

SDL_Texture* new_target_texture(int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SnapshotTexture* snapshot_texture(uint64_t id) {
    auto it = state().snapshots.find(id);
    return it == state().snapshots.end() ? nullptr : &it->second;
}

uint64_t add_snapshot_texture(SnapshotTexture texture) {
    uint64_t id = state().next_snapshot++;
    state().snapshots[id] = texture;
    return id;
}

void log_once(const std::string& key, const std::string& line) {
    if (state().logged.insert(key).second) log(line);
}

void frame_drawn() {
    constexpr size_t kKeep = 512;
    constexpr uint64_t kIdleFrames = 120;
    auto& s = state();
    s.frames++;
    release_unused();
    upload_ahead();
    if (s.texts.size() <= kKeep) return;
    for (auto it = s.texts.begin(); it != s.texts.end();) {
        if (s.frames - it->second.last_used > kIdleFrames) {
            free_pair(it->second.surface, it->second.texture);
            it = s.texts.erase(it);
        } else {
            ++it;
        }
    }
}

double texture_bytes() {
    const State& s = state();
    double pixels = 0;
    for (const auto* cache : {&s.images, &s.masks})
        for (const auto& [path, e] : *cache)
            if (e.texture) pixels += static_cast<double>(e.info.width) * e.info.height;
    for (const auto& [key, e] : s.texts)
        if (e.texture) pixels += static_cast<double>(e.width) * e.height;
    for (const auto& [id, st] : s.snapshots)
        if (st.texture) pixels += static_cast<double>(st.width) * st.height;
    return pixels * 4;
}

void close_fonts() {
    auto& s = state();
    for (auto& [key, f] : s.fonts)
        if (f) ttf_library()->CloseFont(f);
    s.fonts.clear();
    s.font_files.clear();
    s.font_map = FontMap{};
    if (s.ttf_started) ttf_library()->Quit();
    s.ttf_started = false;
}

}  // namespace platform::sdl

// ---- the renderer's interface -----------------------------------------------------------------------------

namespace platform::render {

ImageInfo image_info(const std::string& full_path) {
    auto& s = sdl::state();
    s.ticks++;
    sdl::ImageEntry& e = sdl::entry(s.images, full_path, false);
    ImageInfo info = e.info;
    if (!info.ok) return info;
    auto users = e.users.lock();
    if (!users) {
        users = std::make_shared<const sdl::ImageUser>();
        e.users = users;
        e.idle_since = 0;
    }
    info.hold = std::move(users);
    return info;
}

std::pair<double, double> measure_text(const std::string& font_name, double size, const std::string& text,
                                       double wrap_width, const std::string& align) {
    const sdl::TextEntry& e = sdl::text_entry(font_name, size, text, wrap_width, align);
    return {e.width / sdl::ppu(), e.height / sdl::ppu()};
}

void forget_snapshot(uint64_t texture_id) {
    auto& snapshots = sdl::state().snapshots;
    auto it = snapshots.find(texture_id);
    if (it == snapshots.end()) return;
    if (it->second.texture) sdl::destroy_target(it->second.texture);
    snapshots.erase(it);
}

void clear_cache() {
    auto& s = sdl::state();
    // Every worker not yet begun is told first, so that none decodes while another is waited for.
    for (auto* cache : {&s.images, &s.masks})
        for (auto& [path, e] : *cache)
            if (e.unwanted) *e.unwanted = true;
    for (auto& [path, e] : s.images) sdl::free_entry(e);
    for (auto& [path, e] : s.masks) sdl::free_entry(e);
    for (auto& [key, e] : s.texts) sdl::free_pair(e.surface, e.texture);
    for (auto& [id, st] : s.snapshots)
        if (st.texture) SDL_DestroyTexture(st.texture);
    s.images.clear();
    s.masks.clear();
    s.texts.clear();
    s.snapshots.clear();
    s.logged.clear();
}

void release_all() {
    clear_cache();
    sdl::close_fonts();
}

}  // namespace platform::render
