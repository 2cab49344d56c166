/*
 * Draws the game's pictures as cairo vector art and lists them by file name. build() fills one
 * table that maps an output path to a function taking a cairo context, a width and a height, and
 * recipes() builds that table on first use and hands out a read-only reference. The drawing
 * functions hold no state of their own: they combine the shape and fill helpers of the paint
 * namespace, back to front, so the order of calls decides what covers what. Some sizes are
 * fractions of the given width and height and others are fixed pixels, so a picture keeps its look
 * only near the proportions it was laid out for. draw_game_banner and draw_game_card stay outside
 * the table because they also need the data of one game.
 */
#include "tools/images.hpp"

#include <cmath>
#include <string>

#include "tools/paint.hpp"

namespace images {
namespace {

using namespace paint;
// Cairo angles are in radians and grow from the positive x axis towards positive y, which is
// clockwise on screen. An arc from kPi to 1.5 * kPi is therefore the upper left quarter, and one
// from 0 to kPi bulges downwards.
constexpr double kPi = 3.14159265358979323846;

using Table = std::map<std::string, Draw>;

// ---- Buttons -------------------------------------------------------------------------------

// Adds the normal "_11" and pressed "_12" image of one button.
void button_pair(Table& t, const std::string& base, Shape shape, Colour colour, Icon normal,
                 Icon pressed_icon = Icon::none) {
    // Icon::none serves as "not given", so a pair cannot ask for an empty pressed face; passing
    // none simply repeats the normal icon.
    if (pressed_icon == Icon::none) pressed_icon = normal;
    for (const bool pressed : {false, true}) {
        const Icon ic = pressed ? pressed_icon : normal;
        // The outer lambda copies ic, colour, shape and pressed because it is stored in the table
        // and runs long after this loop has ended. The inner one may borrow by reference, since it
        // is created and handed over within a single drawing call. Assigning through operator[]
        // means that a second pair with the same base replaces the first.
        t[base + (pressed ? "_12.png" : "_11.png")] = [=](cairo_t* cr, double w, double h) {
            button(cr, w, h, ButtonStyle{colour, shape, pressed},
                   [&](double cx, double cy, double s) { icon(cr, ic, cx, cy, s); });
        };
    }
}

// A pill button with a caption.
void caption_button(cairo_t* cr, double w, double h, Colour c, bool pressed, const std::string& caption) {
    // The content callback receives the centre from button(), so the caption goes where an icon
    // would go. Its size s is ignored; the lettering is scaled from h and w instead, which keeps
    // captions equally large on buttons of equal height.
    button(cr, w, h, ButtonStyle{c, Shape::pill, pressed}, [&](double cx, double cy, double s) {
        text(cr, caption, cx, cy, h * 0.42, pal::white, alpha(shade(c, 0.45), 1), h * 0.09, w * 0.85);
    });
}

// ---- Title scene ---------------------------------------------------------------------------

void sunburst(cairo_t* cr, double cx, double cy, double r, Colour c, int rays) {
    // Rays and gaps are equally wide: the step is 2 * kPi / rays and a ray covers half of it. With
    // 18 rays the step is 20 degrees and a ray spans 10. The triangles are collected in one path
    // and filled once, so a single gradient runs through all of them.
    for (int i = 0; i < rays; ++i) {
        const double a0 = i * 2 * kPi / rays, a1 = a0 + kPi / rays;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
        cairo_line_to(cr, cx + r * std::cos(a1), cy + r * std::sin(a1));
        cairo_close_path(cr);
    }
    // The gradient fades to zero alpha at r, the same radius at which the triangles end, so their
    // straight outer edges do not show.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // cairo_set_source took its own reference to the pattern, so this drops only the creating one.
    // The other gradient code here follows the same sequence of create, add stops, set source,
    // paint, destroy; leaving out the last step would leak a pattern per drawing.
    cairo_pattern_destroy(p);
}

// Covers the whole area with opaque colour, so it has to be the first layer of a picture; anything
// painted earlier would disappear.
void sky(cairo_t* cr, double w, double h, Colour top, Colour bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Layers run from far to near: sky, rays, bubbles, counter, then the things standing on it.
// Heights on the counter hang on top, the y of its back edge, so moving that one value moves the
// whole still life.
void title_background(cairo_t* cr, double w, double h) {
    sky(cr, w, h, hex("#ffc8e1"), hex("#fff0d2"));
    sunburst(cr, w * 0.65, h * 0.45, h * 0.8, pal::white, 18);
    // Floating bubbles.
    Rng rng(5);
    for (int i = 0; i < 14; ++i) {
        // The three values are drawn in the order x, y, r, because declarators in one declaration
        // are evaluated from left to right. Changing that order, or moving the draws into function
        // arguments, where the order is unspecified, would change the picture although the seed
        // stays the same.
        const double x = rng.range(0, w), y = rng.range(0, h * 0.7), r = rng.range(6, 20);
        ellipse(cr, x, y, r, r);
        set(cr, alpha(pal::white, 0.35));
        cairo_fill(cr);
    }
    // A counter at the bottom with a bowl of dough, a rolling pin and cookies on a plate.
    const double top = h * 0.66;
    wood(cr, 0, top, w, h - top, hex("#d99a5b"), 26);
    // The light edge strip runs from top - 8 to top + 2, so it overlaps the wood by 2 pixels and
    // leaves no gap between counter and background.
    cairo_rectangle(cr, 0, top - 8, w, 10);
    fill_soft(cr, hex("#f7c27c"), top - 8, top + 2, 1);
    // The shadow must come before the bowl, which then covers its middle and leaves the rim of it
    // visible on the wood.
    shadow(cr, w * 0.2, top + 14, 50, 10, 0.3);
    bowl(cr, w * 0.2, top + 16, 96, 70, pal::sky, pal::dough);
    plate(cr, w * 0.55, top + 18, 72, 18, pal::pink);
    cookie(cr, w * 0.49, top + 6, 22, pal::dough, 5, 3);
    cookie(cr, w * 0.61, top + 2, 24, hex("#c98b52"), 5, 4);
    cookie(cr, w * 0.55, top + 16, 20, hex("#f7dca8"), 4, 5);
    sprinkles(cr, 0, h * 0.05, w, h * 0.55, 60, 9, 8);
}

void logo(cairo_t* cr, double w, double h) {
    // The logo is designed on a 192 x 190 canvas and scaled evenly to fit, so it is never
    // distorted. For a 384 x 190 image s is min(2, 1) = 1 and the translation centres it with 96
    // pixels free on either side. This lets the large and the small logo share one function.
    const double s = std::min(w / 192, h / 190);
    cairo_save(cr);
    cairo_translate(cr, (w - 192 * s) / 2, (h - 190 * s) / 2);
    cairo_scale(cr, s, s);
    shadow(cr, 96, 150, 80, 20, 0.25);
    cookie(cr, 96, 78, 62, pal::dough, 9, 21);
    // Pink icing drip on the cookie.
    cairo_new_sub_path(cr);
    // Traces the upper half of an ellipse from (42, 70) over (96, 24) to (150, 70). After
    // cairo_new_sub_path there is no current point, so the first cairo_line_to acts as a move and
    // no stray line leads in.
    for (int i = 0; i <= 60; ++i) {
        const double a = kPi + i * kPi / 60;
        cairo_line_to(cr, 96 + 54 * std::cos(a), 70 + 46 * std::sin(a));
    }
    // Returns from right to left along the dripping lower edge: x goes from 150 to 42 in steps of
    // 9 while y alternates between 74 and 84. Both ends have an even i and so y = 74, close to the
    // ends of the arc, and cairo_close_path joins the last short side.
    for (int i = 0; i <= 12; ++i) {
        const double x = 150 - i * 9, y = 70 + (i % 2 ? 14 : 4);
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    // The values 24 and 84 are the highest and lowest y of the icing outline above; change them
    // together with the loops.
    fill_soft(cr, pal::pink, 24, 84, 2);
    sprinkles(cr, 56, 36, 80, 30, 14, 17, 7);
    gloss(cr, 80, 40, 26, 8, 0.6);
    // Name on a ribbon.
    rounded_rect(cr, 6, 118, 180, 46, 23);
    fill_soft(cr, pal::rose, 118, 164, 2.5);
    text(cr, "Tavrello", 96, 140, 34, pal::white, shade(pal::rose, 0.5), 5, 172);
    text(cr, "cookie kitchen", 96, 177, 15, pal::ink, pal::white, 4);
    cairo_restore(cr);
}

// ---- Workshop backgrounds ------------------------------------------------------------------

void kitchen_wall(cairo_t* cr, double w, double h) {
    // The window is placed by fractions of w horizontally but by fixed pixels vertically, so the
    // wall can be made wider without harm, while a changed height leaves the window where it is.
    tiles(cr, 0, 0, w, h, hex("#fff3f6"), hex("#ffe0ea"), 30);
    // A window with a sunny sky.
    rounded_rect(cr, w * 0.32, 28, w * 0.36, 100, 12);
    fill_soft(cr, pal::white, 28, 128, 2);
    rounded_rect(cr, w * 0.34, 36, w * 0.32, 84, 8);
    fill_soft(cr, hex("#9fdcff"), 130, 36, 0);
    // The sun goes on after the pane and before the glazing bar, which therefore stays in front of
    // it.
    ellipse(cr, w * 0.42, 62, 14, 14);
    fill_ball(cr, pal::sun, w * 0.42, 62, 14, 0);
    // The bar is w * 0.01 wide and starts at w * 0.495, which centres it on w / 2.
    cairo_rectangle(cr, w * 0.495, 36, w * 0.01, 84);
    set(cr, pal::white);
    cairo_fill(cr);
}

// The cupboard is fixed at y 150 to 440, while the floor is measured from the bottom of the image.
// The floor is painted last, so for h below 510 it would begin above 440 and cover the foot of the
// cupboard.
void step1_background(cairo_t* cr, double w, double h) {
    kitchen_wall(cr, w, h);
    // The open cupboard that holds the shelves, with a scalloped pelmet on top.
    shadow(cr, w / 2, 300, w * 0.5, 160, 0.25);
    rounded_rect(cr, 14, 150, w - 28, 290, 14);
    fill_soft(cr, hex("#f0b77a"), 150, 440, 2);
    // The clip keeps the wood inside the rounded opening, which lies 12 pixels inside the cupboard
    // on all sides (162 + 266 = 428 against 440). The restore must follow straight after the wood,
    // since the pelmet and the floor lie outside the clipped area and would be cut off.
    cairo_save(cr);
    rounded_rect(cr, 26, 162, w - 52, 266, 8);
    cairo_clip(cr);
    wood(cr, 26, 162, w - 52, 266, hex("#c98752"), 33);
    cairo_restore(cr);
    // cairo_clip consumed the path, so the same outline is built again for the dark line around
    // the opening. Both calls need the same numbers.
    rounded_rect(cr, 26, 162, w - 52, 266, 8);
    set(cr, alpha(pal::black, 0.15));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Ten scallops share the width w - 28, and r is half of one share, so neighbours just touch.
    // With w = 328 they are 30 wide with r = 15. They are filled one at a time because the colour
    // alternates.
    for (int i = 0; i < 10; ++i) {
        const double x = 14 + i * (w - 28) / 10, r = (w - 28) / 20;
        cairo_move_to(cr, x, 140);
        cairo_line_to(cr, x + 2 * r, 140);
        cairo_line_to(cr, x + 2 * r, 152);
        // The arc runs from angle 0 to kPi, from the right end through the lowest point 152 + r to
        // the left end, continuing the line that has just come down the right side.
        cairo_arc(cr, x + r, 152, r, 0, kPi);
        cairo_close_path(cr);
        fill_soft(cr, i % 2 ? pal::white : pal::pink, 140, 152 + r, 1);
    }
    // The floor.
    cairo_rectangle(cr, 0, h - 70, w, 70);
    fill_soft(cr, hex("#e8b6d0"), h - 70, h, 0);
}

void counter_front(cairo_t* cr, double w, double h) {
    // The front starts at y = 12 although the counter edge above it reaches down to 16; the
    // overlap of 4 pixels avoids a gap at the rounded lower side of that edge.
    cairo_rectangle(cr, 0, 12, w, h - 12);
    fill_soft(cr, hex("#f0b77a"), 12, h, 1.5);
    // Starting at -4 and being 8 wider than the image pushes the rounded ends largely out of view,
    // so the edge looks as if it runs on past both sides.
    rounded_rect(cr, -4, 0, w + 8, 16, 6);
    fill_soft(cr, hex("#ffd9a8"), 0, 16, 1.5);
    // Each of the three panels gets a third of w - 28 and is inset by 4 on both sides. With w =
    // 328 a share is 100, the panel is 92 wide and the knob sits at x + 50, its middle.
    for (int i = 0; i < 3; ++i) {
        const double x = 14 + i * (w - 28) / 3;
        rounded_rect(cr, x + 4, 26, (w - 28) / 3 - 8, h - 34, 10);
        fill_soft(cr, hex("#ffc98f"), 26, h - 8, 1.5);
        ellipse(cr, x + (w - 28) / 6, 44, 6, 6);
        fill_ball(cr, pal::pink, x + (w - 28) / 6, 44, 6, 1);
    }
}

// The parts overlap in height on purpose of the joint: the upper board ends at 0.50 h and the
// front edge starts at 0.45 h, then the brackets start at 0.72 h, just inside the front edge that
// ends at 0.75 h. Changing one fraction alone can open a gap.
void shelf(cairo_t* cr, double w, double h) {
    shadow(cr, w / 2, h * 0.8, w * 0.48, h * 0.2, 0.25);
    rounded_rect(cr, 2, h * 0.22, w - 4, h * 0.28, 4);
    fill_soft(cr, hex("#ffd9a8"), h * 0.22, h * 0.5, 1.2);
    rounded_rect(cr, 2, h * 0.45, w - 4, h * 0.3, 4);
    fill_soft(cr, hex("#d98c4f"), h * 0.45, h * 0.75, 1.2);
    for (const double x : {w * 0.15, w * 0.85}) {
        cairo_move_to(cr, x - 6, h * 0.72);
        cairo_line_to(cr, x + 6, h * 0.72);
        cairo_line_to(cr, x, h * 0.98);
        cairo_close_path(cr);
        fill_soft(cr, hex("#b8733f"), h * 0.72, h, 1);
    }
}

void table_top(cairo_t* cr, double w, double h) {
    wood(cr, 0, 0, w, h, hex("#e7a968"), 38);
    // A faint white in the centre turns to a brown tint outwards. Cairo gradients extend their
    // last colour by default, so on a wide table the area farther than 0.7 h from the centre keeps
    // the full edge tint instead of ending in a visible ring.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, h * 0.2, w / 2, h / 2, h * 0.7);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.15);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.3, 0.15, 0, 0.25);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void oven_inside(cairo_t* cr, double w, double h) {
    sky(cr, w, h, hex("#5a2b1e"), hex("#3a1a12"));
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 10, w / 2, h / 2, h * 0.55);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.6, 0.2, 0.55);
    // The outer stop has zero alpha, and because the gradient continues with its last colour,
    // everything beyond 0.55 h from the centre keeps the plain brown beneath.
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.4, 0.1, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The oven walls: side rails and rivets.
    for (const double x : {12.0, w - 12}) {
        // Rivets sit at 40, 100, 160 and so on while y stays below h; a height of 480 gives eight,
        // the last at 460. The 12.0 in the list above must stay a double, because both entries of
        // such a braced list need the same type.
        for (double y = 40; y < h; y += 60) {
            ellipse(cr, x, y, 4, 4);
            fill_ball(cr, pal::steel, x, y, 4, 0.8);
        }
    }
    for (const double y : {70.0, h - 70}) {
        rounded_rect(cr, 0, y - 4, w, 8, 4);
        fill_soft(cr, shade(pal::steel, 0.8), y - 4, y + 4, 0.8);
    }
}

// Three nested rounded rectangles inset by 4, 18 and 26 make rim, well and paper. Each width and
// height subtracts twice its inset, so an inset must be changed in both places to keep the layers
// centred.
void oven_tray(cairo_t* cr, double w, double h) {
    shadow(cr, w / 2, h / 2 + 8, w * 0.52, h * 0.52, 0.4);
    rounded_rect(cr, 4, 4, w - 8, h - 8, 22);
    fill_soft(cr, hex("#9aa6b2"), 4, h - 4, 2);
    rounded_rect(cr, 18, 18, w - 36, h - 36, 14);
    fill_soft(cr, hex("#6f7b88"), h - 18, 18, 1.5);
    // Baking paper.
    rounded_rect(cr, 26, 26, w - 52, h - 52, 8);
    fill_soft(cr, hex("#fff6e6"), 26, h - 26, 1);
    // The highlight is centred at y = 12 and reaches 5 up and down, from 7 to 17, so it stays on
    // the metal rim between 4 and 18.
    gloss(cr, w / 2, 12, w * 0.4, 5, 0.6);
}

void oven_mitt(cairo_t* cr, double w, double h, Colour c, bool thumb_left) {
    const double cuff = h * 0.2;
    cairo_save(cr);
    // The mitt is drawn with its thumb on the left. For the other hand, the translation by w
    // followed by the scale of -1 maps x to w - x, so the thumb at 0.2 w lands at 0.8 w. The order
    // of the two calls matters: scaling first would move the mitt out of the image.
    if (!thumb_left) {
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    // Thumb, then the hand, then the cuff.
    ellipse(cr, w * 0.2, h * 0.45, w * 0.17, h * 0.16);
    fill_soft(cr, c, h * 0.3, h * 0.6, 2);
    cairo_move_to(cr, w * 0.22, h - cuff);
    cairo_line_to(cr, w * 0.22, h * 0.3);
    // The control points lie slightly above the image, but the curve itself does not: halfway
    // along, its y is (0.3 - 0.06 - 0.06 + 0.3) / 8 = 0.06 of h, which is the fingertip.
    cairo_curve_to(cr, w * 0.22, -h * 0.02, w * 0.94, -h * 0.02, w * 0.94, h * 0.3);
    cairo_line_to(cr, w * 0.94, h - cuff);
    cairo_close_path(cr);
    fill_soft(cr, c, 0, h - cuff, 2);
    // Quilting hearts.
    for (int i = 0; i < 3; ++i) {
        heart(cr, w * 0.58, h * (0.25 + i * 0.17), w * 0.18);
        set(cr, alpha(pal::white, 0.75));
        cairo_fill(cr);
    }
    // The cuff starts 2 pixels above the lower edge of the hand and is painted after it, so it
    // hides the straight cut.
    rounded_rect(cr, w * 0.16, h - cuff - 2, w * 0.84, cuff, 10);
    fill_soft(cr, pal::white, h - cuff, h, 2);
    cairo_restore(cr);
}

// ---- Oven parts -----------------------------------------------------------------------------

void glow(cairo_t* cr, double w, double h, Colour c) {
    // One colour is used at all three stops and only the alpha changes, from 0 to 0.85 and back.
    // The band therefore melts into whatever lies behind it at the top and bottom.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// ---- Toys -------------------------------------------------------------------------------------

void ladybug(cairo_t* cr, double x, double y, int pose) {
    // The figure stays within about 40 pixels below y: the antennae end at cy - 21, which is y +
    // 2, and the shell ends at cy + 16, which is y + 39. That keeps the poses of the sprite sheet,
    // placed 46 pixels apart, from touching.
    const double cx = x + 24, cy = y + 23;
    // Legs swing with the pose.
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set(cr, pal::ink);
    for (int side : {-1, 1}) {
        for (int i = 0; i < 3; ++i) {
            // The sign alternates from leg to leg and from side to side. In pose 0 the right legs
            // move by +3, -3, +3 and the left ones by -3, +3, -3; pose 2 reverses all six, and
            // pose 1 holds them straight as the step between.
            const double swing = (pose == 1 ? 0 : (pose == 0 ? 3 : -3)) * ((i % 2) ? -1 : 1) * side;
            const double ly = cy - 8 + i * 9;
            // Legs start 8 pixels from the middle line, a place the shell covers later, so their
            // inner ends need no shaping.
            cairo_move_to(cr, cx + side * 8, ly);
            cairo_line_to(cr, cx + side * 19, ly + swing);
        }
    }
    cairo_stroke(cr);
    // Head and antennae.
    ellipse(cr, cx, cy - 13, 8, 6);
    fill_ball(cr, hex("#3b2b2b"), cx, cy - 13, 8, 0.8);
    cairo_move_to(cr, cx - 3, cy - 17);
    cairo_line_to(cr, cx - 7, cy - 21);
    cairo_move_to(cr, cx + 3, cy - 17);
    cairo_line_to(cr, cx + 7, cy - 21);
    set(cr, pal::ink);
    cairo_stroke(cr);
    ellipse(cr, cx - 3, cy - 14, 2, 2);
    ellipse(cr, cx + 3, cy - 14, 2, 2);
    set(cr, pal::white);
    cairo_fill(cr);
    // Shell with spots; the wings open a little in pose 2.
    const double open = pose == 2 ? 2.5 : 0;
    for (int side : {-1, 1}) {
        // With closed wings each half reaches 2 pixels across the middle line (6 - 8 = -2). In
        // pose 2 the centre moves to 8.5 and the radius grows to 9, so the halves still overlap by
        // half a pixel each and no gap opens between them.
        ellipse(cr, cx + side * (6 + open), cy + 3, 8 + open * 0.4, 13);
        fill_ball(cr, pal::red, cx + side * 6, cy, 13, 1);
        for (int i = 0; i < 2; ++i) {
            ellipse(cr, cx + side * (6 + open), cy - 2 + i * 9, 2.6, 2.6);
            set(cr, hex("#2b1b1b"));
            cairo_fill(cr);
        }
    }
    // The dividing line goes on last, since it has to cover the place where the two wing halves
    // overlap.
    cairo_move_to(cr, cx, cy - 9);
    cairo_line_to(cr, cx, cy + 16);
    set(cr, hex("#2b1b1b"));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void xylophone(cairo_t* cr, double w, double h) {
    rounded_rect(cr, 2, h * 0.18, w - 4, h * 0.16, 4);
    fill_soft(cr, hex("#c98752"), h * 0.18, h * 0.34, 1);
    rounded_rect(cr, 2, h * 0.68, w - 4, h * 0.16, 4);
    fill_soft(cr, hex("#c98752"), h * 0.68, h * 0.84, 1);
    static const Colour bars[] = {pal::red, pal::orange, pal::sun, pal::green, pal::sky, pal::purple};
    for (int i = 0; i < 6; ++i) {
        // Every bar is shortened by another 0.035 h at both ends. The last one has an inset of
        // 0.175 h and so still reaches past the pins at 0.26 h and 0.76 h, which lie on the middle
        // of the two rails. The loop count has to match the six colours above.
        const double bw = (w - 16) / 6, x = 8 + i * bw, inset = i * h * 0.035;
        rounded_rect(cr, x + 1, 2 + inset, bw - 2, h - 4 - 2 * inset, 4);
        fill_soft(cr, bars[i], 2 + inset, h - 2 - inset, 1.2);
        for (const double y : {h * 0.26, h * 0.76}) {
            ellipse(cr, x + bw / 2, y, 1.6, 1.6);
            set(cr, pal::steel);
            cairo_fill(cr);
        }
    }
}

// The head is a ball as wide as the image is high, and the handle takes what is left, w - h - 2.
// The image must therefore be clearly wider than it is high.
void mallet(cairo_t* cr, double w, double h) {
    rounded_rect(cr, 2, h * 0.38, w - h - 2, h * 0.24, h * 0.12);
    fill_soft(cr, hex("#f0c27a"), h * 0.38, h * 0.62, 0.8);
    ellipse(cr, w - h / 2, h / 2, h / 2 - 1, h / 2 - 1);
    fill_ball(cr, pal::rose, w - h / 2, h / 2, h / 2, 1);
}

void beach_ball(cairo_t* cr, double w, double h) {
    // The radius comes from the width alone, so the image should be square or higher than wide;
    // otherwise the ball is cut off at the top and bottom.
    const double cx = w / 2, cy = h / 2, r = w / 2 - 2;
    static const Colour seg[] = {pal::red, pal::white, pal::sun, pal::white, pal::sky, pal::white};
    for (int i = 0; i < 6; ++i) {
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r, i * kPi / 3, (i + 1) * kPi / 3);
        cairo_close_path(cr);
        set(cr, seg[i]);
        cairo_fill(cr);
    }
    ellipse(cr, cx, cy, r, r);
    // The small inner circle is shifted to the upper left, which puts the light there. White fades
    // out at 0.7 of the way and black grows to 0.25 at the rim, so one gradient gives both
    // highlight and shade over the flat coloured segments.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.25);
    cairo_set_source(cr, p);
    // Preserving the path lets the same circle be stroked below as the outline.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, shade(pal::sky, 0.5));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // A white cap covers the point where the six segments meet, where their anti-aliased edges
    // would otherwise show.
    ellipse(cr, cx, cy, r * 0.14, r * 0.14);
    set(cr, pal::white);
    cairo_fill(cr);
}

// Painted from back to front: light cone, dome, the green figure, saucer, lamps. The saucer begins
// at cy - 0.06 h and so hides the lower part of the figure, which reaches down to cy + 0.06 h.
void ufo(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h * 0.55;
    cairo_move_to(cr, cx - w * 0.22, cy + h * 0.22);
    cairo_line_to(cr, cx + w * 0.22, cy + h * 0.22);
    cairo_line_to(cr, cx + w * 0.36, cy + h * 0.42);
    cairo_line_to(cr, cx - w * 0.36, cy + h * 0.42);
    cairo_close_path(cr);
    // The gradient starts at cy but the cone only at cy + 0.22 h, the lower edge of the saucer.
    // That is 52 percent of the way, so the cone begins with an alpha of about 0.33 rather than
    // 0.7 and fades to nothing at its foot.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy, 0, cy + h * 0.42);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.7, 1, 0.6, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.7, 1, 0.6, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    ellipse(cr, cx, cy - h * 0.08, w * 0.22, h * 0.2);
    fill_ball(cr, alpha(hex("#9fe9ff"), 0.95), cx, cy - h * 0.12, w * 0.22, 1.2);
    ellipse(cr, cx, cy - h * 0.02, w * 0.08, h * 0.08);
    fill_ball(cr, pal::green, cx, cy - h * 0.02, w * 0.08, 0.8);
    ellipse(cr, cx, cy + h * 0.08, w * 0.46, h * 0.14);
    fill_soft(cr, pal::purple, cy - h * 0.06, cy + h * 0.22, 1.5);
    // Five lamps stand 0.16 w apart around the middle. The outermost reach 0.32 w + 0.035 w =
    // 0.355 w, well inside the saucer's half width of 0.46 w.
    for (int i = -2; i <= 2; ++i) {
        ellipse(cr, cx + i * w * 0.16, cy + h * 0.1, w * 0.035, w * 0.035);
        fill_ball(cr, pal::sun, cx + i * w * 0.16, cy + h * 0.1, w * 0.035, 0);
    }
}

void phone(cairo_t* cr, double w, double h, bool on) {
    rounded_rect(cr, 3, 3, w - 6, h - 6, 9);
    fill_soft(cr, pal::pink, 3, h - 3, 1.5);
    // This outline is the path that the first fill_soft of either branch below paints. Nothing
    // that adds to the path may come between.
    rounded_rect(cr, 8, 12, w - 16, h * 0.55, 4);
    if (on) {
        fill_soft(cr, hex("#b6f0ff"), 12, 12 + h * 0.55, 1);
        heart(cr, w / 2, 12 + h * 0.27, 16);
        fill_soft(cr, pal::rose, 12, 12 + h * 0.4, 0.8);
        for (int i = 1; i <= 2; ++i) {
            // Arcs of radius 12 and 16 run over the top from -144 to -36 degrees. cairo_arc draws
            // a line from an existing current point to its start, so the new sub-path after the
            // first arc keeps the second from being joined to it.
            cairo_arc(cr, w / 2, 12 + h * 0.27, 8 + i * 4, -kPi * 0.8, -kPi * 0.2);
            cairo_new_sub_path(cr);
        }
        set(cr, alpha(pal::white, 0.9));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else {
        fill_soft(cr, hex("#3d3550"), 12, 12 + h * 0.55, 1);
    }
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The columns fall at 13, w / 2 and w - 13, so the keypad stays symmetrical at any
            // width.
            ellipse(cr, 13 + c * (w - 26) / 2, h * 0.75 + r * 9, 3, 3);
            fill_ball(cr, pal::white, 13 + c * (w - 26) / 2, h * 0.75 + r * 9, 3, 0.6);
        }
    }
}

void turntable_box(cairo_t* cr, double w, double h) {
    // A record-player case: the platter well on the left, a speaker and two knobs on the right.
    const double px = w / 2 - 6, py = h / 2 - 3;
    // The platter centre lies 6 pixels left of the middle, which frees a strip on the right for
    // the dots and knobs at w - 11. Its radius of 31 is fixed, so the image needs a width of about
    // 80 for the platter to clear the knobs.
    rounded_rect(cr, 2, 2, w - 4, h - 4, 12);
    fill_soft(cr, pal::purple, 2, h - 2, 1.5);
    rounded_rect(cr, 6, 6, w - 12, h - 12, 9);
    set(cr, alpha(pal::white, 0.25));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    ellipse(cr, px, py, 31, 31);
    fill_soft(cr, pal::steel, py + 31, py - 31, 1.2);
    ellipse(cr, px, py, 28, 28);
    set(cr, shade(pal::purple, 0.55));
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        ellipse(cr, w - 11, 14 + i * 6, 1.6, 1.6);
    }
    set(cr, alpha(pal::white, 0.7));
    cairo_fill(cr);
    for (int i = 0; i < 2; ++i) {
        ellipse(cr, w - 11, h - 14 - i * 11, 3.5, 3.5);
        fill_ball(cr, i ? pal::sun : pal::mint, w - 11, h - 14 - i * 11, 3.5, 0.6);
    }
}

void record(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = w / 2 - 1;
    ellipse(cr, cx, cy, r, r);
    fill_ball(cr, hex("#2b2b3a"), cx, cy, r, 1);
    set(cr, alpha(pal::white, 0.12));
    cairo_set_line_width(cr, 0.8);
    // Grooves fall at 0.45, 0.57, 0.69, 0.81 and 0.93 of r, between the label, which ends at 0.35,
    // and the rim. Stroking inside the loop empties the path, so no line connects one ring to the
    // next.
    for (double rr = r * 0.45; rr < r * 0.95; rr += r * 0.12) {
        cairo_arc(cr, cx, cy, rr, 0, 2 * kPi);
        cairo_stroke(cr);
    }
    ellipse(cr, cx, cy, r * 0.35, r * 0.35);
    fill_soft(cr, pal::pink, cy - r * 0.35, cy + r * 0.35, 0.8);
    // A light streak shows the turning.
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r * 0.95, -kPi * 0.35, -kPi * 0.2);
    cairo_close_path(cr);
    set(cr, alpha(pal::white, 0.25));
    cairo_fill(cr);
    ellipse(cr, cx, cy, 2, 2);
    set(cr, pal::white);
    cairo_fill(cr);
}

// The arm starts at the centre of the pivot disc and ends at h - 8, while the head begins at h -
// 11, so the pieces overlap and only the length between them changes with h.
void tone_arm(cairo_t* cr, double w, double h) {
    ellipse(cr, w / 2, 6, 5.5, 5.5);
    fill_ball(cr, pal::steel, w / 2, 6, 5.5, 0.8);
    rounded_rect(cr, w / 2 - 1.6, 6, 3.2, h - 14, 1.6);
    fill_soft(cr, pal::steel, 6, h, 0.6);
    rounded_rect(cr, w / 2 - 4, h - 11, 8, 10, 2);
    fill_soft(cr, pal::rose, h - 11, h - 1, 0.6);
}

void torch(cairo_t* cr, double w, double h) {
    rounded_rect(cr, w * 0.2, h * 0.25, w * 0.6, h * 0.72, 6);
    fill_soft(cr, pal::orange, h * 0.25, h, 1.5);
    cairo_move_to(cr, 1, 2);
    cairo_line_to(cr, w - 1, 2);
    cairo_line_to(cr, w * 0.8, h * 0.28);
    cairo_line_to(cr, w * 0.2, h * 0.28);
    cairo_close_path(cr);
    fill_soft(cr, pal::steel, 2, h * 0.28, 1.2);
    ellipse(cr, w / 2, 4, w / 2 - 2, 3);
    fill_soft(cr, hex("#fff7b0"), 1, 7, 0.8);
    rounded_rect(cr, w / 2 - 4, h * 0.45, 8, 12, 3);
    fill_soft(cr, pal::red, h * 0.45, h * 0.45 + 12, 0.8);
}

// The light leaves a 16 pixel wide opening at the bottom and spreads to the full width at y = 8.
// The gradient is given from h up to 0, so its first stop, the strong one, belongs to the bottom.
void beam(cairo_t* cr, double w, double h) {
    cairo_move_to(cr, w / 2 - 8, h);
    cairo_line_to(cr, 0, 8);
    cairo_curve_to(cr, w * 0.3, -4, w * 0.7, -4, w, 8);
    cairo_line_to(cr, w / 2 + 8, h);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, h, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.97, 0.6, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.97, 0.6, 0.1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Lengths are fixed pixels: the engine takes 2 to 52 and the wagons 56 to 96 and 102 to 142, so
// the image must be at least 142 high. The couplings reach from y - 6 to y + 1 and bridge the
// gaps. The engine is painted last and covers the front end of the first coupling.
void train(cairo_t* cr, double w, double h) {
    // Seen from above, heading up: the engine first, then two wagons.
    const Colour wagons[] = {pal::sky, pal::sun};
    for (int i = 0; i < 2; ++i) {
        const double y = 56 + i * 46;
        rounded_rect(cr, 2, y, w - 4, 40, 6);
        fill_soft(cr, wagons[i], y, y + 40, 1.5);
        rounded_rect(cr, 7, y + 6, w - 14, 28, 4);
        fill_soft(cr, shade(wagons[i], 1.3), y + 6, y + 34, 0.8);
        rounded_rect(cr, w / 2 - 2, y - 6, 4, 7, 1);
        set(cr, pal::ink);
        cairo_fill(cr);
    }
    rounded_rect(cr, 1, 2, w - 2, 50, 10);
    fill_soft(cr, pal::red, 2, 52, 1.5);
    rounded_rect(cr, 5, 30, w - 10, 18, 4);
    fill_soft(cr, hex("#3d3550"), 30, 48, 0.8);
    ellipse(cr, w / 2, 19, 6, 6);
    fill_ball(cr, hex("#3d3550"), w / 2, 19, 6, 1);
    ellipse(cr, w / 2, 5, 3, 2);
    set(cr, pal::sun);
    cairo_fill(cr);
}

void steam(cairo_t* cr, double w, double h) {
    // Only the first entry names std::tuple; it fixes the element type to which the bare braces
    // convert. The four circles are gathered in one path before the fill, so the cloud gets one
    // shading instead of four overlapping ones.
    for (const auto& [dx, dy, r] :
         {std::tuple{0.0, 0.0, 9.0}, {-6.0, 3.0, 7.0}, {6.0, 3.0, 7.0}, {0.0, -5.0, 7.0}}) {
        ellipse(cr, w / 2 + dx, h / 2 + dy, r, r);
    }
    fill_ball(cr, alpha(pal::white, 0.95), w / 2, h / 2, 12, 0);
}

// ---- Step 10 ------------------------------------------------------------------------------

void yum(cairo_t* cr, double w, double h) {
    // A speech bubble with "Mmm!".
    rounded_rect(cr, 6, 8, w - 12, h - 40, 40);
    cairo_move_to(cr, w * 0.3, h - 34);
    cairo_line_to(cr, w * 0.22, h - 6);
    cairo_line_to(cr, w * 0.46, h - 34);
    cairo_close_path(cr);
    fill_soft(cr, pal::white, 8, h - 6, 3);
    text(cr, "Mmm!", w / 2, h * 0.4, 50, pal::rose, pal::white, 6, w - 30);
    // Positions are fractions of the image but r is in pixels, so the stars keep their size while
    // they move with the bubble.
    for (const auto& [x, y, r] : {std::tuple{0.14, 0.2, 9.0}, {0.88, 0.24, 7.0}, {0.82, 0.66, 6.0}}) {
        star(cr, w * x, h * y, r, r * 0.45);
        fill_soft(cr, pal::sun, h * y - r, h * y + r, 1);
    }
}

void bite(cairo_t* cr, double w, double h) {
    // One bite: a rounded jaw whose upper edge bulges in three tooth marks, so the eaten cookie
    // shows a bitten rim rather than a cut.
    cairo_new_sub_path(cr);
    // A unit circle drawn under a scaled matrix becomes the jaw's ellipse. The matrix is restored
    // before the stroke, so the line keeps an even width, and the path survives the restore
    // because cairo does not save it with the graphics state.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.56);
    cairo_scale(cr, w * 0.42, h * 0.38);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    const double tooth = w * 0.15;
    // On a 100 x 100 image the jaw begins at y = 18 and the tooth circles at 26 - 15 = 11, so they
    // stand out above it. All arcs run in the same direction, so under cairo's default winding
    // rule the overlaps add up to one solid shape instead of leaving holes.
    for (double x : {w * 0.25, w * 0.5, w * 0.75}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, h * 0.26, tooth, 0, 2 * kPi);
    }
    set(cr, pal::black);
    cairo_fill_preserve(cr);
    // A half-clear band outside the anti-aliased edge softens it to a pixel or two.
    set(cr, alpha(pal::black, 0.45));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void crumb(cairo_t* cr, double w, double h, Colour c) {
    ellipse(cr, w / 2, h / 2, w / 2 - 0.5, h / 2 - 1);
    fill_ball(cr, c, w / 2, h / 2, w / 2, 0.6);
}

// ---- Match-3 ---------------------------------------------------------------------------------

void gem(cairo_t* cr, int kind, double w, double h) {
    // The size comes from w alone, so cells are expected to be square. build() asks for kinds 1 to
    // 5; 5 has no case of its own and takes the default branch, as would any other number.
    const double cx = w / 2, cy = h / 2, r = w / 2 - 4;
    shadow(cr, cx, cy + r * 0.85, r * 0.8, r * 0.2, 0.3);
    switch (kind) {
        case 1:  // chocolate-chip cookie
            cookie(cr, cx, cy, r, pal::dough, 6, 2);
            break;
        case 2:  // pink iced heart
            heart(cr, cx, cy + 2, r * 2.1);
            fill_soft(cr, hex("#d9985a"), cy - r, cy + r, 1.5);
            heart(cr, cx, cy + 1, r * 1.7);
            fill_soft(cr, pal::pink, cy - r, cy + r, 1);
            gloss(cr, cx - r * 0.3, cy - r * 0.35, r * 0.25, r * 0.12);
            break;
        case 3:  // lemon star
            star(cr, cx, cy + 1, r * 1.08, r * 0.55);
            fill_soft(cr, pal::sun, cy - r, cy + r, 1.5);
            star(cr, cx, cy + 1, r * 0.6, r * 0.3);
            set(cr, alpha(pal::white, 0.45));
            cairo_fill(cr);
            break;
        case 4:  // mint macaron
            // Lower shell, filling and upper shell are painted in that order. The upper shell
            // covers most of the cream, leaving a thin strip in the middle that widens towards the
            // sides, where the shell curves up.
            ellipse(cr, cx, cy + r * 0.35, r, r * 0.42);
            fill_soft(cr, pal::mint, cy, cy + r * 0.8, 1.2);
            rounded_rect(cr, cx - r * 0.9, cy - r * 0.1, r * 1.8, r * 0.3, r * 0.15);
            fill_soft(cr, pal::cream, cy - r * 0.1, cy + r * 0.2, 0.8);
            ellipse(cr, cx, cy - r * 0.3, r, r * 0.45);
            fill_soft(cr, pal::mint, cy - r * 0.75, cy + r * 0.1, 1.2);
            gloss(cr, cx - r * 0.2, cy - r * 0.5, r * 0.45, r * 0.14);
            break;
        default:  // blueberry donut
            treat(cr, "donut", cx, cy, r * 2.3, pal::sky);
            break;
    }
}

// A board cell; `sides` says which edges carry the frame (left, top) and whether the corner is round.
void grid_cell(cairo_t* cr, double w, double h, bool left, bool top) {
    // build() uses three combinations: left and top for the rounded corner, left alone for a
    // straight side, and neither for a plain inner cell that gets only the pale fill.
    const double r = (left && top) ? 14 : 3;
    rounded_rect(cr, 1, 1, w - 2, h - 2, 3);
    set(cr, alpha(pal::white, 0.45));
    cairo_fill(cr);
    if (left || top) {
        cairo_save(cr);
        set(cr, alpha(hex("#8a4fd8"), 0.95));
        if (left && top) {
            // The stroke is 5 wide and centred on 3, so it covers 0.5 to 5.5, which is why the
            // inner tint below starts at 5.5. The line rises to (3, 17), turns around the centre
            // (17, 17) and leaves at (17, 3) towards the right.
            cairo_move_to(cr, 3, h);
            cairo_line_to(cr, 3, r + 3);
            cairo_arc(cr, r + 3, r + 3, r, kPi, 1.5 * kPi);
            cairo_line_to(cr, w, 3);
        } else {
            cairo_move_to(cr, 3, 0);
            cairo_line_to(cr, 3, h);
        }
        cairo_set_line_width(cr, 5);
        // Butt caps end the line exactly at the edge of the cell, so the frames of neighbouring
        // cells meet without overlapping.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_stroke(cr);
        cairo_restore(cr);
        if (left && top) {
            rounded_rect(cr, 5.5, 5.5, w - 5.5, h - 5.5, r - 2);
        } else {
            cairo_rectangle(cr, 5.5, 0, w - 5.5, h);
        }
        set(cr, alpha(pal::white, 0.25));
        cairo_fill(cr);
    }
}

void dark_bar(cairo_t* cr, double w, double h) {
    // A radius of h / 2 - 1 is half of the drawn height h - 2, which makes the ends full half
    // circles. The 1 pixel inset leaves room for the outer half of the 2 pixel outline.
    rounded_rect(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
    set(cr, alpha(hex("#2a1640"), 0.7));
    cairo_fill_preserve(cr);
    set(cr, alpha(pal::white, 0.6));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void candy_background(cairo_t* cr, double w, double h) {
    sky(cr, w, h, hex("#b07cff"), hex("#ff8cc6"));
    Rng rng(13);
    for (int i = 0; i < 18; ++i) {
        // Each circle has a fill of its own, so overlapping ones add up and look lighter. As in
        // the title scene, the order of the random draws is part of the picture.
        const double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(20, 70);
        ellipse(cr, x, y, r, r);
        set(cr, alpha(pal::white, 0.1));
        cairo_fill(cr);
    }
    sprinkles(cr, 0, 0, w, h, 70, 29, 9);
}

void sparkle(cairo_t* cr, double w, double h, Colour c) {
    star(cr, w / 2, h / 2, w / 2 - 1, w * 0.12, 4);
    fill_soft(cr, c, 0, h, 0.8);
    ellipse(cr, w / 2, h / 2, w * 0.12, w * 0.12);
    set(cr, pal::white);
    cairo_fill(cr);
}

// ---- Puzzle frames -------------------------------------------------------------------------

// The window frame is a pink band of thickness 40 with a rounded outer corner.
void frame_band(cairo_t* cr, double w, double h, bool corner) {
    const Colour c = pal::pink;
    if (corner) {
        // The corner is a quarter disc around the lower right point, which is the inner side of
        // the frame. Its radius is w, so the piece has to be square.
        cairo_move_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_arc(cr, w, h, w, kPi, 1.5 * kPi);
        cairo_close_path(cr);
        cairo_pattern_t* p = cairo_pattern_create_radial(w, h, 0, w, h, w);
        // The stops mirror those of the straight piece below: here 1 is the outer rim and there it
        // is 0, so 0.7 here matches 0.3 there. At a thickness of 40 both put the clear pink 12
        // pixels from the outside. Change the two sets together, or corner and edge will not match
        // where they meet.
        cairo_pattern_add_color_stop_rgb(p, 0, 0.86, 0.36, 0.6);
        cairo_pattern_add_color_stop_rgb(p, 0.7, c.r, c.g, c.b);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.7, 0.3, 0.5);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        ellipse(cr, w * 0.6, h * 0.6, 4, 4);
        fill_ball(cr, pal::sun, w * 0.6, h * 0.6, 4, 0.6);
    } else {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.7, 0.3, 0.5);
        cairo_pattern_add_color_stop_rgb(p, 0.3, c.r, c.g, c.b);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.86, 0.36, 0.6);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

void tile_border(cairo_t* cr, double w, double h, bool corner) {
    set(cr, alpha(pal::white, 0.95));
    cairo_set_line_width(cr, 4);
    if (corner) {
        cairo_arc(cr, w, h, w - 2, kPi, 1.5 * kPi);
    } else {
        cairo_move_to(cr, 0, 2);
        cairo_line_to(cr, w, 2);
    }
    cairo_stroke(cr);
}

// ---- House ads ---------------------------------------------------------------------------------

void rating_star(cairo_t* cr, double x, double y, double fill) {
    star(cr, x + 10, y + 10.5, 9.5, 4.2);
    fill_soft(cr, hex("#c8c8d0"), y, y + 20, 0.8);
    // A full grey star lies beneath, and the gold one is clipped to the left 20 * fill pixels of
    // its box. A fill of 0.3 shows 6 pixels of gold, 0 gives an empty clip and only grey, and 1
    // shows the whole star.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, 20 * fill, 20);
    cairo_clip(cr);
    star(cr, x + 10, y + 10.5, 9.5, 4.2);
    fill_soft(cr, hex("#ffc531"), y, y + 20, 0.8);
    cairo_restore(cr);
}

void person(cairo_t* cr, double w, double h) {
    const Colour c = hex("#bfbfbf");
    ellipse(cr, w / 2, h * 0.3, w * 0.22, h * 0.22);
    set(cr, c);
    cairo_fill(cr);
    // The circle's centre lies on the lower edge and only its upper half is traced; cairo closes
    // an open path when filling, which gives the flat base of the shoulders. The grey set for the
    // head is still the current colour.
    cairo_arc(cr, w / 2, h, w * 0.42, kPi, 2 * kPi);
    cairo_fill(cr);
}

// Registers the drawings without running them. Stored functions may capture only by value, because
// the locals of this function are gone when they are called. Keys are unique, so a later
// assignment to the same name replaces the earlier drawing without any notice.
Table build() {
    Table t;
    // Shared pieces of the title scene.
    t["menu/crosspromotion_dot.png"] = [](cairo_t* cr, double w, double h) {
        ellipse(cr, w / 2, h / 2, w / 2 - 1.5, h / 2 - 1.5);
        fill_ball(cr, pal::pink, w / 2, h / 2, w / 2, 1.2);
    };
    t["zorbil_banner-vertical.png"] = [](cairo_t* cr, double w, double h) {
        rounded_rect(cr, 1, 1, w - 2, h - 2, 10);
        fill_soft(cr, pal::purple, 0, h, 1.5);
        sprinkles(cr, 0, 0, w, h, 20, 41, 6);
        text(cr, "Zorbil Games", w / 2, h / 2, 24, pal::white, shade(pal::purple, 0.5), 4);
    };
    t["menu/bg.png"] = title_background;
    t["menu/logo.png"] = logo;
    t["logo_small.png"] = logo;
    t["menu/privacy.png"] = [](cairo_t* cr, double w, double h) {
        caption_button(cr, w, h, pal::sky, false, "Privacy");
    };
    t["menu/crosspromotion_bg.png"] = [](cairo_t* cr, double w, double h) {
        // The panel runs 20 pixels past both sides and below the bottom of the image, so only its
        // upper edge with the last part of the rounded corners is seen.
        rounded_rect(cr, -20, 14, w + 40, h + 20, 26);
        set(cr, alpha(pal::white, 0.7));
        cairo_fill(cr);
        // A scalloped candy awning along the top.
        for (int i = 0; i < 12; ++i) {
            const double x = i * w / 12;
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x + w / 12, 0);
            cairo_line_to(cr, x + w / 12, 12);
            cairo_arc(cr, x + w / 24, 12, w / 24, 0, kPi);
            cairo_close_path(cr);
            fill_soft(cr, i % 2 ? pal::white : pal::pink, 0, 12 + w / 24, 0.8);
        }
    };
    t["menu/button_start.png"] = [](cairo_t* cr, double w, double h) {
        button(cr, w, h, ButtonStyle{pal::green, Shape::circle, false},
               [&](double cx, double cy, double s) { icon(cr, Icon::play, cx + s * 0.06, cy, s * 1.1); });
    };
    // The only pair with a different pressed icon: its "_12" picture shows note_off instead of a
    // pressed version of the same note.
    button_pair(t, "menu/button_sound", Shape::circle, pal::orange, Icon::note, Icon::note_off);
    t["menu/firstscreen_download_more.png"] = [](cairo_t* cr, double w, double h) {
        text(cr, "MORE GAMES", w / 2, h / 2, 10, pal::white, pal::rose, 2.2, w);
    };
    t["menu/crosspromotion_bg_2.png"] = [](cairo_t* cr, double w, double h) {
        caption_button(cr, w, h, pal::purple, false, "Zorbil Games");
    };

    // Workshop scenery.
    t["img/background1_1.png"] = step1_background;
    t["img/background2.png"] = table_top;
    t["img/oven_background.png"] = oven_inside;
    t["img/background1_2.png"] = counter_front;
    t["img/background1_3.png"] = shelf;
    t["img/background1_4.png"] = shelf;
    t["img/shadow_bg1_2.png"] = [](cairo_t* cr, double w, double h) {
        shadow(cr, w / 2, h / 2, w / 2, h / 2, 0.45);
    };
    t["img/shadow_w.png"] = [](cairo_t* cr, double w, double h) {
        shadow(cr, w / 2, h / 2, w / 2, h / 2, 0.22);
    };
    t["img/dough_shadow2.png"] = [](cairo_t* cr, double w, double h) {
        shadow(cr, w / 2, h / 2, w / 2, h / 2, 0.7);
    };
    // This key differs from the one before it only by an underscore, and the shadow is weaker, 0.4
    // instead of 0.7. They are two separate images.
    t["img/dough_shadow_2.png"] = [](cairo_t* cr, double w, double h) {
        shadow(cr, w / 2, h / 2, w / 2, h / 2, 0.4);
    };
    t["img/roller.png"] = [](cairo_t* cr, double w, double h) {
        const Colour woodc = hex("#f0c27a");
        // The handles take x from 2 to 92 and the same on the right, the spindle starts at 80 and
        // the barrel at 96. Painted in that order, the spindle runs over the handles and under the
        // barrel, and 4 pixels of it show between them.
        for (const double x : {2.0, w - 92}) {
            rounded_rect(cr, x, h * 0.32, 90, h * 0.36, h * 0.18);
            fill_soft(cr, pal::rose, h * 0.32, h * 0.68, 1.5);
        }
        rounded_rect(cr, 80, h * 0.42, w - 160, h * 0.16, 4);
        fill_soft(cr, shade(woodc, 0.8), h * 0.42, h * 0.58, 1);
        rounded_rect(cr, 96, 3, w - 192, h - 6, h * 0.22);
        fill_soft(cr, woodc, 3, h - 3, 2);
        gloss(cr, w / 2, h * 0.26, w * 0.27, h * 0.1, 0.6);
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, 120 + i * 5, h * (0.45 + i * 0.15));
            cairo_line_to(cr, w - 120 - i * 9, h * (0.45 + i * 0.15));
        }
        set(cr, alpha(shade(woodc, 0.7), 0.4));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    };
    t["img/flour1.png"] = [](cairo_t* cr, double w, double h) {
        // Creating the generator inside the recipe restarts it at each call, so the flour does not
        // depend on which pictures were drawn before.
        Rng rng(77);
        for (int i = 0; i < 90; ++i) {
            // The square root spreads the blobs evenly over the area. A draw of 0.25 gives d =
            // 0.5, so a quarter of them fall within half the radius, which holds a quarter of the
            // surface; without it they would crowd in the centre.
            const double a = rng.range(0, 2 * kPi), d = std::sqrt(rng.next());
            const double x = w / 2 + d * w * 0.45 * std::cos(a), y = h / 2 + d * h * 0.42 * std::sin(a);
            // Blobs shrink towards the rim: the factor falls from 1.2 in the centre to 0.2 at d =
            // 1, so it stays positive and the heap thins out.
            const double r = rng.range(4, 16) * (1.2 - d);
            ellipse(cr, x, y, r, r * 0.8);
            set(cr, alpha(pal::white, rng.range(0.25, 0.6)));
            cairo_fill(cr);
        }
    };
    t["img/oven_heater1.png"] = [](cairo_t* cr, double w, double h) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.35, 0.2, 0.2);
        cairo_pattern_add_color_stop_rgb(p, 0.35, 0.85, 0.3, 0.15);
        cairo_pattern_add_color_stop_rgb(p, 0.5, 1, 0.75, 0.35);
        cairo_pattern_add_color_stop_rgb(p, 0.65, 0.85, 0.3, 0.15);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.35, 0.2, 0.2);
        // The gradient spans the full height but only 0.3 h to 0.7 h is painted. The rod's edges
        // therefore show the colour at 0.3, about 86 percent of the way from the dark stop to the
        // red one.
        cairo_rectangle(cr, 0, h * 0.3, w, h * 0.4);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    t["img/oven_heater2.png"] = [](cairo_t* cr, double w, double h) { glow(cr, w, h, hex("#ff7a2a")); };
    t["img/oven_heater3.png"] = [](cairo_t* cr, double w, double h) { glow(cr, w, h, hex("#ffd24a")); };
    t["img/oven_gratings.png"] = [](cairo_t* cr, double w, double h) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.4, 0.42, 0.46);
        cairo_pattern_add_color_stop_rgb(p, 0.4, 0.9, 0.92, 0.95);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.35, 0.37, 0.4);
        rounded_rect(cr, w * 0.3, 0, w * 0.4, h, w * 0.2);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    t["img/oven_tray.png"] = oven_tray;
    t["img/oven_glove1.png"] = [](cairo_t* cr, double w, double h) { oven_mitt(cr, w, h, pal::rose, true); };
    t["img/oven_glove2.png"] = [](cairo_t* cr, double w, double h) { oven_mitt(cr, w, h, pal::pink, false); };
    const std::pair<const char*, Colour> cloths[] = {{"img/tablecloth_1.png", pal::green},
                                                     {"img/tablecloth_2.png", pal::pink},
                                                     {"img/tablecloth_3.png", pal::sky},
                                                     {"img/tablecloth_4.png", pal::sun}};
    for (const auto& [file, c] : cloths) {
        // c is copied into the lambda since the loop variable is gone when the cloth is drawn.
        // Capturing a structured binding like this needs C++20.
        t[file] = [c](cairo_t* cr, double w, double h) { gingham(cr, 0, 0, w, h, c, 24); };
    }

    // Toys.
    t["img/ladybug_UntitledSheet.png"] = [](cairo_t* cr, double w, double h) {
        // The poses are stacked from top to bottom at y = 2, 48 and 94, so the pose number is also
        // the index of the frame.
        for (int i = 0; i < 3; ++i) ladybug(cr, 2, 2 + 46 * i, i);
    };
    t["img/toy21.png"] = xylophone;
    t["img/toy22.png"] = mallet;
    t["img/toy31.png"] = beach_ball;
    t["img/toy41.png"] = ufo;
    t["img/toy51.png"] = [](cairo_t* cr, double w, double h) { phone(cr, w, h, false); };
    t["img/toy52.png"] = [](cairo_t* cr, double w, double h) { phone(cr, w, h, true); };
    t["img/toy61.png"] = turntable_box;
    t["img/toy62.png"] = record;
    t["img/toy63.png"] = tone_arm;
    t["img/toy71.png"] = torch;
    t["img/toy72.png"] = beam;
    t["img/toy81.png"] = train;
    t["img/toy82.png"] = steam;

    // Eating.
    t["mmm.png"] = yum;
    t["eat_shape.png"] = bite;
    t["colored_dot_1.png"] = [](cairo_t* cr, double w, double h) { crumb(cr, w, h, pal::dough); };
    t["colored_dot_2.png"] = [](cairo_t* cr, double w, double h) { crumb(cr, w, h, pal::choc); };

    // Workshop buttons, selector bar and popup.
    button_pair(t, "button_back", Shape::circle, pal::rose, Icon::back);
    button_pair(t, "button_next", Shape::circle, pal::green, Icon::next);
    button_pair(t, "button_minigame", Shape::rounded, pal::purple, Icon::puzzle);
    button_pair(t, "button_home", Shape::rounded, pal::sky, Icon::home);
    button_pair(t, "button_cookiecrush", Shape::circle, pal::orange, Icon::cookie);
    t["topmenu_bg.png"] = [](cairo_t* cr, double w, double h) {
        rounded_rect(cr, 1, 3, w - 2, h - 6, h / 2 - 3);
        fill_soft(cr, pal::pink, 3, h - 3, 1.5);
        rounded_rect(cr, 6, 8, w - 12, h - 16, h / 2 - 8);
        fill_soft(cr, pal::cream, h - 8, 8, 1);
    };
    for (const auto& [file, ic] :
         {std::pair{"topmenu_back_14.png", Icon::back}, {"topmenu_next_14.png", Icon::next}}) {
        t[file] = [ic](cairo_t* cr, double w, double h) { icon(cr, ic, w / 2, h / 2, w * 0.85, pal::rose); };
    }
    for (const bool pressed : {false, true}) {
        const std::string n = pressed ? "_12.png" : "_11.png";
        t["topmenu_icobg" + n] = [pressed](cairo_t* cr, double w, double h) {
            // The empty callback leaves the button face blank, giving a bare plate in both states
            // under the same "_11" and "_12" endings that button_pair uses.
            button(cr, w, h, ButtonStyle{hex("#ffe3f0"), Shape::circle, pressed},
                   [](double, double, double) {});
        };
        t["menu_icobg" + n] = [pressed](cairo_t* cr, double w, double h) {
            button(cr, w, h, ButtonStyle{hex("#fff9ef"), Shape::rounded, pressed},
                   [](double, double, double) {});
        };
    }
    t["menu_bg.png"] = [](cairo_t* cr, double w, double h) { panel(cr, 0, 0, w, h, pal::pink); };
    button_pair(t, "menu_close", Shape::circle, pal::red, Icon::close);
    button_pair(t, "menu_back", Shape::rounded, pal::orange, Icon::back);
    button_pair(t, "menu_next", Shape::rounded, pal::orange, Icon::next);

    // Match-3.
    for (int k = 1; k <= 5; ++k) {
        t["cookiecrush_" + std::to_string(k) + ".png"] = [k](cairo_t* cr, double w, double h) {
            gem(cr, k, w, h);
        };
    }
    t["cookiecrush_grid_corner.png"] = [](cairo_t* cr, double w, double h) {
        grid_cell(cr, w, h, true, true);
    };
    t["cookiecrush_grid_out.png"] = [](cairo_t* cr, double w, double h) { grid_cell(cr, w, h, true, false); };
    t["cookiecrush_grid_in.png"] = [](cairo_t* cr, double w, double h) { grid_cell(cr, w, h, false, false); };
    t["cookiecrush_bg.png"] = candy_background;
    t["cookiecrush_black_bar.png"] = dark_bar;
    t["cookiecrush_coin_bar.png"] = dark_bar;
    t["cookiecrush_icon_score.png"] = [](cairo_t* cr, double w, double h) {
        icon(cr, Icon::star, w / 2, h / 2, w);
    };
    t["cookiecrush_icon_score_t.png"] = [](cairo_t* cr, double w, double h) {
        icon(cr, Icon::star, w / 2, h / 2, w);
    };
    t["cookiecrush_icon_hi-score_t.png"] = [](cairo_t* cr, double w, double h) {
        trophy(cr, w / 2, h / 2, h - 1);
    };
    t["dovanel_coin_1.png"] = [](cairo_t* cr, double w, double h) { coin(cr, w / 2, h / 2, w / 2 - 0.5); };
    t["dovanel_coin_1_t.png"] = [](cairo_t* cr, double w, double h) { coin(cr, w / 2, h / 2, w / 2 - 0.5); };
    button_pair(t, "cookiecrush_pause_button", Shape::rounded, pal::sky, Icon::pause);
    t["pelmo_window_1.png"] = [](cairo_t* cr, double w, double h) { panel(cr, 0, 0, w, h, pal::purple); };
    button_pair(t, "menu_close_blue", Shape::circle, pal::blue, Icon::close);
    t["pelmo_icon-pause.png"] = [](cairo_t* cr, double w, double h) {
        ellipse(cr, w / 2, h / 2, h / 2 - 1, h / 2 - 1);
        fill_ball(cr, pal::sun, w / 2, h / 2, h / 2, 1.5);
        icon(cr, Icon::pause, w / 2, h / 2, h * 0.55);
    };
    button_pair(t, "pelmo_button-exit", Shape::rounded, pal::rose, Icon::home);
    button_pair(t, "pelmo_button-play", Shape::rounded, pal::green, Icon::play);
    t["effect_star_1.png"] = [](cairo_t* cr, double w, double h) {
        star(cr, w / 2, h / 2 + 1, w / 2 - 1, w * 0.22);
        fill_soft(cr, pal::sun, 0, h, 1);
    };
    t["effect_star_2.png"] = [](cairo_t* cr, double w, double h) { sparkle(cr, w, h, hex("#ffe27a")); };
    t["cookiecrush_mask.png"] = [](cairo_t* cr, double w, double h) {
        // Luminance mask: black hides, the white window shows the 26 x 26 coin.
        set(cr, pal::black);
        cairo_paint(cr);
        set(cr, pal::white);
        // The window covers x 3 to 29 and y 31 to 57 in fixed pixels, so it does not follow w and
        // h; the mask fits only at the size it was measured for.
        cairo_rectangle(cr, 3, 31, 26, 26);
        cairo_fill(cr);
    };

    // Slide puzzle.
    t["promotion_bg.png"] = [](cairo_t* cr, double w, double h) {
        cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 20, w / 2, h / 2, h * 0.6);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.35, 0.15, 0.4, 0.55);
        // Beyond 0.6 h from the centre the last stop continues, so the corners stay at an alpha of
        // 0.8 and the middle is the most transparent part.
        cairo_pattern_add_color_stop_rgba(p, 1, 0.12, 0.04, 0.16, 0.8);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    t["tile_corner_1.png"] = [](cairo_t* cr, double w, double h) { tile_border(cr, w, h, true); };
    t["tile_edge_1.png"] = [](cairo_t* cr, double w, double h) { tile_border(cr, w, h, false); };
    t["window_corner_1.png"] = [](cairo_t* cr, double w, double h) { frame_band(cr, w, h, true); };
    t["window_edge_1.png"] = [](cairo_t* cr, double w, double h) { frame_band(cr, w, h, false); };
    t["window_main_1.png"] = [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        set(cr, pal::cream);
        cairo_fill(cr);
    };
    const char* sizes[] = {"2x3", "3x4", "4x5"};
    for (int level = 1; level <= 3; ++level) {
        // The level number and the variant digit end up next to each other: level 2 gives
        // "minigame_button_21.png" for normal, "_23.png" for pressed and "_24.png" for the orange
        // one with a star. The loop bound must match the number of captions in sizes.
        const std::string base = "minigame_button_" + std::to_string(level);
        const std::string caption = sizes[level - 1];
        t[base + "1.png"] = [caption](cairo_t* cr, double w, double h) {
            caption_button(cr, w, h, pal::sky, false, caption);
        };
        t[base + "3.png"] = [caption](cairo_t* cr, double w, double h) {
            caption_button(cr, w, h, pal::sky, true, caption);
        };
        t[base + "4.png"] = [caption](cairo_t* cr, double w, double h) {
            caption_button(cr, w, h, pal::orange, false, caption);
            star(cr, w - 10, 9, 7, 3);
            fill_soft(cr, pal::sun, 2, 16, 1);
        };
    }

    // House ads and banners.
    t["lib_ads/lib_ads_banner.png"] = [](cairo_t* cr, double w, double h) {
        sky(cr, w, h, hex("#3d2a55"), hex("#24163a"));
        // The 57 dashes are 5 wide and 10 apart and so end at x = 565 whatever w is; a wider
        // banner would need more of them.
        for (int i = 0; i < 57; ++i) {
            cairo_rectangle(cr, i * 10, 0, 5, 4);
        }
        set(cr, alpha(pal::pink, 0.9));
        cairo_fill(cr);
    };
    t["lib_ads/lib_ads_zorbil/star_rate.png"] = [](cairo_t* cr, double w, double h) {
        // A column of eleven stars, 24 pixels apart, filled from 0 to 1 in tenths. For k = 4 the
        // star is at y = 74 with a fill of 0.3. Dividing by 10.0 matters, as integer division
        // would give 0 for all but the last.
        for (int k = 1; k <= 11; ++k) rating_star(cr, 2, 2 + 24 * (k - 1), (k - 1) / 10.0);
    };
    t["lib_ads/lib_ads_zorbil/person_icon.png"] = person;

    // Cross-promotion and consent.
    t["cross_v2/more_zorbil_games.png"] = [](cairo_t* cr, double w, double h) {
        text(cr, "MORE ZORBIL GAMES", w / 2, h / 2, 9, pal::white, pal::rose, 2, w);
    };
    t["cross_v2/arrow.png"] = [](cairo_t* cr, double w, double h) {
        button(cr, w, h, ButtonStyle{pal::pink, Shape::circle, false},
               [&](double cx, double cy, double s) { icon(cr, Icon::back, cx, cy, s); });
    };
    t["cross_v2/arrow_squeezed.png"] = [](cairo_t* cr, double w, double h) {
        // Made by hand instead of through button_pair, because the name does not use its endings
        // and the icon is also reduced to 0.85 here.
        button(cr, w, h, ButtonStyle{pal::pink, Shape::circle, true},
               [&](double cx, double cy, double s) { icon(cr, Icon::back, cx, cy, s * 0.85); });
    };
    t["images/gdpr_notice/cancel.png"] = [](cairo_t* cr, double w, double h) {
        ellipse(cr, w / 2, h / 2, w / 2 - 1, h / 2 - 1);
        set(cr, alpha(pal::white, 0.9));
        cairo_fill(cr);
        icon(cr, Icon::close, w / 2, h / 2, w * 0.75, hex("#555566"));
    };
    t["promotion-menu_bg.png"] = [](cairo_t* cr, double w, double h) {
        // The panel starts at 14 to leave room for the bow, whose loops reach from 3 to 25 and so
        // sit across its upper edge.
        panel(cr, 0, 14, w, h - 14, pal::sky);
        // A gift bow on top.
        for (const int side : {-1, 1}) {
            ellipse(cr, w / 2 + side * 16, 14, 16, 11);
            fill_soft(cr, pal::rose, 3, 25, 1.5);
        }
        ellipse(cr, w / 2, 15, 8, 8);
        fill_ball(cr, pal::rose, w / 2, 15, 8, 1.5);
    };
    t["promotion_loading.png"] = [](cairo_t* cr, double w, double h) {
        rounded_rect(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
        set(cr, alpha(hex("#2a1640"), 0.7));
        cairo_fill(cr);
        text(cr, "Loading...", w / 2, h / 2, 12, pal::white, pal::white, 0, w - 8);
    };

    // The item catalogue's cutters, doughs, cookies, plates, icings, decorations and toys.
    add_catalogue(t);
    return t;
}

}  // namespace

