/*
 * Draws a set of cartoon-style pictures and interface parts with cairo, from colour arithmetic up
 * to buttons, plates and sweets. The lower helpers append outlines to the context's current path,
 * and the shading helpers then fill, outline and clear that path, so a shape has to be built just
 * before it is painted. Glows and blurs take another route: the outline is rasterised to a pixel
 * mask, blurred there and painted back through the mask. The shared state is the cairo context
 * itself, and several helpers leave its source, line width, cap or join changed, so callers should
 * set what they depend on. Scattered details come from a seeded generator, which makes a redraw
 * with the same arguments repeat the same picture.
 */
#include "tools/paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace paint {
namespace {

constexpr double kPi = 3.14159265358979323846;

void stop(cairo_pattern_t* p, double at, Colour c) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
}

}  // namespace

// Skips the first character without checking it, so s needs at least that one. Parsing stops at
// the first non-hex digit. For example "#ffc531" splits into 255, 197 and 49, giving about 1,
// 0.773 and 0.192, with alpha fixed at 1.
Colour hex(const char* s) {
    const unsigned long v = std::strtoul(s + 1, nullptr, 16);
    return Colour{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, 1};
}

Colour shade(Colour c, double f) {
    if (f <= 1) return Colour{c.r * f, c.g * f, c.b * f, c.a};
    const double t = std::min(1.0, f - 1);
    return Colour{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

// Interpolates alpha along with the channels. t is not clamped, so values outside 0 to 1
// extrapolate beyond a or b.
Colour mix(Colour a, Colour b, double t) {
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Replaces the alpha rather than multiplying it, so a caller that wants to keep existing
// translucency has to multiply it in, as icon does with fill.a.
Colour alpha(Colour c, double a) {
    return Colour{c.r, c.g, c.b, a};
}

void set(cairo_t* cr, Colour c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// A xorshift step: the value depends only on state, so equal states give equal sequences. A state
// of zero would stay zero through all three shifts. The low 24 bits divided by 2^24 give a result
// from 0 up to but not including 1.
double Rng::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / double(0x1000000);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side so that opposite corners cannot overlap: a 100 by
    // 20 box asked for 30 gets 10 and becomes a pill.
    r = std::min({r, w / 2, h / 2});
    // Starts afresh so the first arc is not joined to an earlier point. After that the joining is
    // wanted: cairo_arc draws a line from the previous arc's end, and those lines are the straight
    // sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Adds a unit circle through a scaled matrix. The points are transformed as they are added, so
// restoring the matrix keeps the shape while a later stroke has an even width. rx and ry must not
// be zero, because cairo rejects a zero scale and puts the context in an error state.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        // Starts straight up and goes round in half steps, alternating the two radii. With 5
        // points the vertices are 36 degrees apart: i = 0 is an outer tip at the top, i = 1 an
        // inner corner.
        const double a = -kPi / 2 + i * kPi / points;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Runs from the bottom tip up the left side to the notch, then back down a mirrored curve. With s
// = 100 the tip is 45 below cy and the notch 25 above it; the control points lie outside the
// finished outline.
void heart(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + 0.45 * s);
    cairo_curve_to(cr, cx - 0.75 * s, cy - 0.05 * s, cx - 0.45 * s, cy - 0.65 * s, cx, cy - 0.25 * s);
    cairo_curve_to(cr, cx + 0.45 * s, cy - 0.65 * s, cx + 0.75 * s, cy - 0.05 * s, cx, cy + 0.45 * s);
    cairo_close_path(cr);
}

void turned_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double degrees) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The scale must come after the rotation in this order, so that the circle is stretched first
    // and the result turned. Swapping them would skew the ellipse instead.
    cairo_rotate(cr, degrees * kPi / 180);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Samples r once per step, with angle 0 pointing up and growing clockwise when y points down. The
// sample at a full turn is left out because closing the path joins the last point to the first.
void polar(cairo_t* cr, double cx, double cy, const std::function<double(double a)>& r, int steps) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < steps; ++i) {
        const double a = i * 2 * kPi / steps, rr = r(a);
        cairo_line_to(cr, cx + rr * std::sin(a), cy - rr * std::cos(a));
    }
    cairo_close_path(cr);
}

// Calls shape twice, so it must produce the same outline both times and draw relative to the
// current matrix. The measured size is divided out: an outline 2 wide fitted to w = 100 is scaled
// by 50.
void fit_path(cairo_t* cr, const std::function<void(cairo_t*)>& shape, double x, double y, double w,
              double h) {
    // Measure the shape's filled extents on its own (at a fine scale, so that curves flatten
    // closely), then build it again stretched onto the box, after whatever path was there.
    cairo_path_t* before = cairo_copy_path(cr);
    // Saving the context does not save its path, which is why the path is copied separately. The
    // identity matrix keeps the caller's rotation or scale out of the measurement.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, 1000, 1000);
    cairo_new_path(cr);
    shape(cr);
    double x1, y1, x2, y2;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    cairo_new_path(cr);
    cairo_restore(cr);
    // The copy holds user-space coordinates, so it may only be appended once the caller's matrix
    // is back; otherwise the old path would land elsewhere.
    cairo_append_path(cr, before);
    cairo_path_destroy(before);
    // An outline with no width or height would cause a division by zero below. The caller's
    // earlier path has already been put back, so it survives this return unchanged.
    if (x2 <= x1 || y2 <= y1) return;
    cairo_save(cr);
    // These act on the shape's points in reverse order: move its corner to the origin, stretch,
    // then move to the box. With extents 2 to 4, x = 10 and w = 100, the point 3 goes to 1, then
    // 50, then 60.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / (x2 - x1), h / (y2 - y1));
    cairo_translate(cr, -x1, -y1);
    shape(cr);
    cairo_restore(cr);
}

