/*
 * Turns a tap on a stamped decoration into a short performance: play_toy picks the action for its
 * kind, which builds a copy over the hidden decoration and starts its sound and motion. add_copy
 * files that copy under a key in the visit's map, and later steps reach it by that key or through
 * a captured pointer. Toys that stay in place run tweens or a timer up to finish_toy and end_copy.
 * Travelling toys alternate between move_toy and leg_done, waiting for a tap after a leg that ends
 * on screen. An action must call add_copy before move_toy, which does nothing for an unknown key.
 */
#include "workshop/toys.hpp"

#include <array>
#include <cmath>
#include <map>

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "platform/audio.hpp"
#include "platform/transition.hpp"
#include "step_helpers/fillings.hpp"
#include "toolkit/mathlib.hpp"
#include "toolkit/ui_effects.hpp"
#include "workshop/game.hpp"
#include "workshop/sprite_sheet_data.hpp"

namespace toys {

namespace {

namespace display = platform::display;
namespace transition = platform::transition;
using platform::GroupPtr;
using platform::ObjectPtr;

}  // namespace

// The channel of a toy's play, acted on only while it still carries that play: a one-shot sound ends and
// its channel may then carry someone else's sound.
class KeptSound {
  public:
    static KeptSound play(const std::string& name, int loops = 0) {
        KeptSound k;
        auto channel = k.channel_;
        // The callback holds its own share of the channel number, so it can zero it when the sound
        // ends even if this KeptSound is already gone.
        int c = playSound(name, loops, 0, [channel] { *channel = 0; });
        // The number is kept only when the bank also lists the channel as in use; otherwise it
        // stays 0 and pause, resume and fade do nothing.
        if (c > 0 && sound_bank::soundChannels().at(c) > 0) *channel = c;
        return k;
    }
    bool holds() const {
        int c = *channel_;
        return c > 0 && (platform::audio::is_playing(c) || platform::audio::is_paused(c));
    }
    void pause() const {
        if (holds()) pauseSound(*channel_);
    }
    void resume() const {
        if (holds()) resumeSound(*channel_);
    }
    void fade() const {
        // The number is zeroed whether or not a sound was held, so a later resume cannot touch the
        // channel again.
        if (holds()) stopSound(*channel_, 20);
        *channel_ = 0;
    }

