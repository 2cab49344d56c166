// Drawing through SDL's OpenGL renderer (Mesa's software rasterizer under the offscreen driver when
// headless). Every texture holds premultiplied colour, so images, text, render targets and shapes share one
// set of blend modes and render targets composite back without multiplying alpha twice.
#include "platform/backend/sdl/sdl_draw.hpp"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/backend/sdl/sdl_libraries.hpp"
#include "platform/backend/sdl/sdl_png.hpp"
#include "platform/backend/sdl/sdl_textures.hpp"
#include "platform/backend/sdl/sdl_window.hpp"
#include "platform/internal/native_views.hpp"
#include "platform/internal/render.hpp"

namespace platform::sdl {

namespace {

// Where drawing goes: the window (texture null) or a render target, with its clip in target pixels.
struct Target {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::optional<SDL_Rect> clip;
};

// The pair of render targets a masked or blurred object is drawn through at one nesting depth.
struct Scratch {
    SDL_Texture* content = nullptr;
    SDL_Texture* mask = nullptr;
    bool used = false;  // since the last frame was drawn
};

struct State {
    std::vector<Scratch> scratch;    // per mask nesting depth
    SDL_Texture* parking = nullptr;  // one pixel, drawn into after a render target is destroyed
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attach = nullptr;  // looked up when a target is first destroyed
    int mask_depth = 0;
    Target target;
};

State& state() {
    static State s;
    return s;
}

double ppu() {
    return display::metrics().pixelsPerUnit;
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

// ---- blend modes ------------------------------------------------------------------------------------------

SDL_BlendMode compose(SDL_BlendFactor src, SDL_BlendFactor dst, SDL_BlendFactor src_a,
                      SDL_BlendFactor dst_a) {
    return SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, src_a, dst_a, SDL_BLENDOPERATION_ADD);
}

// All for premultiplied sources.
SDL_BlendMode blend_mode(Blend b) {
    switch (b) {
        case Blend::Add:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO,
                           SDL_BLENDFACTOR_ONE);
        case Blend::Multiply:
            return compose(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                           SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE);
        case Blend::Screen:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_ONE,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        case Blend::Erase:
            return compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ZERO,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        case Blend::Normal:
            break;
    }
    return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                   SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
}

// Multiplies what is drawn so far by the source's alpha: applies a mask.
SDL_BlendMode mask_multiply() {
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
    explicit TargetScope(const Target& t) : saved_(state().target) { apply_target(t); }
    ~TargetScope() { apply_target(saved_); }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

  private:
    Target saved_;
};

void clear(const Color& c) {
    auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    SDL_SetRenderDrawBlendMode(renderer(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer(), byte(c.r * c.a), byte(c.g * c.a), byte(c.b * c.a), byte(c.a));
    SDL_RenderClear(renderer());
}

void texture_size(SDL_Texture* t, int& w, int& h) {
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
}

}  // namespace

void destroy_target(SDL_Texture* texture) {
    auto& s = state();
    if (!renderer()) {
        SDL_DestroyTexture(texture);
        return;
    }
    // SDL binds one framebuffer object for each target size and leaves the last target attached to it;
    // GL frees an attached texture only once it is detached.
    if (!s.attach)
        s.attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>(
            SDL_GL_GetProcAddress("glFramebufferTexture2DEXT"));
    if (s.attach) {
        int w = 0, h = 0;
        texture_size(texture, w, h);
        TargetScope scope(Target{texture, w, h, std::nullopt});
        SDL_RenderFlush(renderer());
        s.attach(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    }
    SDL_DestroyTexture(texture);
    // Mesa holds on to the target drawn into last until another one is: a one-pixel target takes its place.
    if (!s.parking) s.parking = new_target_texture(1, 1);
    if (!s.parking) return;
    TargetScope scope(Target{s.parking, 1, 1, std::nullopt});
    clear({0, 0, 0, 0});
}

namespace {

void free_scratch(Scratch& s) {
    if (s.content) destroy_target(s.content);
    if (s.mask) destroy_target(s.mask);
    s = Scratch{};
}

// The pair of render targets a masked or blurred object is drawn through, at least w x h.
std::pair<SDL_Texture*, SDL_Texture*> scratch(int depth, int w, int h) {
    auto& pool = state().scratch;
    if (static_cast<int>(pool.size()) <= depth) pool.resize(depth + 1);
    Scratch& s = pool[depth];
    s.used = true;
    int cw = 0, ch = 0;
    if (s.content) texture_size(s.content, cw, ch);
    if (!s.content || cw < w || ch < h) {
        free_scratch(s);
        s.used = true;
        s.content = new_target_texture(std::max(w, cw), std::max(h, ch));
        s.mask = new_target_texture(std::max(w, cw), std::max(h, ch));
    }
    return {s.content, s.mask};
}

// Scratch targets can be as large as the screen: those the frame just drawn did not need are freed rather
// than kept for a mask that may never come back, and made again when one does.
void release_unused_scratch() {
    for (Scratch& s : state().scratch) {
        if (!s.used) free_scratch(s);
        s.used = false;
    }
}

std::optional<SDL_Rect> intersect(const SDL_Rect& r, const std::optional<SDL_Rect>& clip) {
    SDL_Rect out = r;
    if (clip && !SDL_IntersectRect(&r, &*clip, &out)) return std::nullopt;
    if (out.w <= 0 || out.h <= 0) return std::nullopt;
    return out;
}

// The target-pixel rectangle covering a local box under a matrix, cut to the current target and clip.
std::optional<SDL_Rect> device_rect(const Matrix& m, const Bounds& box) {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (double px : {box.xMin, box.xMax})
        for (double py : {box.yMin, box.yMax}) {
            double ox, oy;
            m.apply(px, py, ox, oy);
            x0 = std::min(x0, ox), y0 = std::min(y0, oy), x1 = std::max(x1, ox), y1 = std::max(y1, oy);
        }
    const Target& t = state().target;
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))),
        iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(t.width, static_cast<int>(std::ceil(x1))),
        iy1 = std::min(t.height, static_cast<int>(std::ceil(y1)));
    return intersect(SDL_Rect{ix0, iy0, ix1 - ix0, iy1 - iy0}, t.clip);
}

