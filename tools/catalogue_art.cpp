// The drawings of every image the item catalogue names: cutters with their cut masks, cookies and
// shadows, doughs, bowls, table tops, plates, icings, sprinkles, candies, the still toys and the
// tablecloth swatches. The recipes are made by walking the catalogue itself, so every file it
// names has a drawing and the drawing knows which cutter, dough or colour it shows.
//
// Each cutter has one outline function. The cutter's rim, the white window of its cut mask, the
// raw and the baked cookie and the cookie's shadow are all drawn from it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/images.hpp"
#include "tools/paint.hpp"
#include "workshop/items.hpp"

namespace images {
namespace {

using namespace paint;
using Table = std::map<std::string, Draw>;
constexpr double kPi = 3.14159265358979323846;
// The cutter models are drawn with a cookie box this much smaller on each side. A model 120 wide
// has a box of 100, and its rim reaches exactly to the image's edge.
constexpr double kWall = 10;  // the cutter's rim, on each side of the cookie

// ---- Cutter outlines ----------------------------------------------------------------------------
// Each builds a closed path in coordinates of its own (about -1..1, y down); fit_path stretches it
// onto the box it is drawn in. Overlapping parts wind the same way, so their union fills.

void round_outline(cairo_t* cr) {
    ellipse(cr, 0, 0, 1, 1);
}

// Six petals of radius 0.44 sit 0.56 from the middle, so each reaches out to 1. The first points
// up and the others follow at 60 degrees. Neighbouring centres are 0.56 apart, less than two
// radii, so the petals overlap, and the middle disc closes the gap between them.
void flower_outline(cairo_t* cr) {
    for (int k = 0; k < 6; ++k) {
        const double a = k * kPi / 3;
        ellipse(cr, 0.56 * std::sin(a), -0.56 * std::cos(a), 0.44, 0.44);
    }
    ellipse(cr, 0, 0, 0.62, 0.62);
}

void heart_outline(cairo_t* cr) {
    heart(cr, 0, 0, 2);
}

void oval_outline(cairo_t* cr) {
    ellipse(cr, 0, 0, 1, 0.84);
}

// The trunk spans top to bottom, and the head is a circle centred on its top end. The whole
// therefore reaches up to top - head: -0.77 for the tall butterfly.
void body(cairo_t* cr, double top, double bottom, double half_w, double head) {
    ellipse(cr, 0, (top + bottom) / 2, half_w, (bottom - top) / 2);
    ellipse(cr, 0, top, head, head);
}

// The sign s mirrors both the place and the turn of each wing, so the left and right sides match.
// The trunk comes last and joins the wings at the middle.
void butterfly_tall_outline(cairo_t* cr) {
    for (const int s : {-1, 1}) {
        turned_ellipse(cr, s * 0.42, -0.3, 0.42, 0.56, s * 22);
        turned_ellipse(cr, s * 0.3, 0.42, 0.3, 0.38, -s * 28);
    }
    body(cr, -0.62, 0.78, 0.15, 0.15);
}

void butterfly_wide_outline(cairo_t* cr) {
    for (const int s : {-1, 1}) {
        turned_ellipse(cr, s * 0.48, -0.16, 0.5, 0.4, -s * 28);
        turned_ellipse(cr, s * 0.32, 0.32, 0.3, 0.28, s * 25);
    }
    body(cr, -0.52, 0.6, 0.14, 0.14);
}

void butterfly_round_outline(cairo_t* cr) {
    for (const int s : {-1, 1}) {
        ellipse(cr, s * 0.42, -0.26, 0.46, 0.46);
        ellipse(cr, s * 0.32, 0.38, 0.38, 0.38);
    }
    body(cr, -0.66, 0.82, 0.15, 0.18);
}

void butterfly_heart_outline(cairo_t* cr) {
    // Two heart-shaped wings with their tips on the body.
    for (const int s : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, s * 0.5, 0);
        // With s = 1 the turn takes (0, 1) to (-1, 0), so what pointed down on the right wing now
        // points left, at the body. The left wing turns the other way. A rotation keeps the
        // winding direction, which a mirroring scale would reverse, and the parts must wind alike
        // for their union to fill.
        cairo_rotate(cr, s * kPi / 2);
        heart(cr, 0, 0, 1.12);
        cairo_restore(cr);
    }
    body(cr, -0.48, 0.5, 0.11, 0.14);
}

void wheels(cairo_t* cr, double x1, double x2, double y, double r) {
    ellipse(cr, x1, y, r, r);
    ellipse(cr, x2, y, r, r);
}

// The cabin's lower edge at -0.05 lies inside the chassis, whose top is at -0.12. That overlap
// joins the two without a gap. The wheels reach down to 0.77, which is the lowest point of the
// shape.
void car_outline(cairo_t* cr) {
    rounded_rect(cr, -1, -0.12, 2, 0.6, 0.22);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -0.62, -0.05);
    cairo_curve_to(cr, -0.5, -0.55, -0.4, -0.62, -0.2, -0.62);
    cairo_line_to(cr, 0.22, -0.62);
    cairo_curve_to(cr, 0.42, -0.62, 0.52, -0.55, 0.66, -0.05);
    cairo_close_path(cr);
    wheels(cr, -0.55, 0.55, 0.5, 0.27);
}

// The load box ends at x = 0.36 and the cab starts at 0.3, so they overlap and fill as one piece.
// Both end at y = 0.44, which gives the truck a level underside between the wheels.
void truck_outline(cairo_t* cr) {
    rounded_rect(cr, -1, -0.78, 1.36, 1.22, 0.1);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0.3, 0.44);
    cairo_line_to(cr, 0.3, -0.48);
    cairo_line_to(cr, 0.68, -0.48);
    cairo_curve_to(cr, 0.8, -0.48, 0.84, -0.42, 0.9, -0.2);
    cairo_line_to(cr, 1.0, -0.05);
    cairo_line_to(cr, 1.0, 0.34);
    cairo_curve_to(cr, 1.0, 0.4, 0.96, 0.44, 0.9, 0.44);
    cairo_close_path(cr);
    wheels(cr, -0.6, 0.62, 0.5, 0.25);
}

void bus_outline(cairo_t* cr) {
    rounded_rect(cr, -1, -0.72, 2, 1.18, 0.24);
    wheels(cr, -0.6, 0.6, 0.5, 0.25);
}

// The curve's control points lie at y = -0.9, but the roof itself peaks at about -0.57, halfway
// along. The rounded box over its lower part gives the car straight sides and soft lower corners.
void beetle_outline(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -1, 0.42);
    cairo_curve_to(cr, -1.02, -0.9, 1.02, -0.9, 1, 0.42);
    cairo_close_path(cr);
    rounded_rect(cr, -1, 0.0, 2, 0.46, 0.16);
    wheels(cr, -0.56, 0.56, 0.48, 0.27);
}

void star5_outline(cairo_t* cr) {
    star(cr, 0, 0, 1, 0.5, 5);
}

void star6_outline(cairo_t* cr) {
    star(cr, 0, 0, 1, 0.6, 6);
}

// The radius is 1 where cos(2a) is 1 or -1, at every quarter turn, and falls to 0.46 halfway
// between. The absolute value gives four points instead of two and keeps the base of the power
// from going negative, where a power of 3.5 has no real result.
void sparkle_outline(cairo_t* cr) {
    // Four points with softly curved sides.
    polar(
        cr, 0, 0, [](double a) { return 0.46 + 0.54 * std::pow(std::abs(std::cos(2 * a)), 3.5); }, 240);
}

// 0.5 + 0.5 * cos(5a) runs from 0 to 1, so the power is defined everywhere and the radius stays
// between 0.68 and 1. The high inner radius is what makes this star plumper than the five-pointed
// one above.
void chubby_star_outline(cairo_t* cr) {
    polar(
        cr, 0, 0, [](double a) { return 0.68 + 0.32 * std::pow(0.5 + 0.5 * std::cos(5 * a), 1.6); }, 240);
}

using Outline = void (*)(cairo_t*);
// By cutter number, in catalogue order: four round shapes, four butterflies, four vehicles, four stars.
const Outline kOutlines[] = {round_outline,
                             flower_outline,
                             heart_outline,
                             oval_outline,
                             butterfly_tall_outline,
                             butterfly_wide_outline,
                             butterfly_round_outline,
                             butterfly_heart_outline,
                             car_outline,
                             truck_outline,
                             bus_outline,
                             beetle_outline,
                             star5_outline,
                             star6_outline,
                             sparkle_outline,
                             chubby_star_outline};
// Derived from the table, so an outline added there is counted without a change here.
constexpr int kOutlineCount = sizeof kOutlines / sizeof kOutlines[0];

// The outline of cutter m stretched onto a box.
void outline(cairo_t* cr, int m, double x, double y, double w, double h) {
    // Cutters are numbered from 1, and numbers past the table start over: 16 gives the last
    // outline and 17 the first again. m must be at least 1, since 0 would give index -1. The
    // outline is only laid down as a path, and the caller decides whether to fill, stroke or clip
    // with it.
    fit_path(cr, kOutlines[(m - 1) % kOutlineCount], x, y, w, h);
}

// The colour of the plastic cutters of each category: circle, butterfly, car, star.
Colour category_colour(int category) {
    static const Colour c[] = {hex("#ff5c9d"), hex("#9b6bff"), hex("#2f9bff"), hex("#ff9a1f")};
    // Categories count from 1, so category 1 takes the first colour and category 5 would take it
    // again. Callers pass a selector's id or the menu number of a cutter's entry.
    return c[(category - 1) % 4];
}

// ---- Doughs -------------------------------------------------------------------------------------

struct DoughLook {
    // The colour of the unbaked surface, that of the baked one, and that of the specks and larger
    // flavour pieces scattered over both or, for the pieces, over the baked one.
    Colour raw, baked, bits;
};

// Vanilla, chocolate, strawberry, mint, blueberry, orange.
DoughLook dough_look(int d) {
    static const DoughLook looks[] = {
        {hex("#f9dc9c"), hex("#e9ad5c"), hex("#6b4530")}, {hex("#9c6442"), hex("#6e3f25"), hex("#3d1f10")},
        {hex("#ffaec8"), hex("#ee86a6"), hex("#e0284f")}, {hex("#b4e59c"), hex("#8fcc72"), hex("#2f7d3a")},
        {hex("#c1abf5"), hex("#9d84e0"), hex("#4e2f9e")}, {hex("#ffbe6e"), hex("#f09440"), hex("#e2620c")},
    };
    // Wraps in the same way as flavour() below, so a dough past the sixth still gets colours and a
    // picture that belong together.
    return looks[(d - 1) % 6];
}

// Specks of the dough's flavour over the box, and for the baked look little pores.
void specks(cairo_t* cr, double x, double y, double w, double h, Colour c, uint32_t seed, double density) {
    Rng rng(seed);
    // The count follows the area, so a small cookie and a large sheet look equally speckled. A box
    // of 320 x 300 at density 1.4 gives 134 specks. A very small box may get none.
    const int n = static_cast<int>(w * h * density / 1000);
    for (int i = 0; i < n; ++i) {
        const double px = x + rng.range(0, w), py = y + rng.range(0, h), r = rng.range(0.8, 2.2);
        turned_ellipse(cr, px, py, r * 1.4, r, rng.range(0, 180));
        set(cr, alpha(c, rng.range(0.45, 0.85)));
        cairo_fill(cr);
    }
}