namespace {

// The coverage of a filled area on the output's pixels around it, with room for a blur.
struct Coverage {
    // Position and size in device pixels, not user units. A width of 0 means there is nothing to
    // paint, and callers test for that.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    // Row by row, w * h values from 0 to 1.
    std::vector<float> a;
    double radius_px = 0;
};

// Rasterises the outline into a mask of its own under the caller's matrix. It runs path twice,
// once to measure and once to draw, and discards whatever path the context held.
Coverage coverage(cairo_t* cr, const std::function<void(cairo_t*)>& path, double radius) {
    Coverage c;
    cairo_save(cr);
    cairo_new_path(cr);
    path(cr);
    double x1, y1, x2, y2;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    cairo_new_path(cr);
    // Converts the radius to pixels by transforming a horizontal vector of that length: at a scale
    // of 2, a radius of 3 becomes 6 pixels. Under an uneven scale the horizontal one therefore
    // decides.
    double rx = radius, ry = 0;
    cairo_user_to_device_distance(cr, &rx, &ry);
    c.radius_px = std::hypot(rx, ry);
    // All four corners are transformed, since under a rotation any of them can become the
    // outermost one.
    double dx[4] = {x1, x2, x1, x2}, dy[4] = {y1, y1, y2, y2};
    double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &dx[i], &dy[i]);
        lo_x = std::min(lo_x, dx[i]), hi_x = std::max(hi_x, dx[i]);
        lo_y = std::min(lo_y, dy[i]), hi_y = std::max(hi_y, dy[i]);
    }
    // Leaves space for the blur to spread. For 8 pixels blur uses a half-width of 4, so its three
    // passes reach 12 pixels, and the padding here is 18.
    const double pad = c.radius_px * 2 + 2;
    c.x0 = static_cast<int>(std::floor(lo_x - pad));
    c.y0 = static_cast<int>(std::floor(lo_y - pad));
    c.w = static_cast<int>(std::ceil(hi_x + pad)) - c.x0;
    c.h = static_cast<int>(std::ceil(hi_y + pad)) - c.y0;
    // The padding alone makes the box several pixels wide, so an empty outline has to be caught by
    // its own extents.
    if (c.w <= 0 || c.h <= 0 || x2 <= x1) {
        cairo_restore(cr);
        c.w = c.h = 0;
        return c;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, c.w, c.h);
    cairo_t* g = cairo_create(s);
    // The offset is applied last to the points, after the caller's matrix, so device pixel (x0,
    // y0) falls on the mask's first pixel.
    cairo_translate(g, -c.x0, -c.y0);
    cairo_transform(g, &m);
    // The new context starts with an opaque black source, so the alpha surface receives plain
    // coverage. It also starts with the winding fill rule, whatever the caller's context uses,
    // unless path sets another.
    path(g);
    cairo_fill(g);
    cairo_destroy(g);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Rows can be padded beyond w bytes, so the source is indexed by stride while the copy is
    // packed tightly.
    const int stride = cairo_image_surface_get_stride(s);
    c.a.resize(static_cast<size_t>(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) c.a[static_cast<size_t>(y) * c.w + x] = data[y * stride + x] / 255.0f;
    cairo_surface_destroy(s);
    cairo_restore(cr);
    return c;
}

// One running-sum box blur along `lines` lines of n samples, `step` apart, lines `pitch` apart.
void box_pass(const float* src, float* dst, int n, int lines, size_t step, size_t pitch, int r) {
    // The divisor stays 2r + 1 near the ends too, so samples beyond a line count as zero. src and
    // dst must be different buffers, because input is still read after earlier outputs have been
    // written.
    const float k = 1.0f / (2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        const float* in = src + l * pitch;
        float* out = dst + l * pitch;
        float sum = 0;
        // Primes the window for the first sample, which only covers indices 0 to r.
        for (int i = 0; i <= r && i < n; ++i) sum += in[i * step];
        for (int i = 0; i < n; ++i) {
            // Writes first, then slides the window for the next sample. With r = 2 and i = 5 the
            // sum covers 3 to 7; adding 8 and dropping 3 prepares it for i = 6. The cost per
            // sample does not grow with r.
            out[i * step] = sum * k;
            if (i + r + 1 < n) sum += in[(i + r + 1) * step];
            if (i - r >= 0) sum -= in[(i - r) * step];
        }
    }
}