const std::map<std::string, Draw>& recipes() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe. The returned reference stays valid until the program ends, and being const it
    // keeps callers from adding entries.
    static const Table table = build();
    return table;
}

void draw_game_banner(cairo_t* cr, double w, double h, const assets::Game& game) {
    const Colour c = hex(game.colour.c_str());
    rounded_rect(cr, 1, 1, w - 2, h - 2, 12);
    fill_soft(cr, c, 1, h - 1, 1.5);
    // The length of the id serves as the seed, so a game gets the same sprinkles each time, while
    // two ids of equal length share a pattern.
    sprinkles(cr, 0, 0, w, h, 14, static_cast<uint32_t>(game.app_id.size()), 5);
    ellipse(cr, 30, h / 2, 24, 24);
    set(cr, alpha(pal::white, 0.85));
    cairo_fill(cr);
    treat(cr, game.motif, 30, h / 2, 44, shade(c, 1.2));
    text(cr, game.app_name, 118, h / 2, 20, pal::white, shade(c, 0.5), 3.5, 130);
    // The button is measured from the right edge and runs from w - 62 to w - 8, with its caption
    // in the middle at w - 35. Picture and name are measured from the left, so a narrower banner
    // pushes the button towards the name.
    rounded_rect(cr, w - 62, h / 2 - 13, 54, 26, 13);
    fill_soft(cr, pal::green, h / 2 - 13, h / 2 + 13, 1.2);
    text(cr, "PLAY", w - 35, h / 2, 12, pal::white, shade(pal::green, 0.5), 2);
}

