/*
 * Shows six bowls on two shelves and turns the first touch on one into the cookie's dough.
 * Entering the step builds the shelves and bowls into the cookie group; a touch stores the bowl's
 * number as the dough, plays the choice animation, and the end of that animation asks the workshop
 * for the next step. Leaving the step removes everything again. Shelves, bowls and the chosen flag
 * live in the workshop's visit, so these functions need an open workshop.
 */
#include "step_helpers/step1.hpp"

#include <array>
#include <map>
#include <vector>

#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "platform/core.hpp"
#include "platform/transition.hpp"
#include "step_helpers/step_common.hpp"
#include "workshop/game.hpp"
#include "workshop/items.hpp"

namespace step1 {

namespace {

using platform::GroupPtr;
using platform::ImagePtr;
using platform::ObjectPtr;
namespace display = platform::display;
namespace transition = platform::transition;

constexpr int kBowls = 6;
constexpr std::array<double, 3> kBowlX = {65, 160, 255};
constexpr double kUpperBowlY = 190, kLowerBowlY = 330;
// Each shelf sits 4 below the line its bowls stand on: 194 against 190, and 334 against 330.
constexpr double kUpperShelfY = 194, kLowerShelfY = 334;
constexpr double kHalfSwell = 125;
using Values = std::map<std::string, double>;

// The step's state in the current visit; the step runs only inside the workshop, so there is one.
State& state() {
    return game::workshop()->step1;
}

using step_common::image;

// An image placed by its bottom centre.
ImagePtr standing(const GroupPtr& parent, const std::string& file, double w, double h, double x, double y,
                  double rotation = 0) {
    auto i = image(parent, file, w, h);
    i->anchorY = 1;
    i->x = x;
    i->y = y;
    i->rotation = rotation;
    return i;
}

void remove(ObjectPtr object) {
    if (object) object->removeSelf();
}

// Out with an ease-in, back with an ease-out, each half over the same time; then `done`.
void swing(const ObjectPtr& o, Values out, Values back, std::function<void()> done) {
    // The way back is set up first because the first half's completion handler captures a copy of
    // it. With 125 for each half, a whole swing lasts 250.
    transition::Params second;
    second.to = std::move(back);
    second.time = kHalfSwell;
    second.transition = "outQuad";
    second.onComplete = [done](const ObjectPtr&) {
        if (done) done();
    };
    transition::Params first;
    first.to = std::move(out);
    first.time = kHalfSwell;
    first.transition = "inQuad";
    first.onComplete = [second](const ObjectPtr& t) { transition::to(t, second); };
    transition::to(o, first);
}

bool bowl_touch(const GroupPtr& bowl, int id, const platform::TouchEvent& ev) {
    State& s = state();
    // Once a bowl is chosen, later touches are swallowed, so the dough can't change during the
    // animation and the next step is asked for only once.
    if (s.bowl_chosen) return true;
    if (ev.phase != "began") return true;
    s.bowl_chosen = true;
    playSound("button");
    if (auto w = game::workshop()) w->cookie_state.dough = id;
    animate(bowl, game::next_step);
    return true;
}

void enter() {
    State& s = state();
    auto w = game::workshop();
    if (!w) return;
    s.shelves = generate_shelves();
    w->layers.cookie_group->insert(s.shelves);
    s.bowls.clear();
    s.bowl_chosen = false;
    for (int n = 1; n <= kBowls; ++n) {
        GroupPtr bowl = generate_bowl(n);
        w->layers.cookie_group->insert(bowl);
        // Bowls 1 to 3 fill the upper row and 4 to 6 the lower: bowl 5 gets index 4 % 3 = 1, so x
        // 160 on the lower shelf.
        bowl->x = kBowlX[(n - 1) % 3];
        bowl->y = utils::calcYCenter(n <= 3 ? kUpperBowlY : kLowerBowlY);
        // The parts' listeners hold the bowl weakly: a strong pointer would make the bowl own
        // listeners that own the bowl, and it would never be freed.
        std::weak_ptr<platform::Group> weak = bowl;
        // Groups take no touches themselves: every part of the bowl answers for it.
        for (const ObjectPtr& part : bowl->children())
            part->addTouchListener([weak, n](const platform::TouchEvent& ev) {
                auto b = weak.lock();
                return b ? bowl_touch(b, n, ev) : true;
            });
        s.bowls.push_back(bowl);
    }
}

void exit() {
    State& s = state();
    destroy_assets();
    for (const GroupPtr& bowl : s.bowls) destroy_bowl(bowl);
    s.bowls.clear();
}

}  // namespace

GroupPtr generate_shelves() {
    State& s = state();
    const auto& m = display::metrics();
    s.shelves = display::newGroup();
    s.shelf_images.clear();
    for (auto [file, y] :
         {std::pair{"background1_3.png", kUpperShelfY}, {"background1_4.png", kLowerShelfY}}) {
        auto shelf = image(s.shelves, file, 311, 46);
        shelf->x = m.contentCenterX;
        shelf->y = utils::calcYCenter(y);
        s.shelf_images.push_back(shelf);
    }
    return s.shelves;
}

GroupPtr generate_bowl(int n) {
    const items::BowlAssets& a = items::catalogue().bowl(n);
    auto bowl = display::newGroup();
    bowl->anchorChildren = true;
    bowl->anchorY = 1;
    // The order of these five parts matters: later ones are drawn over earlier ones, and animate
    // finds the sign as child 4.
    standing(bowl, "shadow_bg1_2.png", 65, 19, 0, 0);
    standing(bowl, "shadow_w.png", 96, 62, a.shadow_position.x, a.shadow_position.y);
    standing(bowl, a.dish, a.dish_w, a.dish_h, 0, 0);
    standing(bowl, a.sign, a.sign_w, a.sign_h, a.sign_x, a.sign_y - 37, a.sign_rotation);
    standing(bowl, a.front, a.front_w, a.front_h, a.front_img_x, a.front_img_y - 24, a.front_rotation);
    return bowl;
}

void animate(const GroupPtr& bowl, std::function<void()> callback) {
    // Both swings take the same time, but only the sign's carries the callback, so a bowl without
    // a fourth child would never report back. The sign comes to rest at -5 whatever rotation it
    // started with.
    swing(bowl, {{"xScale", 1.1}, {"yScale", 1.1}}, {{"xScale", 1}, {"yScale", 1}}, {});
    if (ObjectPtr sign = bowl->child(4))
        swing(sign, {{"rotation", 10}}, {{"rotation", -5}}, std::move(callback));
}

void destroy_bowl(const GroupPtr& bowl) {
    remove(bowl);
}

void destroy_assets() {
    State& s = state();
    // The images go before their group, and the pointers are cleared, so a second call finds
    // nothing to remove.
    for (const ImagePtr& shelf : s.shelf_images) remove(shelf);
    s.shelf_images.clear();
    remove(s.shelves);
    s.shelves = nullptr;
}

ObjectPtr background_helper() {
    auto art = image(nullptr, "background1_2.png", 360, 142);
    art->x = display::metrics().contentCenterX;
    art->y = utils::calcYBottom(450);
    return art;
}

void install() {
    game::on_step_enter("step1", enter);
    game::on_step_exit("step1", exit);
    // The cookie state is ignored: the dough is only chosen during this step, so the background is
    // the same for every cookie.
    game::set_step_builder("step1", {[] {}, [](game::CookieState&) { return background_helper(); }});
}

}  // namespace step1
