/*
 * Lets the player cut a cookie out of the rolled dough: enter draws the sheet through step2,
 * choose_cutter lays a cutter on it, a touch on the cutter puts a masked copy of the sheet in its
 * place, and step timers then bring up the next button. The cutter, its listener, the piece and
 * the cookie parts made last sit in one State inside the workshop, so state() needs a running
 * visit. load_cookie and destroy_cookie work on that same State when the oven step calls them.
 */
#include "step_helpers/step3.hpp"

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "platform/core.hpp"
#include "step_helpers/step2.hpp"
#include "step_helpers/step_common.hpp"
#include "workshop/game.hpp"
#include "workshop/items.hpp"
#include "workshop/touch_module.hpp"

namespace step3 {

namespace {

using platform::GroupPtr;
using platform::ImagePtr;
using platform::ObjectPtr;
namespace display = platform::display;

// choose_cutter subtracts this from the list index to get the model number, so index 5 is model 1
// and index 19 is model 15.
constexpr int kCategories = 4;  // the cutter categories stand first in the step-3 list
constexpr double kHintDelay = 400;
// Measured from the touch, the piece's tween starts at about 67 ms and cut_done runs at about 267
// ms, once the 200 ms of kPieceTime are over.
constexpr double kPieceDelay = 200.0 / 3;
constexpr double kPieceTime = 200;
// Cutter 15's mask and piece sit a little off its outline.
constexpr int kShiftedModel = 15;
constexpr double kShiftedMaskY = -3, kShiftedImageY = 5;

// The step's state in the current visit; the step runs only inside the workshop, so there is one.
State& state() {
    return game::workshop()->step3;
}

using step_common::image;

using step_common::drop;

void scale_to(const ObjectPtr& o, double scale, double time, const char* easing = "outQuad") {
    platform::transition::Params p;
    p.to = {{"xScale", scale}, {"yScale", scale}};
    p.time = time;
    p.transition = easing;
    game::step_tween(o, p);
}

// A weak pointer can still lock after the group left the display, because cookie_state.image also
// holds the piece; hence the check of removed() on top of the null check.
bool alive(const ObjectPtr& o) {
    return o && !o->removed();
}

// After a cut: the next button pops up and stays for the rest of the step, and the cutter and piece of
// this cut lift, when they are still there.
void cut_done(const std::weak_ptr<platform::Group>& cutter, const std::weak_ptr<platform::Group>& piece) {
    auto w = game::workshop();
    if (!w) return;
    if (w->button_next) {
        w->button_next->isVisible = true;
        game::pop_bounce(w->button_next);
    }
    if (auto c = cutter.lock(); alive(c)) scale_to(c, 1.1, 400);
    if (auto p = piece.lock(); alive(p)) scale_to(p, 1.15, 400);
}

// The chain runs on step timers, not on the piece's own tween, so choosing another cutter (which removes
// this cutter and piece with their tweens) still shows the next button, and leaving the step cancels it.
void animate_cut() {
    State& s = state();
    scale_to(s.cutter, 0.95, 200);
    // Weak pointers keep the pending timers from holding on to a cutter or piece that has been
    // replaced in the meantime.
    std::weak_ptr<platform::Group> cutter = s.cutter, piece = s.piece;
    game::step_timer(kPieceDelay, [cutter, piece] {
        if (auto p = piece.lock(); alive(p)) scale_to(p, 1, kPieceTime);
        game::step_timer(kPieceTime, [cutter, piece] { cut_done(cutter, piece); });
    });
}

void cut_dough() {
    auto w = game::workshop();
    State& s = state();
    if (!w || !s.cutter) return;
    const game::CookieState& c = w->cookie_state;
    // A dough or model not chosen yet counts as 1. The piece takes the cutter's position, so the
    // shape appears right where the cutter lies.
    GroupPtr piece = load_masked_dough(c.dough.value_or(1), c.model.value_or(1));
    w->layers.cookie_group->insert(piece);
    piece->x = s.cutter->x;
    piece->y = s.cutter->y;
    w->cookie_state.image = piece;
}

bool cutter_touch(const platform::TouchEvent& ev) {
    State& s = state();
    if (ev.phase != "began" || !s.cutter) return true;
    playSound("button");
    // One cut per cutter.
    for (const ObjectPtr& part : s.cutter->children())
        if (s.cutter_listener) part->removeTouchListener(*s.cutter_listener);
    // Cleared only after the loop, which still reads the id. No touch can cut again until
    // load_cutter registers a new listener.
    s.cutter_listener.reset();
    cut_dough();
    animate_cut();
    return true;
}

void load_cutter(int position) {
    auto w = game::workshop();
    if (!w) return;
    // Clears the previous cutter together with its cut piece, so a newly chosen cutter starts on
    // an uncut sheet.
    destroy_assets();
    State& s = state();
    const auto& sheet = step2::rolling().dough_large;
    Offset off = model_offset(position);
    s.cutter = load_model(position);
    w->layers.cookie_group->insert(s.cutter);
    s.cutter->x = display::metrics().contentCenterX + off.x;
    // The sheet is the one step2 remembers from enter; without it the cookie's stored y serves as
    // the base for the model's offset.
    s.cutter->y = (sheet ? sheet->y : w->cookie_state.y) + off.y;
    s.cutter->xScale = s.cutter->yScale = 1.1;
    scale_to(s.cutter, 1, 225, "inExpo");
    // The group takes no touches itself; its cutter image does.
    s.cutter_listener = s.cutter->child(1)->addTouchListener(cutter_touch);
    std::weak_ptr<platform::Group> weak = s.cutter;
    // The cutter settles from 1.1 to 1 in 225 ms, so the bounds read at 400 ms are those of its
    // final size. If another cutter was chosen by then, the hint for this one is dropped.
    game::step_timer(kHintDelay, [weak] {
        auto cutter = weak.lock();
        if (!cutter || cutter->removed()) return;
        auto b = cutter->contentBounds();
        touch_module::start((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    });
}

void choose_cutter(const items::ItemRecord& record) {
    load_cutter(record.index);
    if (auto w = game::workshop()) w->cookie_state.model = record.index - kCategories;
}

// load_large_dough also stores the sheet in step2's own state. That is how load_cutter finds it,
// and why exit has to call step2::destroy_assets as well as this step's.
void enter() {
    auto w = game::workshop();
    if (!w) return;
    const game::CookieState& c = w->cookie_state;
    GroupPtr sheet = step2::load_large_dough(c.dough.value_or(1));
    w->layers.cookie_group->insert(sheet);
    sheet->x = c.x;
    sheet->y = c.y;
}

void exit() {
    step2::destroy_assets();
    destroy_assets();
}

}  // namespace

GroupPtr load_model(int position) {
    const items::Entry& e = items::catalogue().step3.at(position);
    auto g = display::newGroup();
    image(g, e.model_file_name, e.model_width, e.model_height);
    return g;
}

Offset model_offset(int position) {
    const items::Entry& e = items::catalogue().step3.at(position);
    return {e.offset_x, e.offset_y};
}

std::string mask_file(int model) {
    return "mask_model" + std::to_string(model) + ".png";
}

// The group comes back without a parent and the caller inserts it. The State keeps it too, so that
// the next call or destroy_cookie can remove it.
GroupPtr load_masked_dough(int dough, int model) {
    State& s = state();
    drop(s.piece);
    auto g = display::newGroup();
    auto sheet = image(g, items::catalogue().dough_of(dough).large_dough, items::large_dough_width,
                       items::large_dough_height);
    sheet->setMask(settings::img_folder + mask_file(model));
    if (model == kShiftedModel) {
        // The shifts apply to the image and mask inside the group, which leaves the group's own x
        // and y free to match the cutter.
        if (sheet->mask) sheet->mask->maskY = kShiftedMaskY;
        sheet->y = kShiftedImageY;
    }
    s.piece = g;
    return g;
}

// The shadow goes in first, making it child 1 and the cookie child 2, an order step 4 relies on.
// An earlier cookie is forgotten but not removed, so the oven can hold a raw and a baked one at
// once.
GroupPtr load_cookie(int dough, int model, bool baked, bool with_shadow) {
    State& s = state();
    const items::Cookie& c = items::catalogue().cookie(dough, model);
    auto g = display::newGroup();
    // Without this a cookie made without a shadow would leave the earlier cookie's shadow
    // remembered, and destroy_cookie would remove it.
    s.cookie_shadow = nullptr;
    if (with_shadow) {
        const items::CookieShadow& sh = items::catalogue().shadow(model);
        s.cookie_shadow = image(g, sh.img, sh.image_width, sh.image_height);
    }
    s.cookie_image = image(g, baked ? c.img_baked : c.img, c.image_width, c.image_height);
    return g;
}

// Works on the parts of the cookie made last and leaves its group to whoever asked for it. Parts
// already dropped are null and are passed over.
void destroy_cookie() {
    State& s = state();
    drop(s.cookie_image);
    drop(s.cookie_shadow);
    if (s.piece)
        for (const ObjectPtr& part : s.piece->children()) part->removeMask();
    drop(s.piece);
    if (auto w = game::workshop()) w->cookie_state.image = nullptr;
}

void destroy_assets() {
    State& s = state();
    drop(s.cutter);
    s.cutter_listener.reset();
    destroy_cookie();
}

ObjectPtr background_helper(game::CookieState& c) {
    const auto& m = display::metrics();
    const items::BackgroundItem& top = items::catalogue().background_item(c.dough.value_or(1));
    auto table = image(nullptr, top.img, top.width, top.height);
    table->x = m.contentCenterX;
    table->y = m.screenOriginY;
    return table;
}

void install() {
    game::on_step_enter("step3", enter);
    game::on_step_exit("step3", exit);
    game::on_item_chosen("step3", choose_cutter);
    // The empty function fills the builder's first slot; the step's own objects come from enter
    // and choose_cutter.
    game::set_step_builder("step3", {[] {}, background_helper});
}

}  // namespace step3