// Dough (or baked cookie) inside the current clip, over the box.
void dough_surface(cairo_t* cr, int d, bool baked, double x, double y, double w, double h, uint32_t seed) {
    const DoughLook look = dough_look(d);
    const Colour base = baked ? look.baked : look.raw;
    // The gradient's bright centre sits left of and above the middle of the box, so that the light
    // seems to come from the upper left, in keeping with the gloss that the callers add near the
    // top.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(x + w * 0.4, y + h * 0.35, 0, x + w / 2, y + h / 2, std::max(w, h) * 0.7);
    const Colour hi = shade(base, baked ? 1.18 : 1.12), lo = shade(base, baked ? 0.86 : 0.93);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    // The colour covers the whole rectangle, and specks near the border may reach past it. The
    // caller must therefore have set a clip if it wants any other shape.
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // This gives up only the reference held here. The context keeps its own for as long as the
    // pattern is its source.
    cairo_pattern_destroy(p);
    specks(cr, x, y, w, h, look.bits, seed, baked ? 2.2 : 1.4);
    if (baked) {
        // Little pores and a few bigger flavour pieces.
        Rng rng(seed * 7 + 1);
        // The counts follow the area, as with the specks: a 100 x 100 box gets 4 pores here and 2
        // of the bigger pieces in the next loop.
        for (int i = 0; i < static_cast<int>(w * h / 2500); ++i) {
            const double px = x + rng.range(0, w), py = y + rng.range(0, h), r = rng.range(1.5, 3.2);
            ellipse(cr, px, py, r, r * 0.8);
            set(cr, alpha(shade(base, 0.7), 0.5));
            cairo_fill(cr);
        }
        for (int i = 0; i < static_cast<int>(w * h / 4000); ++i) {
            const double px = x + rng.range(0, w), py = y + rng.range(0, h), r = rng.range(4, 7);
            ellipse(cr, px, py, r, r * 0.85);
            fill_ball(cr, mix(look.bits, base, 0.2), px, py, r, 0);
        }
    }
}

// A cookie of dough d in cutter m's outline filling the box.
void cookie_art(cairo_t* cr, int m, int d, bool baked, double x, double y, double w, double h) {
    const DoughLook look = dough_look(d);
    // A clip can be narrowed but not widened again except by restoring, so without this pair the
    // cookie's outline would go on cutting off whatever is drawn next.
    cairo_save(cr);
    outline(cr, m, x, y, w, h);
    cairo_clip(cr);
    // The seed mixes dough and cutter, so dough 2 in cutter 3 uses 313. The baked flag is left out
    // of it, so the raw and baked cookie of one box size start with the same specks, and the baked
    // one adds more.
    dough_surface(cr, d, baked, x, y, w, h, static_cast<uint32_t>(d * 131 + m * 17));
    // cairo_clip used up the path, so the glow gets a function that can lay the outline down
    // again.
    const auto shape = [&](cairo_t* c) { outline(c, m, x, y, w, h); };
    const double s = std::min(w, h);
    // A baked cookie gets a darker and broader edge: 7% of the shorter side against 5% for raw
    // dough.
    if (baked) {
        inner_glow(cr, shape, alpha(shade(look.baked, 0.55), 0.75), s * 0.07);
    } else {
        inner_glow(cr, shape, alpha(shade(look.raw, 0.7), 0.45), s * 0.05);
    }
    gloss(cr, x + w * 0.38, y + h * 0.2, w * 0.26, h * 0.08, baked ? 0.22 : 0.35);
    cairo_restore(cr);
}

// The plastic rim of cutter m around a cookie box centred on (cx, cy); inside it stays clear.
void cutter_rim(cairo_t* cr, int m, double cx, double cy, double cw, double ch, double wall, Colour c) {
    // The rim is painted in a group of its own because the clearing at the end erases everything
    // inside the outline. Drawn directly, it would also wipe out the cookie that the cutter's icon
    // has already put there.
    cairo_push_group(cr);
    outline(cr, m, cx - cw / 2, cy - ch / 2, cw, ch);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A stroke lies half on each side of its path. Twice the wall gives one full wall outside the
    // outline, while the inner half is cleared at the end. The following strokes get narrower and
    // cover the middle of the earlier ones.
    cairo_set_line_width(cr, 2 * wall);
    set(cr, shade(c, 0.62));
    // The path is preserved here and by the next strokes, because each of them and the final
    // clearing need the very same outline.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - ch / 2, 0, cy + ch / 2);
    const Colour hi = shade(c, 1.3), lo = shade(c, 0.85);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    // With a wall of 10 the width is 17, so 8.5 units show outside the outline and 1.5 units of
    // the dark first stroke remain as an edge. With the icon's wall of 6 the minimum of 2 applies,
    // leaving a dark edge of 1.
    cairo_set_line_width(cr, 2 * wall - std::max(2.0, wall * 0.3));
    cairo_set_source(cr, p);
    cairo_stroke_preserve(cr);
    cairo_pattern_destroy(p);
    // The inner half of the band is the cutter's top edge, lit.
    cairo_set_line_width(cr, wall * 0.9);
    set(cr, shade(c, 1.45));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, wall * 0.3);
    set(cr, alpha(pal::white, 0.7));
    cairo_stroke_preserve(cr);
    // Clearing with the filled outline opens the cutter for the cookie. It also removes the
    // strokes that run through the inside where the parts of an outline overlap, such as a car's
    // wheels and body.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    // Ending the group also restores the state saved when it began, so the clearing operator and
    // the line settings do not leak into the painting that follows or into later drawings.
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// A soft shadow of cutter m's outline over the cookie box, with a blurred edge.
void outline_shadow(cairo_t* cr, int m, double x, double y, double w, double h, double radius) {
    blurred_fill(
        cr, [&](cairo_t* c) { outline(c, m, x, y, w, h); }, Colour{0.25, 0.12, 0.05, 0.5}, radius);
}

// ---- Flavour pieces, fruit and sweets -----------------------------------------------------------

void leaf(cairo_t* cr, double cx, double cy, double len, double degrees, Colour c) {
    // The leaf stands upright with its length along y and is then turned about its own centre. The
    // shading span is that of the upright leaf, so the light still falls from above however it is
    // turned.
    turned_ellipse(cr, cx, cy, len * 0.22, len / 2, degrees);
    fill_soft(cr, c, cy - len / 2, cy + len / 2, std::max(0.6, len * 0.04));
}

void strawberry(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + 0.5 * s);
    cairo_curve_to(cr, cx - 0.55 * s, cy + 0.1 * s, cx - 0.5 * s, cy - 0.42 * s, cx, cy - 0.3 * s);
    cairo_curve_to(cr, cx + 0.5 * s, cy - 0.42 * s, cx + 0.55 * s, cy + 0.1 * s, cx, cy + 0.5 * s);
    cairo_close_path(cr);
    fill_ball(cr, hex("#ff3b4e"), cx, cy, s * 0.5, std::max(0.6, s * 0.02));
    // The seed comes from the size, cut to a whole number after multiplying by 10, so the pips of
    // a strawberry depend on how large it is drawn and not on where.
    Rng rng(static_cast<uint32_t>(s * 10));
    for (int i = 0; i < 9; ++i) {
        const double px = cx + rng.range(-0.28, 0.28) * s, py = cy + rng.range(-0.15, 0.3) * s;
        ellipse(cr, px, py, s * 0.025, s * 0.035);
        set(cr, hex("#ffe27a"));
        cairo_fill(cr);
    }
    // Five leaves fan out from the top, turned by -64, -32, 0, 32 and 64 degrees. They come last
    // so that they lie over the fruit.
    for (int k = -2; k <= 2; ++k) leaf(cr, cx + k * s * 0.09, cy - 0.34 * s, s * 0.26, k * 32, pal::green);
}

void cherry(cairo_t* cr, double cx, double cy, double s) {
    // Both stalks end at the same point, up and right of the middle, and are stroked together.
    // They are drawn before the fruits, which then cover their lower ends.
    cairo_move_to(cr, cx - 0.2 * s, cy + 0.1 * s);
    cairo_curve_to(cr, cx - 0.15 * s, cy - 0.2 * s, cx, cy - 0.4 * s, cx + 0.1 * s, cy - 0.45 * s);
    cairo_move_to(cr, cx + 0.22 * s, cy + 0.14 * s);
    cairo_curve_to(cr, cx + 0.2 * s, cy - 0.15 * s, cx + 0.15 * s, cy - 0.35 * s, cx + 0.1 * s,
                   cy - 0.45 * s);
    cairo_set_line_width(cr, std::max(1.0, s * 0.05));
    set(cr, hex("#5b8f2a"));
    cairo_stroke(cr);
    leaf(cr, cx + 0.26 * s, cy - 0.42 * s, s * 0.3, 70, pal::green);
    for (const auto& [dx, dy] : {std::pair{-0.2, 0.24}, {0.22, 0.28}}) {
        ellipse(cr, cx + dx * s, cy + dy * s, s * 0.22, s * 0.22);
        fill_ball(cr, hex("#e8203a"), cx + dx * s, cy + dy * s, s * 0.22, std::max(0.6, s * 0.02));
        gloss(cr, cx + (dx - 0.07) * s, cy + (dy - 0.09) * s, s * 0.06, s * 0.04, 0.8);
    }
}

// The berries are filled one at a time, so that where they overlap the later one lies in front.
// The upper berry is last and covers part of the other two. A small dark star slightly above each
// centre forms the crown.
void blueberries(cairo_t* cr, double cx, double cy, double s) {
    for (const auto& [dx, dy] : {std::pair{-0.22, 0.12}, {0.22, 0.14}, {0.0, -0.2}}) {
        const double x = cx + dx * s, y = cy + dy * s, r = s * 0.24;
        ellipse(cr, x, y, r, r);
        fill_ball(cr, hex("#4d5fd6"), x, y, r, std::max(0.6, s * 0.02));
        star(cr, x, y - r * 0.1, r * 0.3, r * 0.12, 5);
        set(cr, hex("#27308a"));
        cairo_fill(cr);
    }
}

void citrus_slice(cairo_t* cr, double cx, double cy, double s, Colour peel, Colour flesh) {
    ellipse(cr, cx, cy, s * 0.48, s * 0.48);
    fill_soft(cr, peel, cy - s * 0.48, cy + s * 0.48, std::max(0.6, s * 0.02));
    ellipse(cr, cx, cy, s * 0.41, s * 0.41);
    set(cr, shade(flesh, 1.5));
    cairo_fill(cr);
    // Each of the eight segments covers an eighth of a turn less 0.06 radians at either end, which
    // leaves pale strips 0.12 radians wide between them. Its inner tip is moved out from the
    // centre by 0.04 of the size, and the arc call adds the straight side from that tip to its own
    // start.
    for (int k = 0; k < 8; ++k) {
        const double a0 = k * kPi / 4 + 0.06, a1 = (k + 1) * kPi / 4 - 0.06;
        cairo_move_to(cr, cx + s * 0.04 * std::cos((a0 + a1) / 2), cy + s * 0.04 * std::sin((a0 + a1) / 2));
        cairo_arc(cr, cx, cy, s * 0.37, a0, a1);
        cairo_close_path(cr);
        set(cr, flesh);
        cairo_fill(cr);
    }
}

