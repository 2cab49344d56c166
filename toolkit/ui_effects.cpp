/*
 * Animates display objects in three ways: step lists of scale, position or alpha, a timer-driven
 * shake, and a reusable ShakeEffect installed on the object. The list effects pass through
 * sequence, which checks the lists and then alternates run_step and step_done until the list ends.
 * The shake instead re-enters shake_step from a timer, and ShakeEffect chains start_shake and
 * swing_done through tween completion. They share the named slots on the object, where starting a
 * step first cancels what the slot held. Objects are held weakly, so an effect ends quietly when
 * its object is gone.
 */
#include "toolkit/ui_effects.hpp"

#include <map>

#include "toolkit/toolkit.hpp"

namespace ui_effects {

namespace {

using platform::ObjectPtr;

// What the effects keep on an object, by field name; it goes with the object.
struct Slots {
    std::map<std::string, platform::transition::Handle> tweens;
    std::map<std::string, platform::TimerHandle> timers;
    ShakeEffectPtr shake_effect;
};

Slots& slots(platform::DisplayObject& object) {
    return object.userData<Slots>();
}

void debug(const std::string& text) {
    if (toolkit::flags().debug) platform::log("UI EFFECTS: " + text);
}

// Runs the callback from a zero-delay timer, after the current call has returned, so it may start
// or stop effects without re-entering the code that queued it. An empty function is ignored.
void later(std::function<void()> fn) {
    if (fn) platform::timer_after(0, [fn](const platform::TimerEvent&) { fn(); });
}

enum class Kind { Scale, Position, Alpha };

// State of one running sequence. The tween's completion closure owns it, while it holds the object
// only weakly and so does not keep it alive.
struct Run {
    std::weak_ptr<platform::DisplayObject> object;
    Params p;
    Kind kind;
    std::vector<double> xs, ys;  // the per-step scales or offsets
};

// Builds the properties step i tweens to. A fixed scale axis is left out, so its present value is
// untouched. Positions are absolute with `fixed`, otherwise relative to where the object stands as
// the step starts: from x 100, offsets {10, -10} lead to 110 and back to 100.
std::map<std::string, double> step_targets(const Run& run, const platform::DisplayObject& o, size_t i) {
    const Params& p = run.p;
    std::map<std::string, double> to;
    if (run.kind == Kind::Scale) {
        if (!p.x_fixed) to["xScale"] = run.xs[i] * p.flipped;
        if (!p.y_fixed) to["yScale"] = run.ys[i];
    } else if (run.kind == Kind::Position) {
        to["x"] = p.fixed ? run.xs[i] : o.x + run.xs[i];
        to["y"] = p.fixed ? run.ys[i] : o.y + run.ys[i];
    } else {
        to["alpha"] = p.values[i];
    }
    return to;
}

void run_step(const std::shared_ptr<Run>& run, size_t i);

void step_done(const std::shared_ptr<Run>& run, size_t i) {
    auto o = run->object.lock();
    if (!o) return;
    const Params& p = run->p;
    if (i + 1 < p.times.size()) {
        // Step callbacks run between steps, directly and before the next tween starts; the last
        // step leads to the loop or the final callback instead.
        if (i < p.step_callbacks.size() && p.step_callbacks[i]) p.step_callbacks[i]();
        run_step(run, i + 1);
    } else if (p.loop) {
        run_step(run, 0);
    } else {
        // The slot is dropped before the callback is queued, so has_tween is already false when
        // the callback runs.
        slots(*o).tweens.erase(p.name);
        later(p.callback);
    }
}

void run_step(const std::shared_ptr<Run>& run, size_t i) {
    auto o = run->object.lock();
    if (!o) return;
    auto& slot = tween_slot(o.get(), run->p.name);
    // Cancelling first is what lets a new sequence replace a running one of the same name;
    // otherwise both would drive the object.
    slot.cancel();
    platform::transition::Params tp;
    tp.to = step_targets(*run, *o, i);
    tp.time = run->p.times[i];
    tp.transition = i < run->p.easings.size() ? run->p.easings[i] : "linear";
    tp.onComplete = [run, i](const ObjectPtr&) { step_done(run, i); };
    slot = platform::transition::to(o, tp);
}

// Returns an empty string when the lists can be used, otherwise the message to log. Equal lengths
// matter because step_targets indexes by step without a bounds check; easings may be shorter, as
// missing ones fall back to linear.
std::string check_lists(const Run& run) {
    const Params& p = run.p;
    if (p.times.empty()) return "Times table not provided!";
    if (run.kind == Kind::Scale) {
        if (run.xs.empty()) return "Scales table (x) not provided!";
        if (run.ys.empty()) return "Scales table (y) not provided!";
        if (run.xs.size() != p.times.size() || run.ys.size() != p.times.size())
            return "Lenghts of times and scales tables must match!";
    } else if (run.kind == Kind::Position) {
        if (run.xs.empty()) return "Offsets x table not provided!";
        if (run.ys.empty()) return "Offsets y table not provided!";
        if (run.xs.size() != p.times.size()) return "Lenghts of times and x offsets tables must match!";
        if (run.ys.size() != p.times.size()) return "Lenghts of times and y offsets tables must match!";
    } else {
        if (p.values.empty()) return "Scales table not provided!";
        if (p.values.size() != p.times.size()) return "Lenghts of times and scales tables must match!";
    }
    return "";
}

// Scaling ends on the given end scales, while a stopped position or alpha sequence stays where it
// was. The callback is queued even if nothing was running.
void stop_sequence(const ObjectPtr& o, const Run& run) {
    auto& s = slots(*o);
    if (auto it = s.tweens.find(run.p.name); it != s.tweens.end()) {
        it->second.cancel();
        s.tweens.erase(it);
    }
    if (run.kind == Kind::Scale) {
        o->xScale = run.p.end_scale_x;
        o->yScale = run.p.end_scale_y;
    }
    later(run.p.callback);
}

void sequence(const ObjectPtr& o, const std::optional<Params>& params, Kind kind) {
    if (!o) return debug("No object!");
    if (!params) return debug("No parameters provided!");
    auto run = std::make_shared<Run>(Run{o, *params, kind, {}, {}});
    // The default is the same for all three kinds, so an unnamed bouncexy replaces an unnamed
    // bounce on the same object.
    if (run->p.name.empty()) run->p.name = "bounce";
    if (kind == Kind::Scale) {
        // Each axis falls back to the common `scales` list on its own, so one axis can be given
        // separately.
        run->xs = run->p.scales_x.empty() ? run->p.scales : run->p.scales_x;
        run->ys = run->p.scales_y.empty() ? run->p.scales : run->p.scales_y;
    } else if (kind == Kind::Position) {
        run->xs = run->p.offsets_x;
        run->ys = run->p.offsets_y;
    }
    // Handled ahead of the list checks, so a stop needs no times or scales.
    if (run->p.action == "stop") return stop_sequence(o, *run);
    if (run->p.action != "start") return debug("Undefined action specified");
    if (auto why = check_lists(*run); !why.empty()) return debug(why);
    if (kind == Kind::Scale) {
        o->xScale = run->p.start_scale_x.value_or(o->xScale);
        o->yScale = run->p.start_scale_y.value_or(o->yScale);
        o->isVisible = true;
    }
    run_step(run, 0);
}

// ---- shake ----------------------------------------------------------------------------------------------

struct ShakeRun {
    std::weak_ptr<platform::DisplayObject> object;
    Params p;
    // Taken when the shake is set up and put back when its loops run out.
    double rotation, anchor_x, anchor_y;
    double angle;
    int phase = 0, swings = 0;
    bool shifted = false;
};

// Equal limits return the value unchanged, fractions included; otherwise both are cut to whole
// numbers before the draw.
double draw_time(double lo, double hi) {
    if (lo == hi) return lo;
    return platform::random().range(static_cast<int>(lo), static_cast<int>(hi));
}

// Moves the pivot by dx, dy while an unscaled, unrotated object appears to stay put, because
// anchor and position move together. With width 200 and dx 20, anchorX grows by 0.1 and x by 20. A
// zero size skips the anchor to avoid dividing by zero.
void shift(platform::DisplayObject& o, double dx, double dy, double sign) {
    if (o.width() != 0) o.anchorX += sign * dx / o.width();
    if (o.height() != 0) o.anchorY += sign * dy / o.height();
    o.x += sign * dx;
    o.y += sign * dy;
}

// Both must go: the timer alone would bring shake_step back and start a new tween.
void cancel_shake_slots(platform::DisplayObject* o, const Params& p) {
    tween_slot(o, p.name).cancel();
    timer_slot(o, p.loop_timer_name).cancel();
}

// Plays one leg of the shake and schedules the next. A full shake has three legs, out, across and
// back, taking a quarter, a half and a quarter of t: 250, 500 and 250 for t = 1000. A half shake
// goes out and back in t / 2 each. The time is drawn anew for each leg.
void shake_step(const std::shared_ptr<ShakeRun>& run) {
    auto o = run->object.lock();
    if (!o) return;
    const Params& p = run->p;
    if (!run->shifted) {
        shift(*o, p.xReference_offset, p.yReference_offset, 1);
        run->shifted = true;
    }
    int last = p.half_shake ? 2 : 3;
    // Phase starts at 0, so the first call moves to 1 without counting; a swing counts only once
    // its last leg has passed.
    bool wrapped = run->phase == last;
    run->phase = wrapped ? 1 : run->phase + 1;
    if (wrapped) run->swings += 1;
    if (p.loops && run->swings >= *p.loops) {
        cancel_shake_slots(o.get(), p);
        o->rotation = run->rotation;
        o->anchorX = run->anchor_x;
        o->anchorY = run->anchor_y;
        // The offset is subtracted rather than an old position restored, so moves made by others
        // during the shake survive.
        o->x -= p.xReference_offset;
        o->y -= p.yReference_offset;
        if (p.callback) p.callback();
        return;
    }
    cancel_shake_slots(o.get(), p);
    double t = draw_time(p.time_min, p.time_max.value_or(p.time_min));
    double quarter = p.half_shake ? t / 2 : t / 4;
    double target, duration;
    if (run->phase == 1) {
        target = run->angle, duration = quarter;
        // Decay applies after each outward leg: angle 10 with factor 0.5 gives targets 10, then
        // -5, then 2.5 in the next swing.
        run->angle *= 1 - p.angle_decrease_factor;
    } else if (run->phase == 2 && !p.half_shake) {
        target = -run->angle, duration = t / 2;
        run->angle *= 1 - p.angle_decrease_factor;
    } else {
        target = run->rotation, duration = quarter;
    }
    platform::transition::Params tp;
    tp.to = {{"rotation", target}};
    tp.time = duration;
    tween_slot(o.get(), p.name) = platform::transition::to(o, tp);
    timer_slot(o.get(), p.loop_timer_name) =
        platform::timer_after(duration, [run](const platform::TimerEvent&) { shake_step(run); });
}

}  // namespace

// Creates an empty handle for a new name. Being a map element, the reference stays valid while
// other names are added, until this one is erased.
platform::transition::Handle& tween_slot(platform::DisplayObject* object, const std::string& name) {
    return slots(*object).tweens[name];
}

platform::TimerHandle& timer_slot(platform::DisplayObject* object, const std::string& name) {
    return slots(*object).timers[name];
}

bool has_tween(const platform::DisplayObject* object, const std::string& name) {
    // Looks up without creating, so asking about an object leaves no slots behind.
    const Slots* s = object->findUserData<Slots>();
    if (!s) return false;
    auto tween = s->tweens.find(name);
    return tween != s->tweens.end() && tween->second.active();
}

void bounce(const ObjectPtr& object, const std::optional<Params>& params) {
    sequence(object, params, Kind::Scale);
}

void bouncexy(const ObjectPtr& object, const std::optional<Params>& params) {
    sequence(object, params, Kind::Position);
}

void bounce_alpha(const ObjectPtr& object, const std::optional<Params>& params) {
    sequence(object, params, Kind::Alpha);
}

void shake(const ObjectPtr& object, const std::optional<Params>& params) {
    if (!object) return debug("No object!");
    if (!params) return debug("No parameters provided!");
    auto run = std::make_shared<ShakeRun>();
    run->object = object;
    run->p = *params;
    if (run->p.name.empty()) run->p.name = "shake";
    if (run->p.loop_timer_name.empty()) run->p.loop_timer_name = run->p.name + "_timer";
    run->rotation = object->rotation;
    run->anchor_x = object->anchorX;
    run->anchor_y = object->anchorY;
    run->angle = run->p.angle;
    if (run->p.action == "start") return shake_step(run);
    if (run->p.action != "stop") return debug("Undefined action specified");
    // A stop works from its own parameters, so the name, timer name and offsets must match those
    // given at the start.
    cancel_shake_slots(object.get(), run->p);
    object->x -= run->p.xReference_offset;
    object->y -= run->p.yReference_offset;
    later(run->p.callback);
}

// ---- add_shake_effect ---------------------------------------------------------------------------------

void ShakeEffect::shift_pivot(platform::DisplayObject& o, double sign) {
    shift(o, shake_params.xReference_offset, shake_params.yReference_offset, sign);
}

void ShakeEffect::start_shake() {
    auto o = object.lock();
    if (!o) return;
    State& s = shake_params;
    // An empty count marks a fresh run; the pivot is moved only then, as repeating it on each leg
    // would make the object drift.
    if (!s.loop_cnt) {
        s.loop_cnt = 0;
        shift_pivot(*o, 1);
    }
    auto& slot = tween_slot(o.get(), shake_effect_name);
    slot.cancel();
    double target = s.orig_angle, duration = s.time / 4;
    if (s.step == 1) {
        // Drawn once at the first leg and kept for the other two: a time of 800 gives legs of 200,
        // 400 and 200.
        s.time = draw_time(s.time_min, s.time_max);
        target = s.angle, duration = s.time / 4;
    } else if (s.step == 2) {
        target = -s.angle, duration = s.time / 2;
    }
    platform::transition::Params tp;
    tp.to = {{"rotation", target}};
    tp.time = duration;
    // The effect is owned by the object's slots; a weak pointer lets a replaced effect die with
    // its tween pending.
    std::weak_ptr<ShakeEffect> weak = self;
    tp.onComplete = [weak](const ObjectPtr&) {
        if (auto effect = weak.lock()) effect->swing_done();
    };
    slot = platform::transition::to(o, tp);
}

void ShakeEffect::swing_done() {
    State& s = shake_params;
    // Cycles 1, 2, 3, 1; coming back to 1 completes a loop.
    s.step = s.step % 3 + 1;
    if (s.step == 1) s.loop_cnt = s.loop_cnt.value_or(0) + 1;
    if (s.loops && s.loop_cnt.value_or(0) >= *s.loops) {
        stop_shake();
        // Cleared before the callback, so a start_shake made there begins a fresh count and moves
        // the pivot again.
        s.loop_cnt.reset();
        if (s.callback) s.callback();
        return;
    }
    start_shake();
}

void ShakeEffect::stop_shake(bool keep) {
    auto o = object.lock();
    if (!o) return;
    tween_slot(o.get(), shake_effect_name).cancel();
    // With `keep`, angle, pivot and step stay as they are, so the next start_shake resumes the
    // interrupted leg.
    if (keep) return;
    State& s = shake_params;
    o->rotation = s.orig_angle;
    s.step = 1;
    o->anchorX = s.orig_xReference;
    o->anchorY = s.orig_yReference;
    o->x -= s.xReference_offset;
    o->y -= s.yReference_offset;
}

// Records the object's present rotation and anchors as the rest pose and installs the effect,
// replacing an earlier one. Nothing moves until start_shake is called.
ShakeEffectPtr add_shake_effect(const ObjectPtr& object, const Params& p) {
    if (!object) return nullptr;
    auto effect = std::make_shared<ShakeEffect>();
    effect->shake_params = {p.angle,
                            p.time_min,
                            p.time_max.value_or(p.time_min),
                            p.loops,
                            object->rotation,
                            object->anchorX,
                            object->anchorY,
                            p.xReference_offset,
                            p.yReference_offset,
                            p.callback,
                            1,
                            0,
                            std::nullopt};
    effect->shake_effect_name = p.name.empty() ? "shake" : p.name;
    effect->object = object;
    effect->self = effect;
    slots(*object).shake_effect = effect;
    return effect;
}

ShakeEffectPtr shake_effect(const platform::DisplayObject* object) {
    const Slots* s = object->findUserData<Slots>();
    return s ? s->shake_effect : nullptr;
}

}  // namespace ui_effects