  private:
    // Shared by the copies of a KeptSound and the completion callback, so all of them see the same
    // number; 0 means no sound is held.
    std::shared_ptr<int> channel_ = std::make_shared<int>(0);
};

// State::active owns a copy while it plays. Its handles are kept here so that end_copy can cancel
// whatever is still pending, at whichever stage the action stands.
struct Copy {
    // The key in State::active, which end_copy uses to take the entry out.
    std::string index;
    ObjectPtr object;
    platform::SpritePtr animation;  // the ladybug's
    KeptSound sound;
    // The first handle carries the main motion, step after step; the second carries the train's
    // steam, so restarting a puff leaves the travel running.
    transition::Handle toy_transition, toy_transition_2;
    platform::TimerHandle timer;
};

namespace {

using CopyPtr = std::shared_ptr<Copy>;

// The toys of the current visit; null outside the workshop.
State* visit_toys() {
    auto w = game::workshop();
    return w ? &w->toys : nullptr;
}

// The copy playing under `index` in the current visit; null when there is none.
CopyPtr active_copy(const std::string& index) {
    State* s = visit_toys();
    if (!s) return nullptr;
    auto it = s->active.find(index);
    return it == s->active.end() ? nullptr : it->second;
}

// Positions count from 1: position 1 is placed[0], while 0 or size + 1 gives null, as does being
// outside the workshop.
ObjectPtr decoration_at(int position) {
    auto w = game::workshop();
    if (!w) return nullptr;
    auto& placed = w->decorations[8];
    return position >= 1 && position <= static_cast<int>(placed.size()) ? placed[position - 1] : nullptr;
}

void take_listener_off(State& s, int position) {
    auto& ls = s.listeners;
    auto it = ls.find(position);
    if (it == ls.end()) return;
    // The decoration is held weakly and may be gone by now; its entry is still erased.
    if (auto o = it->second.first.lock()) o->removeTouchListener(it->second.second);
    ls.erase(it);
}

GroupPtr toys_layer() {
    auto w = game::workshop();
    return w ? w->layers.toys_group : nullptr;
}

// Takes over place and turn but not scale, so an action sets its own starting scale.
void place_like(const ObjectPtr& copy, const ObjectPtr& decoration) {
    copy->x = decoration->x;
    copy->y = decoration->y;
    copy->rotation = decoration->rotation;
}

platform::ImagePtr image(const GroupPtr& parent, const std::string& file, double w, double h, double x = 0,
                         double y = 0) {
    auto i = display::newImageRect(parent, settings::img_folder + file, w, h);
    i->x = x;
    i->y = y;
    return i;
}

CopyPtr add_copy(const std::string& index, const ObjectPtr& object, const ObjectPtr& decoration) {
    auto copy = std::make_shared<Copy>();
    copy->index = index;
    copy->object = object;
    place_like(object, decoration);
    // Outside a visit the copy is returned unregistered, and lookups by key will not find it.
    if (State* s = visit_toys()) s->active[index] = copy;
    return copy;
}

void forget(const std::string& index) {
    if (State* s = visit_toys()) s->active.erase(index);
}

// Removes the copy and forgets it; its tweens and timers go with its object.
void end_copy(const CopyPtr& copy) {
    copy->toy_transition.cancel();
    copy->toy_transition_2.cancel();
    copy->timer.cancel();
    copy->object->removeSelf();
    // The index lives inside the Copy, so the caller must hold a pointer of its own rather than
    // pass the map's entry, which is erased here.
    forget(copy->index);
}

std::function<void(const ObjectPtr&)> then(std::function<void()> fn) {
    return [fn](const ObjectPtr&) { fn(); };
}

// The values in `to` are end values, not offsets; an empty `done` leaves the tween without a
// completion callback.
transition::Handle tween(const ObjectPtr& o, std::map<std::string, double> to, double ms,
                         std::function<void()> done = {}, const std::string& easing = "linear") {
    transition::Params p;
    p.to = std::move(to);
    p.time = ms;
    p.transition = easing;
    if (done) p.onComplete = then(std::move(done));
    return transition::to(o, p);
}

// ---- the eight actions ------------------------------------------------------------------------------

void ladybug(const std::string& key, const ObjectPtr& d) {
    auto sheet =
        display::newImageSheet(settings::img_folder + "ladybug_UntitledSheet.png", platform::Dir::Resource,
                               sprite_sheet_data::ladybug_sprite_sheet_data());
    auto sprite = display::newSprite(toys_layer(), sheet, {sprite_sheet_data::ladybug_animation_sequence()});
    sprite->name = "ladybug";
    auto copy = add_copy(key, sprite, d);
    copy->animation = sprite;
    // Loops because the first leg alone lasts 480 / 50 * 1000 = 9600 ms; leg_done pauses the sound
    // between legs and fades it at the end.
    copy->sound = KeptSound::play("ladybug", -1);
    sprite->setSequence("ladybug");
    sprite->play();
    move_toy(key, 480, 50, 1, 1);
}

void xylophone(const std::string& key, const ObjectPtr& d) {
    auto group = display::newGroup(toys_layer());
    image(group, "toy21.png", 113, 51);
    auto stick = image(group, "toy22.png", 63, 17, -28, 5);
    auto copy = add_copy(key, group, d);
    copy->sound = KeptSound::play("xylophone");
    // Held weakly so that a pending tween does not keep the decoration alive; if it has gone, the
    // pop back is skipped.
    std::weak_ptr<platform::DisplayObject> deco = d;
    copy->toy_transition = tween(stick, {{"x", 65}}, 400, [copy, deco] {
        end_copy(copy);
        if (auto dd = deco.lock()) finish_toy(dd);
    });
}

void ball(const std::string& key, const ObjectPtr& d) {
    auto copy = add_copy(key, image(toys_layer(), "toy31.png", 64, 64), d);
    copy->sound = KeptSound::play("ball");
    move_toy(key, 480, 300, 1, 0);
}

void ufo(const std::string& key, const ObjectPtr& d) {
    auto ship = image(toys_layer(), "toy41.png", 90, 90);
    auto copy = add_copy(key, ship, d);
    ship->xScale = ship->yScale = 0.75;
    copy->sound = KeptSound::play("ufo");
    std::weak_ptr<Copy> weak = copy;
    // Grows from 0.75 to full size, then turns, then flies. Each stage starts in the previous
    // one's callback and stores its handle in the same field, so one cancel stops the chain
    // wherever it is.
    copy->toy_transition = tween(ship, {{"xScale", 1}, {"yScale", 1}}, 300, [weak] {
        auto c = weak.lock();
        if (!c) return;
        // Turning to 360 leaves it heading straight up, whatever its stamped turn.
        c->toy_transition = tween(c->object, {{"rotation", 360}}, 1000, [weak] {
            if (auto c2 = weak.lock()) move_toy(c2->index, 480, 300, 1, 0);
        });
    });
}

void phone(const std::string& key, const ObjectPtr& d) {
    auto group = display::newGroup(toys_layer());
    image(group, "toy51.png", 49, 89);
    auto on = image(group, "toy52.png", 49, 89);
    on->alpha = 0;
    auto copy = add_copy(key, group, d);
    copy->sound = KeptSound::play("phone");
    std::weak_ptr<platform::DisplayObject> deco = d;
    copy->toy_transition = tween(on, {{"alpha", 1}}, 1300, [copy, deco] {
        end_copy(copy);
        if (auto dd = deco.lock()) finish_toy(dd);
    });
}

void turntable(const std::string& key, const ObjectPtr& d) {
    auto group = display::newGroup(toys_layer());
    image(group, "toy61.png", 84, 74);
    auto record = image(group, "toy62.png", 56, 56, -6, -3);
    // The arm turns about a pivot 6 left of and 6 above its image's top-left corner.
    auto arm = image(group, "toy63.png", 14, 44, 20, -28);
    // Anchors are fractions of the image size: -6/14 of a width of 14 is 6 to the left. The
    // position 20, -28 then places this pivot, not the image's centre.
    arm->anchorX = -6.0 / 14;
    arm->anchorY = -6.0 / 44;
    auto copy = add_copy(key, group, d);
    copy->sound = KeptSound::play("turntable");
    std::weak_ptr<platform::DisplayObject> deco = d;
    std::weak_ptr<Copy> weak = copy;
    copy->toy_transition = tween(arm, {{"rotation", 25}}, 200, [weak, arm, record, deco] {
        auto c = weak.lock();
        if (!c) return;
        // The pulse runs on a timer of its own beside the record's spin and ends when end_copy
        // cancels it.
        std::weak_ptr<platform::Image> a = arm;
        c->timer = platform::timer_after(
            200,
            [a](const platform::TimerEvent&) {
                if (auto p = a.lock()) p->xScale = p->yScale = p->xScale == 1.02 ? 1 : 1.02;
            },
            0);
        // 1080 degrees in 2000 ms is three full turns, and their end finishes the toy.
        c->toy_transition = tween(record, {{"rotation", 1080}}, 2000, [weak, deco] {
            auto c2 = weak.lock();
            if (!c2) return;
            if (auto dd = deco.lock()) finish_toy(dd);
            end_copy(c2);
        });
    });
}

void flashlight(const std::string& key, const ObjectPtr& d) {
    auto group = display::newGroup(toys_layer());
    image(group, "toy71.png", 36, 94);
    auto beam = image(group, "toy72.png", 136, 213, 6, -30);
    // Puts the anchor on the bottom edge, so y = -30 is where the beam starts and it reaches
    // upward from there.
    beam->anchorY = 1;
    auto copy = add_copy(key, group, d);
    copy->sound = KeptSound::play("flashlight");
    std::weak_ptr<platform::DisplayObject> deco = d;
    std::weak_ptr<Copy> weak = copy;
    copy->timer = platform::timer_after(1000, [weak, deco](const platform::TimerEvent&) {
        auto c = weak.lock();
        if (!c) return;
        // A second sound marks the switching off; it replaces the first in the copy and plays on
        // after end_copy.
        c->sound = KeptSound::play("flashlight");
        if (auto dd = deco.lock()) finish_toy(dd);
        end_copy(c);
    });
}

void puff(const std::weak_ptr<Copy>& weak, const std::weak_ptr<platform::Image>& steam_ref) {
    auto c = weak.lock();
    auto steam = steam_ref.lock();
    if (!c || !steam) return;
    // A tween from the previous puff could still be running and would fight over the same scale
    // and alpha, so it is cancelled before the steam is reset.
    c->toy_transition_2.cancel();
    steam->isVisible = true;
    steam->alpha = 1;
    // Scales 0.2 to 7 take the 29-unit image from about 6 to 203 units across while it fades out.
    steam->xScale = steam->yScale = 0.2;
    c->toy_transition_2 = tween(steam, {{"xScale", 7}, {"yScale", 7}, {"alpha", 0}}, 350, {}, "inQuad");
}

void train(const std::string& key, const ObjectPtr& d) {
    auto group = display::newGroup(toys_layer());
    image(group, "toy81.png", 30, 148);
    auto steam = image(group, "toy82.png", 29, 29, 0, -55);
    steam->alpha = 0;
    auto copy = add_copy(key, group, d);
    copy->sound = KeptSound::play("train");
    std::weak_ptr<Copy> weak = copy;
    std::weak_ptr<platform::Image> steam_ref = steam;
    copy->timer = platform::timer_after(
        350, [weak, steam_ref](const platform::TimerEvent&) { puff(weak, steam_ref); }, 0);
    move_toy(key, 700, 70, 1, 1);
}

// Ties a decoration's kind number to its key prefix and action.
struct ToyAction {
    int kind;
    const char* prefix;
    void (*action)(const std::string& key, const ObjectPtr& decoration);
};

// Kinds must stay distinct, since play_toy runs every matching row, and the array size must match
// the number of rows: a missing row would be filled with null pointers.
constexpr std::array<ToyAction, 8> toy_actions = {{
    {1, "ladybug_", ladybug},
    {2, "ksilofon_", xylophone},
    {3, "ball_", ball},
    {4, "ufo_", ufo},
    {5, "phone_", phone},
    {6, "turntable_", turntable},
    {7, "flashlight_", flashlight},
    {8, "train_", train},
}};

bool off_screen(const platform::DisplayObject& toy) {
    const auto& m = display::metrics();
    // Positions are centres, so the margin lets the toy clear the edge first: a ball 64 wide must
    // be 38.4 beyond it, more than its half width of 32. The width serves for the vertical edges
    // too.
    double margin = 0.6 * toy.width();
    return toy.x < m.screenOriginX - margin || toy.x > m.screenOriginX + m.viewableContentWidth + margin ||
           toy.y < m.screenOriginY - margin || toy.y > m.screenOriginY + m.viewableContentHeight + margin;
}

void paused_toy_touch(const std::string& index, const platform::TouchEvent& ev,
                      const std::shared_ptr<platform::ListenerId>& id) {
    CopyPtr c = active_copy(index);
    if (ev.phase != "began" || !c) return;
    // Taken off before the next leg starts, so a second tap cannot start another leg over the one
    // under way.
    c->object->removeTouchListener(*id);
    if (c->animation) c->animation->play();
    // Later legs are short, 50 units in about 714 ms, and turn the toy by 1 degree, so the
    // following leg heads slightly further clockwise. move_toy also resumes the sound.
    move_toy(index, 50, 70, 1, 1);
}

void leg_done(const std::string& index) {
    CopyPtr c = active_copy(index);
    if (!c) return;
    // The leg's tween has finished, so its handle is dropped.
    c->toy_transition = {};
    if (off_screen(*c->object)) {
        // Faded before end_copy, which drops the copy and with it the hold on the channel.
        c->sound.fade();
        end_copy(c);
        return;
    }
    if (c->animation) c->animation->pause();
    c->sound.pause();
    // The id is known only once the listener has been added, yet the listener needs it to remove
    // itself, so both share this slot.
    auto id = std::make_shared<platform::ListenerId>();
    *id = c->object->addTouchListener([index, id](const platform::TouchEvent& ev) {
        paused_toy_touch(index, ev, id);
        return true;
    });
}

}  // namespace

void add_event_listener_to_toys() {
    auto w = game::workshop();
    if (!w) return;
    // Makes repeated calls harmless: old listeners go first, so no toy ends up with two.
    remove_toy_listeners();
    auto& placed = w->decorations[8];
    for (int position = 1; position <= static_cast<int>(placed.size()); ++position) {
        auto& d = placed[position - 1];
        fillings::AddonTags* tags = fillings::addon_tags(d.get());
        if (!tags || tags->parentx != "toys") continue;
        // Counts all decorations in the list, not just toys: a toy after one other item gets 2.
        // The listener captures only this number, so the list's order must not change while
        // listeners are on.
        tags->indexx = position;
        auto id = d->addTouchListener([position](const platform::TouchEvent& ev) {
            if (ev.phase == "began") play_toy(position);
            return ev.phase == "began";
        });
        w->toys.listeners[position] = {d, id};
    }
}

void remove_toy_listeners() {
    State* s = visit_toys();
    if (!s) return;
    while (!s->listeners.empty()) take_listener_off(*s, s->listeners.begin()->first);
}

void play_toy(int position) {
    ObjectPtr d = decoration_at(position);
    fillings::AddonTags* tags = d ? fillings::addon_tags(d.get()) : nullptr;
    if (!tags) return;
    for (const ToyAction& a : toy_actions) {
        if (a.kind != tags->idx) continue;
        // Taken off before the action starts, so further taps cannot play the toy again until
        // listeners are added anew. The visit exists here, since decoration_at found the
        // decoration in it.
        take_listener_off(*visit_toys(), position);
        d->isVisible = false;
        a.action(a.prefix + std::to_string(position), d);
    }
}

void move_toy(const std::string& index, double distance, double speed, double scale, double turn) {
    CopyPtr c = active_copy(index);
    if (!c) return;
    c->sound.resume();
    const ObjectPtr& toy = c->object;
    // Rotation 0 points up and y grows downward, hence sine for x and minus cosine for y: at 90
    // degrees a distance of 480 adds 480 to x and leaves y as it is. The heading is fixed at the
    // start of the leg, so `turn` affects only the next one.
    double r = mathlib::convertDegreesToRadians(toy->rotation);
    c->toy_transition = tween(toy,
                              {{"x", toy->x + distance * std::sin(r)},
                               {"y", toy->y - distance * std::cos(r)},
                               {"rotation", toy->rotation + turn},
                               {"xScale", scale},
                               {"yScale", scale}},
                              distance / speed * 1000, [index] { leg_done(index); });
}

void finish_toy(const ObjectPtr& decoration) {
    decoration->isVisible = true;
    game::pop_bounce(decoration);
    std::weak_ptr<platform::DisplayObject> weak = decoration;
    // Kept in a slot tied to the decoration, not the copy, which ends at about the same moment;
    // stop_all cancels it through the same slot name.
    ui_effects::timer_slot(decoration.get(), "timer") =
        platform::timer_after(760, [weak](const platform::TimerEvent&) {
            if (auto d = weak.lock()) d->isVisible = false;
        });
}

void stop_all() {
    auto w = game::workshop();
    if (!w) return;
    remove_toy_listeners();
    // Works on a duplicate of the map, because end_copy erases from the original and would
    // invalidate the loop's iterator; the duplicate also keeps each copy alive until the loop is
    // done.
    auto active = w->toys.active;
    for (auto& [index, copy] : active) {
        copy->sound.fade();
        end_copy(copy);
    }
    for (auto& d : w->decorations[8]) {
        ui_effects::tween_slot(d.get(), "toy_transition").cancel();
        // A bounce cut short could leave the decoration at an in-between size, so the scale is
        // reset after the tween is cancelled.
        d->xScale = d->yScale = 1;
        ui_effects::timer_slot(d.get(), "timer").cancel();
    }
}

// Keys come in string order, so "ball_10" precedes "ball_2"; outside a visit the list is empty.
std::vector<std::string> active_toys() {
    std::vector<std::string> keys;
    if (State* s = visit_toys())
        for (auto& [key, copy] : s->active) keys.push_back(key);
    return keys;
}

}  // namespace toys
