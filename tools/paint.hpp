// Shared drawing helpers of the asset generator. Everything is drawn in content units on a
// cairo context that the caller has already scaled to the output resolution, so one drawing
// serves the plain and the "-hd" file.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace paint {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

Colour hex(const char* rrggbb);    // "#rrggbb"
Colour shade(Colour c, double f);  // f < 1 darkens towards black, f > 1 lightens towards white
Colour mix(Colour a, Colour b, double t);
Colour alpha(Colour c, double a);
void set(cairo_t* cr, Colour c);

// The studio palette.
namespace pal {
inline const Colour white{1, 1, 1}, black{0, 0, 0};
inline const Colour pink = hex("#ff6fae"), rose = hex("#ff4f7b"), mint = hex("#3fd3a6"), sky = hex("#4cb8ff"),
                    blue = hex("#3a7bff"), sun = hex("#ffd23f"), orange = hex("#ff9f43"),
                    purple = hex("#a77bff"), cream = hex("#fff4e0"), choc = hex("#7b4a2e"),
                    dough = hex("#f3cf94"), red = hex("#ff4b4b"), green = hex("#5ccf4a"),
                    steel = hex("#b8c4d0"), ink = hex("#5a3a2a");
}  // namespace pal

// A small deterministic generator for scattered details (sprinkles, crumbs, flour).
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    double next();  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

// Paths (they only build the path; a fill helper paints it).
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5);
void heart(cairo_t* cr, double cx, double cy, double size);
// An ellipse turned by `degrees` about its centre.
void turned_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double degrees);
// A closed curve through the points at distance r(a) from (cx, cy), a in radians from the top,
// clockwise, sampled at `steps` points.
void polar(cairo_t* cr, double cx, double cy, const std::function<double(double a)>& r, int steps = 180);
// Adds the path that `shape` builds, in coordinates of its own, stretched so that its filled
// area fills the box (x, y, w, h) exactly. One outline so serves every size it is drawn at.
void fit_path(cairo_t* cr, const std::function<void(cairo_t*)>& shape, double x, double y, double w,
              double h);

// Soft effects of the whole area that `path` fills (overlapping parts count once), worked out on
// the output's pixels: a rim of colour c inside the area's edge, fading inwards over `radius`
// content units; and the area blurred by `radius`, painted in c (a shadow or a glow).
void inner_glow(cairo_t* cr, const std::function<void(cairo_t*)>& path, Colour c, double radius);
void blurred_fill(cairo_t* cr, const std::function<void(cairo_t*)>& path, Colour c, double radius);

// Fills the current path with a top-light, bottom-dark gradient of base between y0 and y1 and
// strokes it with a darker soft outline of the given width (none when 0). Clears the path.
void fill_soft(cairo_t* cr, Colour base, double y0, double y1, double outline = 1.5);
// Fills the current path with a radial gradient (light spot at the upper left). Clears the path.
void fill_ball(cairo_t* cr, Colour base, double cx, double cy, double r, double outline = 1.5);
// A white shine across the upper part of a shape.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double strength = 0.45);
// A soft, blurred-edged shadow ellipse.
void shadow(cairo_t* cr, double cx, double cy, double rx, double ry, double strength = 0.35);

// Text in the rounded studio face, centred on (cx, cy), with an outline when outline_w > 0.
// The size shrinks so that the text fits max_w when max_w > 0.
void text(cairo_t* cr, const std::string& s, double cx, double cy, double size, Colour fill,
          Colour outline = pal::white, double outline_w = 0, double max_w = 0);

// Icons, drawn white with a soft dark edge into a box of the given size centred on (cx, cy).
enum class Icon { none, back, next, home, play, pause, close, note, note_off, puzzle, cookie, exit, star };
void icon(cairo_t* cr, Icon which, double cx, double cy, double size, Colour fill = pal::white);

// A push button filling w x h: a round or rounded-square candy face on a darker lip. The pressed
// look is darker and pushed down onto its lip.
enum class Shape { circle, rounded, pill };
struct ButtonStyle {
    Colour base;
    Shape shape = Shape::circle;
    bool pressed = false;
};
void button(cairo_t* cr, double w, double h, ButtonStyle style,
            const std::function<void(double cx, double cy, double s)>& face);

// A mixing bowl with its bottom centre at (cx, bottom), dough peeking over the rim.
void bowl(cairo_t* cr, double cx, double bottom, double w, double h, Colour bowl_colour, Colour dough);
// A round plate seen from above at an angle.
void plate(cairo_t* cr, double cx, double cy, double rx, double ry, Colour rim);
// A round cookie with chocolate chips.
void cookie(cairo_t* cr, double cx, double cy, double r, Colour dough, int chips, uint32_t seed);
// A rounded window panel with a thick candy border and a cream inside.
void panel(cairo_t* cr, double x, double y, double w, double h, Colour border, Colour inside = pal::cream);
// Wooden boards (horizontal planks) filling the rectangle.
void wood(cairo_t* cr, double x, double y, double w, double h, Colour base, double plank);
// A tiled kitchen wall filling the rectangle.
void tiles(cairo_t* cr, double x, double y, double w, double h, Colour a, Colour b, double size);
// A gingham cloth filling the rectangle.
void gingham(cairo_t* cr, double x, double y, double w, double h, Colour c, double cell);
// Coloured sprinkles scattered over the rectangle.
void sprinkles(cairo_t* cr, double x, double y, double w, double h, int count, uint32_t seed,
               double size = 6);
// A gold coin.
void coin(cairo_t* cr, double cx, double cy, double r);
// A trophy cup.
void trophy(cairo_t* cr, double cx, double cy, double s);
// A cupcake, a pancake stack, a lollipop or a donut (the motifs of the invented games).
void treat(cairo_t* cr, const std::string& motif, double cx, double cy, double s, Colour accent);

}  // namespace paint
