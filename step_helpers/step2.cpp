/*
 * Lets the player roll a ball of dough into a sheet by dragging a rolling pin over it. Entering
 * the step lays the sheet, the ball and the pin into the cookie group; drags move the pin, and
 * strokes over the ball go to dough_transform, which grows both doughs, fades the ball and finally
 * marks the rolling as done. Lifting the finger after that moves the workshop on. The Rolling and
 * Pin records in the workshop's visit are shared by all these functions and start afresh on each
 * entry.
 */
#include "step_helpers/step2.hpp"

#include <cmath>
#include <optional>

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "platform/core.hpp"
#include "platform/input.hpp"
#include "platform/transition.hpp"
#include "step_helpers/step3.hpp"
#include "step_helpers/step_common.hpp"
#include "toolkit/mathlib.hpp"
#include "workshop/game.hpp"
#include "workshop/items.hpp"

namespace step2 {

namespace {

using platform::GroupPtr;
using platform::ImagePtr;
using platform::ObjectPtr;
namespace display = platform::display;

constexpr double kSheetStartScale = 0.45;
constexpr double kCountedStroke = 20;  // strokes of this length or less change nothing
constexpr double kBallFade = 0.15;

// The step's state in the current visit; the step runs only inside the workshop, so there is one.
State& state() {
    return game::workshop()->step2;
}

using step_common::image;

// A group holding a shadow under an image, both centred on the group's origin.
GroupPtr shadowed(const std::string& shadow, double sw, double sh, const std::string& file, double w,
                  double h) {
    auto g = display::newGroup();
    image(g, shadow, sw, sh);
    image(g, file, w, h);
    return g;
}

void drop(ObjectPtr object) {
    if (object) object->removeSelf();
}

// Strict overlap of two axis-aligned boxes.
bool overlap(const platform::Bounds& a, const platform::Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

// At most one roll sound at a time; its end frees the slot.
void play_roll_sound() {
    Rolling& r = state().rolling;
    // Channel 0 means that no roll sound is playing.
    if (r.roll_channel != 0) return;
    const char* name = platform::random().range(1, 2) == 1 ? "sound1" : "sound2";
    // The sound can outlast the visit, so its end callback holds the workshop weakly and does
    // nothing once that is gone.
    std::weak_ptr<game::Workshop> visit = game::workshop();
    r.roll_channel = playSound(name, 0, 0, [visit] {
        if (auto w = visit.lock()) w->step2.rolling.roll_channel = 0;
    });
}

void pin_moved(const platform::TouchEvent& ev) {
    State& s = state();
    Rolling& r = s.rolling;
    r.roller->x = ev.x - s.pin._offsetX;
    r.roller->y = ev.y - s.pin._offsetY;
    if (!r.dough_small || !overlap(r.roller->contentBounds(), r.dough_small->contentBounds())) return;
    mathlib::Point finger{ev.x, ev.y};
    // Strokes are measured from the anchor, which moves only when a stroke counts. Short moves
    // therefore add up: after 12 the anchor stays, and another 12 in the same direction makes 24,
    // which is over 20 and counts.
    if (!s.pin.anchor) s.pin.anchor = finger;
    double d = mathlib::lengthOf(*s.pin.anchor, finger);
    if (d <= kCountedStroke) return;
    dough_transform(d);
    s.pin.anchor = finger;
}

bool roller_touch(const platform::TouchEvent& ev) {
    State& s = state();
    ImagePtr pin = s.rolling.roller;
    if (!pin) return true;
    if (ev.phase == "began") {
        // The offset keeps the pin from jumping to the finger, and the focus ties the touch to the
        // pin; moves of a touch without that focus are ignored.
        s.pin._offsetX = ev.x - pin->x;
        s.pin._offsetY = ev.y - pin->y;
        platform::input::set_focus(pin, ev.id);
    } else if (ev.phase == "moved") {
        if (platform::input::focus(ev.id) == pin) pin_moved(ev);
    } else if (ev.phase == "ended" || ev.phase == "cancelled") {
        platform::input::set_focus(nullptr, ev.id);
        // The step ends on release, not when the dough is finished, so the pin isn't taken away in
        // mid-drag.
        if (s.rolling.done) game::next_step();
    }
    return true;
}

void enter() {
    State& s = state();
    auto w = game::workshop();
    if (!w) return;
    // A roll sound still playing keeps its slot.
    int playing = s.rolling.roll_channel;
    // This reset must come before the loaders, because load_large_dough and load_roller store
    // their images in it.
    s.rolling = Rolling{};
    s.rolling.roll_channel = playing;
    s.pin = Pin{};
    const game::CookieState& c = w->cookie_state;
    int dough = c.dough.value_or(1);
    GroupPtr sheet = load_large_dough(dough);
    GroupPtr ball = load_small_dough(dough);
    for (const GroupPtr& g : {sheet, ball}) {
        w->layers.cookie_group->insert(g);
        g->x = c.x;
        g->y = c.y;
    }
    sheet->xScale = sheet->yScale = kSheetStartScale;
    sheet->alpha = 1;
    s.rolling.dough_small = ball;
    ImagePtr pin = load_roller();
    w->layers.cookie_group->insert(pin);
    s.roller_event = pin->addTouchListener(roller_touch);
}

void exit() {
    State& s = state();
    if (s.rolling.roller && s.roller_event) s.rolling.roller->removeTouchListener(*s.roller_event);
    s.roller_event.reset();
    destroy_assets();
}

}  // namespace

GroupPtr load_small_dough(int dough) {
    const items::Dough& d = items::catalogue().dough_of(dough);
    auto ball = shadowed("dough_shadow2.png", 166, 166, d.small_dough, items::small_dough_width,
                         items::small_dough_height);
    // Child 1 is the shadow, which shadowed inserts first.
    ball->child(1)->alpha = 0.3;
    return ball;
}

GroupPtr load_large_dough(int dough) {
    const items::Dough& d = items::catalogue().dough_of(dough);
    auto sheet = shadowed("dough_shadow_2.png", 320, 308, d.large_dough, items::large_dough_width,
                          items::large_dough_height);
    state().rolling.dough_large = sheet;
    return sheet;
}

ImagePtr load_roller() {
    auto pin = image(nullptr, "roller.png", 456, 104);
    pin->rotation = 15;
    pin->x = -50;
    pin->y = utils::calcY(600);
    platform::transition::Params slide;
    slide.to = {{"x", 100}, {"y", utils::calcY(370)}};
    slide.time = 600;
    platform::transition::to(pin, slide);
    state().rolling.roller = pin;
    return pin;
}

// Clearing the pointers lets roller_touch and dough_transform return early afterwards, and makes a
// repeated call harmless.
void destroy_assets() {
    Rolling& r = state().rolling;
    drop(r.roller);
    drop(r.dough_small);
    drop(r.dough_large);
    r.roller = nullptr;
    r.dough_small = r.dough_large = nullptr;
}

ObjectPtr background_helper(game::CookieState& c) {
    const auto& m = display::metrics();
    auto art = display::newGroup();
    // The next step's background goes in first so that the flour lies over it.
    art->insert(step3::background_helper(c));
    auto flour = display::newImage(art, settings::img_folder + "flour1.png");
    flour->x = m.contentCenterX;
    flour->y = m.contentCenterY;
    return art;
}

void dough_transform(double d) {
    Rolling& r = state().rolling;
    if (!r.dough_small || !r.dough_large) return;
    // A stroke of 100 adds 0.07 to the sheet's scale and 0.0125 to the ball's. Growth stops once
    // the sheet is past 1; the next counted stroke then sets `done` and plays the success sound,
    // once.
    if (r.dough_large->xScale <= 1) {
        play_roll_sound();
        r.small_counter += 0.02 * d / 160;
        r.large_counter += 0.07 * d / 100;
        r.dough_small->xScale = r.dough_small->yScale = r.small_counter;
        r.dough_large->xScale = r.dough_large->yScale = r.large_counter;
    } else if (!r.done) {
        r.done = true;
        playSound("success");
    }
    // Fades towards a floor near 0.0175: the ball never quite vanishes.
    if (r.dough_small->alpha > 0) r.dough_small->alpha = std::pow(r.dough_small->alpha - kBallFade, 2);
}

const Rolling& rolling() {
    // Outside the workshop callers get this constant, untouched record. Otherwise the reference
    // points into the visit and must not be kept beyond it.
    static const Rolling kNone;
    auto w = game::workshop();
    return w ? w->step2.rolling : kNone;
}

void install() {
    game::on_step_enter("step2", enter);
    game::on_step_exit("step2", exit);
    game::set_step_builder("step2", {[] {}, background_helper});
}

}  // namespace step2