// ---- geometry ---------------------------------------------------------------------------------------------

using Points = std::vector<std::pair<double, double>>;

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
    draw_triangles(tex, v, {0, 1, 2, 0, 2, 3}, blend);
}

// A convex outline filled as a fan.
void fill_convex(const Matrix& m, const Points& pts, SDL_Color c, Blend blend) {
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (auto& [x, y] : pts) v.push_back(vertex(m, x, y, c));
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    draw_triangles(nullptr, v, idx, blend);
}

// The band between two closed outlines with the same number of points.
void fill_band(const Matrix& m, const Points& outer, const Points& inner, SDL_Color c, Blend blend) {
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    int n = static_cast<int>(outer.size());
    for (int i = 0; i < n; ++i) {
        v.push_back(vertex(m, outer[i].first, outer[i].second, c));
        v.push_back(vertex(m, inner[i].first, inner[i].second, c));
    }
    for (int i = 0; i < n; ++i) {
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
        if (len <= 0) continue;
        double dx = (x1 - x0) / len * half, dy = (y1 - y0) / len * half;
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
    double scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    int n = static_cast<int>(std::ceil(2 * M_PI * radius * scale / 4));
    return std::clamp(n, min_segments, 256);
}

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
    r = std::min({r, (b.xMax - b.xMin) / 2, (b.yMax - b.yMin) / 2});
    double rr = r > 0 ? std::max(0.0, r + grow) : 0;
    double inset = r > 0 ? r : 0;
    const double cx[4] = {b.xMax - inset, b.xMin + inset, b.xMin + inset, b.xMax - inset};
    const double cy[4] = {b.yMax - inset, b.yMax - inset, b.yMin + inset, b.yMin + inset};
    const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    Points pts;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= per_corner; ++i) {
            double t = (k + static_cast<double>(i) / per_corner) * M_PI / 2;
            double px = cx[k] + (r > 0 ? rr * std::cos(t) : sx[k] * grow);
            double py = cy[k] + (r > 0 ? rr * std::sin(t) : sy[k] * grow);
            pts.emplace_back(px, py);
        }
    return pts;
}

