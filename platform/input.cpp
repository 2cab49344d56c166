/*
 * Routes touches to display objects and, when none handles them, to runtime-wide listeners.
 * Through inject_touch, an id with a live focus goes to that object alone; otherwise the objects
 * under the point are tried from the topmost down until one returns true. Focus, start points and
 * runtime listeners live in one static state, the first two keyed by touch id. Focus is held
 * weakly, so it does not keep an object alive.
 */
#include "platform/input.hpp"

#include <algorithm>
#include <map>

#include "platform/internal/native_views.hpp"

namespace platform::input {

namespace {

struct TouchState {
    std::map<int, std::weak_ptr<DisplayObject>> focus;
    std::map<int, std::pair<double, double>> start;
    std::vector<std::pair<ListenerId, std::shared_ptr<TouchListener>>> runtime_listeners;
    ListenerId next_id = 1;
    bool hooked = false;
};

TouchState& state() {
    static TouchState s;
    return s;
}

void hook_once() {
    if (state().hooked) return;
    state().hooked = true;
    // A removed object loses any touch focus it held.
    display::add_remove_hook([](DisplayObject* o) {
        for (auto& [id, f] : state().focus)
            if (f.lock().get() == o) f.reset();
    });
}

bool takes_touches(const DisplayObject& o) {
    if (o.removed()) return false;
    if (o.isHitTestable) return true;
    return o.isVisible && o.alpha > 0;
}

// Walks children topmost first; a hidden group hides its subtree unless it is hit-testable.
void collect(const ObjectPtr& o, double x, double y, std::vector<ObjectPtr>& out) {
    if (!o->isVisible && !o->isHitTestable) return;
    if (o->kind == DisplayObject::Kind::Container) {
        Bounds clip = o->contentBounds();
        if (!clip.contains(x, y)) return;
    }
    // Groups are walked but not added themselves, so a group gets a touch only through focus.
    // Reverse order visits the topmost child first.
    if (auto g = std::dynamic_pointer_cast<Group>(o)) {
        auto kids = g->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(*it, x, y, out);
        return;
    }
    if (takes_touches(*o) && o->hit(x, y)) out.push_back(o);
}

}  // namespace

std::vector<ObjectPtr> hit_test(double x, double y) {
    std::vector<ObjectPtr> out;
    collect(display::stage(), x, y, out);
    return out;
}

void set_focus(const ObjectPtr& object, int id) {
    hook_once();
    if (object)
        state().focus[id] = object;
    else
        state().focus.erase(id);
}

ObjectPtr focus(int id) {
    auto it = state().focus.find(id);
    return it == state().focus.end() ? nullptr : it->second.lock();
}

ListenerId add_runtime_listener(TouchListener fn) {
    hook_once();
    ListenerId id = state().next_id++;
    state().runtime_listeners.emplace_back(id, std::make_shared<TouchListener>(std::move(fn)));
    return id;
}

void remove_runtime_listener(ListenerId id) {
    std::erase_if(state().runtime_listeners, [id](auto& p) { return p.first == id; });
}

void inject_touch(const std::string& phase, double x, double y, int id) {
    hook_once();
    // An open full-screen ad covers the app: what begins on it never reaches the app.
    if (native_views::takes_touch(phase, id)) return;
    if (phase == "began") state().start[id] = {x, y};
    // An id with no recorded start, such as a "moved" at (50, 70) without its "began", starts
    // where it is: xStart 50, yStart 70.
    auto [xs, ys] = state().start.count(id) ? state().start[id] : std::make_pair(x, y);
    TouchEvent ev{phase, x, y, xs, ys, id, runtime().now_ms(), nullptr};
    bool handled = false;
    if (auto f = focus(id)) {
        ev.target = f;
        handled = f->deliver_touch(ev);
    } else {
        for (auto& obj : hit_test(x, y)) {
            // A listener called earlier in this loop may have removed this object, which the
            // result vector still keeps alive.
            if (obj->removed() || !obj->has_touch_listeners()) continue;
            ev.target = obj;
            if (obj->deliver_touch(ev)) {
                handled = true;
                break;
            }
        }
    }
    if (!handled) {
        ev.target = nullptr;
        // Iterating a copy lets a listener add or remove runtime listeners; one removed midway
        // still gets this event.
        auto listeners = state().runtime_listeners;
        for (auto& [lid, fn] : listeners) {
            bool done = false;
            guarded("touch", [&, &fn = fn] { done = (*fn)(ev); });
            if (done) break;
        }
    }
    // Focus stays after the touch ends, until set_focus with null, the object's removal or reset.
    if (phase == "ended" || phase == "cancelled") state().start.erase(id);
}

// Keeps next_id and hooked, so ids are not reused and the hook is not added twice.
void reset() {
    state().focus.clear();
    state().start.clear();
    state().runtime_listeners.clear();
}

}  // namespace platform::input
