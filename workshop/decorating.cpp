/*
 * Handles the choices and touches of steps 5 to 9: it sets out the cookie on its plate, swaps
 * icing and tablecloth, and stamps and drags decorations. `install` hands the functions to the
 * step tables, through which the workshop calls them. Pieces and choices are kept in the current
 * visit, which is looked up anew on each call; without one nothing happens. For stamping, the
 * choice of an item comes first: it puts the touch listener on the present background, and touches
 * then add to the list of the current step.
 */
#include "workshop/decorating.hpp"

#include <array>
#include <map>

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "platform/input.hpp"
#include "step_helpers/fillings.hpp"
#include "step_helpers/step3.hpp"
#include "step_helpers/step5.hpp"
#include "workshop/game.hpp"

namespace decorating {

namespace {

namespace display = platform::display;

constexpr std::array<std::pair<const char*, const char*>, 4> kTablecloths = {{
    {"green", "tablecloth_1.png"},
    {"pink", "tablecloth_2.png"},
    {"blue", "tablecloth_3.png"},
    {"yellow", "tablecloth_4.png"},
}};

void step5_enter() {
    // The base is set before `show_plate`, which raises it above the new plate. Missing choices
    // fall back to dough 1, model 1 and plate 6.
    auto w = game::workshop();
    if (!w) return;
    auto& c = w->cookie_state;
    if (!c.plate) c.plate = 6;
    c.base = step3::load_cookie(c.dough.value_or(1), c.model.value_or(1), true, true);
    w->layers.cookie_group->insert(c.base);
    c.base->x = c.x;
    c.base->y = c.y;
    c.base->xScale = c.base->yScale = 1;
    show_plate();
}

void choose_plate(const items::ItemRecord& record) {
    if (auto w = game::workshop()) {
        w->cookie_state.plate = record.index;
        show_plate();
    }
}

void step6_enter() {
    // Going back from step 7 ends up here too, so the old icing goes and has to be chosen again.
    game::remove_icing();
}

void choose_stamp(const items::ItemRecord& record) {
    auto w = game::workshop();
    if (!w || !w->background) return;
    Stamp& s = w->stamp;
    s.item = record.index;
    s.param = record;
    s.background = w->background;
    // Without this, a second choice on the same background would leave two listeners and one tap
    // would stamp twice.
    if (w->stamp_listener) w->background->removeTouchListener(*w->stamp_listener);
    w->stamp_listener = w->background->addTouchListener(stamp_touch);
}

void step9_enter() {
    auto w = game::workshop();
    if (!w) return;
    if (w->tablecloth) w->tablecloth->toFront();
    for (auto& d : w->decorations[8]) d->isVisible = true;
}

void stamp_began(game::Workshop& w, const platform::TouchEvent& ev) {
    Stamp& s = w.stamp;
    // Cleared first, so a press that stamps nothing cannot drag the previous decoration.
    s.touching = false;
    // The weak pointer stops matching once a step change has replaced the background, so a stale
    // choice cannot stamp.
    if (!stamp_area().inside(ev.x, ev.y) || s.background.lock() != w.background) return;
    playSound("button");
    const items::Entry& entry = items::catalogue().step(w.step)->at(s.item);
    const auto& layer = entry.toy ? w.layers.toys_group : w.layers.cookie_group;
    auto decoration = fillings::generate_addon(s.item, w.step, layer);
    decoration->x = ev.x;
    decoration->y = ev.y;
    if (!s.param.rotation_fixed) decoration->rotation = platform::random().range(1, 360);
    w.decorations[w.step].push_back(decoration);
    s.touching = true;
    // With the focus held, the rest of the touch reaches the background even when the finger moves
    // over something else.
    platform::input::set_focus(w.background, ev.id);
}

}  // namespace

// With a visible width of 360 starting at 0, x must lie between 5 and 355, both excluded.
StampArea stamp_area() {
    const auto& m = display::metrics();
    return {m.screenOriginX + 5, m.screenOriginX + m.viewableContentWidth - 5, utils::calcY(105),
            utils::calcYBottom(400)};
}

void show_plate() {
    auto w = game::workshop();
    if (!w) return;
    auto& c = w->cookie_state;
    auto plate = step5::generate_plate(c.plate.value_or(6));
    plate->x = c.x;
    plate->y = c.y;
    if (c.base) c.base->toFront();
}

void set_topping(int index) {
    auto w = game::workshop();
    if (!w) return;
    game::remove_icing();
    auto& c = w->cookie_state;
    c.topping = index;
    auto icing = fillings::generate_topping(index, w->layers.cookie_group);
    auto [dx, dy] = fillings::topping_offset(index);
    icing->x = c.x + dx;
    icing->y = c.y + dy;
    w->icing = icing;
}

void set_tablecloth(const std::string& name) {
    auto w = game::workshop();
    if (!w) return;
    for (auto [colour, file] : kTablecloths) {
        // An unknown name matches no row and leaves the present cloth alone; "pink" removes it and
        // lays tablecloth_2.png.
        if (name != colour) continue;
        game::remove_tablecloth();
        const auto& m = display::metrics();
        w->tablecloth =
            display::newImageRect(w->layers.background_group, settings::img_folder + file, 360, 570);
        w->tablecloth->x = m.contentCenterX;
        w->tablecloth->y = m.contentCenterY;
    }
}

bool stamp_touch(const platform::TouchEvent& ev) {
    auto w = game::workshop();
    if (!w) return true;
    Stamp& s = w->stamp;
    auto& placed = w->decorations[w->step];
    if (ev.phase == "began") {
        stamp_began(*w, ev);
    } else if (ev.phase == "moved") {
        // A drag out of the area leaves the decoration at its last point inside; coming back in
        // picks it up again.
        if (s.touching && !placed.empty() && stamp_area().inside(ev.x, ev.y)) {
            placed.back()->x = ev.x;
            placed.back()->y = ev.y;
            placed.back()->alpha = 0.7;
        }
    } else if (s.touching) {
        if (!placed.empty()) placed.back()->alpha = 1;
        s.touching = false;
        platform::input::set_focus(nullptr, ev.id);
    }
    return true;
}

void install() {
    auto nothing = [] {};
    game::on_step_enter("step5", step5_enter);
    game::on_step_enter("step6", step6_enter);
    game::on_step_enter("step7", nothing);
    game::on_step_enter("step8", nothing);
    game::on_step_enter("step9", step9_enter);
    for (int n = 5; n <= 9; ++n) game::on_step_exit("step" + std::to_string(n), nothing);
    game::on_item_chosen("step5", choose_plate);
    game::on_item_chosen("step6", [](const items::ItemRecord& r) { set_topping(r.index); });
    game::on_item_chosen("step7", choose_stamp);
    game::on_item_chosen("step8", choose_stamp);
    game::on_set_tablecloth(set_tablecloth);
}

}  // namespace decorating