// ---- drawing the tree -----------------------------------------------------------------------------------

void draw_object(const DisplayObject& o, const Matrix& view, double alpha);

void draw_children(const Group& g, const Matrix& view, double alpha) {
    for (auto& child : g.children()) draw_object(*child, view, alpha);
}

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
    SDL_Texture* tex = img.placeholder || img.path.empty() ? nullptr : image_texture(img.path);
    if (!tex) {
        if (!img.placeholder) log_once(img.path, "WARNING: could not draw the image \"" + img.path + "\"");
        draw_placeholder(m, box, alpha);
        return;
    }
    std::array<float, 4> uv = {0, 0, 1, 1};
    if (img.sheet && img.frame >= 1 && img.frame <= static_cast<int>(img.sheet->frames.size())) {
        const Frame& f = img.sheet->frames[img.frame - 1];
        render::ImageInfo info = render::image_info(img.path);
        double s = img.sheet->pixel_scale, tw = info.width, th = info.height;
        uv = {static_cast<float>(f.x * s / tw), static_cast<float>(f.y * s / th),
              static_cast<float>((f.x + f.width) * s / tw), static_cast<float>((f.y + f.height) * s / th)};
    }
    draw_quad(tex, m, box, premultiplied(img.fill, alpha), blend, uv);
}