void kiwi_slice(cairo_t* cr, double cx, double cy, double s) {
    ellipse(cr, cx, cy, s * 0.48, s * 0.48);
    fill_soft(cr, hex("#8a6a3a"), cy - s * 0.48, cy + s * 0.48, std::max(0.6, s * 0.02));
    ellipse(cr, cx, cy, s * 0.42, s * 0.42);
    fill_soft(cr, hex("#7ccf3a"), cy - s * 0.42, cy + s * 0.42, 0);
    ellipse(cr, cx, cy, s * 0.14, s * 0.14);
    set(cr, hex("#f4f7d0"));
    cairo_fill(cr);
    for (int k = 0; k < 12; ++k) {
        // The seeds sit 30 degrees apart on a ring. The extra 90 degrees in the turn point their
        // long axis outward: at a = 0 the seed lies to the right of the centre and its upright
        // ellipse is laid on its side.
        const double a = k * kPi / 6;
        turned_ellipse(cr, cx + s * 0.22 * std::cos(a), cy + s * 0.22 * std::sin(a), s * 0.02, s * 0.04,
                       a * 180 / kPi + 90);
        set(cr, hex("#2a1a10"));
        cairo_fill(cr);
    }
}

void raspberry(cairo_t* cr, double cx, double cy, double s) {
    for (int row = 0; row < 4; ++row) {
        // The rows hold 3, 4, 4 and 2 drupelets from top to bottom, which gives the berry its
        // rounded top and narrow tip.
        const int n = 4 - (row == 3 ? 2 : row == 0 ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            // Subtracting half of n - 1 centres the row: four drupelets stand at -0.3, -0.1, 0.1
            // and 0.3 of the size. The divisor is 2.0 because whole-number division would put rows
            // of even length off centre.
            const double x = cx + (i - (n - 1) / 2.0) * s * 0.2, y = cy - 0.22 * s + row * s * 0.17;
            ellipse(cr, x, y, s * 0.12, s * 0.12);
            fill_ball(cr, hex("#e23a6e"), x, y, s * 0.12, std::max(0.5, s * 0.015));
        }
    }
    for (int k = -1; k <= 1; ++k) leaf(cr, cx + k * s * 0.1, cy - 0.36 * s, s * 0.22, k * 45, pal::green);
}

void vanilla_flower(cairo_t* cr, double cx, double cy, double s) {
    for (int k = 0; k < 5; ++k) {
        // Petals are 72 degrees apart, and the first points up. They share one shading span across
        // the whole flower, so the upper petals differ in tone from the lower ones as if lit
        // together.
        const double a = k * 2 * kPi / 5;
        turned_ellipse(cr, cx + 0.22 * s * std::sin(a), cy - 0.22 * s * std::cos(a), s * 0.14, s * 0.24,
                       a * 180 / kPi);
        fill_soft(cr, hex("#fff6d8"), cy - s * 0.45, cy + s * 0.45, std::max(0.5, s * 0.015));
    }
    ellipse(cr, cx, cy, s * 0.1, s * 0.1);
    fill_ball(cr, pal::sun, cx, cy, s * 0.1, 0);
}

void chocolate_square(cairo_t* cr, double cx, double cy, double s) {
    rounded_rect(cr, cx - 0.45 * s, cy - 0.45 * s, 0.9 * s, 0.9 * s, 0.1 * s);
    fill_soft(cr, hex("#6b3a1e"), cy - 0.45 * s, cy + 0.45 * s, std::max(0.6, s * 0.02));
    // The four pieces are 0.36 wide and placed 0.4 apart, from -0.38 to -0.02 and from 0.02 to
    // 0.38. A groove of 0.04 in the darker colour remains between them.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            rounded_rect(cr, cx - 0.38 * s + i * 0.4 * s, cy - 0.38 * s + j * 0.4 * s, 0.36 * s, 0.36 * s,
                         0.06 * s);
            fill_soft(cr, hex("#8a4e2a"), cy - 0.4 * s + j * 0.4 * s, cy + j * 0.4 * s, 0);
        }
    }
    gloss(cr, cx - 0.15 * s, cy - 0.3 * s, 0.2 * s, 0.05 * s, 0.35);
}

void mint_leaves(cairo_t* cr, double cx, double cy, double s) {
    leaf(cr, cx - 0.17 * s, cy, s * 0.8, -35, hex("#3fbf5a"));
    leaf(cr, cx + 0.17 * s, cy, s * 0.8, 35, hex("#5ad672"));
    cairo_move_to(cr, cx, cy + 0.42 * s);
    cairo_line_to(cr, cx, cy + 0.1 * s);
    set(cr, hex("#2f8a3c"));
    cairo_set_line_width(cr, std::max(0.8, s * 0.05));
    cairo_stroke(cr);
}

// The flavour of each dough, as a little picture: vanilla flower, chocolate, strawberry, mint,
// blueberries, orange slice.
void flavour(cairo_t* cr, int d, double cx, double cy, double s) {
    // The number wraps over the same six doughs as dough_look(), so the picture and the colours of
    // one dough agree. The square of chocolate is drawn slightly smaller than the other pictures
    // because it fills its box to the corners.
    switch ((d - 1) % 6) {
        case 0:
            vanilla_flower(cr, cx, cy, s);
            break;
        case 1:
            chocolate_square(cr, cx, cy, s * 0.9);
            break;
        case 2:
            strawberry(cr, cx, cy, s);
            break;
        case 3:
            mint_leaves(cr, cx, cy, s);
            break;
        case 4:
            blueberries(cr, cx, cy, s);
            break;
        default:
            citrus_slice(cr, cx, cy, s, hex("#ff8a1f"), hex("#ffae4a"));
            break;
    }
}

void lollipop(cairo_t* cr, double cx, double cy, double s, Colour c) {
    rounded_rect(cr, cx - 0.04 * s, cy, 0.08 * s, 0.5 * s, 0.04 * s);
    fill_soft(cr, pal::white, cy, cy + 0.5 * s, 0.6);
    ellipse(cr, cx, cy - 0.12 * s, 0.34 * s, 0.34 * s);
    fill_ball(cr, c, cx, cy - 0.12 * s, 0.34 * s, std::max(0.6, s * 0.02));
    // With no current point, the first line_to of the spiral acts as a move_to. The swirl
    // therefore starts at its own centre with no line leading in from elsewhere.
    cairo_new_sub_path(cr);
    for (int i = 0; i <= 80; ++i) {
        // Angle and radius grow together over 81 points: the spiral turns through 16 radians,
        // about two and a half turns, and ends at 0.3 of the size, inside the disc's 0.34.
        const double a = i * 0.2, r = 0.3 * s * i / 80;
        cairo_line_to(cr, cx + r * std::cos(a), cy - 0.12 * s + r * std::sin(a));
    }
    set(cr, alpha(pal::white, 0.85));
    cairo_set_line_width(cr, std::max(1.0, s * 0.05));
    cairo_stroke(cr);
}

void wrapped_sweet(cairo_t* cr, double cx, double cy, double s, Colour c) {
    // The two twisted ends are triangles whose tips reach in to 0.22 of the size. The body, 0.28
    // wide to each side, is drawn after them and covers the tips.
    for (const int side : {-1, 1}) {
        cairo_move_to(cr, cx + side * 0.22 * s, cy);
        cairo_line_to(cr, cx + side * 0.5 * s, cy - 0.2 * s);
        cairo_line_to(cr, cx + side * 0.5 * s, cy + 0.2 * s);
        cairo_close_path(cr);
        fill_soft(cr, shade(c, 1.2), cy - 0.2 * s, cy + 0.2 * s, std::max(0.6, s * 0.02));
    }
    ellipse(cr, cx, cy, 0.28 * s, 0.22 * s);
    fill_ball(cr, c, cx, cy, 0.28 * s, std::max(0.6, s * 0.02));
    for (int k = -1; k <= 1; ++k) {
        cairo_move_to(cr, cx + k * 0.1 * s - 0.05 * s, cy - 0.18 * s);
        cairo_line_to(cr, cx + k * 0.1 * s + 0.05 * s, cy + 0.18 * s);
    }
    set(cr, alpha(pal::white, 0.6));
    cairo_set_line_width(cr, std::max(1.0, s * 0.04));
    cairo_stroke(cr);
}

void gummy_bear(cairo_t* cr, double cx, double cy, double s, Colour c) {
    // The colour lets a little of the background through. All the body parts are therefore
    // gathered in one path and filled once, since filling them one by one would show darker
    // patches where they overlap.
    const Colour g = alpha(c, 0.92);
    for (const int side : {-1, 1}) {
        ellipse(cr, cx + side * 0.2 * s, cy - 0.4 * s, 0.09 * s, 0.09 * s);    // ears
        ellipse(cr, cx + side * 0.27 * s, cy - 0.02 * s, 0.11 * s, 0.08 * s);  // arms
        ellipse(cr, cx + side * 0.17 * s, cy + 0.36 * s, 0.12 * s, 0.1 * s);   // feet
    }
    ellipse(cr, cx, cy - 0.25 * s, 0.22 * s, 0.19 * s);
    ellipse(cr, cx, cy + 0.15 * s, 0.25 * s, 0.28 * s);
    fill_ball(cr, g, cx, cy, 0.45 * s, std::max(0.6, s * 0.02));
    for (const int side : {-1, 1}) {
        ellipse(cr, cx + side * 0.08 * s, cy - 0.28 * s, 0.03 * s, 0.03 * s);
        set(cr, shade(c, 0.4));
        cairo_fill(cr);
    }
    gloss(cr, cx - 0.06 * s, cy + 0.02 * s, 0.08 * s, 0.12 * s, 0.6);
}

void jelly_beans(cairo_t* cr, double cx, double cy, double s) {
    const Colour cs[] = {hex("#ff4fa0"), hex("#ffd23f"), hex("#5ccf4a")};
    for (int i = 0; i < 3; ++i) {
        // The beans stand a third of a turn apart, starting at the top. Turning each by its angle
        // plus 90 degrees lays it along the circle: the first, at -90 degrees, ends up level.
        const double a = i * 2 * kPi / 3 - kPi / 2;
        const double x = cx + 0.22 * s * std::cos(a), y = cy + 0.22 * s * std::sin(a);
        turned_ellipse(cr, x, y, 0.22 * s, 0.13 * s, a * 180 / kPi + 90);
        fill_ball(cr, cs[i], x, y, 0.22 * s, std::max(0.6, s * 0.02));
        gloss(cr, x - 0.05 * s, y - 0.04 * s, 0.07 * s, 0.03 * s, 0.7);
    }
}