// Three box blurs in each direction, close to a Gaussian of the given radius in pixels.
std::vector<float> blur(const Coverage& c, double radius_px) {
    std::vector<float> v = c.a, t(v.size());
    // Three boxes of half-width r have a combined variance of r * (r + 1). A radius of 8 gives r =
    // 4 and a standard deviation of about 4.5 pixels, so roughly half the radius. The minimum of 1
    // means that even a tiny radius softens a little.
    const int r = std::max(1, static_cast<int>(std::lround(radius_px / 2)));
    const size_t w = static_cast<size_t>(c.w);
    for (int k = 0; k < 3; ++k) {
        // Rows go from v to t and columns from t back to v, so the result is in v after every
        // round.
        box_pass(v.data(), t.data(), c.w, c.h, 1, w, r);
        box_pass(t.data(), v.data(), c.h, c.w, w, 1, r);
    }
    return v;
}

// Paints colour c through an alpha of the coverage's pixels.
void paint_alpha(cairo_t* cr, const Coverage& c, const std::vector<float>& alpha_px, Colour col) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, c.w, c.h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // Rounding in the running sum can leave values slightly outside 0 to 1, and those
            // would wrap when stored in a byte.
            const float a = std::clamp(alpha_px[static_cast<size_t>(y) * c.w + x], 0.0f, 1.0f);
            data[y * stride + x] = static_cast<unsigned char>(std::lround(a * 255));
        }
    // cairo must be told that the pixels were written directly, before the surface is used as a
    // mask.
    cairo_surface_mark_dirty(s);
    cairo_save(cr);
    // The mask is already in device pixels, so the caller's matrix must not be applied a second
    // time. The colour's own alpha still multiplies the mask.
    cairo_identity_matrix(cr);
    set(cr, col);
    cairo_mask_surface(cr, s, c.x0, c.y0);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

}  // namespace

// Paints strongest at the inside edge and fades inwards. Blurred coverage is about 0.5 at a
// straight edge, which the doubling turns into full strength; 0.8 gives 0.4 and 1 gives nothing.
// Multiplying by the sharp coverage keeps the colour inside the outline. The context's current
// path is lost.
void inner_glow(cairo_t* cr, const std::function<void(cairo_t*)>& path, Colour c, double radius) {
    const Coverage cov = coverage(cr, path, radius);
    if (cov.w == 0) return;
    std::vector<float> b = blur(cov, cov.radius_px);
    for (size_t i = 0; i < b.size(); ++i) b[i] = cov.a[i] * std::clamp(2 * (1 - b[i]), 0.0f, 1.0f);
    paint_alpha(cr, cov, b, c);
}

// Unlike inner_glow, this lets the colour spread past the outline, with about half strength on a
// straight edge. The context's current path is lost here as well.
void blurred_fill(cairo_t* cr, const std::function<void(cairo_t*)>& path, Colour c, double radius) {
    const Coverage cov = coverage(cr, path, radius);
    if (cov.w == 0) return;
    paint_alpha(cr, cov, blur(cov, cov.radius_px), c);
}