void draw_rect(const Rect& r, const Matrix& m, double alpha, Blend blend) {
    Bounds box = r.local_box();
    int per_corner = r.cornerRadius > 0 ? std::max(2, segments_for(m, r.cornerRadius, 8) / 4) : 1;
    if (r.fill.a > 0)
        fill_convex(m, rounded_rect_points(box, r.cornerRadius, 0, per_corner), premultiplied(r.fill, alpha),
                    blend);
    if (r.strokeWidth > 0 && r.stroke.a > 0) {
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
    int n = segments_for(m, outer, 24);
    if (c.fill.a > 0)
        fill_convex(m, ellipse_points(cx, cy, c.radius, n), premultiplied(c.fill, alpha), blend);
    if (c.strokeWidth > 0 && c.stroke.a > 0) {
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
    if (SDL_Texture* tex = text_texture(t.font, t.size, t.text(), t.wrapWidth, t.align))
        draw_quad(tex, m, t.local_box(), premultiplied(t.fill, alpha), blend);
}

void draw_snapshot(const Snapshot& s, const Matrix& m, double alpha, Blend blend) {
    // The texture is a cache of the group: drawing may fill it.
    auto& snap = const_cast<Snapshot&>(s);
    SnapshotTexture* st = snapshot_texture(s.texture_id);
    int w = std::max(1, static_cast<int>(std::lround(s.width() * ppu())));
    int h = std::max(1, static_cast<int>(std::lround(s.height() * ppu())));
    if (s.dirty || !st || st->width != w || st->height != h) render::refresh_snapshot(snap);
    st = snapshot_texture(s.texture_id);
    if (st) draw_quad(st->texture, m, s.local_box(), premultiplied(s.fill, alpha), blend);
}

// The object's own drawing (and its children's), without its mask.
void draw_content(const DisplayObject& o, const Matrix& view, double alpha, Blend blend) {
    Matrix m = view * o.content_matrix();
    switch (o.kind) {
        case DisplayObject::Kind::Group:
            draw_children(static_cast<const Group&>(o), view, alpha);
            break;
        case DisplayObject::Kind::Container: {
            // Clips to the container's box on screen: exact while it is not rotated.
            std::optional<SDL_Rect> clip = device_rect(m, o.local_box());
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
    return object * Matrix{cs * mask.maskScaleX, sn * mask.maskScaleX, -sn * mask.maskScaleY,
                           cs * mask.maskScaleY, mask.maskX,           mask.maskY};
}

// Draws the object into a scratch target, multiplies it by the mask's alpha (zero outside the mask image)
// and composites the result back; only the mask's area on the target is touched.
void draw_masked(const DisplayObject& o, const Matrix& view, double alpha) {
    const Mask& mask = *o.mask;
    SDL_Texture* mask_tex = mask_texture(mask.path);
    if (!mask_tex) {
        log_once(mask.path, "WARNING: could not draw the mask \"" + mask.path + "\"");
        draw_content(o, view, alpha, o.blend);
        return;
    }
    Matrix mm = mask_matrix(view * o.content_matrix(), mask);
    Bounds mask_box{-mask.width / 2, -mask.height / 2, mask.width / 2, mask.height / 2};
    std::optional<SDL_Rect> region = device_rect(mm, mask_box);
    if (!region) return;
    // The scratch targets need only the mask's area, drawn shifted to their corner.
    auto [content, alpha_tex] = scratch(state().mask_depth, region->w, region->h);
    if (!content || !alpha_tex) return;
    const Matrix shift{1, 0, 0, 1, -static_cast<double>(region->x), -static_cast<double>(region->y)};
    const SDL_Rect corner{0, 0, region->w, region->h};
    {
        TargetScope scope(Target{alpha_tex, region->w, region->h, corner});
        clear({0, 0, 0, 0});
        draw_quad(mask_tex, shift * mm, mask_box, SDL_Color{255, 255, 255, 255}, Blend::Normal);
    }
    {
        TargetScope scope(Target{content, region->w, region->h, corner});
        clear({0, 0, 0, 0});
        state().mask_depth++;
        draw_content(o, shift * view, alpha, Blend::Normal);
        state().mask_depth--;
        SDL_SetTextureBlendMode(alpha_tex, mask_multiply());
        SDL_RenderCopy(renderer(), alpha_tex, &corner, &corner);
    }
    SDL_SetTextureBlendMode(content, blend_mode(o.blend));
    SDL_RenderCopy(renderer(), content, &corner, &*region);
}

// ---- the Gaussian blur ------------------------------------------------------------------------------------

// One box-blur pass of radius `r` along the rows (or the columns) of RGBA pixels, the edges repeated.
void box_pass(std::vector<uint8_t>& px, int w, int h, int r, bool rows) {
    if (r <= 0) return;
    int n = rows ? w : h, lines = rows ? h : w;
    int step = rows ? 4 : 4 * w;
    std::vector<int> line(static_cast<size_t>(n) * 4);
    for (int l = 0; l < lines; ++l) {
        uint8_t* first = px.data() + (rows ? static_cast<size_t>(l) * w * 4 : static_cast<size_t>(l) * 4);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c) line[i * 4 + c] = first[static_cast<size_t>(i) * step + c];
        auto at = [&](int i, int c) { return line[std::clamp(i, 0, n - 1) * 4 + c]; };
        int sum[4] = {0, 0, 0, 0};
        for (int k = -r; k <= r; ++k)
            for (int c = 0; c < 4; ++c) sum[c] += at(k, c);
        int width = 2 * r + 1;
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 4; ++c) {
                first[static_cast<size_t>(i) * step + c] = static_cast<uint8_t>((sum[c] + width / 2) / width);
                sum[c] += at(i + r + 1, c) - at(i - r, c);
            }
        }
    }
}

// The radii of three box blurs whose sum approximates a Gaussian of `sigma` pixels.
std::array<int, 3> box_radii(double sigma) {
    std::array<int, 3> radii = {0, 0, 0};
    if (sigma < 0.5) return radii;
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) lower--;
    int m = static_cast<int>(
        std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : lower + 2) - 1) / 2;
    return radii;
}