void marshmallow(cairo_t* cr, double cx, double cy, double s) {
    rounded_rect(cr, cx - 0.4 * s, cy - 0.38 * s, 0.8 * s, 0.76 * s, 0.26 * s);
    fill_soft(cr, hex("#ffd1e6"), cy - 0.38 * s, cy + 0.38 * s, std::max(0.6, s * 0.02));
    rounded_rect(cr, cx - 0.3 * s, cy - 0.28 * s, 0.6 * s, 0.4 * s, 0.18 * s);
    set(cr, alpha(pal::white, 0.55));
    cairo_fill(cr);
}

void candy_cane(cairo_t* cr, double cx, double cy, double s) {
    // Every stroke uses up the path, so this lays the cane down anew for each of the three layers.
    // The shaft ends at x = 0.1, exactly where the hook's arc starts, because its centre at -0.07
    // plus its radius of 0.17 gives the same point. The negative direction takes the arc over the
    // top.
    auto path = [&] {
        cairo_move_to(cr, cx + 0.1 * s, cy + 0.45 * s);
        cairo_line_to(cr, cx + 0.1 * s, cy - 0.15 * s);
        cairo_arc_negative(cr, cx - 0.07 * s, cy - 0.15 * s, 0.17 * s, 0, kPi);
    };
    path();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 0.16 * s);
    set(cr, shade(pal::red, 0.6));
    cairo_stroke(cr);
    path();
    // The white stroke is narrower than the dark one beneath it, 0.13 against 0.16, which leaves a
    // dark edge of 0.015 of the size on each side.
    cairo_set_line_width(cr, 0.13 * s);
    set(cr, pal::white);
    cairo_stroke(cr);
    path();
    // Round caps would lengthen each red dash by half the line's width at both ends, 0.13 in all,
    // and so close the gaps of 0.07 between the stripes.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const double dash[] = {0.07 * s, 0.07 * s};
    cairo_set_dash(cr, dash, 2, 0);
    set(cr, pal::red);
    cairo_stroke(cr);
    // The dash pattern is part of the context's state and would otherwise break up the lines of
    // later drawings.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void gumdrop(cairo_t* cr, double cx, double cy, double s, Colour c) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx - 0.42 * s, cy + 0.32 * s);
    cairo_curve_to(cr, cx - 0.42 * s, cy - 0.5 * s, cx + 0.42 * s, cy - 0.5 * s, cx + 0.42 * s,
                   cy + 0.32 * s);
    cairo_close_path(cr);
    fill_ball(cr, c, cx, cy, 0.42 * s, std::max(0.6, s * 0.02));
    // The fixed seed puts the grains of sugar in the same relative places at any size and colour.
    Rng rng(7);
    for (int i = 0; i < 14; ++i) {
        ellipse(cr, cx + rng.range(-0.3, 0.3) * s, cy + rng.range(-0.2, 0.25) * s, 0.025 * s, 0.025 * s);
        set(cr, alpha(pal::white, 0.9));
        cairo_fill(cr);
    }
}

void macaron(cairo_t* cr, double cx, double cy, double s, Colour c) {
    // Seen from the side: two shells with a cream filling between them.
    const double lw = std::max(0.6, s * 0.02);
    // The layers go from the bottom up: lower shell, filling, upper shell. Each covers the edge of
    // the one before, so the order decides what seems to lie in front.
    ellipse(cr, cx, cy + 0.17 * s, 0.44 * s, 0.19 * s);
    fill_soft(cr, c, cy, cy + 0.36 * s, lw);
    rounded_rect(cr, cx - 0.4 * s, cy - 0.06 * s, 0.8 * s, 0.14 * s, 0.07 * s);
    fill_soft(cr, pal::cream, cy - 0.06 * s, cy + 0.08 * s, lw);
    ellipse(cr, cx, cy - 0.16 * s, 0.44 * s, 0.22 * s);
    fill_soft(cr, c, cy - 0.38 * s, cy + 0.06 * s, lw);
    gloss(cr, cx - 0.1 * s, cy - 0.26 * s, 0.22 * s, 0.06 * s, 0.7);
}

void chocolate_heart(cairo_t* cr, double cx, double cy, double s) {
    heart(cr, cx, cy + 0.06 * s, s * 1.05);
    fill_soft(cr, hex("#6b3a1e"), cy - 0.45 * s, cy + 0.5 * s, std::max(0.6, s * 0.02));
    heart(cr, cx, cy + 0.04 * s, s * 0.7);
    fill_soft(cr, hex("#8a4e2a"), cy - 0.3 * s, cy + 0.35 * s, 0);
    gloss(cr, cx - 0.18 * s, cy - 0.18 * s, 0.1 * s, 0.05 * s, 0.5);
}

void bonbon(cairo_t* cr, double cx, double cy, double s) {
    // The radius swings between 0.40 and 0.48 of the size twelve times around, which makes the
    // pleated paper cup. The chocolate is then set on it with a radius of 0.32, leaving the pleats
    // visible.
    polar(
        cr, cx, cy, [s](double a) { return s * (0.44 + 0.04 * std::cos(12 * a)); }, 96);
    fill_soft(cr, hex("#ffcf3a"), cy - 0.48 * s, cy + 0.48 * s, std::max(0.6, s * 0.02));
    ellipse(cr, cx, cy, 0.32 * s, 0.32 * s);
    fill_ball(cr, hex("#5a2e17"), cx, cy, 0.32 * s, 0);
    cairo_move_to(cr, cx - 0.2 * s, cy - 0.05 * s);
    cairo_curve_to(cr, cx - 0.1 * s, cy - 0.18 * s, cx + 0.1 * s, cy + 0.08 * s, cx + 0.2 * s, cy - 0.05 * s);
    set(cr, hex("#f3d6b0"));
    cairo_set_line_width(cr, std::max(1.0, s * 0.05));
    cairo_stroke(cr);
}

void chocolate_drop(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - 0.48 * s);
    cairo_curve_to(cr, cx + 0.1 * s, cy - 0.2 * s, cx + 0.45 * s, cy + 0.05 * s, cx + 0.42 * s, cy + 0.3 * s);
    cairo_curve_to(cr, cx + 0.3 * s, cy + 0.5 * s, cx - 0.3 * s, cy + 0.5 * s, cx - 0.42 * s, cy + 0.3 * s);
    cairo_curve_to(cr, cx - 0.45 * s, cy + 0.05 * s, cx - 0.1 * s, cy - 0.2 * s, cx, cy - 0.48 * s);
    cairo_close_path(cr);
    fill_ball(cr, hex("#6b3a1e"), cx, cy + 0.1 * s, 0.45 * s, std::max(0.6, s * 0.02));
    gloss(cr, cx - 0.12 * s, cy + 0.05 * s, 0.08 * s, 0.14 * s, 0.5);
}

void donut(cairo_t* cr, double cx, double cy, double s, Colour icing) {
    ellipse(cr, cx, cy, 0.46 * s, 0.46 * s);
    ellipse(cr, cx, cy, 0.15 * s, 0.15 * s);
    // Under the even-odd rule the inner ellipse cuts a hole, whereas the winding rule would fill
    // it when both wind the same way. The icing's ring relies on the same rule. Its hole of 0.19
    // is larger than the dough's 0.15, so a strip of dough shows around the middle.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fill_ball(cr, hex("#e8a860"), cx, cy, 0.46 * s, std::max(0.6, s * 0.02));
    polar(
        cr, cx, cy, [s](double a) { return s * (0.38 + 0.03 * std::sin(9 * a)); }, 90);
    ellipse(cr, cx, cy, 0.19 * s, 0.19 * s);
    fill_ball(cr, icing, cx, cy, 0.4 * s, 0);
    // The rule stays set in the context, so it is put back before the sprinkles and later
    // drawings, whose overlapping parts must fill as a union.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    sprinkles(cr, cx - 0.3 * s, cy - 0.3 * s, 0.6 * s, 0.6 * s, 8, 5, s * 0.09);
}

// ---- Sprinkle clusters --------------------------------------------------------------------------

const Colour kSprinkleColours[] = {hex("#ff3b3b"), hex("#ff9a1f"), hex("#ffe03a"),
                                   hex("#4fcf3a"), hex("#2fd6c6"), hex("#4cb8ff"),
                                   hex("#3a5bff"), hex("#a066ff"), hex("#ff5cc8")};

void rods(cairo_t* cr, double w, double h, Colour c, uint32_t seed) {
    Rng rng(seed);
    const double s = std::min(w, h);
    for (int i = 0; i < 9; ++i) {
        // The square root spreads the rods evenly over the disc. With a plain random distance they
        // would crowd together in the middle, where the same step in radius covers less area.
        const double a = rng.range(0, 2 * kPi), d = std::sqrt(rng.next()) * s * 0.3;
        const double x = w / 2 + d * std::cos(a), y = h / 2 + d * std::sin(a);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rng.range(0, kPi));
        rounded_rect(cr, -s * 0.13, -s * 0.045, s * 0.26, s * 0.09, s * 0.045);
        // Cairo keeps the path when the state is restored, so the rod stays turned while the fill
        // works in the cluster's own coordinates. Each rod is therefore shaded from top to bottom
        // of the picture and not along its own tilt.
        cairo_restore(cr);
        fill_soft(cr, c, y - s * 0.1, y + s * 0.1, std::max(0.5, s * 0.012));
    }
}

void pearls(cairo_t* cr, double w, double h, Colour c, uint32_t seed) {
    Rng rng(seed);
    const double s = std::min(w, h);
    // The places are fixed so that the six pearls form a neat cluster. Chance adds only a small
    // shift sideways, at most 2 units when the shorter side is 60, and changes the radius.
    const double spots[][2] = {{0, 0},       {-0.25, -0.14}, {0.24, -0.16},
                               {-0.2, 0.22}, {0.22, 0.2},    {0.02, -0.32}};
    for (const auto& p : spots) {
        const double x = w / 2 + p[0] * s + rng.range(-2, 2) * s / 60, y = h / 2 + p[1] * s;
        const double r = s * rng.range(0.1, 0.13);
        ellipse(cr, x, y, r, r);
        fill_ball(cr, c, x, y, r, std::max(0.5, s * 0.012));
        gloss(cr, x - r * 0.3, y - r * 0.4, r * 0.35, r * 0.2, 0.85);
    }
}

// ---- Plates -------------------------------------------------------------------------------------