namespace {

// Fills the current path with a light-to-dark gradient of `base` and strokes a darker outline round it.
void fill_shaded(cairo_t* cr, cairo_pattern_t* p, Colour base, double light, double mid, double dark,
                 double outline, bool round_join) {
    stop(p, 0, shade(base, light));
    stop(p, mid, base);
    stop(p, 1, shade(base, dark));
    cairo_set_source(cr, p);
    // Keeps the path so the outline can follow the same shape.
    cairo_fill_preserve(cr);
    // This function takes over the caller's reference to the pattern. The context holds its own
    // while the pattern is its source, so releasing it here is fine.
    cairo_pattern_destroy(p);
    if (outline > 0) {
        set(cr, alpha(shade(base, 0.55), base.a));
        cairo_set_line_width(cr, outline);
        // The join is not put back afterwards; without round_join, whatever join is already set
        // applies.
        if (round_join) cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    // Both paint calls preserve the path, so without this the next shape would be painted together
    // with this one.
    cairo_new_path(cr);
}

}  // namespace

// Paints and clears the current path. y0 is the light end and y1 the dark end, so passing them
// swapped lights the shape from below, as plate does for its well. An outline of 0 draws none.
void fill_soft(cairo_t* cr, Colour base, double y0, double y1, double outline) {
    fill_shaded(cr, cairo_pattern_create_linear(0, y0, 0, y1), base, 1.35, 0.55, 0.8, outline, true);
}

void fill_ball(cairo_t* cr, Colour base, double cx, double cy, double r, double outline) {
    // The light starts in a small circle up and to the left: for r = 100 it is centred 35 left and
    // 40 up, with radius 10. The outer circle slightly exceeds r so the darkest tone is not quite
    // reached at the edge.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r * 1.05);
    fill_shaded(cr, p, base, 1.45, 0.6, 0.75, outline, false);
}

// Fades white from the given strength at the top to nothing at the bottom. It fills the whole
// current path, so anything left there would be painted too.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double strength) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - ry, 0, cy + ry);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, strength);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    ellipse(cr, cx, cy, rx, ry);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void shadow(cairo_t* cr, double cx, double cy, double rx, double ry, double strength) {
    cairo_save(cr);
    // Drawing a unit circle in a scaled space squashes the gradient together with the shape,
    // giving an elliptical falloff. The path should be empty on entry, since the arc would
    // otherwise be joined to its last point.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.2, 0.1, 0.05, strength);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 0.2, 0.1, 0.05, strength * 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.1, 0.05, 0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

void text(cairo_t* cr, const std::string& s, double cx, double cy, double size, Colour fill, Colour outline,
          double outline_w, double max_w) {
    cairo_save(cr);
    cairo_select_font_face(cr, "Comfortaa", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // Half the outline's width sticks out on either side of the letters, so a full outline_w is
    // taken off. With max_w 100 and an outline of 4, text 192 wide has room for 96 and is set at
    // half size. A max_w of 0 or less means no limit.
    const double room = max_w > 0 ? max_w - outline_w : 0;
    if (room > 0 && e.width > room) {
        size *= room / e.width;
        cairo_set_font_size(cr, size);
        // The smaller size changes the bearings as well as the width, so both are measured again
        // for centring.
        cairo_text_extents(cr, s.c_str(), &e);
    }
    // Centres the ink, not the advance width or baseline. With width 40, bearing 2 and cx 100 the
    // origin is 78, and the ink spans 80 to 120.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, s.c_str());
    // Stroked before the fill, so an opaque fill covers the inner half and the letters keep their
    // weight.
    if (outline_w > 0) {
        set(cr, outline);
        cairo_set_line_width(cr, outline_w);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    set(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Centres the icon on cx, cy and scales it to s, line widths included. The cookie and star use
// their own colours and ignore fill.
void icon(cairo_t* cr, Icon which, double cx, double cy, double s, Colour fill) {
    if (which == Icon::none) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, s / 100.0, s / 100.0);  // icons are laid out on a 100 x 100 box around 0
    cairo_new_path(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    bool stroked = false;  // drawn as a thick line rather than a filled shape
    switch (which) {
        case Icon::back:
        case Icon::next: {
            // Mirrors one set of points: the tip is at 40 for next and at -40 for back.
            const double d = which == Icon::next ? 1 : -1;
            cairo_move_to(cr, -d * 30, -14);
            cairo_line_to(cr, d * 2, -14);
            cairo_line_to(cr, d * 2, -36);
            cairo_line_to(cr, d * 40, 0);
            cairo_line_to(cr, d * 2, 36);
            cairo_line_to(cr, d * 2, 14);
            cairo_line_to(cr, -d * 30, 14);
            cairo_close_path(cr);
            break;
        }
        case Icon::home:
            cairo_move_to(cr, 0, -42);
            cairo_line_to(cr, 42, -2);
            cairo_line_to(cr, 30, -2);
            cairo_line_to(cr, 30, 36);
            cairo_line_to(cr, 9, 36);
            cairo_line_to(cr, 9, 12);
            cairo_line_to(cr, -9, 12);
            cairo_line_to(cr, -9, 36);
            cairo_line_to(cr, -30, 36);
            cairo_line_to(cr, -30, -2);
            cairo_line_to(cr, -42, -2);
            cairo_close_path(cr);
            break;
        case Icon::play:
            cairo_move_to(cr, -24, -38);
            cairo_line_to(cr, 40, 0);
            cairo_line_to(cr, -24, 38);
            cairo_close_path(cr);
            break;
        case Icon::pause:
            rounded_rect(cr, -30, -36, 22, 72, 8);
            rounded_rect(cr, 8, -36, 22, 72, 8);
            break;
        case Icon::close:
        case Icon::exit:
            cairo_move_to(cr, -26, -26);
            cairo_line_to(cr, 26, 26);
            cairo_move_to(cr, 26, -26);
            cairo_line_to(cr, -26, 26);
            stroked = true;
            break;
        case Icon::note:
        case Icon::note_off:
            ellipse(cr, -14, 26, 16, 12);
            ellipse(cr, 26, 16, 16, 12);
            cairo_move_to(cr, -2, 26);
            cairo_line_to(cr, -2, -32);
            cairo_line_to(cr, 38, -42);
            cairo_line_to(cr, 38, 16);
            cairo_line_to(cr, 34, 16);
            cairo_line_to(cr, 34, -24);
            cairo_line_to(cr, 2, -16);
            cairo_line_to(cr, 2, 26);
            cairo_close_path(cr);
            break;
        case Icon::puzzle:
            cairo_move_to(cr, -34, -34);
            cairo_line_to(cr, -10, -34);
            cairo_arc(cr, 0, -34, 11, kPi, 2 * kPi);
            cairo_line_to(cr, 34, -34);
            cairo_line_to(cr, 34, -10);
            cairo_arc(cr, 34, 0, 11, -kPi / 2, kPi / 2);
            cairo_line_to(cr, 34, 34);
            cairo_line_to(cr, -34, 34);
            cairo_line_to(cr, -34, 10);
            // Running this arc the other way makes it bulge into the piece, forming a socket,
            // while the top and right arcs stand out as tabs.
            cairo_arc_negative(cr, -34, 0, 11, kPi / 2, -kPi / 2);
            cairo_close_path(cr);
            break;
        // These add nothing to the path here because they are painted by their own helpers below.
        case Icon::cookie:
        case Icon::star:
            break;
        case Icon::none:
            break;
    }
    if (which == Icon::cookie) {
        cookie(cr, 0, 0, 40, pal::dough, 5, 7);
    } else if (which == Icon::star) {
        star(cr, 0, 2, 46, 20);
        fill_soft(cr, pal::sun, -46, 46, 5);
    } else if (stroked) {
        // A wide dark stroke under a narrower one leaves a border of 5 on either side. Its alpha
        // follows fill.a so the border fades with the icon.
        cairo_set_line_width(cr, 30);
        set(cr, alpha(pal::ink, 0.45 * fill.a));
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 20);
        set(cr, fill);
        cairo_stroke(cr);
    } else {
        // The fill covers the inner half of this stroke, leaving about 4.5 visible outside the
        // shape.
        cairo_set_line_width(cr, 9);
        set(cr, alpha(pal::ink, 0.45 * fill.a));
        cairo_stroke_preserve(cr);
        set(cr, fill);
        cairo_fill(cr);
    }
    // The slash goes on last, over the finished note, and is opaque even when fill is translucent.
    if (which == Icon::note_off) {
        cairo_move_to(cr, -40, -40);
        cairo_line_to(cr, 40, 40);
        cairo_set_line_width(cr, 20);
        set(cr, pal::white);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 11);
        set(cr, pal::red);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Draws at the origin in a w by h box and calls face with the centre and a size for the contents.
// The face callback should leave the matrix as it found it and no path behind, since the dimming
// step would fill that path too.
void button(cairo_t* cr, double w, double h, ButtonStyle st,
            const std::function<void(double, double, double)>& face) {
    const double lip = std::max(2.0, h * 0.08);
    const Colour base = st.pressed ? shade(st.base, 0.72) : st.base;
    const double pad = 1.5;
    // The face gives up the lip's height. For h = 100 the lip is 8 and the face 89, so the lip's
    // lower edge is at 98.5. Pressing moves the face's top from 1.5 to 7.9, leaving a sliver of
    // 1.6 below it.
    const double fw = w - 2 * pad, fh = h - 2 * pad - lip;
    const double top = pad + (st.pressed ? lip * 0.8 : 0);
    auto path = [&](double y) {
        switch (st.shape) {
            case Shape::circle:
                ellipse(cr, w / 2, y + fh / 2, fw / 2, fh / 2);
                break;
            case Shape::rounded:
                rounded_rect(cr, pad, y, fw, fh, std::min(fw, fh) * 0.28);
                break;
            case Shape::pill:
                rounded_rect(cr, pad, y, fw, fh, fh / 2);
                break;
        }
    };
    // The lip under the face.
    path(pad + lip);
    set(cr, shade(base, 0.6));
    cairo_fill(cr);
    // The face.
    path(top);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, top + fh);
    // The pressed state reverses the gradient, darker above and lighter below, so the face looks
    // pushed in.
    stop(p, 0, shade(base, st.pressed ? 0.85 : 1.3));
    stop(p, 0.5, base);
    stop(p, 1, shade(base, st.pressed ? 1.1 : 0.85));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, alpha(pal::white, st.pressed ? 0.35 : 0.8));
    cairo_set_line_width(cr, std::max(1.0, h * 0.035));
    cairo_stroke(cr);
    if (!st.pressed) gloss(cr, w / 2, top + fh * 0.27, fw * 0.36, fh * 0.17, 0.5);
    const double s = std::min(fw, fh) * 0.62;
    // Runs before the dimming below, so a pressed button's contents darken with it.
    face(w / 2, top + fh / 2, s);
    if (st.pressed) {
        // Dim the whole face a little more, as if in shadow.
        path(top);
        set(cr, alpha(pal::black, 0.12));
        cairo_fill(cr);
    }
}

void bowl(cairo_t* cr, double cx, double bottom, double w, double h, Colour bc, Colour dough) {
    // The height includes the dough: for h = 100 the rim is 72 above the bottom and the dome
    // reaches 98. The dome is painted first so the body can hide its lower part.
    const double rim_y = bottom - h * 0.72, rim_ry = h * 0.14;
    // Dough dome above the rim.
    ellipse(cr, cx, rim_y, w * 0.42, h * 0.26);
    fill_ball(cr, dough, cx, rim_y - h * 0.08, w * 0.42, 1.2);
    gloss(cr, cx - w * 0.12, rim_y - h * 0.12, w * 0.12, h * 0.06, 0.6);
    // Body.
    cairo_move_to(cr, cx - w / 2, rim_y);
    cairo_curve_to(cr, cx - w / 2, bottom - h * 0.1, cx - w * 0.3, bottom, cx - w * 0.2, bottom);
    cairo_line_to(cr, cx + w * 0.2, bottom);
    cairo_curve_to(cr, cx + w * 0.3, bottom, cx + w / 2, bottom - h * 0.1, cx + w / 2, rim_y);
    // Closes the body along the near side of the rim. The curve dips below rim_y, which leaves the
    // front of the dough showing.
    cairo_curve_to(cr, cx + w / 2, rim_y + rim_ry, cx - w / 2, rim_y + rim_ry, cx - w / 2, rim_y);
    cairo_close_path(cr);
    fill_soft(cr, bc, rim_y, bottom, 1.5);
    gloss(cr, cx - w * 0.25, rim_y + h * 0.3, w * 0.08, h * 0.16, 0.5);
    // Rim band.
    ellipse(cr, cx, rim_y + rim_ry * 0.35, w / 2, rim_ry * 0.65);
    cairo_set_line_width(cr, std::max(1.5, h * 0.06));
    set(cr, shade(bc, 1.4));
    cairo_stroke(cr);
    // A band of dots around the belly.
    for (int i = -2; i <= 2; ++i) {
        // Outer dots sit higher to follow the round belly: for h = 100 they are 38, 36 and 34
        // below the rim from the middle outwards.
        ellipse(cr, cx + i * w * 0.15, rim_y + h * 0.38 + std::abs(i) * -h * 0.02, w * 0.035, w * 0.035);
        set(cr, alpha(pal::white, 0.8));
        cairo_fill(cr);
    }
}

void plate(cairo_t* cr, double cx, double cy, double rx, double ry, Colour rim) {
    shadow(cr, cx, cy + ry * 0.15, rx * 1.05, ry * 1.05, 0.3);
    ellipse(cr, cx, cy, rx, ry);
    fill_soft(cr, rim, cy - ry, cy + ry, 1.5);
    ellipse(cr, cx, cy, rx * 0.72, ry * 0.72);
    // The gradient's ends are swapped so the well is dark at the top and light at the bottom,
    // which makes it look sunken.
    fill_soft(cr, shade(rim, 1.6), cy + ry * 0.7, cy - ry * 0.7, 1.0);
    gloss(cr, cx - rx * 0.35, cy - ry * 0.55, rx * 0.25, ry * 0.1, 0.7);
}

void cookie(cairo_t* cr, double cx, double cy, double r, Colour dough, int chips, uint32_t seed) {
    // A slightly wavy edge.
    cairo_new_sub_path(cr);
    for (int i = 0; i <= 144; ++i) {
        const double a = i * 2 * kPi / 144;
        // Whole numbers of waves, 7 and 13, let the edge meet itself after a full turn. The radius
        // varies by at most 2.8 percent, and the seed only shifts the waves.
        const double rr = r * (1 + 0.02 * std::sin(a * 7 + seed) + 0.008 * std::sin(a * 13 + 2 * seed));
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    fill_ball(cr, dough, cx, cy, r, r * 0.06);
    Rng rng(seed);
    for (int i = 0; i < chips; ++i) {
        // The square root spreads the chips evenly over the area; a plain random distance would
        // crowd them in the centre. The order of the draws matters, because changing it rearranges
        // the chips for every seed.
        const double a = rng.range(0, 2 * kPi), d = std::sqrt(rng.next()) * r * 0.7;
        const double x = cx + d * std::cos(a), y = cy + d * std::sin(a), cr_ = r * rng.range(0.09, 0.14);
        ellipse(cr, x, y, cr_, cr_ * 0.85);
        fill_ball(cr, pal::choc, x, y, cr_, 0);
    }
}

void panel(cairo_t* cr, double x, double y, double w, double h, Colour border, Colour inside) {
    // Corners and border follow the shorter side: a 200 by 100 panel gets a radius of 12 and a
    // border of 6.
    const double r = std::min(w, h) * 0.12, b = std::min(w, h) * 0.06;
    // The shadow ends at y + h - 1 and the frame at y + h - 4, so a strip of 3 shows beneath the
    // frame.
    rounded_rect(cr, x + 2, y + 4, w - 4, h - 5, r);
    set(cr, alpha(pal::black, 0.2));
    cairo_fill(cr);
    rounded_rect(cr, x + 1, y + 1, w - 2, h - 5, r);
    fill_soft(cr, border, y, y + h, 1.5);
    rounded_rect(cr, x + 1 + b, y + 1 + b, w - 2 - 2 * b, h - 5 - 2 * b, r * 0.7);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    stop(p, 0, shade(inside, 1.2));
    stop(p, 1, shade(inside, 0.93));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, shade(border, 0.7));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    gloss(cr, x + w / 2, y + b * 0.6, w * 0.4, b * 0.4, 0.6);
}

void wood(cairo_t* cr, double x, double y, double w, double h, Colour base, double plank) {
    int row = 0;
    // plank must be positive or the loop would not end. The last plank is not cut off: h = 50 with
    // planks of 20 paints down to 60, so a caller needing an exact edge has to clip.
    for (double py = y; py < y + h; py += plank, ++row) {
        const Colour c = shade(base, row % 2 ? 0.94 : 1.04);
        cairo_rectangle(cr, x, py, w, plank);
        fill_soft(cr, c, py, py + plank, 0);
        cairo_move_to(cr, x, py + 0.5);
        cairo_line_to(cr, x + w, py + 0.5);
        set(cr, shade(base, 0.7));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Grain and a plank joint.
        Rng rng(row * 31 + 7);
        // The generator is seeded from the row number alone, so a row keeps its grain and joint
        // placement from one redraw to the next.
        for (int g = 0; g < 3; ++g) {
            const double gy = py + plank * rng.range(0.25, 0.8);
            cairo_move_to(cr, x, gy);
            for (double gx = x; gx <= x + w; gx += 20)
                cairo_line_to(cr, gx, gy + 1.2 * std::sin(gx * 0.05 + g));
            set(cr, alpha(shade(base, 0.8), 0.35));
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
        }
        const double jx = x + w * rng.range(0.2, 0.8);
        cairo_move_to(cr, jx, py);
        cairo_line_to(cr, jx, py + plank);
        set(cr, alpha(shade(base, 0.7), 0.7));
        cairo_stroke(cr);
    }
}

void tiles(cairo_t* cr, double x, double y, double w, double h, Colour a, Colour b, double size) {
    set(cr, shade(a, 0.92));
    // The background shows through as grout, since tiles are inset by 1 on every side, leaving
    // gaps of 2. size must be positive, and tiles at the right and bottom can run past the area.
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    int i = 0;
    for (double ty = y; ty < y + h; ty += size) {
        // Starting the column count at the row number shifts the colours by one per row, which
        // gives the checkerboard.
        int j = i++;
        for (double tx = x; tx < x + w; tx += size, ++j) {
            rounded_rect(cr, tx + 1, ty + 1, size - 2, size - 2, size * 0.12);
            fill_soft(cr, j % 2 ? a : b, ty, ty + size, 0);
        }
    }
}

void gingham(cairo_t* cr, double x, double y, double w, double h, Colour c, double cell) {
    set(cr, pal::white);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    set(cr, alpha(c, 0.5));
    for (double tx = x; tx < x + w; tx += 2 * cell) {
        cairo_rectangle(cr, tx, y, cell, h);
    }
    // The two sets of stripes need separate fills. Painted twice at half alpha, a crossing ends up
    // with 1 - 0.5 * 0.5 = 75 percent colour; a single fill would cover it only once.
    cairo_fill(cr);
    for (double ty = y; ty < y + h; ty += 2 * cell) {
        cairo_rectangle(cr, x, ty, w, cell);
    }
    cairo_fill(cr);
    // A soft lace border.
    set(cr, alpha(shade(c, 0.75), 0.9));
    cairo_set_line_width(cr, 3);
    rounded_rect(cr, x + 8, y + 8, w - 16, h - 16, 12);
    cairo_stroke(cr);
}

void sprinkles(cairo_t* cr, double x, double y, double w, double h, int count, uint32_t seed, double size) {
    static const Colour colours[] = {pal::pink, pal::sky, pal::sun, pal::mint, pal::purple, pal::orange};
    Rng rng(seed);
    // The round cap stays set on the context after this returns.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < count; ++i) {
        const double px = x + rng.range(0, w), py = y + rng.range(0, h), a = rng.range(0, kPi);
        // The 6 must match the number of colours. They are taken in turn, so a count of 9 uses the
        // first three twice.
        const Colour c = colours[i % 6];
        cairo_move_to(cr, px - std::cos(a) * size / 2, py - std::sin(a) * size / 2);
        cairo_line_to(cr, px + std::cos(a) * size / 2, py + std::sin(a) * size / 2);
        cairo_set_line_width(cr, size * 0.45);
        set(cr, shade(c, 0.7));
        // The wider, darker stroke stays visible as a rim around the narrower one on the same
        // path.
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, size * 0.3);
        set(cr, c);
        cairo_stroke(cr);
    }
}

void coin(cairo_t* cr, double cx, double cy, double r) {
    const Colour gold = hex("#ffc531");
    ellipse(cr, cx, cy, r, r);
    fill_ball(cr, gold, cx, cy, r, r * 0.1);
    // For r = 50 this ring is at 36 with a width of 5, around a star reaching 22.5.
    ellipse(cr, cx, cy, r * 0.72, r * 0.72);
    set(cr, shade(gold, 0.75));
    cairo_set_line_width(cr, r * 0.1);
    cairo_stroke(cr);
    star(cr, cx, cy + r * 0.04, r * 0.45, r * 0.2);
    set(cr, shade(gold, 1.4));
    cairo_fill(cr);
}

void trophy(cairo_t* cr, double cx, double cy, double s) {
    const Colour gold = hex("#ffc531");
    cairo_set_line_width(cr, s * 0.08);
    set(cr, shade(gold, 0.75));
    // The handles are drawn first so that the cup covers their inner parts.
    ellipse(cr, cx - s * 0.33, cy - s * 0.15, s * 0.15, s * 0.15);
    cairo_stroke(cr);
    ellipse(cr, cx + s * 0.33, cy - s * 0.15, s * 0.15, s * 0.15);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.35, cy - s * 0.42);
    cairo_line_to(cr, cx + s * 0.35, cy - s * 0.42);
    cairo_curve_to(cr, cx + s * 0.35, cy + s * 0.05, cx + s * 0.1, cy + s * 0.12, cx + s * 0.06,
                   cy + s * 0.2);
    cairo_line_to(cr, cx + s * 0.2, cy + s * 0.42);
    cairo_line_to(cr, cx - s * 0.2, cy + s * 0.42);
    cairo_line_to(cr, cx - s * 0.06, cy + s * 0.2);
    cairo_curve_to(cr, cx - s * 0.1, cy + s * 0.12, cx - s * 0.35, cy + s * 0.05, cx - s * 0.35,
                   cy - s * 0.42);
    cairo_close_path(cr);
    fill_soft(cr, gold, cy - s * 0.42, cy + s * 0.42, s * 0.05);
}

