/*
 * Lets a group be eaten by erasing parts of a snapshot that holds it, then puts the group back
 * unharmed. The calls run in the order `init`, `load`, any number of `bite`, `bites_toBack`. The
 * opening's timers and tweens are kept in the visit's state, so one call can stop them together.
 * Their callbacks hold the visit weakly and do nothing once it is gone. A bite made before the
 * snapshot exists is ignored.
 */
#include "workshop/eat_module.hpp"

#include <vector>

#include "app/settings.hpp"
#include "app/utils.hpp"
#include "platform/core.hpp"
#include "platform/transition.hpp"
#include "workshop/game.hpp"
#include "workshop/touch_module.hpp"

namespace eat_module {

namespace {

namespace display = platform::display;
namespace transition = platform::transition;
using Visit = std::weak_ptr<game::Workshop>;

void debug(const std::string& text) {
    settings::debug_line("EAT", text);
}

// Emptying the lists and the picture pointer makes a second call harmless. A snapshot already made
// stays until `bites_toBack`.
void cancel_opening(State& s) {
    for (auto& t : s.timers) t.cancel();
    for (auto& t : s.tweens) t.cancel();
    s.timers.clear();
    s.tweens.clear();
    if (s.mmm) s.mmm->removeSelf();
    s.mmm = nullptr;
}

// Runs `fn` on the visit's eating `ms` from now, unless the opening is cancelled first.
void after(State& s, const Visit& visit, double ms, std::function<void(State&)> fn) {
    // The handle is kept for `cancel_opening`; the state is looked up again when the timer fires,
    // not captured as a reference.
    s.timers.push_back(platform::timer_after(ms, [visit, fn](const platform::TimerEvent&) {
        if (auto w = visit.lock()) fn(w->eating);
    }));
}

void scale_to(State& s, const Visit& visit, const platform::ObjectPtr& o, double scale, double ms,
              std::function<void(State&)> then) {
    transition::Params p;
    p.to = {{"xScale", scale}, {"yScale", scale}};
    p.time = ms;
    if (then)
        p.onComplete = [visit, then](const platform::ObjectPtr&) {
            if (auto w = visit.lock()) then(w->eating);
        };
    s.tweens.push_back(transition::to(o, p));
}

// Three chained tweens take 300 + 100 + 50 = 450 ms, so the picture has settled before the
// snapshot is made at 490 ms. Each link ends the chain if the picture is gone.
void show_mmm(State& s, const Visit& visit) {
    s.mmm = display::newImageRect(s.config.interfaceGroup, "mmm.png", 171, 134);
    s.mmm->x = display::metrics().contentCenterX;
    s.mmm->y = utils::calcYBottom(192);
    s.mmm->xScale = s.mmm->yScale = 0.001;
    std::weak_ptr<platform::Image> mmm = s.mmm;
    scale_to(s, visit, s.mmm, 1.1, 300, [mmm, visit](State& st) {
        if (auto m = mmm.lock())
            scale_to(st, visit, m, 0.95, 100, [mmm, visit](State& st2) {
                if (auto m2 = mmm.lock()) scale_to(st2, visit, m2, 1, 50, {});
            });
    });
}

bool on_system_event(const platform::Json& ev) {
    std::string type = ev.value("type", "");
    debug("eat_module_on_system_event: " + type);
    auto w = game::workshop();
    // The snapshot's texture can be lost while the app is suspended, so it is rendered again on
    // resume.
    if (type == "applicationResume" && w && w->eating.snapshot) {
        debug("invalidate snapshot");
        w->eating.snapshot->invalidate();
    }
    return false;
}

void make_snapshot(State& s) {
    const auto& m = display::metrics();
    auto snap = display::newSnapshot(nullptr, m.viewableContentWidth, m.viewableContentHeight);
    snap->x = m.contentCenterX;
    snap->y = m.contentCenterY;
    if (const auto& parent = s.config.insert_snapshot_to_group) {
        if (s.config.insert_snapshot_to_pos)
            parent->insert(*s.config.insert_snapshot_to_pos, snap);
        else
            parent->insert(snap);
    } else {
        snap->removeSelf();
    }
    // Positions inside the snapshot count from its centre, so the group is shifted by that centre
    // to look unmoved. With the centre at (180, 285), a child at (200, 300) is drawn at (20, 15).
    snap->group->insert(s.eaten);
    s.eaten->translate(-snap->x, -snap->y);
    snap->invalidate();
    if (s.config.eat_listener) snap->addTouchListener(s.config.eat_listener);
    s.system_listener = platform::add_listener(platform::kSystemEvent, on_system_event);
    s.snapshot = snap;
}

void show_hints(State& s, const Visit& visit) {
    const auto& parent = s.config.interfaceGroup;
    const std::pair<double, double> points[] = {{100, 250}, {140, 350}, {200, 300}};
    for (int i = 0; i < 3; ++i) {
        auto [x, y] = points[i];
        after(s, visit, 200 * i, [x = x, y = y, parent](State&) {
            touch_module::start(x, y, touch_module::kDefaultRadius, touch_module::kDefaultColour, parent);
        });
    }
}

}  // namespace

void init(const Config& config) {
    auto w = game::workshop();
    if (!w) return;
    // Cancelled before the state is replaced, or the handles would be lost and old timers would
    // fire on the new state.
    cancel_opening(w->eating);
    w->eating = {};
    w->eating.config = config;
    w->eating.eaten = config.front_eat_group;
}

void load(std::function<void()> callback) {
    auto w = game::workshop();
    if (!w) return;
    Visit visit = w;
    State& s = w->eating;
    cancel_opening(s);
    show_mmm(s, visit);
    after(s, visit, 490, make_snapshot);
    after(s, visit, 740, [visit, callback](State& st) {
        if (st.mmm) st.mmm->removeSelf();
        st.mmm = nullptr;
        // The hints start about 740, 940 and 1140 ms after `load`, so some are still pending, and
        // can be cancelled, when `callback` runs.
        show_hints(st, visit);
        if (callback) callback();
    });
}

void bite(double x, double y) {
    auto w = game::workshop();
    if (!w || !w->eating.snapshot) return;
    const platform::SnapshotPtr& snap = w->eating.snapshot;
    auto b = display::newImageRect(snap->group, "eat_shape.png", 40, 33);
    b->x = x - snap->x;
    b->y = y - snap->y;
    b->blend = platform::Blend::Erase;
    b->name = "bite";
    snap->invalidate();
}

void bites_toBack() {
    auto w = game::workshop();
    if (!w) return;
    State& s = w->eating;
    // Comes before the check below, so that ending within the first 490 ms also keeps the snapshot
    // from being made.
    cancel_opening(s);
    if (!s.snapshot) return;
    auto snap = s.snapshot;
    s.snapshot = nullptr;
    if (const auto& parent = s.config.insert_snapshot_to_group) {
        if (s.config.insert_snapshot_to_pos)
            parent->insert(*s.config.insert_snapshot_to_pos, s.eaten);
        else
            parent->insert(s.eaten);
    }
    s.eaten->translate(snap->x, snap->y);
    if (s.system_listener) platform::remove_listener(platform::kSystemEvent, *s.system_listener);
    s.system_listener.reset();
    // Comes after the group has moved out, since removing the snapshot takes along whatever is
    // still inside.
    snap->removeSelf();
}

platform::SnapshotPtr snapshot() {
    auto w = game::workshop();
    return w ? w->eating.snapshot : nullptr;
}

}  // namespace eat_module