// A round plate seen from above, with a pattern on its rim.
void round_plate(cairo_t* cr, double w, double h, Colour rim, int pattern) {
    // The plate keeps 6 units clear on each side, which leaves room for its shadow.
    const double cx = w / 2, cy = h / 2, rx = w / 2 - 6, ry = h / 2 - 6;
    shadow(cr, cx, cy + 6, rx + 4, ry + 4, 0.3);
    if (pattern == 3) {
        // A scalloped edge.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // The scallops add up to 3.5% to the radius, and 0.965 times 1.035 is just under 1, so
        // their tips stay within the plain plate's edge. The state is restored before filling so
        // that the outline is not stretched along with the shape.
        cairo_scale(cr, rx * 0.965, ry * 0.965);
        polar(
            cr, 0, 0, [](double a) { return 1 + 0.035 * std::cos(16 * a); }, 192);
        cairo_restore(cr);
    } else {
        ellipse(cr, cx, cy, rx, ry);
    }
    fill_soft(cr, rim, cy - ry, cy + ry, 2);
    ellipse(cr, cx, cy, rx * 0.74, ry * 0.74);
    // The shading span is given from bottom to top, the reverse of the rim's. With the light
    // running the other way, the middle of the plate looks sunken.
    fill_soft(cr, shade(rim, 1.6), cy + ry * 0.74, cy - ry * 0.74, 1.2);
    ellipse(cr, cx, cy, rx * 0.7, ry * 0.7);
    set(cr, alpha(pal::white, 0.35));
    cairo_fill(cr);
    const Colour deco = pattern == 0 ? pal::white : shade(rim, 0.7);
    for (int k = 0; k < 16; ++k) {
        // Sixteen places lie evenly around the rim at 0.87 of the radius, the middle of the band
        // between the well at 0.74 and the edge at 1.
        const double a = k * kPi / 8, x = cx + rx * 0.87 * std::cos(a), y = cy + ry * 0.87 * std::sin(a);
        switch (pattern) {
            case 0:
                ellipse(cr, x, y, 6, 6);
                set(cr, alpha(deco, 0.9));
                cairo_fill(cr);
                break;
            case 1:
                cairo_move_to(cr, cx + rx * 0.78 * std::cos(a), cy + ry * 0.78 * std::sin(a));
                cairo_line_to(cr, cx + rx * 0.96 * std::cos(a), cy + ry * 0.96 * std::sin(a));
                set(cr, alpha(pal::white, 0.9));
                cairo_set_line_width(cr, 6);
                cairo_stroke(cr);
                break;
            case 2:
                heart(cr, x, y, 16);
                set(cr, alpha(pal::white, 0.9));
                cairo_fill(cr);
                break;
            case 3:
                ellipse(cr, x, y, 4, 4);
                set(cr, alpha(pal::pink, 0.9));
                cairo_fill(cr);
                break;
            case 4:
                // The flowers are 26 units across, larger than the other decorations, so only
                // every second place gets one, eight in all.
                if (k % 2 == 0) vanilla_flower(cr, x, y, 26);
                break;
            default:
                star(cr, x, y, 9, 4);
                set(cr, alpha(pal::sun, 0.95));
                cairo_fill(cr);
                break;
        }
    }
    gloss(cr, cx - rx * 0.3, cy - ry * 0.62, rx * 0.3, ry * 0.08, 0.6);
}

void tray(cairo_t* cr, double w, double h, int kind) {
    const double cx = w / 2, cy = h / 2;
    switch (kind) {
        case 1: {  // a round wooden board with year rings and a handle hole
            shadow(cr, cx, cy + 6, w / 2 - 2, h / 2 - 2, 0.3);
            ellipse(cr, cx, cy, w / 2 - 6, h / 2 - 6);
            fill_soft(cr, hex("#e0a060"), 6, h - 6, 2.5);
            for (double r = 0.2; r < 0.95; r += 0.15) {
                ellipse(cr, cx + 4, cy + 3, (w / 2 - 6) * r, (h / 2 - 6) * r);
                set(cr, alpha(hex("#a8622c"), 0.25));
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
            }
            gloss(cr, cx - 50, 40, 70, 12, 0.4);
            break;
        }
        case 2: {  // a baking tray with handles
            shadow(cr, cx, cy + 8, w / 2 - 2, h / 2 - 8, 0.3);
            rounded_rect(cr, 4, 20, w - 8, h - 40, 26);
            fill_soft(cr, hex("#aab6c2"), 20, h - 20, 2);
            rounded_rect(cr, 20, 36, w - 40, h - 72, 16);
            fill_soft(cr, hex("#cfd8e2"), h - 36, 36, 1.2);
            // The two handles cover y = 8 to 22 and h - 22 to h - 8. They overlap the tray's
            // edges, which lie at 20 and h - 20, by 2 units and so look attached.
            for (const double y : {8.0, h - 22}) {
                rounded_rect(cr, cx - 40, y, 80, 14, 7);
                fill_soft(cr, pal::rose, y, y + 14, 1.2);
            }
            break;
        }
        case 3:  // a heart-shaped plate
            shadow(cr, cx, cy + 8, w / 2 - 10, h / 2 - 10, 0.25);
            heart(cr, cx, cy + 24, w * 0.98);
            fill_soft(cr, pal::pink, 0, h, 2);
            heart(cr, cx, cy + 20, w * 0.78);
            fill_soft(cr, hex("#ffe0ee"), h, 0, 1.2);
            break;
        case 4:  // a star-shaped plate
            shadow(cr, cx, cy + 8, w / 2 - 10, h / 2 - 10, 0.25);
            // The outer star's radius runs from 0.34 to 0.5 of the height. The inner one runs from
            // 0.29 to 0.39, so a yellow rim is left all round, wider at the points than in the
            // hollows.
            polar(
                cr, cx, cy + 6, [&](double a) { return h * (0.42 + 0.08 * std::cos(5 * a)); }, 200);
            fill_soft(cr, pal::sun, 0, h, 2);
            polar(
                cr, cx, cy + 6, [&](double a) { return h * (0.34 + 0.05 * std::cos(5 * a)); }, 200);
            fill_soft(cr, hex("#fff6c8"), h, 0, 1.2);
            break;
        default: {  // a paper doily with lace holes
            shadow(cr, cx, cy + 6, w / 2 - 4, h / 2 - 4, 0.2);
            // The unit outline is scaled to the box so that its 24 scallops follow an oval doily
            // too. Restoring before the holes are drawn keeps those as true circles of radius 5.
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, w / 2 - 4, h / 2 - 4);
            polar(
                cr, 0, 0, [](double a) { return 0.94 + 0.06 * std::cos(24 * a); }, 240);
            cairo_restore(cr);
            set(cr, pal::white);
            cairo_fill(cr);
            // The inner ring has 16 holes at 0.7 of the radius and the outer one 24 at 0.84. The
            // longer circle gets more holes, so that the spacing looks alike.
            for (int ring = 0; ring < 2; ++ring) {
                const int n = ring ? 24 : 16;
                for (int k = 0; k < n; ++k) {
                    const double a = k * 2 * kPi / n, f = ring ? 0.84 : 0.7;
                    ellipse(cr, cx + (w / 2 - 4) * f * std::cos(a), cy + (h / 2 - 4) * f * std::sin(a), 5, 5);
                    set(cr, hex("#f2e6f0"));
                    cairo_fill(cr);
                }
            }
            ellipse(cr, cx, cy, w * 0.31, h * 0.31);
            set(cr, alpha(hex("#ffd1e6"), 0.5));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            break;
        }
    }
}

// ---- Icings -------------------------------------------------------------------------------------

const Colour kGlazes[] = {hex("#ff8fc0"), hex("#fffaf2"), hex("#6b3b22"),
                          hex("#ffe15a"), hex("#8fd3ff"), hex("#8ee8c0")};