// Sizes are fractions of s around cx, cy, and accent colours the topping. A motif that matches
// none of the names gets the ring in the last branch.
void treat(cairo_t* cr, const std::string& motif, double cx, double cy, double s, Colour accent) {
    if (motif == "cupcake") {
        cairo_move_to(cr, cx - s * 0.32, cy);
        cairo_line_to(cr, cx + s * 0.32, cy);
        cairo_line_to(cr, cx + s * 0.22, cy + s * 0.42);
        cairo_line_to(cr, cx - s * 0.22, cy + s * 0.42);
        cairo_close_path(cr);
        fill_soft(cr, pal::sky, cy, cy + s * 0.42, s * 0.02);
        for (int i = 0; i < 3; ++i) {
            // Overlapping blobs go into one path so a single gradient runs over all the icing. The
            // middle one is raised by a further 0.1 s.
            ellipse(cr, cx + (i - 1) * s * 0.17, cy - s * 0.06 - (i == 1) * s * 0.1, s * 0.2, s * 0.16);
        }
        ellipse(cr, cx, cy - s * 0.28, s * 0.14, s * 0.13);
        fill_soft(cr, accent, cy - s * 0.42, cy + s * 0.06, s * 0.02);
        sprinkles(cr, cx - s * 0.3, cy - s * 0.35, s * 0.6, s * 0.3, 9, 11, s * 0.06);
        ellipse(cr, cx, cy - s * 0.45, s * 0.08, s * 0.08);
        fill_ball(cr, pal::red, cx, cy - s * 0.45, s * 0.08, s * 0.015);
    } else if (motif == "pancakes") {
        ellipse(cr, cx, cy + s * 0.38, s * 0.45, s * 0.1);
        fill_soft(cr, pal::white, cy + s * 0.28, cy + s * 0.48, s * 0.02);
        for (int i = 0; i < 4; ++i) {
            // Built from the bottom up, from 0.28 s below cy to 0.14 s above it. The spacing
            // equals the thickness, so the pancakes just touch.
            const double y = cy + s * 0.28 - i * s * 0.14;
            rounded_rect(cr, cx - s * 0.38, y - s * 0.07, s * 0.76, s * 0.14, s * 0.07);
            fill_soft(cr, hex("#e8a64c"), y - s * 0.07, y + s * 0.07, s * 0.02);
        }
        cairo_move_to(cr, cx - s * 0.3, cy - s * 0.2);
        cairo_curve_to(cr, cx - s * 0.2, cy - s * 0.3, cx + s * 0.2, cy - s * 0.3, cx + s * 0.3,
                       cy - s * 0.2);
        cairo_curve_to(cr, cx + s * 0.3, cy, cx + s * 0.2, cy - s * 0.1, cx + s * 0.15, cy + s * 0.05);
        cairo_curve_to(cr, cx, cy - s * 0.12, cx - s * 0.2, cy, cx - s * 0.3, cy - s * 0.2);
        fill_soft(cr, accent, cy - s * 0.3, cy + s * 0.05, s * 0.02);
        rounded_rect(cr, cx - s * 0.08, cy - s * 0.36, s * 0.16, s * 0.1, s * 0.03);
        fill_soft(cr, pal::sun, cy - s * 0.36, cy - s * 0.26, s * 0.015);
    } else if (motif == "lollipop") {
        rounded_rect(cr, cx - s * 0.035, cy, s * 0.07, s * 0.5, s * 0.03);
        fill_soft(cr, pal::white, cy, cy + s * 0.5, s * 0.015);
        ellipse(cr, cx, cy - s * 0.12, s * 0.34, s * 0.34);
        fill_ball(cr, accent, cx, cy - s * 0.12, s * 0.34, s * 0.025);
        cairo_save(cr);
        cairo_set_line_width(cr, s * 0.07);
        set(cr, alpha(pal::white, 0.85));
        // Two full turns, growing from 0.02 s to just under 0.3 s, which keeps the spiral within
        // the 0.34 s ball. The preceding fill cleared the path, so the first point starts a new
        // line.
        for (double a = 0; a < 4 * kPi; a += 0.2) {
            const double r = s * 0.02 + a * s * 0.022;
            cairo_line_to(cr, cx + r * std::cos(a), cy - s * 0.12 + r * std::sin(a));
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    } else {  // donut
        ellipse(cr, cx, cy, s * 0.42, s * 0.42);
        ellipse(cr, cx, cy, s * 0.13, s * 0.13);
        // Both circles run the same way round, so the winding rule would fill the hole. The
        // even-odd rule has to stay on until the icing, which has a hole of its own, is painted.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fill_ball(cr, hex("#e0a25a"), cx, cy, s * 0.42, s * 0.02);
        cairo_new_sub_path(cr);
        for (int i = 0; i <= 40; ++i) {
            // The icing's edge waves between 0.33 s and 0.39 s, inside the 0.42 s dough, and its
            // hole is larger than the dough's, so a rim of dough shows on both sides.
            const double a = i * 2 * kPi / 40, r = s * (0.36 + 0.03 * std::sin(a * 6));
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        cairo_close_path(cr);
        ellipse(cr, cx, cy, s * 0.17, s * 0.17);
        fill_soft(cr, accent, cy - s * 0.4, cy + s * 0.4, s * 0.015);
        // Sets the winding rule outright; a different rule chosen by the caller is not brought
        // back.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        sprinkles(cr, cx - s * 0.3, cy - s * 0.3, s * 0.6, s * 0.2, 6, 3, s * 0.07);
        sprinkles(cr, cx - s * 0.3, cy + s * 0.12, s * 0.6, s * 0.16, 5, 5, s * 0.07);
    }
}

}  // namespace paint
