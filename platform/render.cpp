// The renderer: SDL's OpenGL renderer (Mesa's software rasterizer under the offscreen driver when headless).
// Every texture holds premultiplied colour, so images, text, render targets and shapes share one set of
// blend modes and render targets composite back without multiplying alpha twice.
#include "platform/render.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/native.hpp"

namespace platform::render {

namespace {

// One decoded file, kept as an image or as a mask. It holds a surface after decoding and a texture
// after its first draw. A failed load leaves both null, and that empty entry stays cached, so the
// file is not tried again until clear_cache().
struct ImageEntry {
    ImageInfo info;
    SDL_Surface* surface = nullptr;  // decoded and premultiplied, until a texture takes its place
    SDL_Texture* texture = nullptr;
};

// A rasterised string. A null surface and texture together with a height are normal for empty
// text: it still measures one line high but draws nothing.
struct TextEntry {
    SDL_Surface* surface = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels
    // The value of State::frames when the entry was last asked for; drop_unused_texts() compares
    // it with the current count.
    uint64_t last_used = 0;
};

// The render target behind a Snapshot, found through its texture_id. The pixel size is kept so
// that a changed scale or snapshot size can be noticed and the texture rebuilt.
struct SnapshotTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

// Where drawing goes: the window (texture null) or a render target, with its clip in target pixels.
struct Target {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    // Empty means no clipping at all, not an empty area.
    std::optional<SDL_Rect> clip;
};

// Everything the renderer holds between calls. Images, masks, texts and snapshots are node-based
// maps, so references and pointers into them survive later insertions; code that draws recursively
// relies on this.
struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool video_started = false;
    bool ttf_started = false;
    std::unordered_map<std::string, ImageEntry> images;
    std::unordered_map<std::string, ImageEntry> masks;  // luminance turned into alpha
    // Keyed by file and pixel size, not by font name, so two names that resolve to one file share
    // an open font. A null value records a font that could not be opened.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::map<std::string, std::string> font_files;  // font name -> file
    std::unordered_map<std::string, TextEntry> texts;
    std::unordered_map<uint64_t, SnapshotTexture> snapshots;
    // Only counts up and is not rewound by clear_cache(), so an id still held by a Snapshot can
    // never match a texture made for another one.
    uint64_t next_snapshot = 1;
    std::vector<std::pair<SDL_Texture*, SDL_Texture*>> scratch;  // (content, mask) per mask nesting depth
    // How many masked objects are being drawn around the current one; it selects the scratch pair
    // that draw_masked() may overwrite.
    int mask_depth = 0;
    std::set<std::string> failed_logged;
    // Mirrors what SDL was last told by apply_target(). Code that computes clips or sizes reads it
    // here, so targets have to be changed through apply_target() or TargetScope.
    Target target;
    uint64_t frames = 0;
};

// Declared ahead of state(), which registers it as a reset hook; the body needs clear_cache() and
// comes near the end.
void release_all();

State& state() {
    static State s;
    // Images and text can be loaded without a window; a reset must still free what they hold.
    static bool hooked = [] {
        // The initialiser of a function-local static runs once, so the hook is added on the first
        // use of the state and not again, however often state() is called.
        runtime().reset_hooks.push_back(release_all);
        return true;
    }();
    (void)hooked;
    return s;
}

SDL_Renderer* renderer() {
    return state().renderer;
}

double ppu() {
    return display::metrics().pixelsPerUnit;
}

// insert() reports true only for a new key, so something that fails on every frame logs a single
// line. clear_cache() empties the set, after which the warning can appear again.
void log_once(const std::string& key, const std::string& line) {
    if (state().failed_logged.insert(key).second) log(line);
}

// ---- surfaces
// ----------------------------------------------------------------------------------------------

SDL_Surface* to_rgba(SDL_Surface* s) {
    // RGBA32 means the byte order R, G, B, A on every platform, which is what the per-pixel code
    // indexes. The input surface is consumed even when the conversion fails and null comes back.
    SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return out;
}

// Calls fn with a pointer to the four bytes of each pixel, so the surface must already be in the
// RGBA32 layout that to_rgba() produces.
template <class Fn>
void for_each_pixel(SDL_Surface* s, Fn fn) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, because SDL may pad a row beyond 4 * w bytes.
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) fn(row + 4 * x);
    }
    SDL_UnlockSurface(s);
}

void premultiply(SDL_Surface* s) {
    for_each_pixel(s, [](uint8_t* p) {
        // Adding 127 before dividing by 255 rounds to nearest in integer arithmetic: 200 at alpha
        // 128 gives (25600 + 127) / 255 = 100. Alpha itself is left alone. Applying this twice to
        // the same surface would darken it, so it runs once, when the surface is made.
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] * p[3] + 127) / 255);
    });
}

// A mask shows where its image is light: the luminance (times the image's own alpha) becomes the alpha.
void luminance_to_alpha(SDL_Surface* s) {
    for_each_pixel(s, [](uint8_t* p) {
        // Opaque pure red gives 0.299 * 255 = 76; the same red at alpha 128 gives 38. The sum is
        // complete before any channel is overwritten.
        double lum = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
        // All four channels get the same value, which is white premultiplied by the new alpha, so
        // a mask obeys the same colour rule as the other textures.
        p[0] = p[1] = p[2] = p[3] = static_cast<uint8_t>(std::lround(lum));
    });
}

// Loads and converts a file without needing a renderer. On failure it returns an entry with null
// pointers and default info, which callers recognise by the missing texture or by the info.
ImageEntry decode(const std::string& path, bool as_mask) {
    ImageEntry e;
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return e;
    e.surface = to_rgba(raw);
    if (!e.surface) return e;
    if (as_mask)
        luminance_to_alpha(e.surface);
    else
        premultiply(e.surface);
    e.info = {e.surface->w, e.surface->h, true};
    return e;
}

// Finds or decodes a file. as_mask has to agree with the cache passed in: the same path yields
// different pixels as an image and as a mask, which is why there are two maps.
ImageEntry& entry(std::unordered_map<std::string, ImageEntry>& cache, const std::string& path, bool as_mask) {
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, decode(path, as_mask)).first;
    return it->second;
}