// Icing k of cutter m filling the box: six plain glazes, then a pink glaze with a white drizzle,
// a white glaze with rainbow dots and a chocolate glaze with white stripes.
void icing_art(cairo_t* cr, int m, int k, double x, double y, double w, double h) {
    // k counts from 1. Numbers 1 to 6 take their own glaze, 7 and 8 reuse pink and white, and from
    // 9 on the base is chocolate. Only 7, 8 and 9 get a decoration in the branches below.
    const Colour base = k <= 6 ? kGlazes[k - 1] : k == 7 ? kGlazes[0] : k == 8 ? kGlazes[1] : kGlazes[2];
    cairo_save(cr);
    // The clip lets the glaze, drizzle, dots and stripes be drawn carelessly past the edge and
    // still end at the cutter's outline.
    outline(cr, m, x, y, w, h);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    const Colour hi = shade(base, 1.25), lo = shade(base, 0.9);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    const double s = std::min(w, h);
    if (k == 7) {
        cairo_new_sub_path(cr);
        // Fifteen points alternate between 12% and 88% of the width while moving down from 12% to
        // 89% of the height. Joined up, they form one continuous zigzag.
        for (int i = 0; i <= 14; ++i) {
            const double py = y + h * (0.12 + i * 0.055);
            cairo_line_to(cr, x + (i % 2 ? w * 0.88 : w * 0.12), py);
        }
        set(cr, alpha(pal::white, 0.95));
        cairo_set_line_width(cr, s * 0.035);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    } else if (k == 8) {
        // The seed depends on the cutter, so each shape has its own scatter of dots. Their number
        // follows the area, 80 for a box of 200 x 200, and the colours are taken in turn so that
        // they appear in nearly equal numbers.
        Rng rng(static_cast<uint32_t>(m * 13 + 5));
        for (int i = 0; i < static_cast<int>(w * h / 500); ++i) {
            const double px = x + rng.range(0, w), py = y + rng.range(0, h), r = s * 0.022;
            ellipse(cr, px, py, r, r);
            fill_ball(cr, kSprinkleColours[i % 9], px, py, r, 0);
        }
    } else if (k == 9) {
        // Each line goes 2h across and 2h up, so it slopes at 45 degrees whatever the box's
        // proportions. Seventeen of them, 0.12 of the shorter side apart, start and end outside
        // the box, and the clip trims them.
        for (int i = -8; i <= 8; ++i) {
            cairo_move_to(cr, x + w / 2 + i * s * 0.12 - h, y + h);
            cairo_line_to(cr, x + w / 2 + i * s * 0.12 + h, y - h);
        }
        set(cr, alpha(hex("#fff4e0"), 0.9));
        cairo_set_line_width(cr, s * 0.03);
        cairo_stroke(cr);
    }
    inner_glow(
        cr, [&](cairo_t* c) { outline(c, m, x, y, w, h); }, alpha(shade(base, 0.7), 0.55),
        std::max(2.0, s * 0.04));
    gloss(cr, x + w * 0.36, y + h * 0.18, w * 0.22, h * 0.06, 0.6);
    ellipse(cr, x + w * 0.72, y + h * 0.3, s * 0.025, s * 0.025);
    set(cr, alpha(pal::white, 0.7));
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- Icons --------------------------------------------------------------------------------------

// A drawing of mw x mh content units, scaled to fit a box of `fit` units centred in the icon.
void fitted(cairo_t* cr, double w, double h, double mw, double mh, double fit, const Draw& draw) {
    // The smaller of the two ratios lets the whole drawing fit without distortion. A plate of 310
    // x 300 in 48 units is scaled by 48 / 310, so it is 48 wide and about 46 high. The drawing
    // still sees its own units, so its line widths shrink with it.
    const double s = std::min(fit / mw, fit / mh);
    cairo_save(cr);
    cairo_translate(cr, (w - mw * s) / 2, (h - mh * s) / 2);
    cairo_scale(cr, s, s);
    draw(cr, mw, mh);
    cairo_restore(cr);
}

// The item icons of the popup: the item's own drawing on a soft round spot.
Draw item_icon(Draw model, int mw, int mh, Colour spot, double fit = 92) {
    // Everything is captured by value because the returned drawing runs long after this call has
    // ended.
    return [=](cairo_t* cr, double w, double h) {
        ellipse(cr, w / 2, h / 2, w * 0.44, h * 0.44);
        set(cr, alpha(spot, 0.35));
        cairo_fill(cr);
        fitted(cr, w, h, mw, mh, fit, model);
    };
}

// The shape of cutter m as a size that keeps its proportions inside a square of side `fit`.
void fit_box(const items::Catalogue& cat, int m, double fit, double& bw, double& bh) {
    // The size is read from the cookie of dough 1, as for the cut masks and shadows. Only its
    // proportions matter here: an image of 120 x 90 with a fit of 60 gives a box of 60 x 45.
    const items::Cookie& c = cat.cookie(1, m);
    const double s = fit / std::max(c.image_width, c.image_height);
    bw = c.image_width * s;
    bh = c.image_height * s;
}

// ---- The toys at rest ----------------------------------------------------------------------------

// The still toy of each kind, put together from the toy art of the eating step (which the table
// already holds), so that a toy on the table looks like the toy that comes alive.
Draw still_toy(const Table& t, int kind) {
    // The lookup throws when the file has no drawing in the table, so the toy art must have been
    // added first. It returns a copy, so the drawings built from it do not depend on the table
    // later.
    auto art = [&t](const char* file) { return t.at(std::string("img/") + file); };
    switch (kind) {
        case 1: {
            const Draw sheet = art("ladybug_UntitledSheet.png");
            return [sheet](cairo_t* cr, double w, double h) {
                cairo_save(cr);
                // The sheet is larger than the toy. Shifting it by 2 units and clipping to the
                // toy's box leaves just the piece of the sheet that starts at (2, 2).
                cairo_rectangle(cr, 0, 0, w, h);
                cairo_clip(cr);
                cairo_translate(cr, -2, -2);
                sheet(cr, 50, 136);
                cairo_restore(cr);
            };
        }
        case 2: {
            const Draw board = art("toy21.png"), stick = art("toy22.png");
            return [board, stick](cairo_t* cr, double w, double h) {
                board(cr, w, h);
                cairo_save(cr);
                // Half of the stick's size of 63 x 17 is taken off, which centres it 28 units left
                // of and 5 below the middle of the board.
                cairo_translate(cr, w / 2 - 28 - 63 / 2.0, h / 2 + 5 - 17 / 2.0);
                stick(cr, 63, 17);
                cairo_restore(cr);
            };
        }
        case 3:
            return art("toy31.png");
        case 4:
            return art("toy41.png");
        case 5:
            return art("toy51.png");
        case 6: {
            const Draw box = art("toy61.png"), disc = art("toy62.png"), arm = art("toy63.png");
            return [box, disc, arm](cairo_t* cr, double w, double h) {
                box(cr, w, h);
                cairo_save(cr);
                // The disc of 56 x 56 is centred 6 units left of and 3 above the middle of the
                // box. The arm is drawn after it and so lies on top.
                cairo_translate(cr, w / 2 - 6 - 28, h / 2 - 3 - 28);
                disc(cr, 56, 56);
                cairo_restore(cr);
                cairo_save(cr);
                cairo_translate(cr, w / 2 + 20 + 6, h / 2 - 28 + 6);
                arm(cr, 14, 44);
                cairo_restore(cr);
            };
        }
        case 7:
            return art("toy71.png");
        default:
            return art("toy81.png");
    }
}

// ---- The catalogue's recipes --------------------------------------------------------------------

std::string img(const std::string& file) {
    return "img/" + file;
}
// Both the drawings and the image list take the mask's name from here, so the two agree on which
// entry is the mask of cutter m.
std::string mask_file(int m) {
    return "mask_model" + std::to_string(m) + ".png";
}

// Walks the list of step 3, whose positions count from 1. A selector entry gets a badge, and any
// other entry a model, an icon and a cut mask. Several of the drawings keep a reference to the
// catalogue, which must therefore outlive the table.
void add_cutters(Table& t, const items::Catalogue& cat) {
    const items::StepList& l = cat.step3;
    for (int p = 1; p <= l.size(); ++p) {
        const items::Entry& e = l.at(p);
        if (e.is_selector()) {
            // One cutter of the category, filled, as its badge: the first, but for the butterflies
            // the one with the widest wings.
            const int pick = e.id == 2 ? 4 : 1;
            // The scan keeps the last entry of the category whose id does not exceed pick, and
            // turns its position into a cutter number. If nothing matches, cutter 1 stands in.
            int first = 1;
            for (int q = 1; q <= l.size(); ++q)
                if (l.at(q).is_menu() && l.at(q).menu == e.id && l.at(q).id <= pick) first = q - 4;
            const Colour c = category_colour(e.id);
            t[img(e.image_file_name)] = [&cat, first, c](cairo_t* cr, double w, double h) {
                double bw, bh;
                fit_box(cat, first, w * 0.72, bw, bh);
                // This first copy is a faint shadow 1.5 units below the badge, and the badge
                // itself is centred.
                outline(cr, first, (w - bw) / 2, (h - bh) / 2 + 1.5, bw, bh);
                set(cr, alpha(shade(c, 0.5), 0.35));
                cairo_fill(cr);
                const auto shape = [&](cairo_t* p) { outline(p, first, (w - bw) / 2, (h - bh) / 2, bw, bh); };
                // The outline first and the fill over it, so overlapping parts show no seams.
                shape(cr);
                set(cr, shade(c, 0.55));
                cairo_set_line_width(cr, 3);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke(cr);
                // The stroke used up the path, so the outline is laid down again for the fill. The
                // fill hides the inner half of the 3-unit line, and 1.5 units remain as an edge.
                shape(cr);
                fill_soft(cr, c, (h - bh) / 2, (h + bh) / 2, 0);
                inner_glow(cr, shape, alpha(shade(c, 0.7), 0.5), 3);
                gloss(cr, w * 0.42, (h - bh) / 2 + bh * 0.22, bw * 0.22, bh * 0.08, 0.6);
            };
            continue;
        }
        // Cutter numbers rest on four selectors standing ahead of all the cutters in the list:
        // position 5 is cutter 1 and position 20 is cutter 16. Adding a selector, or moving one in
        // among the cutters, would pair the entries with the wrong outlines.
        const int m = p - 4;
        const Colour c = category_colour(e.menu);
        // The cookie box is the image less one wall on each side, so the rim fills the image
        // exactly and the opening has the size that is left.
        t[img(e.model_file_name)] = [m, c](cairo_t* cr, double w, double h) {
            cutter_rim(cr, m, w / 2, h / 2, w - 2 * kWall, h - 2 * kWall, kWall, c);
        };
        t[img(e.image_file_name)] = [&cat, m, c](cairo_t* cr, double w, double h) {
            double bw, bh;
            fit_box(cat, m, w * 0.7, bw, bh);
            const double x = (w - bw) / 2, y = (h - bh) / 2;
            // The cookie is drawn first and the rim around it second. Both use the same box, so
            // the rim's cleared inside matches the cookie's edge.
            cookie_art(cr, m, 1, false, x, y, bw, bh);
            cutter_rim(cr, m, w / 2, h / 2, bw, bh, 6, c);
        };
        // The cut mask: the cookie's outline, white on black, centred on the rolled sheet.
        const items::Cookie& k = cat.cookie(1, m);
        const double dy = mask_offset_y(m);
        t[img(mask_file(m))] = [m, k, dy](cairo_t* cr, double w, double h) {
            set(cr, pal::black);
            cairo_paint(cr);
            outline(cr, m, (w - k.image_width) / 2, (h - k.image_height) / 2 + dy, k.image_width,
                    k.image_height);
            set(cr, pal::white);
            cairo_fill(cr);
        };
    }
}

void add_doughs(Table& t, const items::Catalogue& cat) {
    for (int d = 1; d <= static_cast<int>(cat.dough.size()); ++d) {
        const items::Dough& dough = cat.dough_of(d);
        t[img(dough.small_dough)] = [d](cairo_t* cr, double w, double h) {
            const DoughLook look = dough_look(d);
            cairo_save(cr);
            // The ball is inset by 2 units so that the edge line drawn later fits inside the
            // image.
            ellipse(cr, w / 2, h / 2, w / 2 - 2, h / 2 - 2);
            cairo_clip(cr);
            dough_surface(cr, d, false, 0, 0, w, h, static_cast<uint32_t>(d * 7));
            // One gradient gives both highlight and shadow. White fades out halfway, and a brown
            // tint then grows to 30% at the rim, which turns the flat disc into a ball.
            cairo_pattern_t* p = cairo_pattern_create_radial(w * 0.38, h * 0.32, 0, w / 2, h / 2, w * 0.55);
            cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
            cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0);
            cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.1, 0, 0.3);
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            cairo_restore(cr);
            // The edge is stroked after the clip has been lifted, since the clip would have cut
            // away the outer half of the line.
            ellipse(cr, w / 2, h / 2, w / 2 - 2, h / 2 - 2);
            set(cr, shade(look.raw, 0.6));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            gloss(cr, w * 0.4, h * 0.2, w * 0.18, h * 0.07, 0.6);
        };
        // The rolled sheet fills its whole box but for round corners, so every cutter cuts a whole cookie.
        t[img(dough.large_dough)] = [d](cairo_t* cr, double w, double h) {
            const DoughLook look = dough_look(d);
            cairo_save(cr);
            rounded_rect(cr, 0, 0, w, h, 50);
            cairo_clip(cr);
            // The seed factor differs from the small ball's 7, so the sheet is not an enlarged
            // copy of the ball's pattern.
            dough_surface(cr, d, false, 0, 0, w, h, static_cast<uint32_t>(d * 11));
            // Rolling marks and a dusting of flour.
            for (int i = 1; i < 6; ++i) {
                cairo_rectangle(cr, 0, h * i / 6.0 - 3, w, 6);
                set(cr, alpha(pal::white, 0.07));
                cairo_fill(cr);
            }
            Rng rng(static_cast<uint32_t>(d * 3 + 1));
            for (int i = 0; i < 40; ++i) {
                ellipse(cr, rng.range(0, w), rng.range(0, h), rng.range(1, 4), rng.range(1, 3));
                set(cr, alpha(pal::white, 0.35));
                cairo_fill(cr);
            }
            inner_glow(
                cr, [&](cairo_t* c) { rounded_rect(c, 0, 0, w, h, 50); }, alpha(shade(look.raw, 0.65), 0.6),
                12);
            cairo_restore(cr);
            // The path is moved in by 0.75, half the line's width, so the whole line stays inside
            // the image.
            rounded_rect(cr, 0.75, 0.75, w - 1.5, h - 1.5, 49);
            set(cr, shade(look.raw, 0.62));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        };
        t[img(cat.background_item(d).img)] = [d](cairo_t* cr, double w, double h) {
            // The top half lies above the screen; the band's scalloped edge and the flavour's
            // pieces hang into view.
            const Colour c = mix(dough_look(d).raw, pal::white, 0.35), band = shade(dough_look(d).raw, 0.9);
            cairo_rectangle(cr, 0, 0, w, h * 0.72);
            fill_soft(cr, c, 0, h * 0.72, 0);
            for (double x = 0; x < w; x += 30) {
                cairo_rectangle(cr, x, 0, 15, h * 0.72);
                set(cr, alpha(pal::white, 0.3));
                cairo_fill(cr);
            }
            const int n = 12;
            for (int i = 0; i < n; ++i) {
                // Twelve half circles side by side fill the width exactly. For w = 480 the radius
                // is 20, with centres at 20, 60, 100 and so on up to 460.
                const double r = w / n / 2, x = r + i * 2 * r;
                cairo_move_to(cr, x - r, h * 0.72 - 1);
                // With y pointing down, going backwards from pi to 0 passes through the lowest
                // point, so the scallops hang below the band.
                cairo_arc_negative(cr, x, h * 0.72 - 1, r, kPi, 0);
                cairo_close_path(cr);
                fill_soft(cr, band, h * 0.72, h * 0.72 + r, 1.2);
            }
            // The strip starts 4 units left of the image and ends 4 units right of it, which keeps
            // its rounded ends and side lines out of sight.
            rounded_rect(cr, -4, h * 0.62, w + 8, h * 0.11, 6);
            fill_soft(cr, band, h * 0.62, h * 0.73, 1.2);
            for (int i = 0; i < 6; ++i) {
                // The six pictures run from 9% to 91% of the width, and every second one hangs 6%
                // of the height lower than its neighbours.
                const double x = w * (0.09 + i * 0.164), y = h * (0.56 + (i % 2) * 0.06);
                shadow(cr, x, y + 16, 20, 6, 0.2);
                flavour(cr, d, x, y, 40);
            }
        };
    }
}