// A blur size (the kernel's width in content units) as the Gaussian's sigma in target pixels: the kernel
// spans three sigmas each way.
double blur_sigma(double size) {
    return size * ppu() / 6;
}

void gaussian_blur(std::vector<uint8_t>& px, int w, int h, double sigma_x, double sigma_y) {
    for (int r : box_radii(sigma_x)) box_pass(px, w, h, r, true);
    for (int r : box_radii(sigma_y)) box_pass(px, w, h, r, false);
}

// Draws the object into a scratch target, blurs the part of it inside the target and its clip, and
// composites that back with the object's blend.
void draw_blurred(const DisplayObject& o, const Matrix& view, double alpha) {
    std::optional<SDL_Rect> region = device_rect(view * o.content_matrix(), o.local_box());
    if (!region) return;
    const Target outer = state().target;
    SDL_Texture* content = scratch(state().mask_depth, outer.width, outer.height).first;
    if (!content) return;
    int w = region->w, h = region->h;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    {
        TargetScope scope(Target{content, outer.width, outer.height, region});
        clear({0, 0, 0, 0});
        state().mask_depth++;
        if (o.mask)
            draw_masked(o, view, alpha);
        else
            draw_content(o, view, alpha, Blend::Normal);
        state().mask_depth--;
        if (SDL_RenderReadPixels(renderer(), &*region, SDL_PIXELFORMAT_ABGR8888, px.data(), w * 4) != 0)
            return;
    }
    gaussian_blur(px, w, h, blur_sigma(display::effect_value(o, "horizontal.blurSize")),
                  blur_sigma(display::effect_value(o, "vertical.blurSize")));
    SDL_Texture* blurred =
        SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!blurred) return;
    SDL_UpdateTexture(blurred, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(blurred, blend_mode(o.blend));
    SDL_RenderCopy(renderer(), blurred, nullptr, &*region);
    SDL_DestroyTexture(blurred);
}

void draw_object(const DisplayObject& o, const Matrix& view, double alpha) {
    if (!o.isVisible) return;
    double a = alpha * o.alpha;
    if (a <= 0) return;
    // The Gaussian blur is the one named effect drawn; any other name is drawn plainly.
    if (o.effect == "filter.blurGaussian")
        draw_blurred(o, view, a);
    else if (o.mask)
        draw_masked(o, view, a);
    else
        draw_content(o, view, a, o.blend);
}

// Content units to window pixels: pixel = (content - realOrigin) * pixelsPerUnit.
Matrix screen_view() {
    const display::Metrics& mt = display::metrics();
    double s = mt.pixelsPerUnit;
    return {s, 0, 0, s, -mt.realOriginX * s, -mt.realOriginY * s};
}

// What a person sees adds the native components' ads over the stage; the game's own captures hold only the
// stage, as a phone's would.
enum class Seen { Stage, ByPerson };

void draw_stage(Seen seen) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer(), &w, &h);
    apply_target(Target{nullptr, w, h, std::nullopt});
    clear(display::background());
    draw_object(*display::stage(), screen_view(), 1);
    if (seen == Seen::ByPerson) {
        if (GroupPtr views = native_views::overlay()) draw_object(*views, screen_view(), 1);
    }
    release_unused_scratch();
    frame_drawn();
}

// Reads the current target into a new surface, in the renderer's own format: SDL's conversion to any
// other is slow, and the writers take the colours from it as they go.
SDL_Surface* read_pixels(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace

void close_drawing() {
    auto& s = state();
    for (Scratch& scratch : s.scratch) free_scratch(scratch);
    s.scratch.clear();
    if (s.parking) SDL_DestroyTexture(s.parking);
    s.parking = nullptr;
    s.attach = nullptr;
    s.target = {};
}

}  // namespace platform::sdl

// ---- the renderer's interface -----------------------------------------------------------------------------

