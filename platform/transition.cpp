/*
 * Animates numeric properties of display objects from a shared list of tween records. `to` and
 * `from` both add a record through `start`, and each call of `pump` steps the unpaused ones,
 * writes the eased values and runs completions that are due. Records hold their object weakly and
 * handles hold their record weakly, so neither keeps the other alive. Cancelling a tween only
 * marks it done; the next `pump` drops it from the list.
 */
#include "platform/transition.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/internal/pumps.hpp"

namespace platform::transition {

// ---- easing ---------------------------------------------------------------------------------------------

namespace {

double out_bounce(double p) {
    const double n = 7.5625, d = 2.75;
    auto arc = [n](double q, double lift) { return n * q * q + lift; };
    if (p < 1 / d) return arc(p, 0);
    if (p < 2 / d) return arc(p - 1.5 / d, 0.75);
    if (p < 2.5 / d) return arc(p - 2.25 / d, 0.9375);
    return arc(p - 2.625 / d, 0.984375);
}

double in_elastic(double p) {
    // The ends are pinned because the formula gives about -0.0005 at p = 0, not 0.
    if (p <= 0 || p >= 1) return p <= 0 ? 0 : 1;
    return -std::pow(2, 10 * p - 10) * std::sin((p * 10 - 10.75) * (2 * M_PI / 3));
}

double in_back(double p) {
    const double s = 1.70158;
    // Dips below zero first, about -0.088 at p = 0.5, so eased values can lie outside the range
    // between start and end.
    return p * p * ((s + 1) * p - s);
}

using Curve = double (*)(double);

// The "in" curve of each family; "out" and "inOut" are derived from it.
const std::map<std::string, Curve>& families() {
    static const std::map<std::string, Curve> f = {
        {"Quad", [](double p) { return p * p; }},
        {"Cubic", [](double p) { return p * p * p; }},
        {"Quart", [](double p) { return p * p * p * p; }},
        {"Quint", [](double p) { return p * p * p * p * p; }},
        {"Sine", [](double p) { return 1 - std::cos(p * M_PI / 2); }},
        {"Expo", [](double p) { return p <= 0 ? 0.0 : std::pow(2, 10 * p - 10); }},
        {"Circ", [](double p) { return 1 - std::sqrt(std::max(0.0, 1 - p * p)); }},
        {"Back", in_back},
        {"Elastic", in_elastic},
        {"Bounce", [](double p) { return 1 - out_bounce(1 - p); }},
    };
    return f;
}

// Mirrors the "in" curve. For Quad, "out" at 0.5 is 1 - 0.25 = 0.75, and "inOut" gives 0.125 at
// 0.25 and 0.875 at 0.75.
double apply_curve(const std::string& mode, Curve in, double p) {
    if (mode == "in") return in(p);
    if (mode == "out") return 1 - in(1 - p);
    return p < 0.5 ? in(2 * p) / 2 : 1 - in(2 * (1 - p)) / 2;  // inOut
}

bool split_name(const std::string& name, std::string& mode, Curve& curve) {
    // The rest of the name must match a family exactly, case included. "inOutSine" cannot be taken
    // as "in", since "OutSine" is no family.
    for (const char* m : {"inOut", "in", "out"}) {
        std::string prefix = m;
        if (name.rfind(prefix, 0) != 0) continue;
        auto it = families().find(name.substr(prefix.size()));
        if (it == families().end()) continue;
        mode = prefix;
        curve = it->second;
        return true;
    }
    return false;
}

}  // namespace

double ease(const std::string& name, double p) {
    p = std::clamp(p, 0.0, 1.0);
    std::string mode;
    Curve curve = nullptr;
    if (!split_name(name, mode, curve)) return p;
    // Makes the final fraction exactly 1, free of rounding in the curve.
    if (p >= 1) return 1;
    return apply_curve(mode, curve, p);
}

// ---- tweens ----------------------------------------------------------------------------------------------

struct Channel {
    std::string property;
    double start = 0, end = 0;
};

class TweenRecord {
  public:
    std::weak_ptr<DisplayObject> target;
    // Only compared as an address, never dereferenced, so it may outlive the object.
    const DisplayObject* raw = nullptr;
    Params params;
    std::vector<Channel> channels;
    double begin = 0;  // when the delay ends
    double paused_at = 0;
    uint64_t made_in_frame = 0;
    bool started = false, paused = false, done = false;
    bool reverse = false;  // a `from` tween: channels are filled at start
};

namespace {

std::vector<std::shared_ptr<TweenRecord>>& tweens() {
    static std::vector<std::shared_ptr<TweenRecord>> list;
    return list;
}

void begin(TweenRecord& t, DisplayObject& obj) {
    t.started = true;
    for (auto& [prop, value] : t.params.to) {
        auto now = obj.get(prop);
        // A property the object does not have is skipped; the tween still runs its time and
        // completes.
        if (!now) continue;
        if (t.reverse) {
            // With x at 100 and a `from` value of 0, the channel runs from 0 to 100 and x jumps to
            // 0 at once.
            t.channels.push_back({prop, value, *now});
            obj.set(prop, value);
        } else {
            t.channels.push_back({prop, *now, value});
        }
    }
}

// Moves one tween to time `now`; true when it has finished and its completion is due.
bool step(TweenRecord& t, DisplayObject& obj, double now, uint64_t frame) {
    // The small slack absorbs rounding in the clock sums, so a tween due now does not wait another
    // frame.
    if (now + 1e-6 < t.begin) return false;
    if (!t.started) begin(t, obj);
    // A tween begun at 1000 with time 500 has p = 0.5 at 1250. A late frame can push p past 1,
    // which `ease` clamps, so the values stop at the end.
    double p = t.params.time <= 0 ? 1.0 : (now - t.begin) / t.params.time;
    double e = ease(t.params.transition, p);
    for (auto& c : t.channels) obj.set(c.property, c.start + (c.end - c.start) * e);
    // A tween never completes inside the frame that made it (a 0 ms tween completes in the next one).
    return p >= 1 - 1e-9 && frame > t.made_in_frame;
}

Handle start(const ObjectPtr& target, Params params, bool reverse) {
    // A removed object's tweens end with it.
    static bool watching_removals = false;
    // The hook is added on the first call only, or each tween would add another one.
    if (!watching_removals) {
        watching_removals = true;
        display::add_remove_hook([](DisplayObject* o) { cancel(o); });
    }
    // A null target gives an empty handle, which tests as false.
    if (!target) return {};
    auto t = std::make_shared<TweenRecord>();
    t->target = target;
    t->raw = target.get();
    t->params = std::move(params);
    t->reverse = reverse;
    t->begin = runtime().now_ms() + std::max(0.0, t->params.delay);
    t->made_in_frame = runtime().frame_count();
    // Without a delay the start values are taken now, so a later change in the same event is tweened from.
    if (t->params.delay <= 0) begin(*t, *target);
    tweens().push_back(t);
    return Handle(t);
}

}  // namespace

void pump() {
    double now = runtime().now_ms();
    uint64_t frame = runtime().frame_count();
    // Works on a copy because completions may start or cancel tweens and so change the list. The
    // copy also keeps the records alive, and a tween started in a completion is first stepped by
    // the next `pump`.
    auto list = tweens();
    for (auto& t : list) {
        // Checked for each record in turn, so a tween cancelled by an earlier completion in this
        // pass does not run.
        if (t->done || t->paused) continue;
        auto obj = t->target.lock();
        if (!obj || obj->removed()) {
            t->done = true;
            continue;
        }
        if (!step(*t, *obj, now, frame)) continue;
        // Set before the completion runs, so the handle already reads as inactive inside it.
        t->done = true;
        if (t->params.onComplete) {
            auto fn = t->params.onComplete;
            guarded("transition", [&] { fn(obj); });
        }
    }
    std::erase_if(tweens(), [](auto& t) { return t->done; });
}

Handle to(const ObjectPtr& target, Params params) {
    return start(target, std::move(params), false);
}
Handle from(const ObjectPtr& target, Params params) {
    return start(target, std::move(params), true);
}

void Handle::cancel() const {
    // The properties stay at the values last written; nothing is put back.
    if (auto r = record_.lock()) r->done = true;
}

void Handle::pause() const {
    auto r = record_.lock();
    if (!r || r->done || r->paused) return;
    r->paused = true;
    r->paused_at = runtime().now_ms();
}

void Handle::resume() const {
    auto r = record_.lock();
    if (!r || r->done || !r->paused) return;
    r->paused = false;
    // Moves the start by the length of the pause. Begun at 1000, paused at 1200 and resumed at
    // 1700, the tween now begins at 1500 and carries on 200 ms in. A pause during the delay
    // stretches the delay the same way.
    r->begin += runtime().now_ms() - r->paused_at;
}

bool Handle::active() const {
    auto r = record_.lock();
    // A paused or still delayed tween counts as active.
    return r && !r->done;
}

void cancel(const DisplayObject* target) {
    for (auto& t : tweens())
        if (t->raw == target) t->done = true;
}

void pause(const DisplayObject* target) {
    for (auto& t : tweens())
        if (t->raw == target) Handle(t).pause();
}

void resume(const DisplayObject* target) {
    for (auto& t : tweens())
        if (t->raw == target) Handle(t).resume();
}

void cancel_all() {
    // Marked done before clearing, because a `pump` in progress holds its own copy of the list and
    // would otherwise go on stepping them.
    for (auto& t : tweens()) t->done = true;
    tweens().clear();
}

int running() {
    return static_cast<int>(
        std::count_if(tweens().begin(), tweens().end(), [](auto& t) { return !t->done; }));
}

}  // namespace platform::transition