SDL_Texture* texture_from(SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer(), s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// Uploads on first use and then drops the surface, so the pixels are not held twice. Without a
// renderer the surface is kept for later and null is returned; info stays valid in either case.
SDL_Texture* cached_texture(ImageEntry& e) {
    if (!e.texture && e.surface && renderer()) {
        e.texture = texture_from(e.surface);
        SDL_FreeSurface(e.surface);
        e.surface = nullptr;
    }
    return e.texture;
}

void free_entry(ImageEntry& e) {
    if (e.surface) SDL_FreeSurface(e.surface);
    if (e.texture) SDL_DestroyTexture(e.texture);
    // Resetting the entry clears the freed pointers, so freeing it a second time does nothing.
    e = {};
}

// Writes through a temporary name in the same directory, so a crash never leaves half a file.
bool save_whole(const std::string& path, const std::function<int(const char*)>& write) {
    std::string tmp = path + ".tmp";
    if (write(tmp.c_str()) != 0) {
        log("could not write \"" + path + "\": " + SDL_GetError());
        std::remove(tmp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

// ---- fonts
// -----------------------------------------------------------------------------------------------------

const char* kFontDir = "/usr/share/fonts/truetype/";
const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Which system face stands for each name the game uses.
std::string system_font_file(const std::string& name) {
    // Paths are relative to kFontDir. Several names may share a face. A name that is not listed
    // gives an empty string, which font_file() takes as "not found".
    static const std::map<std::string, std::string> faces = {
        {kSystemFont, "dejavu/DejaVuSans.ttf"},
        {kSystemFontBold, "dejavu/DejaVuSans-Bold.ttf"},
        {"Helvetica", "liberation2/LiberationSans-Regular.ttf"},
        {"FredokaOne-Regular", "comfortaa/Comfortaa-Bold.ttf"},
        {"fredoka", "comfortaa/Comfortaa-Bold.ttf"},
        {"open_sans_regular_64", "open-sans/OpenSans-Regular.ttf"},
    };
    auto it = faces.find(name);
    return it == faces.end() ? "" : kFontDir + it->second;
}

// The asset generator copies the faces into <resources>/fonts/ and names them in fonts.json:
// {"name": "file.ttf"} or {"name": {"file": "file.ttf"}}, optionally under a "fonts" key.
std::string resource_font_file(const std::string& name) {
    std::string dir = runtime().config().resources_dir + "/fonts/";
    std::ifstream in(dir + "fonts.json");
    if (!in) return "";
    // Parsing without exceptions: malformed JSON comes back as a discarded value, and the next
    // line treats that like a missing file.
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "";
    const Json& table = doc.contains("fonts") && doc["fonts"].is_object() ? doc["fonts"] : doc;
    // The lookup below goes through a const reference, where operator[] on an absent key is
    // undefined, so this check has to come first.
    if (!table.contains(name)) return "";
    const Json& v = table[name];
    if (v.is_string()) return dir + v.get<std::string>();
    if (v.is_object() && v.contains("file") && v["file"].is_string())
        return dir + v["file"].get<std::string>();
    return "";
}

// Resolves a name in order: the resource table, the system faces, then DejaVu Sans. The answer is
// remembered per name, so fonts.json is not parsed for every text and the warning is not repeated.
std::string font_file(const std::string& name) {
    auto& files = state().font_files;
    auto it = files.find(name);
    if (it != files.end()) return it->second;
    std::string file = resource_font_file(name);
    if (file.empty()) file = system_font_file(name);
    if (file.empty()) {
        log("WARNING: no font is named \"" + name + "\"; using DejaVu Sans");
        file = kFallbackFont;
    }
    return files[name] = file;
}
// Fonts have to be closed before TTF_Quit(). The name table is dropped as well, so a later run
// with another resources directory resolves its names afresh. font() starts the library again when
// it is next needed.
void close_fonts() {
    auto& s = state();
    for (auto& [key, f] : s.fonts)
        if (f) TTF_CloseFont(f);
    s.fonts.clear();
    s.font_files.clear();
    if (s.ttf_started) TTF_Quit();
    s.ttf_started = false;
}

// Returns an open font, starting SDL_ttf on first use. The cache in State owns the result, so
// callers must not close it. Null means that not even the fallback could be opened.
TTF_Font* font(const std::string& name, int pixel_size) {
    if (!state().ttf_started) {
        if (TTF_Init() != 0) return nullptr;
        state().ttf_started = true;
    }
    std::string file = font_file(name);
    auto key = std::make_pair(file, pixel_size);
    auto it = state().fonts.find(key);
    if (it != state().fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixel_size);
    if (!f && file != kFallbackFont) {
        log("WARNING: the font \"" + name + "\" did not load (" + file + "); using DejaVu Sans");
        // Pointing the name at the fallback makes the retry below, and every later call for this
        // name, go straight there. The recursion ends after one step, because a failing fallback
        // no longer enters this branch.
        state().font_files[name] = kFallbackFont;
        return font(name, pixel_size);
    }
    // A null result is stored too, so the fallback is not reopened on each call.
    return state().fonts[key] = f;
}

int wrapped_align(const std::string& align) {
    if (align == "center") return TTF_WRAPPED_ALIGN_CENTER;
    if (align == "right") return TTF_WRAPPED_ALIGN_RIGHT;
    return TTF_WRAPPED_ALIGN_LEFT;
}

// Places rendered lines inside a surface as wide as the wrap width, aligned as asked.
SDL_Surface* pad_to_width(SDL_Surface* s, int width, const std::string& align) {
    if (!s || s->w >= width) return s;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, s->h, 32, SDL_PIXELFORMAT_RGBA32);
    // With a width of 200 and a block of 120 pixels, centred text starts at 40, right-aligned text
    // at 80 and anything else at 0.
    int x = align == "center" ? (width - s->w) / 2 : align == "right" ? width - s->w : 0;
    SDL_Rect dst{x, 0, s->w, s->h};
    // Copies the alpha bytes as they are. Blending onto the new, transparent surface would alter
    // the edges of the glyphs.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(s, nullptr, out, &dst);
    SDL_FreeSurface(s);
    return out;
}

// Text is rasterised white at the device pixel size, so it is sharp and its colour is a vertex tint.
TextEntry rasterise(const std::string& font_name, int pixel_size, const std::string& text, int wrap_px,
                    const std::string& align) {
    TextEntry e;
    TTF_Font* f = font(font_name, pixel_size);
    if (!f) return e;
    // The line height and wrap width are set before anything can fail, so empty text, or text that
    // cannot be rendered, still measures as one line.
    e.height = TTF_FontLineSkip(f);
    e.width = wrap_px;
    if (text.empty()) return e;
    TTF_SetFontWrappedAlign(f, wrapped_align(align));
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, wrap_px);
    if (!s) return e;
    s = pad_to_width(to_rgba(s), wrap_px, align);
    // For white glyphs this makes R, G and B equal to the alpha; multiplying by a premultiplied
    // vertex colour then yields premultiplied text of that colour.
    premultiply(s);
    e.surface = s;
    e.width = s->w;
    e.height = s->h;
    return e;
}

// The shared path of measuring and drawing: both ask for the same key, so a text that was measured
// is not rasterised again when it is drawn. The reference stays valid until the entry is dropped
// or the cache cleared.
TextEntry& text_entry(const std::string& font_name, double size, const std::string& text, double wrap_width,
                      const std::string& align) {
    // Size 16 at 2.5 pixels per unit becomes 40 pixels. The scale enters the key only through
    // these rounded numbers, so a resize makes new entries and leaves the old ones to go idle.
    int px = std::max(1, static_cast<int>(std::lround(size * ppu())));
    int wrap_px = wrap_width > 0 ? std::max(1, static_cast<int>(std::lround(wrap_width * ppu()))) : 0;
    // The separator keeps neighbouring fields apart. Without it, size 12 with wrap 30 and size 123
    // with wrap 0 would both read "1230".
    std::string key = font_name + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrap_px) + '\x1f' +
                      align + '\x1f' + text;
    auto it = state().texts.find(key);
    if (it == state().texts.end())
        it = state().texts.emplace(key, rasterise(font_name, px, text, wrap_px, align)).first;
    // Measuring counts as use as well, so a text that is laid out but not drawn also stays cached.
    it->second.last_used = state().frames;
    return it->second;
}

SDL_Texture* text_texture(TextEntry& e) {
    if (!e.texture && e.surface && renderer()) {
        e.texture = texture_from(e.surface);
        SDL_FreeSurface(e.surface);
        e.surface = nullptr;
    }
    return e.texture;
}

void free_text(TextEntry& e) {
    if (e.surface) SDL_FreeSurface(e.surface);
    if (e.texture) SDL_DestroyTexture(e.texture);
    e = {};
}

// Texts that change every frame (counters) would otherwise pile up.
void drop_unused_texts() {
    constexpr size_t kKeep = 512;
    constexpr uint64_t kIdleFrames = 120;
    auto& texts = state().texts;
    if (texts.size() <= kKeep) return;
    for (auto it = texts.begin(); it != texts.end();) {
        // A text last used at frame 100 is kept at frame 220 and dropped at 221. The unsigned
        // difference cannot wrap, because last_used is copied from a counter that only grows.
        if (state().frames - it->second.last_used > kIdleFrames) {
            free_text(it->second);
            // erase() returns the next element, so the loop must not advance the iterator again
            // here.
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- blend modes
// --------------------------------------------------------------------------------------------

SDL_BlendMode compose(SDL_BlendFactor src, SDL_BlendFactor dst, SDL_BlendFactor src_a,
                      SDL_BlendFactor dst_a) {
    return SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, src_a, dst_a, SDL_BLENDOPERATION_ADD);
}

// All for premultiplied sources.
SDL_BlendMode blend_mode(Blend b) {
    switch (b) {
        case Blend::Add:
            // Adds light without touching the target's alpha, so glowing pixels do not make a
            // transparent render target opaque.
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO,
                           SDL_BLENDFACTOR_ONE);
        case Blend::Multiply:
            // Gives dst * src + dst * (1 - alpha), so transparent parts leave the target as it
            // was. Colour 0.5 at alpha 0.5 is stored as 0.25; over 0.8 it gives 0.2 + 0.4 = 0.6.
            // The target's alpha is kept.
            return compose(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                           SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE);
        case Blend::Screen:
            // Gives src + dst * (1 - src) per channel: 0.5 over 0.5 becomes 0.75, so the sum
            // approaches 1 without passing it.
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_ONE,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        case Blend::Erase:
            // Ignores the source's colour and scales both the colour and the alpha of the target
            // by 1 - alpha; scaling them together keeps the target premultiplied.
            return compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ZERO,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        case Blend::Normal:
            break;
    }
    // Since the source colour already carries its alpha, its factor is one; using the source alpha
    // here would apply it twice.
    return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                   SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
}

// Multiplies what is drawn so far by the source's alpha: applies a mask.
SDL_BlendMode mask_multiply() {
    // Colour and alpha shrink by the same factor, so the content stays premultiplied after
    // masking.
    return compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ZERO,
                   SDL_BLENDFACTOR_SRC_ALPHA);
}

// ---- targets ----------------------------------------------------------------------------------------------

void apply_target(const Target& t) {
    SDL_SetRenderTarget(renderer(), t.texture);
    SDL_RenderSetClipRect(renderer(), t.clip ? &*t.clip : nullptr);
    state().target = t;
}

// Draws into another target for its lifetime, then restores the previous one with its clip.
class TargetScope {
  public:
    // saved_ is a member initialiser, so the old target is copied before apply_target() overwrites
    // it. Scopes nest like the C++ blocks they stand in.
    explicit TargetScope(const Target& t) : saved_(state().target) { apply_target(t); }
    ~TargetScope() { apply_target(saved_); }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

  private:
    Target saved_;
};

// Fills with a straight-alpha colour converted to premultiplied form: {1, 0.5, 0, 0.5} is written
// as 128, 64, 0, 128. Blending is switched off so the old contents are replaced, not mixed in.
void clear(const Color& c) {
    auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    SDL_SetRenderDrawBlendMode(renderer(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer(), byte(c.r * c.a), byte(c.g * c.a), byte(c.b * c.a), byte(c.a));
    SDL_RenderClear(renderer());
}

// The pixels of a new target are undefined, so callers clear it before drawing. Returns null if
// SDL cannot create the texture.
SDL_Texture* new_target_texture(int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

void texture_size(SDL_Texture* t, int& w, int& h) {
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
}

// The pair of render targets a masked object is drawn through, at least as large as the current target.
std::pair<SDL_Texture*, SDL_Texture*> scratch(int depth, int w, int h) {
    auto& pool = state().scratch;
    // resize() may move the pool, so the pair is returned by value: the callers further up the
    // recursion hold copies of the texture pointers and not references into the vector.
    if (static_cast<int>(pool.size()) <= depth) pool.resize(depth + 1, {nullptr, nullptr});
    auto& [content, mask] = pool[depth];
    int cw = 0, ch = 0;
    if (content) texture_size(content, cw, ch);
    // Both textures of a pair share one size, so testing the content texture is enough. Pairs of
    // outer depths are not touched here, which matters because they are in use while an inner mask
    // is drawn.
    if (!content || cw < w || ch < h) {
        if (content) SDL_DestroyTexture(content);
        if (mask) SDL_DestroyTexture(mask);
        // Each side grows separately: an 800 by 600 pair asked for 600 by 900 becomes 800 by 900.
        // Taking the maximum stops targets of alternating shapes from causing a new texture each
        // time.
        content = new_target_texture(std::max(w, cw), std::max(h, ch));
        mask = new_target_texture(std::max(w, cw), std::max(h, ch));
    }
    return pool[depth];
}

// An absent clip means "no limit", while an absent result means "nothing visible"; callers skip
// drawing on the latter.
std::optional<SDL_Rect> intersect(const SDL_Rect& r, const std::optional<SDL_Rect>& clip) {
    SDL_Rect out = r;
    if (clip && !SDL_IntersectRect(&r, &*clip, &out)) return std::nullopt;
    if (out.w <= 0 || out.h <= 0) return std::nullopt;
    return out;
}

// The target-pixel rectangle covering a local box under a matrix, cut to the current target and clip.
std::optional<SDL_Rect> device_rect(const Matrix& m, const Bounds& box) {
    // All four corners are transformed, because under rotation or a flip any of them can be the
    // extreme one. The result is the upright box around the turned shape.
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (double px : {box.xMin, box.xMax})
        for (double py : {box.yMin, box.yMax}) {
            double ox, oy;
            m.apply(px, py, ox, oy);
            x0 = std::min(x0, ox), y0 = std::min(y0, oy), x1 = std::max(x1, ox), y1 = std::max(y1, oy);
        }
    const Target& t = state().target;
    // Rounds outward so partly covered pixels are included: 10.2 to 20.7 becomes 10 to 21, a width
    // of 11. A box wholly outside the target ends with a width or height of zero or less, which
    // intersect() turns into "nothing".
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))),
        iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(t.width, static_cast<int>(std::ceil(x1))),
        iy1 = std::min(t.height, static_cast<int>(std::ceil(y1)));
    return intersect(SDL_Rect{ix0, iy0, ix1 - ix0, iy1 - iy0}, t.clip);
}