void draw_game_card(cairo_t* cr, double w, double h, const assets::Game& game) {
    const Colour c = hex(game.colour.c_str());
    rounded_rect(cr, 2, 2, w - 4, h - 4, 18);
    fill_soft(cr, c, 2, h - 2, 2);
    // The picture field is a square with sides of w - 16, and the name lines follow at w + 2 and w
    // + 20. The height must therefore exceed the width by enough for two lines.
    rounded_rect(cr, 8, 8, w - 16, w - 16, 14);
    fill_soft(cr, pal::cream, 8, w - 8, 1);
    treat(cr, game.motif, w / 2, w / 2, w * 0.66, shade(c, 1.15));
    const auto space = game.app_name.find(' ');
    const std::string first = game.app_name.substr(0, space);
    // The name is split at its first space: "Berry Cake Shop" becomes "Berry" and "Cake Shop".
    // Without a space, find returns npos; substr(0, npos) above then gives the whole name, but
    // npos + 1 wraps to 0 and would repeat it on the second line, hence the check.
    const std::string second = space == std::string::npos ? "" : game.app_name.substr(space + 1);
    text(cr, first, w / 2, w + 2, 15, pal::white, shade(c, 0.5), 3, w - 10);
    if (!second.empty()) text(cr, second, w / 2, w + 20, 15, pal::white, shade(c, 0.5), 3, w - 10);
}

}  // namespace images