namespace platform::render {

void draw_frame() {
    if (!is_open()) return;
    sdl::draw_stage(sdl::Seen::ByPerson);
    SDL_RenderPresent(sdl::renderer());
}

namespace {

// Draws the screen as it looks now and hands its pixels to `write`, which saves them to a temporary name.
bool save_screen(const std::string& full_path, sdl::Seen seen,
                 const std::function<int(SDL_Surface*, const char*)>& write) {
    if (!is_open()) return false;
    sdl::draw_stage(seen);
    SDL_Surface* s = sdl::read_pixels(sdl::state().target.width, sdl::state().target.height);
    if (!s) return sdl::renderer_failed("could not read the screen");
    bool ok = sdl::save_whole(full_path, [s, &write](const char* tmp) { return write(s, tmp); });
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

namespace {

// A JPEG at quality 90, through SDL_image. Returns 0, or -1 with SDL's error set.
int write_jpeg(SDL_Surface* s, const char* path) {
    const sdl::ImageLibrary* image = sdl::image_library();
    if (!image) return SDL_SetError("cannot load " TAVRELLO_IMAGE_LIBRARY);
    return image->SaveJPG(s, path, 90);
}

}  // namespace

bool save_screen_png(const std::string& full_path) {
    return save_screen(full_path, sdl::Seen::ByPerson, sdl::write_png);
}

bool save_screen_jpeg(const std::string& full_path) {
    return save_screen(full_path, sdl::Seen::Stage, write_jpeg);
}

bool capture_jpeg(const DisplayObject& object, const std::string& full_path) {
    if (!is_open()) return false;
    Bounds b = object.contentBounds();
    int w = static_cast<int>(std::ceil((b.xMax - b.xMin) * sdl::ppu()));
    int h = static_cast<int>(std::ceil((b.yMax - b.yMin) * sdl::ppu()));
    if (w <= 0 || h <= 0) return false;
    SDL_Texture* tex = sdl::new_target_texture(w, h);
    if (!tex) return false;
    SDL_Surface* s = nullptr;
    {
        sdl::TargetScope scope(sdl::Target{tex, w, h, std::nullopt});
        Color bg = display::background();
        sdl::clear({bg.r, bg.g, bg.b, 1});
        Matrix view{sdl::ppu(), 0, 0, sdl::ppu(), -b.xMin * sdl::ppu(), -b.yMin * sdl::ppu()};
        sdl::draw_object(object, view, 1);
        s = sdl::read_pixels(w, h);
    }
    sdl::destroy_target(tex);
    if (!s) return false;
    bool ok = sdl::save_whole(full_path, [s](const char* tmp) { return write_jpeg(s, tmp); });
    SDL_FreeSurface(s);
    return ok;
}

void refresh_snapshot(Snapshot& snapshot) {
    if (!is_open() || !snapshot.group) return;
    int w = std::max(1, static_cast<int>(std::lround(snapshot.width() * sdl::ppu())));
    int h = std::max(1, static_cast<int>(std::lround(snapshot.height() * sdl::ppu())));
    sdl::SnapshotTexture* st = sdl::snapshot_texture(snapshot.texture_id);
    if (st && (st->width != w || st->height != h)) {
        forget_snapshot(snapshot.texture_id);
        st = nullptr;
    }
    if (!st) {
        SDL_Texture* tex = sdl::new_target_texture(w, h);
        if (!tex) return;
        snapshot.texture_id = sdl::add_snapshot_texture({tex, w, h});
        st = sdl::snapshot_texture(snapshot.texture_id);
    }
    sdl::TargetScope scope(sdl::Target{st->texture, w, h, std::nullopt});
    sdl::clear({0, 0, 0, 0});
    // The group's origin is the snapshot's centre.
    sdl::draw_object(*snapshot.group, Matrix{sdl::ppu(), 0, 0, sdl::ppu(), w / 2.0, h / 2.0}, 1);
    snapshot.dirty = false;
}

}  // namespace platform::render
