/*
 * Keeps the named scenes, makes them on first visit and moves between them, with at most one
 * overlay above the current scene. All functions share one State: gotoScene and showOverlay obtain
 * a scene, send its "will" events and hand the views to run_effect, whose completion sends the
 * "did" events. Without an effect that completion runs before the call returns. An overlay ends
 * through finish_overlay, at once or after its fade, and is then destroyed, while an ordinary
 * scene stays cached until it is removed.
 */
#include "platform/composer.hpp"

#include "platform/transition.hpp"

namespace platform::composer {

namespace {

// The scenes map owns every live scene, an overlay included; current and overlay point to entries
// in it. The transitions field counts running effects, so it goes up when a tween starts and down
// in its completion.
struct State {
    std::map<std::string, SceneFactory> factories;
    std::map<std::string, ScenePtr> scenes;
    GroupPtr root;
    ScenePtr current, overlay;
    RectPtr blocker;  // swallows touches beneath a modal overlay
    std::string previous;
    bool overlay_hiding = false;
    int transitions = 0;
    ListenerId next_id = 1;
};

State& st() {
    static State s;
    return s;
}

// Returns the cached scene if there is one, in which case params go unused here, since only a new
// scene gets "create". Null means an unknown name or a factory that gave nothing.
ScenePtr obtain(const std::string& name, const Json& params) {
    if (auto it = st().scenes.find(name); it != st().scenes.end()) return it->second;
    auto f = st().factories.find(name);
    if (f == st().factories.end()) {
        log("ERROR: no scene named \"" + name + "\"");
        return nullptr;
    }
    ScenePtr scene = f->second();
    if (!scene) return nullptr;
    scene->name = name;
    scene->view = display::newGroup(root());
    scene->view->name = "scene:" + name;
    // Stored before "create" is sent, so a handler that looks the scene up by name finds it
    // instead of making a second one.
    st().scenes[name] = scene;
    scene->emit({"create", "", params, "", nullptr});
    return scene;
}

void event(const ScenePtr& s, const std::string& name, const std::string& phase, const Json& params,
           const std::string& scene_name = "", Scene* parent = nullptr) {
    if (s) s->emit({name, phase, params, scene_name, parent});
}

// One row of the effect table. A sequential effect fades the old view out before the new one comes
// in; the others run both at once.
struct Motion {
    const char* name;
    double from_x, from_y;  // where the incoming view starts, in content widths and heights
    bool fade_in, fade_out, sequential;
};

// Null for an empty or unknown effect name, which callers treat as an immediate change. The table
// is static, so the returned pointer stays valid.
const Motion* motion(const std::string& effect) {
    static const Motion table[] = {
        {"fade", 0, 0, true, true, true},          {"crossFade", 0, 0, true, true, false},
        {"slideLeft", 1, 0, false, false, false},  {"slideRight", -1, 0, false, false, false},
        {"slideUp", 0, 1, false, false, false},    {"slideDown", 0, -1, false, false, false},
        {"fromRight", 1, 0, false, false, false},  {"fromLeft", -1, 0, false, false, false},
        {"fromBottom", 0, 1, false, false, false}, {"fromTop", 0, -1, false, false, false},
    };
    for (auto& m : table)
        if (effect == m.name) return &m;
    return nullptr;
}

// Runs an effect between two views (either may be null) and calls `done` when it ends.
void run_effect(const GroupPtr& out, const GroupPtr& in, const std::string& effect, double time,
                std::function<void()> done) {
    const Motion* m = motion(effect);
    // Here `done` runs inside the call, so callers must have their state set before they start an
    // effect.
    if (!m || time <= 0) {
        done();
        return;
    }
    st().transitions++;
    auto finish = [done](const ObjectPtr&) {
        st().transitions--;
        done();
    };
    const auto& metrics = display::metrics();
    bool slides = m->from_x != 0 || m->from_y != 0;
    // Only the "slide" effects push the old view away; the "from" effects lay the new view over
    // one that stays put.
    bool sliding_out = slides && std::string(m->name).rfind("slide", 0) == 0;
    // A "fade" of 500 ms spends 250 on the old view and then 250 on the new; a "crossFade" gives
    // both the full 500.
    double half = m->sequential ? time / 2 : time;
    if (in) {
        in->alpha = m->fade_in ? 0 : 1;
        in->x = m->from_x * metrics.viewableContentWidth;
        in->y = m->from_y * metrics.viewableContentHeight;
    }
    if (out && (m->fade_out || sliding_out)) {
        transition::Params p;
        p.time = half;
        if (m->fade_out) p.to["alpha"] = 0;
        if (sliding_out) {
            // The old view leaves opposite to where the new one enters: for slideLeft the new view
            // starts at +1 width and the old one ends at -1 width.
            p.to["x"] = -m->from_x * metrics.viewableContentWidth;
            p.to["y"] = -m->from_y * metrics.viewableContentHeight;
        }
        transition::to(out, p);
    }
    transition::Params p;
    p.time = half;
    p.delay = m->sequential ? half : 0;
    p.to = {{"alpha", 1}, {"x", 0}, {"y", 0}};
    // Completion hangs on the incoming tween because it ends last: its delay and duration add up
    // to the whole time.
    p.onComplete = finish;
    // The tween's target must outlive the effect even when no scene comes in.
    GroupPtr target = in ? in : display::newGroup(root());
    if (!in)
        p.onComplete = [finish, target](const ObjectPtr& o) {
            target->removeSelf();
            finish(o);
        };
    transition::to(target, p);
}

void reset_view(const GroupPtr& v) {
    v->alpha = 1;
    v->x = 0;
    v->y = 0;
}

void drop_overlay_now();

}  // namespace

// Ids come from one counter shared by all scenes, so an id from one scene matches no listener on
// another.
ListenerId Scene::on_hide(std::function<void(const SceneEvent&)> fn) {
    ListenerId id = st().next_id++;
    hide_listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Scene::remove_hide_listener(ListenerId id) {
    std::erase_if(hide_listeners_, [id](auto& p) { return p.first == id; });
}

void Scene::emit(const SceneEvent& ev) {
    guarded(("scene " + ev.name).c_str(), [&] {
        if (ev.name == "create")
            create(ev);
        else if (ev.name == "show")
            show(ev);
        else if (ev.name == "hide")
            hide(ev);
        else if (ev.name == "destroy")
            destroy(ev);
        else if (ev.name == "overlayBegan")
            overlayBegan(ev);
        else if (ev.name == "overlayEnded")
            overlayEnded(ev);
    });
    // Listeners hear both phases of hide, after the scene's own handler and even if that handler
    // threw. They run from a copy, so one may remove itself while being called.
    if (ev.name != "hide") return;
    auto listeners = hide_listeners_;
    for (auto& [id, fn] : listeners) guarded("scene hide listener", [&, &fn = fn] { fn(ev); });
}

void register_scene(const std::string& name, SceneFactory factory) {
    st().factories[name] = std::move(factory);
}

GroupPtr root() {
    // Made anew when the old group was removed from the display.
    if (!st().root || st().root->removed()) {
        st().root = display::newGroup(display::stage());
        st().root->name = "scenes";
    }
    return st().root;
}

void gotoScene(const std::string& name, const Options& o) {
    trace().record(
        "scene",
        {{"name", name}, {"effect", o.effect.empty() ? Json(nullptr) : Json(o.effect)}, {"time", o.time}});
    if (st().overlay) drop_overlay_now();
    ScenePtr old = st().current;
    // Going to the scene already shown sends it no events, though an open overlay has been dropped
    // by now.
    if (old && old->name == name) return;
    if (old) event(old, "hide", "will", o.params);
    ScenePtr scene = obtain(name, o.params);
    if (!scene) return;
    if (old) st().previous = old->name;
    st().current = scene;
    scene->view->isVisible = true;
    scene->view->toFront();
    reset_view(scene->view);
    event(scene, "show", "will", o.params);
    // Weak, so a pending effect does not keep a removed scene alive.
    std::weak_ptr<Scene> weak_old = old, weak_new = scene;
    Json params = o.params;
    run_effect(old ? old->view : nullptr, scene->view, o.effect, o.time, [weak_old, weak_new, params] {
        if (auto s = weak_old.lock()) {
            // The old scene may have become current again while the effect ran; then it must stay
            // visible.
            if (s->view && s != st().current) s->view->isVisible = false;
            if (s->view) reset_view(s->view);
            event(s, "hide", "did", params);
        }
        if (auto s = weak_new.lock()) event(s, "show", "did", params);
    });
}

void showOverlay(const std::string& name, const Options& o) {
    trace().record("overlay", {{"name", name},
                               {"action", "show"},
                               {"effect", o.effect.empty() ? Json(nullptr) : Json(o.effect)},
                               {"time", o.time}});
    if (st().overlay) drop_overlay_now();
    ScenePtr parent = st().current;
    if (o.isModal) {
        const auto& m = display::metrics();
        // Centred at twice the viewable size, so it reaches half a view beyond each edge.
        st().blocker = display::newRect(root(), m.contentCenterX, m.contentCenterY,
                                        m.viewableContentWidth * 2, m.viewableContentHeight * 2);
        st().blocker->isVisible = false;
        // An invisible object still takes touches this way, and the listener's true stops them
        // from reaching the scene below. The overlay is brought to the front later, so it lies
        // above the blocker.
        st().blocker->isHitTestable = true;
        st().blocker->name = "modal blocker";
        st().blocker->addTouchListener([](const TouchEvent&) { return true; });
    }
    ScenePtr scene = obtain(name, o.params);
    if (!scene) return;
    st().overlay = scene;
    st().overlay_hiding = false;
    scene->view->toFront();
    reset_view(scene->view);
    event(scene, "show", "will", o.params, "", parent.get());
    event(parent, "overlayBegan", "", o.params, name);
    std::weak_ptr<Scene> weak = scene;
    Json params = o.params;
    run_effect(nullptr, scene->view, o.effect, o.time, [weak, params, parent] {
        if (auto s = weak.lock()) event(s, "show", "did", params, "", parent.get());
    });
}

namespace {

void finish_overlay(const ScenePtr& scene) {
    ScenePtr parent = st().current;
    // Cleared before removeScene, which would otherwise see a live overlay and come back here
    // through drop_overlay_now.
    if (st().overlay == scene) st().overlay = nullptr;
    if (st().blocker) st().blocker->removeSelf();
    st().blocker = nullptr;
    event(scene, "hide", "did", Json::object(), "", parent.get());
    // The caller's pointer keeps the scene alive past this, so its name can still be read below.
    removeScene(scene->name);
    st().overlay_hiding = false;
    // The overlay is destroyed before its parent hears that it ended.
    event(parent, "overlayEnded", "", Json::object(), scene->name);
}

void drop_overlay_now() {
    ScenePtr scene = st().overlay;
    if (!scene) return;
    event(scene, "hide", "will", Json::object(), "", st().current.get());
    finish_overlay(scene);
}

}  // namespace

void hideOverlay(const std::string& effect, double time) {
    ScenePtr scene = st().overlay;
    // A second call during the fade sends no second "hide" and starts no second tween.
    if (!scene || st().overlay_hiding) return;
    trace().record("overlay", {{"name", scene->name},
                               {"action", "hide"},
                               {"effect", effect.empty() ? Json(nullptr) : Json(effect)},
                               {"time", time}});
    st().overlay_hiding = true;
    event(scene, "hide", "will", Json::object(), "", st().current.get());
    std::weak_ptr<Scene> weak = scene;
    // The overlay leaves by fading out; the scene beneath does not move.
    const Motion* m = motion(effect);
    if (!m || time <= 0) {
        finish_overlay(scene);
        return;
    }
    st().transitions++;
    transition::Params p;
    p.time = time;
    p.to["alpha"] = 0;
    p.onComplete = [weak](const ObjectPtr&) {
        st().transitions--;
        if (auto s = weak.lock()) finish_overlay(s);
    };
    transition::to(scene->view, p);
}

void removeScene(const std::string& name) {
    auto it = st().scenes.find(name);
    if (it == st().scenes.end()) return;
    ScenePtr scene = it->second;
    // A live overlay takes its full hide sequence first; that calls back here with the overlay
    // cleared and reaches the erase below.
    if (st().overlay == scene) {
        drop_overlay_now();
        return;
    }
    // Erased before "destroy" is sent, so a handler that removes the same name again finds nothing
    // to do.
    st().scenes.erase(it);
    event(scene, "destroy", "", Json::object());
    if (scene->view) scene->view->removeSelf();
    scene->view = nullptr;
    if (st().current == scene) st().current = nullptr;
}

void removeHidden() {
    // Names are gathered first because removeScene erases from the map being walked.
    std::vector<std::string> names;
    for (auto& [n, s] : st().scenes)
        if (s != st().current && s != st().overlay) names.push_back(n);
    for (auto& n : names) removeScene(n);
}

ScenePtr getScene(const std::string& name) {
    auto it = st().scenes.find(name);
    return it == st().scenes.end() ? nullptr : it->second;
}

ScenePtr current() {
    return st().current;
}

std::string getSceneName(const std::string& which) {
    // This is a remembered name; the scene itself may have been removed since.
    if (which == "previous") return st().previous;
    if (which == "overlay") return st().overlay ? st().overlay->name : "";
    return st().current ? st().current->name : "";
}

bool transitioning() {
    return st().transitions > 0;
}

void reset() {
    // Factories outlive a reset, so scenes need no second registration. The rest is dropped
    // without "hide" or "destroy" events.
    auto factories = st().factories;
    st() = State{};
    st().factories = factories;
}

}  // namespace platform::composer
