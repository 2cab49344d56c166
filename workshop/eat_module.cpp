#include "workshop/eat_module.hpp"

#include <vector>

#include "app/settings.hpp"
#include "app/utils.hpp"
#include "platform/core.hpp"
#include "platform/transition.hpp"
#include "workshop/touch_module.hpp"

namespace eat_module {

namespace {

namespace display = platform::display;
namespace transition = platform::transition;

struct State {
    Config config;
    platform::GroupPtr eaten;
    platform::SnapshotPtr snapshot;
    std::optional<platform::ListenerId> system_listener;
    // The opening, cancelled as a whole when eating ends before it is over.
    platform::ImagePtr mmm;
    std::vector<platform::TimerHandle> timers;
    std::vector<transition::Handle> tweens;
};

State& state() {
    static State s;
    return s;
}

void debug(const std::string& text) {
    settings::debug_line("EAT", text);
}

void cancel_opening() {
    State& s = state();
    for (auto& t : s.timers) t.cancel();
    for (auto& t : s.tweens) t.cancel();
    s.timers.clear();
    s.tweens.clear();
    if (s.mmm) s.mmm->removeSelf();
    s.mmm = nullptr;
}

void after(double ms, std::function<void()> fn) {
    state().timers.push_back(platform::timer_after(ms, [fn](const platform::TimerEvent&) { fn(); }));
}

void scale_to(const platform::ObjectPtr& o, double scale, double ms, std::function<void()> then) {
    transition::Params p;
    p.to = {{"xScale", scale}, {"yScale", scale}};
    p.time = ms;
    if (then) p.onComplete = [then](const platform::ObjectPtr&) { then(); };
    state().tweens.push_back(transition::to(o, p));
}

void show_mmm() {
    State& s = state();
    s.mmm = display::newImageRect(s.config.interfaceGroup, "mmm.png", 171, 134);
    s.mmm->x = display::metrics().contentCenterX;
    s.mmm->y = utils::calcYBottom(192);
    s.mmm->xScale = s.mmm->yScale = 0.001;
    std::weak_ptr<platform::Image> mmm = s.mmm;
    scale_to(s.mmm, 1.1, 300, [mmm] {
        if (auto m = mmm.lock())
            scale_to(m, 0.95, 100, [mmm] {
                if (auto m2 = mmm.lock()) scale_to(m2, 1, 50, {});
            });
    });
}

bool on_system_event(const platform::Json& ev) {
    std::string type = ev.value("type", "");
    debug("eat_module_on_system_event: " + type);
    if (type == "applicationResume" && state().snapshot) {
        debug("invalidate snapshot");
        state().snapshot->invalidate();
    }
    return false;
}

void make_snapshot() {
    State& s = state();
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
    snap->group->insert(s.eaten);
    s.eaten->translate(-snap->x, -snap->y);
    snap->invalidate();
    if (s.config.eat_listener) snap->addTouchListener(s.config.eat_listener);
    s.system_listener = platform::add_listener(platform::kSystemEvent, on_system_event);
    s.snapshot = snap;
}

void show_hints() {
    const auto& parent = state().config.interfaceGroup;
    const std::pair<double, double> points[] = {{100, 250}, {140, 350}, {200, 300}};
    for (int i = 0; i < 3; ++i) {
        auto [x, y] = points[i];
        after(200 * i, [x, y, parent] {
            touch_module::start(x, y, touch_module::kDefaultRadius, touch_module::kDefaultColour, parent);
        });
    }
}

}  // namespace

void init(const Config& config) {
    // A new visit: nothing of an earlier one's eating is kept.
    cancel_opening();
    state() = {};
    state().config = config;
    state().eaten = config.front_eat_group;
}

void load(std::function<void()> callback) {
    cancel_opening();
    show_mmm();
    after(490, make_snapshot);
    after(740, [callback] {
        if (state().mmm) state().mmm->removeSelf();
        state().mmm = nullptr;
        show_hints();
        if (callback) callback();
    });
}

void bite(double x, double y) {
    State& s = state();
    if (!s.snapshot) return;
    auto b = display::newImageRect(s.snapshot->group, "eat_shape.png", 40, 33);
    b->x = x - s.snapshot->x;
    b->y = y - s.snapshot->y;
    b->blend = platform::Blend::Erase;
    b->name = "bite";
    s.snapshot->invalidate();
}

void bites_toBack() {
    cancel_opening();
    State& s = state();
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
    snap->removeSelf();
}

platform::SnapshotPtr snapshot() {
    return state().snapshot;
}

}  // namespace eat_module
