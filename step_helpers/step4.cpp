/*
 * Plays the oven as a chain in which each stage starts the next: enter builds the scene and calls
 * bake, the end of the tray's rise calls start_baking, the end of the baked cookie's fade calls
 * baked, and a pause later leave_oven slides things out and asks for the next step. The scene, the
 * sounds and the blink flag share one State inside the workshop, which callbacks fetch again
 * through state(). The heaters blink beside this chain on a timer of their own, which exit must
 * cancel.
 */
#include "step_helpers/step4.hpp"

#include <map>
#include <string>

#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "platform/core.hpp"
#include "platform/transition.hpp"
#include "step_helpers/step3.hpp"
#include "step_helpers/step_common.hpp"
#include "workshop/game.hpp"

namespace step4 {

namespace {

using platform::GroupPtr;
using platform::ImagePtr;
using platform::ObjectPtr;
using platform::RectPtr;
namespace display = platform::display;

constexpr double kBlinkPeriod = 1500;
// From entering to the next step the chain takes about 7500 ms: 1000 rising, 4500 baking, 1000
// resting and 1000 sliding out.
constexpr double kRise = 1000;       // tray and cookie into the oven
constexpr double kSlideSound = 600;  // after the start
constexpr double kBaking = 4500;     // the cookie browns and the bar fills
constexpr double kLightUp = 500;
constexpr double kLightDown = 1000;  // ends with the baking
constexpr double kRingPause = 1000;  // the baked cookie rests before it leaves
constexpr double kGloveAbove = 250;  // the gloves above the oven line
constexpr double kGloveGap = 27;     // the bottom glove below the top one
constexpr double kOut = 1000;        // the baked cookie's y on its way out
constexpr double kCookieScale = 0.8;
constexpr double kBarHeight = 10;

// The step's state in the current visit; the step runs only inside the workshop, so there is one.
State& state() {
    return game::workshop()->step4;
}

using step_common::image;

using step_common::drop;

double oven_line() {
    return utils::calcY(240);
}

double centre_x() {
    return display::metrics().contentCenterX;
}

void tween(const ObjectPtr& o, std::map<std::string, double> to, double time,
           std::function<void(const ObjectPtr&)> done = {}) {
    // With a null object `done` is not called either, so a stage that hangs on this tween would
    // not follow.
    if (!o) return;
    platform::transition::Params p;
    p.to = std::move(to);
    p.time = time;
    p.onComplete = std::move(done);
    game::step_tween(o, p);
}

void play(const std::string& name, int loops = 0) {
    State& s = state();
    // Each start gets a new number, which its completion compares with the stored one. If the
    // first oven_slide, play 1, ended only after leave_oven had started it again as play 5, the
    // numbers would differ and the newer play would stay marked as playing.
    int id = ++s.plays;
    OvenSound& sound = s.oven_sounds[name];
    sound.play = id;
    // Set before playSound, so that a completion arriving during the call is not overwritten.
    sound.playing = true;
    // The sound may end after the visit.
    std::weak_ptr<game::Workshop> visit = game::workshop();
    sound.channel = playSound(name, loops, 0, [visit, name, id] {
        auto w = visit.lock();
        if (!w) return;
        auto& kept = w->step4.oven_sounds;
        if (auto it = kept.find(name); it != kept.end() && it->second.play == id) it->second.playing = false;
    });
}

void stop(const std::string& name, double fade_ms = 0) {
    auto& kept = state().oven_sounds;
    // Looked up with find, since operator[] would add an entry for a sound that was never started,
    // and stop_all_sounds calls this while it walks the map.
    auto it = kept.find(name);
    if (it != kept.end() && it->second.playing) stopSound(it->second.channel, fade_ms);
}

void stop_all_sounds() {
    State& s = state();
    for (auto& [name, sound] : s.oven_sounds) stop(name);
    // A completion that arrives later finds no entry under its name and changes nothing.
    s.oven_sounds.clear();
}

ImagePtr glove(const GroupPtr& layer, const std::string& file, double w, double h, double x) {
    auto g = image(layer, file, w, h);
    g->x = x;
    return g;
}

// Each call makes step3 remember the new cookie's parts in place of the previous ones. The raw
// cookie therefore has to be removed through its own group, which exit does.
GroupPtr oven_cookie(bool baked) {
    auto w = game::workshop();
    const game::CookieState& c = w->cookie_state;
    GroupPtr cookie = step3::load_cookie(c.dough.value_or(1), c.model.value_or(1), baked, true);
    cookie->xScale = cookie->yScale = kCookieScale;
    return cookie;
}

// An endless timer looks at the flag every frame. When no blink is running it starts one on both
// heaters and sets the flag; blink_heater clears it after 1500 ms, and the next tick starts
// another round.
void start_blink_check() {
    State& s = state();
    s.heater_blink = {};
    s.heater_blink.timer = platform::timer_after(
        platform::frame_ms,
        [](const platform::TimerEvent&) {
            State& st = state();
            if (st.heater_blink.active) return;
            // Child 2 is the first of the two glows, because generate_heater puts the bar in
            // first.
            for (const GroupPtr& h : st.heaters)
                if (h) blink_heater(h->child(2), kBlinkPeriod);
            st.heater_blink.active = true;
        },
        -1);
}

void show_progress(const GroupPtr& layer) {
    State& s = state();
    const auto& m = display::metrics();
    // Rectangles are placed by their centre, so a bar 10 high sits 5 above the bottom edge: with
    // an origin of 0 and a height of 480, y is 475.
    double y = m.screenOriginY + m.viewableContentHeight - kBarHeight / 2;
    s.progress_bg = display::newRect(layer, centre_x(), y, m.viewableContentWidth, kBarHeight);
    s.progress_bg->setFillColor(0.2, 0.2, 0.2);
    s.progress_bar = display::newRect(layer, m.screenOriginX, y, m.viewableContentWidth, kBarHeight);
    s.progress_bar->setFillColor(1, 0.6, 0.969);
    // Anchored at its left edge, the full-width bar fills from left to right while start_baking
    // raises xScale from 0.001 to 1.
    s.progress_bar->anchorX = 0;
    s.progress_bar->xScale = 0.001;
}

void leave_oven() {
    State& s = state();
    auto w = game::workshop();
    if (!w) return;
    move_glove(kOut);
    play("oven_slide");
    if (s.cookie_raw) {
        // The baked cookie lies over the raw one, so the raw image is hidden before both move;
        // child 2 is the image and child 1 the shadow, as load_cookie inserts them.
        if (auto img = s.cookie_raw->child(2)) img->isVisible = false;
        if (auto shadow = s.cookie_raw->child(1)) shadow->alpha = 0.5;
    }
    tween(s.tray, {{"y", utils::calcY(1000)}}, 1000);
    tween(s.cookie_raw, {{"y", utils::calcY(1000)}}, 1000);
    // Only this tween carries a completion, so the three objects leaving together ask for the next
    // step once.
    tween(w->cookie_state.cookie_baked, {{"y", kOut}}, 1000, [](const ObjectPtr&) { game::next_step(); });
}

void baked() {
    State& s = state();
    if (!s.progress_bar) return;
    tween(s.progress_bar, {{"alpha", 0}}, 200);
    s.progress_bg->isVisible = false;
    // The gloves take move_glove's default of 1000 ms, as long as kRingPause, so they have come up
    // by the time leave_oven runs.
    move_glove(oven_line() + kGloveAbove);
    stop("oven_timer");
    stop("oven_ventilation", 20);
    play("oven_ring");
    game::step_timer(kRingPause, leave_oven);
}

void start_baking() {
    State& s = state();
    auto w = game::workshop();
    if (!w) return;
    move_glove(kOut);
    tween(s.progress_bar, {{"xScale", 1}}, kBaking);
    // The baked cookie starts invisible at the raw one's place and fades in over it, which looks
    // like browning. The fade lasts as long as the bar takes to fill, and its end calls baked.
    GroupPtr cookie = oven_cookie(true);
    cookie->x = s.cookie_raw ? s.cookie_raw->x : w->cookie_state.x;
    cookie->y = oven_line();
    cookie->alpha = 0;
    w->cookie_state.cookie_baked = cookie;
    tween(cookie, {{"alpha", 1}}, kBaking, [](const ObjectPtr&) { baked(); });
    // oven_light: up at once, down again as the baking ends.
    tween(s.ambient_light, {{"alpha", 0.2}}, kLightUp);
    // The fade down starts at 3500 ms and takes 1000, reaching 0 at 4500 with the end of the
    // baking.
    game::step_timer(kBaking - kLightDown, [] { tween(state().ambient_light, {{"alpha", 0}}, kLightDown); });
    play("oven_ventilation");
    play("oven_timer", 1);
}

void bake() {
    State& s = state();
    auto w = game::workshop();
    if (!w) return;
    start_blink_check();
    show_progress(w->layers.cookie_group);
    // Everything that rises starts from the same y below, and the cookie and tray share one target
    // and duration, so the cookie stays on the tray. Only the tray's tween leads on to
    // start_baking.
    double below = utils::calcY(1000);
    for (const ObjectPtr& o :
         {ObjectPtr(s.top), ObjectPtr(s.bottom), ObjectPtr(s.tray), ObjectPtr(s.cookie_raw)})
        if (o) o->y = below;
    tween(s.cookie_raw, {{"y", oven_line()}}, kRise);
    tween(s.tray, {{"y", oven_line()}}, kRise, [](const ObjectPtr&) { start_baking(); });
    move_glove(oven_line() + kGloveAbove, kRise);
    game::step_timer(kSlideSound, [] { play("oven_slide"); });
}

void enter() {
    State& s = state();
    auto w = game::workshop();
    if (!w) return;
    w->in_oven = true;
    const GroupPtr& layer = w->layers.cookie_group;
    for (int i = 0; i < 2; ++i) {
        s.heaters[i] = generate_heater();
        layer->insert(s.heaters[i]);
        // These are 100 above and below the 240 that oven_line passes to calcY, so the cookie
        // bakes midway between the heaters.
        s.heaters[i]->y = utils::calcY(i == 0 ? 140 : 340);
    }
    layer->insert(generate_gratings());
    // The order of insertion sets what covers what: the tray goes in between the bottom and the
    // top glove, and the light follows last.
    s.bottom = glove(layer, "oven_glove1.png", 204, 381, centre_x());
    layer->insert(generate_tray());
    s.top = glove(layer, "oven_glove2.png", 163, 268, centre_x() + 30);
    layer->insert(generate_ambient_light());
    // The cookies of the oven are drawn above the whole scene.
    s.cookie_raw = oven_cookie(false);
    s.cookie_raw->x = w->cookie_state.x;
    w->cookie_state.cookie_raw = s.cookie_raw;
    bake();
}

void exit() {
    State& s = state();
    drop(s.cookie_raw);
    // This timer was started on the platform, not as a step timer, so it has to be cancelled here
    // or it would go on blinking heaters after the step.
    s.heater_blink.timer.cancel();
    s.heater_blink = {};
    destroy_gratings();
    destroy_assets();
    drop(s.top);
    drop(s.bottom);
    for (GroupPtr& h : s.heaters) drop(h);
    stop_all_sounds();
    drop(s.progress_bg);
    drop(s.progress_bar);
    // Once baking has started, step3 remembers the baked cookie's image and shadow, so this call
    // removes those.
    step3::destroy_cookie();
    if (auto w = game::workshop()) {
        w->cookie_state.cookie_raw = w->cookie_state.cookie_baked = nullptr;
        w->in_oven = false;
    }
}

}  // namespace

GroupPtr generate_heater() {
    const auto& m = display::metrics();
    auto heater = display::newGroup();
    auto bar = image(heater, "oven_heater1.png", 5, 42);
    bar->set_width(m.viewableContentWidth);
    bar->x = centre_x();
    for (auto [file, h] : {std::pair{"oven_heater2.png", 100}, {"oven_heater3.png", 76}}) {
        auto glow = image(heater, file, 10, h);
        glow->x = centre_x();
        glow->xScale = m.viewableContentWidth;
    }
    return heater;
}

GroupPtr generate_gratings() {
    State& s = state();
    s.gratings = display::newGroup();
    // Nine upright bars, at x = 0, 40 and so on up to 320; a tenth is turned by 90 degrees to lie
    // across them.
    for (double x = 0; x <= 320; x += 40) {
        auto bar = image(s.gratings, "oven_gratings.png", 24, 570);
        bar->x = x;
        bar->y = 240;
    }
    auto flat = image(s.gratings, "oven_gratings.png", 24, 570);
    flat->rotation = 90;
    flat->x = 160;
    flat->y = 410;
    return s.gratings;
}

RectPtr generate_ambient_light() {
    const auto& m = display::metrics();
    State& s = state();
    s.ambient_light = display::newRect(nullptr, m.contentCenterX, m.contentCenterY, 360, 570);
    s.ambient_light->setFillColor(247 / 255.0, 147 / 255.0, 30 / 255.0);
    s.ambient_light->alpha = 0;
    return s.ambient_light;
}

ImagePtr generate_tray() {
    State& s = state();
    s.tray = image(nullptr, "oven_tray.png", 320, 344);
    s.tray->x = centre_x();
    return s.tray;
}

void destroy_gratings() {
    State& s = state();
    if (!s.gratings) return;
    while (s.gratings->numChildren() > 0) s.gratings->remove(1);
}

void destroy_tray() {
    drop(state().tray);
}

void destroy_assets() {
    State& s = state();
    destroy_tray();
    drop(s.gratings);
    drop(s.ambient_light);
}

// Plain tweens: the glows' own removal at the step's exit ends them.
void blink_heater(const ObjectPtr& object, double period) {
    if (!object) return;
    platform::transition::Params out, back;
    out.to = {{"alpha", 0}};
    back.to = {{"alpha", 1}};
    out.time = back.time = period / 2;
    back.onComplete = [](const ObjectPtr&) { state().heater_blink.active = false; };
    // The lambda copies `back`, so its target, time and completion must be set before this line.
    // With a period of 1500 each half lasts 750 ms.
    out.onComplete = [back](const ObjectPtr& o) { platform::transition::to(o, back); };
    platform::transition::to(object, out);
}

void move_glove(double y, double time) {
    State& s = state();
    tween(s.top, {{"y", y}}, time);
    tween(s.bottom, {{"y", y + kGloveGap}}, time);
}

void install() {
    game::on_step_enter("step4", enter);
    game::on_step_exit("step4", exit);
    // The background function returns null: the oven scene comes from enter alone.
    game::set_step_builder("step4", {[] {}, [](game::CookieState&) { return ObjectPtr(); }});
}

}  // namespace step4