// ---- geometry
// ----------------------------------------------------------------------------------------------

using Points = std::vector<std::pair<double, double>>;

// Folds the inherited alpha into the colour and premultiplies it: white at alpha 0.5 becomes 128
// in all four channels. The result serves both as a fill colour and as a tint for premultiplied
// textures.
SDL_Color premultiplied(const Color& c, double alpha) {
    double a = std::clamp(c.a * alpha, 0.0, 1.0);
    auto byte = [a](double v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * a * 255));
    };
    return {byte(c.r), byte(c.g), byte(c.b), static_cast<uint8_t>(std::lround(a * 255))};
}

SDL_Vertex vertex(const Matrix& m, double x, double y, SDL_Color c, float u = 0, float v = 0) {
    double ox, oy;
    m.apply(x, y, ox, oy);
    return {{static_cast<float>(ox), static_cast<float>(oy)}, c, {u, v}};
}

void draw_triangles(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx,
                    Blend blend) {
    // A line whose points all coincide produces no vertices, so there is nothing to submit.
    if (v.empty()) return;
    if (tex)
        SDL_SetTextureBlendMode(tex, blend_mode(blend));
    else
        SDL_SetRenderDrawBlendMode(renderer(), blend_mode(blend));
    SDL_RenderGeometry(renderer(), tex, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

// A textured quad over a local box; uv is (u0, v0, u1, v1).
void draw_quad(SDL_Texture* tex, const Matrix& m, const Bounds& box, SDL_Color c, Blend blend,
               std::array<float, 4> uv = {0, 0, 1, 1}) {
    std::vector<SDL_Vertex> v = {
        vertex(m, box.xMin, box.yMin, c, uv[0], uv[1]), vertex(m, box.xMax, box.yMin, c, uv[2], uv[1]),
        vertex(m, box.xMax, box.yMax, c, uv[2], uv[3]), vertex(m, box.xMin, box.yMax, c, uv[0], uv[3])};
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    draw_triangles(tex, v, {0, 1, 2, 0, 2, 3}, blend);
}

// A convex outline filled as a fan.
void fill_convex(const Matrix& m, const Points& pts, SDL_Color c, Blend blend) {
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (auto& [x, y] : pts) v.push_back(vertex(m, x, y, c));
    // Triangles all start at point 0, so n points give n - 2 of them: four points give (0, 1, 2)
    // and (0, 2, 3). A concave outline would be filled outside its edge.
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    draw_triangles(nullptr, v, idx, blend);
}

// The band between two closed outlines with the same number of points.
void fill_band(const Matrix& m, const Points& outer, const Points& inner, SDL_Color c, Blend blend) {
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    int n = static_cast<int>(outer.size());
    for (int i = 0; i < n; ++i) {
        // Outer points land on even indices and inner ones on odd indices, so point i of each
        // outline must lie at the same place along the shape.
        v.push_back(vertex(m, outer[i].first, outer[i].second, c));
        v.push_back(vertex(m, inner[i].first, inner[i].second, c));
    }
    for (int i = 0; i < n; ++i) {
        // The modulo closes the ring: with four points, the last step joins a = 6 back to b = 0.
        int a = 2 * i, b = 2 * ((i + 1) % n);
        idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
    draw_triangles(nullptr, v, idx, blend);
}

// Open segments as quads with square ends, so the corners of a polyline close.
void stroke_segments(const Matrix& m, const Points& pts, double width, SDL_Color c, Blend blend) {
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    double half = width / 2;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        auto [x0, y0] = pts[i];
        auto [x1, y1] = pts[i + 1];
        double len = std::hypot(x1 - x0, y1 - y0);
        // A repeated point has no direction, and dividing by its zero length would produce invalid
        // vertices.
        if (len <= 0) continue;
        // (dx, dy) is half the width along the segment and (-dy, dx) is the same length across it.
        // From (0, 0) to (10, 0) with width 2, the corners are (-1, 1), (11, 1), (11, -1) and (-1,
        // -1).
        double dx = (x1 - x0) / len * half, dy = (y1 - y0) / len * half;
        // Taken from the vertex count and not from i, because skipped segments add no vertices.
        int base = static_cast<int>(v.size());
        v.push_back(vertex(m, x0 - dx - dy, y0 - dy + dx, c));
        v.push_back(vertex(m, x1 + dx - dy, y1 + dy + dx, c));
        v.push_back(vertex(m, x1 + dx + dy, y1 + dy - dx, c));
        v.push_back(vertex(m, x0 - dx + dy, y0 - dy - dx, c));
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    draw_triangles(nullptr, v, idx, blend);
}

// Enough segments that a curve looks round at its size on the device.
int segments_for(const Matrix& m, double radius, int min_segments) {
    // The square root of the determinant is the average scale of the matrix, unaffected by
    // rotation, and abs() allows for mirrored objects.
    double scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    // Aims at one segment for every 4 device pixels of circumference: radius 50 at scale 2 gives
    // 628 / 4, rounded up to 158. The clamp keeps tiny curves from looking angular and caps the
    // vertex count of huge ones.
    int n = static_cast<int>(std::ceil(2 * M_PI * radius * scale / 4));
    return std::clamp(n, min_segments, 256);
}

// The first point is not repeated at the end; fill_convex() and fill_band() close the outline
// themselves.
Points ellipse_points(double cx, double cy, double r, int n) {
    Points pts;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        pts.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return pts;
}

// A rectangle grown by `grow` on every side, with corners of radius r + grow (square when r is 0).
Points rounded_rect_points(const Bounds& b, double r, double grow, int per_corner) {
    // A radius beyond half the shorter side would make the corner arcs overlap, so it is limited
    // to that.
    r = std::min({r, (b.xMax - b.xMin) / 2, (b.yMax - b.yMin) / 2});
    // Only the arc radius changes with grow while the arc centres stay put, which keeps the
    // outlines parallel: radius 10 gives 12 for grow 2 and 8 for grow -2. A shrink larger than the
    // radius stops at the centre.
    double rr = r > 0 ? std::max(0.0, r + grow) : 0;
    double inset = r > 0 ? r : 0;
    const double cx[4] = {b.xMax - inset, b.xMin + inset, b.xMin + inset, b.xMax - inset};
    const double cy[4] = {b.yMax - inset, b.yMax - inset, b.yMin + inset, b.yMin + inset};
    const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    Points pts;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= per_corner; ++i) {
            // Corner k covers the quarter turn from k * 90 degrees, so the corner tables must stay
            // in this order for the outline to run round without crossing itself. For square
            // corners the points of one corner coincide.
            double t = (k + static_cast<double>(i) / per_corner) * M_PI / 2;
            double px = cx[k] + (r > 0 ? rr * std::cos(t) : sx[k] * grow);
            double py = cy[k] + (r > 0 ? rr * std::sin(t) : sy[k] * grow);
            pts.emplace_back(px, py);
        }
    return pts;
}

// ---- drawing the tree -----------------------------------------------------------------------------------

void draw_object(const DisplayObject& o, const Matrix& view, double alpha);

// Children are painted in list order, so later ones cover earlier ones.
void draw_children(const Group& g, const Matrix& view, double alpha) {
    for (auto& child : g.children()) draw_object(*child, view, alpha);
}

// Marks a missing image with a translucent magenta box, a one-unit border drawn inwards and two
// diagonals, so the layout still shows where the picture belongs.
void draw_placeholder(const Matrix& m, const Bounds& box, double alpha) {
    Color magenta{1, 0, 1, 1};
    fill_convex(m, {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}},
                premultiplied({1, 0, 1, 0.25}, alpha), Blend::Normal);
    SDL_Color c = premultiplied(magenta, alpha);
    fill_band(m, rounded_rect_points(box, 0, 0, 1), rounded_rect_points(box, 0, -1, 1), c, Blend::Normal);
    stroke_segments(m, {{box.xMin, box.yMin}, {box.xMax, box.yMax}}, 1, c, Blend::Normal);
    stroke_segments(m, {{box.xMax, box.yMin}, {box.xMin, box.yMax}}, 1, c, Blend::Normal);
}

void draw_image(const Image& img, const Matrix& m, double alpha, Blend blend) {
    Bounds box = img.local_box();
    ImageEntry* e = img.placeholder || img.path.empty() ? nullptr : &entry(state().images, img.path, false);
    SDL_Texture* tex = e ? cached_texture(*e) : nullptr;
    if (!tex) {
        // An image already flagged as a placeholder is drawn this way without a warning; only a
        // path that should have worked is reported.
        if (!img.placeholder) log_once(img.path, "WARNING: could not draw the image \"" + img.path + "\"");
        draw_placeholder(m, box, alpha);
        return;
    }
    std::array<float, 4> uv = {0, 0, 1, 1};
    // Frames count from 1, so frame 1 reads frames[0]. Without a sheet, or with a frame outside
    // the list, the whole image is drawn.
    if (img.sheet && img.frame >= 1 && img.frame <= static_cast<int>(img.sheet->frames.size())) {
        const Frame& f = img.sheet->frames[img.frame - 1];
        double s = img.sheet->pixel_scale, tw = e->info.width, th = e->info.height;
        // pixel_scale converts sheet coordinates to pixels of the loaded file, and dividing by its
        // size gives 0 to 1. With x = 64, width 64, scale 2 and a 512-pixel file, u runs from 0.25
        // to 0.5.
        uv = {static_cast<float>(f.x * s / tw), static_cast<float>(f.y * s / th),
              static_cast<float>((f.x + f.width) * s / tw), static_cast<float>((f.y + f.height) * s / th)};
    }
    draw_quad(tex, m, box, premultiplied(img.fill, alpha), blend, uv);
}

void draw_rect(const Rect& r, const Matrix& m, double alpha, Blend blend) {
    Bounds box = r.local_box();
    // segments_for() counts a full circle, so each corner takes a quarter of it. A square corner
    // uses 1, the smallest value rounded_rect_points() accepts.
    int per_corner = r.cornerRadius > 0 ? std::max(2, segments_for(m, r.cornerRadius, 8) / 4) : 1;
    if (r.fill.a > 0)
        fill_convex(m, rounded_rect_points(box, r.cornerRadius, 0, per_corner), premultiplied(r.fill, alpha),
                    blend);
    if (r.strokeWidth > 0 && r.stroke.a > 0) {
        // The stroke straddles the edge, half outside and half inside, and is drawn after the fill
        // so that it covers the fill's rim.
        double half = r.strokeWidth / 2;
        fill_band(m, rounded_rect_points(box, r.cornerRadius, half, per_corner),
                  rounded_rect_points(box, r.cornerRadius, -half, per_corner), premultiplied(r.stroke, alpha),
                  blend);
    }
}

void draw_circle(const Circle& c, const Matrix& m, double alpha, Blend blend) {
    Bounds box = c.local_box();
    double cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
    double outer = c.radius + (c.strokeWidth > 0 ? c.strokeWidth / 2 : 0);
    // The count comes from the outermost radius and is reused for the fill and both rims: the band
    // needs equal counts, and equal angles keep the fill's corners in line with the stroke.
    int n = segments_for(m, outer, 24);
    if (c.fill.a > 0)
        fill_convex(m, ellipse_points(cx, cy, c.radius, n), premultiplied(c.fill, alpha), blend);
    if (c.strokeWidth > 0 && c.stroke.a > 0) {
        // A stroke wider than the diameter would give a negative inner radius, turning the points
        // to the opposite side; at 0 the band simply fills the disc.
        double inner = std::max(0.0, c.radius - c.strokeWidth / 2);
        fill_band(m, ellipse_points(cx, cy, outer, n), ellipse_points(cx, cy, inner, n),
                  premultiplied(c.stroke, alpha), blend);
    }
}

void draw_line(const Line& l, const Matrix& m, double alpha, Blend blend) {
    if (l.strokeWidth > 0 && l.stroke.a > 0)
        stroke_segments(m, l.points, l.strokeWidth, premultiplied(l.stroke, alpha), blend);
}

void draw_text(const Text& t, const Matrix& m, double alpha, Blend blend) {
    TextEntry& e = text_entry(t.font, t.size, t.text(), t.wrapWidth, t.align);
    // Text that is empty or could not be rendered has no texture and is left out without a
    // placeholder.
    if (SDL_Texture* tex = text_texture(e))
        draw_quad(tex, m, t.local_box(), premultiplied(t.fill, alpha), blend);
}

// Null for an id that was never given out, was forgotten or was dropped by clear_cache(). Callers
// treat these cases alike and rebuild the texture.
SnapshotTexture* snapshot_texture(uint64_t id) {
    auto it = state().snapshots.find(id);
    return it == state().snapshots.end() ? nullptr : &it->second;
}

void draw_snapshot(const Snapshot& s, const Matrix& m, double alpha, Blend blend) {
    // The texture is a cache of the group: drawing may fill it.
    auto& snap = const_cast<Snapshot&>(s);
    SnapshotTexture* st = snapshot_texture(s.texture_id);
    // The same rounding as in refresh_snapshot(); if the two differed, the size would never match
    // and the group would be redrawn on every frame. A changed window scale shows up here as a new
    // size.
    int w = std::max(1, static_cast<int>(std::lround(s.width() * ppu())));
    int h = std::max(1, static_cast<int>(std::lround(s.height() * ppu())));
    if (s.dirty || !st || st->width != w || st->height != h) refresh_snapshot(snap);
    // Looked up again because the refresh may have replaced the texture and given the snapshot a
    // new id. It can still be null if no texture could be made.
    st = snapshot_texture(s.texture_id);
    if (st) draw_quad(st->texture, m, s.local_box(), premultiplied(s.fill, alpha), blend);
}

// The object's own drawing (and its children's), without its mask.
void draw_content(const DisplayObject& o, const Matrix& view, double alpha, Blend blend) {
    // Children receive view and not m, so content_matrix() has to include the transforms of an
    // object's parents. Alpha, in contrast, is accumulated on the way down.
    Matrix m = view * o.content_matrix();
    switch (o.kind) {
        case DisplayObject::Kind::Group:
            draw_children(static_cast<const Group&>(o), view, alpha);
            break;
        case DisplayObject::Kind::Container: {
            // Clips to the container's box on screen: exact while it is not rotated.
            std::optional<SDL_Rect> clip = device_rect(m, o.local_box());
            // Nothing of the container is visible, so its whole subtree is skipped. device_rect()
            // already cuts to the current clip, so nested containers can only narrow the area.
            if (!clip) break;
            Target t = state().target;
            t.clip = clip;
            TargetScope scope(t);
            draw_children(static_cast<const Group&>(o), view, alpha);
            break;
        }
        case DisplayObject::Kind::Image:
        case DisplayObject::Kind::Sprite:
            draw_image(static_cast<const Image&>(o), m, alpha, blend);
            break;
        case DisplayObject::Kind::Rect:
            draw_rect(static_cast<const Rect&>(o), m, alpha, blend);
            break;
        case DisplayObject::Kind::Circle:
            draw_circle(static_cast<const Circle&>(o), m, alpha, blend);
            break;
        case DisplayObject::Kind::Line:
            draw_line(static_cast<const Line&>(o), m, alpha, blend);
            break;
        case DisplayObject::Kind::Text:
            draw_text(static_cast<const Text&>(o), m, alpha, blend);
            break;
        case DisplayObject::Kind::Snapshot:
            draw_snapshot(static_cast<const Snapshot&>(o), m, alpha, blend);
            break;
    }
}

// The mask's own matrix: at the object's origin plus its offset, scaled and rotated there.
Matrix mask_matrix(const Matrix& object, const Mask& mask) {
    double rad = mask.maskRotation * M_PI / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    // The scale acts first, along the mask's own axes, and the rotation follows, so uneven scaling
    // does not skew the mask. The result is then carried along by the object's matrix.
    return object * Matrix{cs * mask.maskScaleX, sn * mask.maskScaleX, -sn * mask.maskScaleY,
                           cs * mask.maskScaleY, mask.maskX,           mask.maskY};
}

// Draws the object into a scratch target, multiplies it by the mask's alpha (zero outside the mask image)
// and composites the result back; only the mask's area on the target is touched.
void draw_masked(const DisplayObject& o, const Matrix& view, double alpha) {
    const Mask& mask = *o.mask;
    SDL_Texture* mask_tex = cached_texture(entry(state().masks, mask.path, true));
    if (!mask_tex) {
        log_once(mask.path, "WARNING: could not draw the mask \"" + mask.path + "\"");
        // Without its mask the object is drawn whole, with its usual blend, so a missing file does
        // not hide it.
        draw_content(o, view, alpha, o.blend);
        return;
    }
    Matrix mm = mask_matrix(view * o.content_matrix(), mask);
    Bounds mask_box{-mask.width / 2, -mask.height / 2, mask.width / 2, mask.height / 2};
    // Depends on the current target and clip, so it must be computed before a scope below changes
    // them. An empty region means the mask shows nothing.
    std::optional<SDL_Rect> region = device_rect(mm, mask_box);
    if (!region) return;
    const Target outer = state().target;
    // The copies share the outer target's coordinates, even if the scratch textures are larger, so
    // no matrix has to be adjusted.
    auto [content, alpha_tex] = scratch(state().mask_depth, outer.width, outer.height);
    if (!content || !alpha_tex) return;
    {
        TargetScope scope(Target{alpha_tex, outer.width, outer.height, region});
        clear({0, 0, 0, 0});
        draw_quad(mask_tex, mm, mask_box, SDL_Color{255, 255, 255, 255}, Blend::Normal);
    }
    {
        TargetScope scope(Target{content, outer.width, outer.height, region});
        clear({0, 0, 0, 0});
        // A masked descendant would otherwise pick the same pair and wipe the content being built
        // here. The depth goes back as soon as the content is drawn.
        state().mask_depth++;
        // Drawn with Normal because the scratch target is empty. The object's own blend has to
        // meet the real background, so it is saved for the final copy.
        draw_content(o, view, alpha, Blend::Normal);
        state().mask_depth--;
        SDL_SetTextureBlendMode(alpha_tex, mask_multiply());
        // Source and destination are the same rectangle, which maps one texel to one pixel and
        // avoids any resampling.
        SDL_RenderCopy(renderer(), alpha_tex, &*region, &*region);
    }
    SDL_SetTextureBlendMode(content, blend_mode(o.blend));
    SDL_RenderCopy(renderer(), content, &*region, &*region);
}

void draw_object(const DisplayObject& o, const Matrix& view, double alpha) {
    if (!o.isVisible) return;
    // Alpha multiplies down the tree: a child at 0.5 inside a group at 0.5 is drawn at 0.25. An
    // invisible or fully transparent object skips its descendants too.
    double a = alpha * o.alpha;
    if (a <= 0) return;
    // Named effects ("filter.blurGaussian") are drawn plainly.
    if (o.mask)
        draw_masked(o, view, a);
    else
        draw_content(o, view, a, o.blend);
}

// Content units to window pixels: pixel = (content - realOrigin) * pixelsPerUnit.
Matrix screen_view() {
    const display::Metrics& mt = display::metrics();
    double s = mt.pixelsPerUnit;
    // With an origin of -20 and 2 pixels per unit, content x = 0 lands on pixel (0 + 20) * 2 = 40.
    return {s, 0, 0, s, -mt.realOriginX * s, -mt.realOriginY * s};
}

void draw_stage() {
    int w = 0, h = 0;
    // Asked for on every frame, so a resized window is followed without a separate notification.
    SDL_GetRendererOutputSize(renderer(), &w, &h);
    apply_target(Target{nullptr, w, h, std::nullopt});
    clear(display::background());
    draw_object(*display::stage(), screen_view(), 1);
    // Counted after drawing, so all texts of one frame carry the same stamp, and before the sweep,
    // which measures idle time against the new count.
    state().frames++;
    drop_unused_texts();
}

// Reads the current target into a new RGB surface.
SDL_Surface* read_pixels(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return nullptr;
    // The surface's own pitch is passed, because its rows may be padded to more than 3 * w bytes.
    if (SDL_RenderReadPixels(renderer(), nullptr, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

// Destroying a renderer also destroys its textures, so everything holding one is released first;
// afterwards those pointers would dangle. Fonts and the video subsystem are kept, which makes
// reopening cheap.
void close_renderer() {
    clear_cache();
    auto& s = state();
    for (auto& [content, mask] : s.scratch) {
        if (content) SDL_DestroyTexture(content);
        if (mask) SDL_DestroyTexture(mask);
    }
    s.scratch.clear();
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
    s.target = {};
}

// Halves the asked size until the window fits on the desktop, keeping the device's shape.
void fit_to_desktop(SDL_Window* w, int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(w), &usable) != 0) return;
    // A 1170 by 2532 window on a usable area of 1920 by 1040 goes to 585 by 1266 and then to 292
    // by 633. Halving stops once the width is 160 or less, even if the window is still too tall.
    while ((width > usable.w || height > usable.h) && width > 160) {
        width /= 2;
        height /= 2;
    }
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Logs the reason with SDL's error text, then releases the window and renderer, so is_open() is
// false afterwards. It returns false so that callers can return its result directly.
bool fail(const std::string& what) {
    log(what + ": " + SDL_GetError());
    close_renderer();
    return false;
}

}  // namespace

// ---- the interface ---------------------------------------------------------------------------------------

bool open(bool headless, int pixel_w, int pixel_h) {
    if (is_open()) close_renderer();
    // The hints below are set before the video subsystem and the renderer are created, since SDL
    // reads them at those points. The override priority makes the offscreen driver win over an
    // environment variable.
    auto& s = state();
    // Headless always draws offscreen; SDL's software renderer would refuse the custom blends.
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // SDL turns batching off when a render driver is named by a hint, so it is asked for
    // explicitly.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (!s.video_started) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("could not start SDL video");
        // Destroying the last GL window would unload the GL driver; holding it keeps it for every reopen.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return fail("could not load OpenGL");
        }
        s.video_started = true;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    Uint32 flags =
        SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    s.window =
        SDL_CreateWindow("Tavrello", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixel_w, pixel_h, flags);
    if (!s.window) return fail("could not open a window");
    if (!headless) fit_to_desktop(s.window, pixel_w, pixel_h);
    // Target textures are required for masks, snapshots and captures. Headless runs leave out
    // vertical sync, so no display paces them.
    Uint32 rflags =
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (headless ? 0 : SDL_RENDERER_PRESENTVSYNC);
    s.renderer = SDL_CreateRenderer(s.window, -1, rflags);
    if (!s.renderer) return fail("could not open the OpenGL renderer");
    SDL_RendererInfo info;
    SDL_GetRendererInfo(s.renderer, &info);
    // The driver hint is only a preference and SDL may settle for another renderer, so the result
    // is checked by name.
    if (std::string(info.name) != "opengl") {
        // fail() appends SDL's last error, so the explanation is stored there first.
        SDL_SetError("got the \"%s\" renderer", info.name);
        return fail("the OpenGL renderer is not available");
    }
    native::GraphicsFacts graphics;
    // The smaller side is the limit that holds in both directions. A renderer that reports 0
    // leaves the default in place.
    if (info.max_texture_width > 0)
        graphics.max_texture_size = std::min(info.max_texture_width, info.max_texture_height);
    native::set_graphics_facts(graphics);
    return true;
}

void close(bool unload_video) {
#ifdef TAVRELLO_SANITIZE
    // Mesa's GL driver leaks when it is unloaded; sanitizer runs keep it loaded so only our leaks show.
    unload_video = false;
#endif
    // Textures go before fonts, and both before the libraries are unloaded. With unload_video
    // false, SDL video stays up and open() skips starting it.
    close_renderer();
    close_fonts();
    auto& s = state();
    if (unload_video && s.video_started) {
        IMG_Quit();
        SDL_GL_UnloadLibrary();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.video_started = false;
    }
}

bool is_open() {
    return state().renderer != nullptr;
}

std::pair<int, int> output_size() {
    // Asks the renderer and not the window, because on a high-density display the window size is
    // in larger units than pixels. Gives {0, 0} while closed.
    int w = 0, h = 0;
    if (is_open()) SDL_GetRendererOutputSize(renderer(), &w, &h);
    return {w, h};
}

ImageInfo image_info(const std::string& full_path) {
    // Decodes the whole file if needed and keeps the result, so a later draw does not read it
    // again. Works before a window is open.
    return entry(state().images, full_path, false).info;
}

std::pair<double, double> measure_text(const std::string& font_name, double size, const std::string& text,
                                       double wrap_width, const std::string& align) {
    const TextEntry& e = text_entry(font_name, size, text, wrap_width, align);
    // Goes back from device pixels to content units, so the result includes the rounding to whole
    // pixels and matches the texture that will be drawn. Empty text without a wrap width has width
    // 0 but one line of height.
    return {e.width / ppu(), e.height / ppu()};
}

void draw_frame() {
    if (!is_open()) return;
    draw_stage();
    SDL_RenderPresent(renderer());
}

bool save_screen_png(const std::string& full_path) {
    if (!is_open()) return false;
    // Draws the scene again instead of reading what was last shown, because the back buffer's
    // contents are undefined after a present. The new drawing is not presented, but it does count
    // as a frame for the text cache.
    draw_stage();
    SDL_Surface* s = read_pixels(state().target.width, state().target.height);
    if (!s) return fail("could not read the screen");
    bool ok = save_whole(full_path, [s](const char* tmp) { return IMG_SavePNG(s, tmp); });
    SDL_FreeSurface(s);
    return ok;
}

bool capture_jpeg(const DisplayObject& object, const std::string& full_path) {
    if (!is_open()) return false;
    Bounds b = object.contentBounds();
    // Rounded up so a fraction of a pixel at the edge is not lost: 100.2 units at 2 pixels per
    // unit give 201 pixels. An object without extent is refused below.
    int w = static_cast<int>(std::ceil((b.xMax - b.xMin) * ppu()));
    int h = static_cast<int>(std::ceil((b.yMax - b.yMin) * ppu()));
    if (w <= 0 || h <= 0) return false;
    SDL_Texture* tex = new_target_texture(w, h);
    if (!tex) return false;
    SDL_Surface* s = nullptr;
    {
        TargetScope scope(Target{tex, w, h, std::nullopt});
        Color bg = display::background();
        // JPEG has no transparency, so the background is forced to be opaque.
        clear({bg.r, bg.g, bg.b, 1});
        // Moves the top-left corner of the object's bounds to pixel (0, 0), wherever the object
        // lies on the stage.
        Matrix view{ppu(), 0, 0, ppu(), -b.xMin * ppu(), -b.yMin * ppu()};
        draw_object(object, view, 1);
        // Read inside the scope, while the texture is still the current target; the texture is
        // destroyed only after the scope has switched away from it.
        s = read_pixels(w, h);
    }
    SDL_DestroyTexture(tex);
    if (!s) return false;
    bool ok = save_whole(full_path, [s](const char* tmp) { return IMG_SaveJPG(s, tmp, 90); });
    SDL_FreeSurface(s);
    return ok;
}

void refresh_snapshot(Snapshot& snapshot) {
    // Returns with dirty unchanged, so the snapshot is still drawn at a later opportunity.
    if (!is_open() || !snapshot.group) return;
    int w = std::max(1, static_cast<int>(std::lround(snapshot.width() * ppu())));
    int h = std::max(1, static_cast<int>(std::lround(snapshot.height() * ppu())));
    SnapshotTexture* st = snapshot_texture(snapshot.texture_id);
    // A render target cannot change its size, so one that no longer fits is dropped and replaced
    // under a new id. With the same size the texture and its id are reused.
    if (st && (st->width != w || st->height != h)) {
        forget_snapshot(snapshot.texture_id);
        st = nullptr;
    }
    if (!st) {
        SDL_Texture* tex = new_target_texture(w, h);
        if (!tex) return;
        snapshot.texture_id = state().next_snapshot++;
        // The pointer stays valid while the group is drawn, even if snapshots inside the group add
        // entries to the map.
        st = &(state().snapshots[snapshot.texture_id] = {tex, w, h});
    }
    TargetScope scope(Target{st->texture, w, h, std::nullopt});
    clear({0, 0, 0, 0});
    // The group's origin is the snapshot's centre.
    draw_object(*snapshot.group, Matrix{ppu(), 0, 0, ppu(), w / 2.0, h / 2.0}, 1);
    // Cleared only after the drawing, so the early returns above leave the snapshot marked as
    // outdated.
    snapshot.dirty = false;
}

// An unknown id is ignored, so it may be called for a snapshot that was never drawn or whose
// texture clear_cache() has already released.
void forget_snapshot(uint64_t texture_id) {
    auto it = state().snapshots.find(texture_id);
    if (it == state().snapshots.end()) return;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    state().snapshots.erase(it);
}

namespace {
// Frees what a run has loaded but leaves the window, the renderer and the scratch targets in place
// for the next one.
void release_all() {
    clear_cache();
    close_fonts();
}
}  // namespace

// Snapshots are not told that their textures are gone: their ids simply stop being found, and
// draw_snapshot() then draws them anew. Images and texts are likewise reloaded on demand.
void clear_cache() {
    auto& s = state();
    for (auto& [path, e] : s.images) free_entry(e);
    for (auto& [path, e] : s.masks) free_entry(e);
    for (auto& [key, e] : s.texts) free_text(e);
    for (auto& [id, st] : s.snapshots)
        if (st.texture) SDL_DestroyTexture(st.texture);
    s.images.clear();
    s.masks.clear();
    s.texts.clear();
    s.snapshots.clear();
    s.failed_logged.clear();
}

}  // namespace platform::render
