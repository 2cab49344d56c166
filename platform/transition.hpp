// Tweens of numeric display properties with easing, delay and a completion; cancel, pause, resume.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/display.hpp"

namespace platform::transition {

// Easing by name: "linear" and the in, out, inOut families of quad, cubic, quart, quint, sine, expo, circ,
// back, elastic and bounce ("inQuad", "outExpo", "inOutSine"...). An unknown or empty name is linear.
// The eased fraction 0..1 at fraction p (0..1) of the time.
double ease(const std::string& name, double p);

struct Params {
    std::map<std::string, double> to;  // property -> target value
    double time = 500;                 // ms
    double delay = 0;                  // ms
    std::string transition = "linear";
    std::function<void(const ObjectPtr&)> onComplete;
    std::string tag;
};

class TweenRecord;

class Handle {
  public:
    Handle() = default;
    explicit Handle(std::weak_ptr<TweenRecord> r) : record_(std::move(r)) {}
    void cancel() const;  // no completion runs
    void pause() const;
    void resume() const;
    bool active() const;
    explicit operator bool() const { return !record_.expired(); }

  private:
    std::weak_ptr<TweenRecord> record_;
};

// Starts a tween of `target` now (after `delay`). A 0 ms tween sets its values and completes in the next
// frame.
Handle to(const ObjectPtr& target, Params params);
// Like `to`, but the values in `params.to` are where the object starts, tweening back to its current values.
Handle from(const ObjectPtr& target, Params params);

void cancel(const DisplayObject* target);  // every tween of the object, no completions
void pause(const DisplayObject* target);
void resume(const DisplayObject* target);
void cancel_all();
int running();  // tweens not finished or cancelled

}  // namespace platform::transition