// Bowl n holds dough n, so its dough colour and the picture on its sign come from the same number.
// The bowl colours start over after six.
void add_bowls(Table& t, const items::Catalogue& cat) {
    const Colour bowls[] = {pal::sky, pal::pink, pal::mint, pal::purple, pal::sun, pal::orange};
    for (int n = 1; n <= static_cast<int>(cat.bowl_assets.size()); ++n) {
        const items::BowlAssets& b = cat.bowl(n);
        const Colour bc = bowls[(n - 1) % 6], dough = dough_look(n).raw;
        // The whole bowl with its dough, and the same bowl's front below the rim, which the game
        // lays over the sign's stick (both are drawn from their bottom centre).
        t[img(b.dish)] = [bc, dough](cairo_t* cr, double w, double h) {
            bowl(cr, w / 2, h - 1, w - 2, h * 0.8, bc, dough);
        };
        // The dish's size is copied because the front has an image size of its own, yet must draw
        // the bowl exactly as the dish does.
        const double dish_w = b.dish_w, dish_h = b.dish_h;
        t[img(b.front)] = [bc, dough, dish_w, dish_h](cairo_t* cr, double w, double h) {
            cairo_save(cr);
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_clip(cr);
            // This lines up the bottom centres of the two images. A dish of 100 x 80 in a front of
            // 90 x 40 is moved by -5 and -40.
            cairo_translate(cr, (w - dish_w) / 2, h - dish_h);
            // Only the body below the rim line shows.
            cairo_rectangle(cr, 0, dish_h - dish_h * 0.8 * 0.72 + dish_h * 0.8 * 0.06, dish_w, dish_h);
            // A second clip narrows the first, so both limits hold. The rectangle starts at 0.472
            // of the dish's height: the bowl is 0.8 high, its rim line lies 0.72 of that up, and
            // the cut is 0.06 of it lower.
            cairo_clip(cr);
            bowl(cr, dish_w / 2, dish_h - 1, dish_w - 2, dish_h * 0.8, bc, dough);
            cairo_restore(cr);
        };
        t[img(b.sign)] = [n](cairo_t* cr, double w, double h) {
            // The stick starts halfway down, behind the board that is drawn next and reaches to
            // 0.62 of the height, so no gap shows between them.
            rounded_rect(cr, w / 2 - 1.5, h * 0.5, 3, h * 0.5, 1.5);
            fill_soft(cr, hex("#d9a066"), h * 0.5, h, 0.6);
            rounded_rect(cr, 1, 1, w - 2, h * 0.62, 6);
            fill_soft(cr, pal::white, 1, h * 0.62, 1.2);
            flavour(cr, n, w / 2, h * 0.32, h * 0.5);
        };
    }
}

void add_cookies(Table& t, const items::Catalogue& cat) {
    for (const auto& [key, list] : cat.cookies) {
        // The dough number is what follows the first five characters of the key. std::stoi throws
        // when no number is there, and substr throws when the key is shorter than five.
        const int d = std::stoi(key.substr(5));
        for (int m = 1; m <= static_cast<int>(list.size()); ++m) {
            t[img(list[m - 1].img)] = [m, d](cairo_t* cr, double w, double h) {
                cookie_art(cr, m, d, false, 0, 0, w, h);
            };
            t[img(list[m - 1].img_baked)] = [m, d](cairo_t* cr, double w, double h) {
                cookie_art(cr, m, d, true, 0, 0, w, h);
            };
        }
    }
    for (int m = 1; m <= static_cast<int>(cat.cookie_shadow.size()); ++m) {
        const items::Cookie& k = cat.cookie(1, m);
        t[img(cat.shadow(m).img)] = [m, k](cairo_t* cr, double w, double h) {
            // The shadow keeps the cookie's own size and is centred, then lowered by 2 units. The
            // space that the image has beyond the cookie takes up the 4-unit blur.
            const double x = (w - k.image_width) / 2, y = (h - k.image_height) / 2 + 2;
            outline_shadow(cr, m, x, y, k.image_width, k.image_height, 4);
        };
    }
}

void add_plates(Table& t, const items::Catalogue& cat) {
    const Colour rims[] = {pal::pink, pal::sky, pal::mint, hex("#fff0f5"), pal::sun, pal::purple};
    // The first two entries of step 5 get badges written out here, a dotted plate and a baking
    // tray. The loop below then deals with the menu entries alone. The colour array is captured by
    // value, since it ends with this function.
    t[img(cat.step5.at(1).image_file_name)] = [rims](cairo_t* cr, double w, double h) {
        fitted(cr, w, h, 310, 300, 48,
               [&](cairo_t* c, double pw, double ph) { round_plate(c, pw, ph, rims[0], 0); });
    };
    t[img(cat.step5.at(2).image_file_name)] = [](cairo_t* cr, double w, double h) {
        fitted(cr, w, h, 312, 296, 50, [](cairo_t* c, double pw, double ph) { tray(c, pw, ph, 2); });
    };
    for (const items::Entry& e : cat.step5.entries) {
        if (!e.is_menu()) continue;
        const int k = e.id;
        // Both branches are wrapped in Draw because two lambdas have different types, and the
        // conditional needs one common type.
        const Draw model = e.parent == "plates"
                               ? Draw([rims, k](cairo_t* cr, double w, double h) {
                                     round_plate(cr, w, h, rims[(k - 1) % 6], (k - 1) % 6);
                                 })
                               : Draw([k](cairo_t* cr, double w, double h) { tray(cr, w, h, k); });
        t[img(e.model_file_name)] = model;
        t[img(e.image_file_name)] = item_icon(model, e.model_width, e.model_height, pal::sky, 100);
    }
}

void add_icings(Table& t, const items::Catalogue& cat) {
    for (const items::Entry& e : cat.step6.entries) {
        // rfind with position 0 tests whether the text starts with the word. A selector is
        // recognised by its own name and an item by its parent's, so one test serves both.
        const bool glaze = e.name.rfind("glaze", 0) == 0 || e.parent.rfind("glaze", 0) == 0;
        if (e.is_selector()) {
            t[img(e.image_file_name)] = [glaze](cairo_t* cr, double w, double h) {
                if (glaze) {
                    // A drop of pink glaze.
                    cairo_new_sub_path(cr);
                    cairo_move_to(cr, w / 2, h * 0.14);
                    cairo_curve_to(cr, w * 0.62, h * 0.36, w * 0.76, h * 0.5, w * 0.76, h * 0.62);
                    // The arc's ends at 0.24 and 0.76 of the width meet the two side curves. Going
                    // from 0 to pi with y pointing down, it rounds the bottom of the drop.
                    cairo_arc(cr, w / 2, h * 0.62, w * 0.26, 0, kPi);
                    cairo_curve_to(cr, w * 0.24, h * 0.5, w * 0.38, h * 0.36, w / 2, h * 0.14);
                    cairo_close_path(cr);
                    fill_ball(cr, kGlazes[0], w / 2, h * 0.6, w * 0.3, 1.5);
                    gloss(cr, w * 0.42, h * 0.55, w * 0.06, h * 0.1, 0.7);
                } else {
                    // A swirl of white cream with a cherry.
                    for (int i = 0; i < 3; ++i) {
                        // The three rolls shrink as they rise: half widths of 0.36, 0.27 and 0.18
                        // at heights 0.78, 0.61 and 0.44. The later ones lie over the earlier
                        // ones.
                        const double rw = w * (0.36 - i * 0.09), y = h * (0.78 - i * 0.17);
                        rounded_rect(cr, w / 2 - rw, y - h * 0.1, 2 * rw, h * 0.2, h * 0.1);
                        fill_soft(cr, kGlazes[1], y - h * 0.1, y + h * 0.1, 1.5);
                    }
                    ellipse(cr, w / 2, h * 0.2, w * 0.1, w * 0.1);
                    fill_ball(cr, pal::red, w / 2, h * 0.2, w * 0.1, 1);
                }
            };
            continue;
        }
        // Every entry that is not a selector must name its cutter, because the optional is read
        // without a check. The second group's ids continue after the six plain glazes, so its id 2
        // becomes icing 8, white with dots.
        const int m = *e.shape, k = glaze ? e.id : 6 + e.id;
        t[img(e.model_file_name)] = [m, k](cairo_t* cr, double w, double h) {
            icing_art(cr, m, k, 0, 0, w, h);
        };
        t[img(e.image_file_name)] = [&cat, m, k](cairo_t* cr, double w, double h) {
            double bw, bh;
            fit_box(cat, m, w * 0.86, bw, bh);
            const double x = (w - bw) / 2, y = (h - bh) / 2;
            cookie_art(cr, m, 1, true, x, y, bw, bh);
            // The icing is inset by 9% on each side so that the baked edge stays visible. On a
            // cookie 100 wide the icing is 82 wide.
            const double ix = bw * 0.09, iy = bh * 0.09;
            icing_art(cr, m, k, x + ix, y + iy, bw - 2 * ix, bh - 2 * iy);
        };
    }
}

void add_sprinkles(Table& t, const items::Catalogue& cat) {
    const Colour pearl_colours[] = {hex("#fffdf5"), hex("#ff8fc0"), hex("#ffc93a"),
                                    hex("#c8d2de"), hex("#6cc8ff"), hex("#b48aff")};
    const Colour heart_colours[] = {hex("#ff3b4e"), hex("#ff7fc4"), hex("#a066ff"), hex("#4cb8ff"),
                                    hex("#ff9a1f")};
    const Colour star_colours[] = {hex("#ffd23f"), hex("#3a7bff"), hex("#4fcf3a"), hex("#ff5cc8")};
    // Builds the drawing of item k in a group, and any group not named in the tests becomes stars.
    // The drawings returned copy their colour and seed, because the colour arrays here are gone by
    // the time they run.
    auto model_of = [&](const std::string& parent, int k) -> Draw {
        // The group's name length joins the seed, so the same k gives different patterns in
        // different groups: the second pearls use 2 * 19 + 6 = 44 and the second sprinkles 47.
        const uint32_t seed = static_cast<uint32_t>(k * 19 + parent.size());
        if (parent == "sprinkles") {
            const Colour c = kSprinkleColours[(k - 1) % 9];
            return [c, seed](cairo_t* cr, double w, double h) { rods(cr, w, h, c, seed); };
        }
        if (parent == "pearls") {
            const Colour c = pearl_colours[(k - 1) % 6];
            return [c, seed](cairo_t* cr, double w, double h) { pearls(cr, w, h, c, seed); };
        }
        if (parent == "hearts") {
            const Colour c = heart_colours[(k - 1) % 5];
            return [c](cairo_t* cr, double w, double h) {
                // A margin of 1.5 units on each side leaves room for the outline of the heart.
                fit_path(
                    cr, [](cairo_t* p) { heart(p, 0, 0, 1); }, 1.5, 1.5, w - 3, h - 3);
                fill_soft(cr, c, 0, h, 1.2);
                gloss(cr, w * 0.36, h * 0.3, w * 0.1, h * 0.06, 0.7);
            };
        }
        const Colour c = star_colours[(k - 1) % 4];
        return [c](cairo_t* cr, double w, double h) {
            star(cr, w / 2, h / 2 + 1, w / 2 - 1.5, w * 0.22);
            fill_soft(cr, c, 0, h, 1.2);
            star(cr, w / 2, h / 2 + 1, w * 0.18, w * 0.08);
            set(cr, alpha(pal::white, 0.45));
            cairo_fill(cr);
        };
    };
    for (const items::Entry& e : cat.step7.entries) {
        if (e.is_selector()) {
            // A selector has no parent to go by, so its own name serves as the group and the
            // group's first item becomes its picture.
            const Draw pic = model_of(e.name, 1);
            t[img(e.image_file_name)] = [pic](cairo_t* cr, double w, double h) {
                fitted(cr, w, h, 56, 56, 46, pic);
            };
            continue;
        }
        const Draw model = model_of(e.parent, e.id);
        t[img(e.model_file_name)] = model;
        t[img(e.image_file_name)] = item_icon(model, e.model_width, e.model_height, pal::pink, 84);
    }
}

void add_candies(Table& t, const items::Catalogue& cat) {
    // The three makers below turn an id into a drawing. Each draws into the shorter side less 2
    // units, which leaves a unit free around it, and each sends ids beyond its cases to the last
    // picture.
    auto sweet = [](int k) -> Draw {
        return [k](cairo_t* cr, double w, double h) {
            const double cx = w / 2, cy = h / 2, s = std::min(w, h) - 2;
            switch (k) {
                case 1:
                    lollipop(cr, cx, cy, s, pal::pink);
                    break;
                case 2:
                    wrapped_sweet(cr, cx, cy, s, pal::sky);
                    break;
                case 3:
                    gummy_bear(cr, cx, cy, s, hex("#ff4b4b"));
                    break;
                case 4:
                    jelly_beans(cr, cx, cy, s);
                    break;
                case 5:
                    marshmallow(cr, cx, cy, s);
                    break;
                case 6:
                    candy_cane(cr, cx, cy, s);
                    break;
                case 7:
                    gumdrop(cr, cx, cy, s, pal::green);
                    break;
                case 8:
                    macaron(cr, cx, cy, s, pal::mint);
                    break;
                default:
                    donut(cr, cx, cy, s, pal::pink);
                    break;
            }
        };
    };
    auto fruit = [](int k) -> Draw {
        return [k](cairo_t* cr, double w, double h) {
            const double cx = w / 2, cy = h / 2, s = std::min(w, h) - 2;
            switch (k) {
                case 1:
                    strawberry(cr, cx, cy, s);
                    break;
                case 2:
                    cherry(cr, cx, cy, s);
                    break;
                case 3:
                    blueberries(cr, cx, cy, s);
                    break;
                case 4:
                    citrus_slice(cr, cx, cy, s, hex("#ff8a1f"), hex("#ffae4a"));
                    break;
                case 5:
                    kiwi_slice(cr, cx, cy, s);
                    break;
                default:
                    raspberry(cr, cx, cy, s);
                    break;
            }
        };
    };
    auto chocolate = [](int k) -> Draw {
        return [k](cairo_t* cr, double w, double h) {
            const double cx = w / 2, cy = h / 2, s = std::min(w, h) - 2;
            switch (k) {
                case 1:
                    chocolate_square(cr, cx, cy, s);
                    break;
                case 2:
                    chocolate_heart(cr, cx, cy, s);
                    break;
                case 3:
                    bonbon(cr, cx, cy, s);
                    break;
                default:
                    chocolate_drop(cr, cx, cy, s);
                    break;
            }
        };
    };
    auto model_of = [&](const items::Entry& e) -> Draw {
        // Toys are looked up in the table while this function runs, so their art must be in it
        // before now. The other groups are drawn from scratch, and a parent that matches none of
        // the names counts as chocolate.
        if (e.parent == "toys") return still_toy(t, e.id);
        if (e.parent == "candies") return sweet(e.id);
        if (e.parent == "fruits") return fruit(e.id);
        return chocolate(e.id);
    };
    for (const items::Entry& e : cat.step8.entries) {
        if (e.is_selector()) {
            Draw pic;
            if (e.name == "toys") {
                // The toy selector borrows an existing toy drawing. Its copy goes into the new
                // drawing, and at() throws if that art has not been added yet.
                const Draw ball = t.at("img/toy31.png");
                pic = [ball](cairo_t* cr, double w, double h) { fitted(cr, w, h, 64, 64, 44, ball); };
            } else {
                // The chocolate selector shows the second piece, the heart, while sweets and
                // fruits show their first.
                const Draw first = e.name == "candies"  ? sweet(1)
                                   : e.name == "fruits" ? fruit(1)
                                                        : chocolate(2);
                pic = [first](cairo_t* cr, double w, double h) { fitted(cr, w, h, 50, 50, 46, first); };
            }
            t[img(e.image_file_name)] = pic;
            continue;
        }
        const Draw model = model_of(e);
        t[img(e.model_file_name)] = model;
        // Toys get a yellow spot and a larger fit of 96. Everything else gets a mint spot and 84.
        t[img(e.image_file_name)] =
            item_icon(model, e.model_width, e.model_height, e.toy ? pal::sun : pal::mint, e.toy ? 96 : 84);
    }
}

void add_cloths(Table& t, const items::Catalogue& cat) {
    for (const items::Entry& e : cat.step9.entries) {
        // The name picks the colour, and any name other than the first three gets yellow.
        const Colour c = e.name == "green"  ? pal::green
                         : e.name == "pink" ? pal::pink
                         : e.name == "blue" ? pal::sky
                                            : pal::sun;
        t[img(e.image_file_name)] = [c](cairo_t* cr, double w, double h) {
            // A folded square of the cloth.
            cairo_save(cr);
            rounded_rect(cr, w * 0.14, h * 0.14, w * 0.72, h * 0.72, 8);
            cairo_clip(cr);
            gingham(cr, 0, 0, w, h, c, 9);
            // The triangle covers the lower right half of the square and darkens it by a tenth,
            // which reads as the fold.
            cairo_move_to(cr, w * 0.14, h * 0.86);
            cairo_line_to(cr, w * 0.86, h * 0.14);
            cairo_line_to(cr, w * 0.86, h * 0.86);
            cairo_close_path(cr);
            set(cr, alpha(pal::black, 0.1));
            cairo_fill(cr);
            cairo_restore(cr);
            rounded_rect(cr, w * 0.14, h * 0.14, w * 0.72, h * 0.72, 8);
            set(cr, shade(c, 0.6));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        };
    }
}

}  // namespace

// Both the mask's drawing and its window in catalogue_images() take the shift from here. If just
// one of them applied it, the window would no longer surround the outline.
double mask_offset_y(int cutter) {
    // The workshop lays cutter 15's mask 2 units below the cutter (3 up on a piece moved 5 down),
    // so its outline is drawn 2 units higher on the mask to cut right under the cutter.
    return cutter == 15 ? -2 : 0;
}

// Lists the sized files of the catalogue under the same "img/" names that add_catalogue() uses for
// its drawings. A second pass then finds each cutter's mask and adds the window and flags that the
// other images do not get.
std::vector<assets::ImageEntry> catalogue_images() {
    const items::Catalogue& cat = items::catalogue();
    std::vector<assets::ImageEntry> out;
    for (const items::ImageFile& f : items::sized_image_files(cat)) {
        assets::ImageEntry e;
        e.file = img(f.file);
        e.w = f.width;
        e.h = f.height;
        out.push_back(e);
    }
    // The masks show their cutter's cookie outline, centred on the rolled sheet: the window is the
    // outline's box with a unit of smoothed edge around it.
    for (int m = 1; m <= cat.cutter_count(); ++m) {
        for (assets::ImageEntry& e : out) {
            if (e.file != img(mask_file(m))) continue;
            const items::Cookie& k = cat.cookie(1, m);
            // Dividing by 2.0 keeps the half unit when the difference is odd, just as the drawing
            // does. In a mask 320 wide, a cookie of 101 starts at 109.5.
            const double x0 = (e.w - k.image_width) / 2.0,
                         y0 = (e.h - k.image_height) / 2.0 + mask_offset_y(m);
            // Rounding down and taking one more unit covers the smoothed edge: 109.5 gives 108. A
            // cookie that touches the mask's border is held at 0.
            const int x = std::max(0, static_cast<int>(std::floor(x0)) - 1);
            const int y = std::max(0, static_cast<int>(std::floor(y0)) - 1);
            e.kind = assets::ImageKind::mask;
            e.outline = true;
            // The far edge is rounded up, widened by one and held within the image, and the start
            // is then subtracted. In the same example the end is 212 and the width 104.
            e.window = {x, y, std::min(e.w, static_cast<int>(std::ceil(x0 + k.image_width)) + 1) - x,
                        std::min(e.h, static_cast<int>(std::ceil(y0 + k.image_height)) + 1) - y};
        }
    }
    return out;
}

// Fills the table with the catalogue's drawings, replacing any entry already stored under the same
// name. The caller must have put the toy art of the eating step into it beforehand, since
// add_candies() reads those entries as it runs.
void add_catalogue(std::map<std::string, Draw>& t) {
    const items::Catalogue& cat = items::catalogue();
    add_cutters(t, cat);
    add_doughs(t, cat);
    add_bowls(t, cat);
    add_cookies(t, cat);
    add_plates(t, cat);
    add_icings(t, cat);
    add_sprinkles(t, cat);
    add_candies(t, cat);
    add_cloths(t, cat);
}

}  // namespace images
