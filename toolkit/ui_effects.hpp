// Table-driven tween sequences on a display object. A running sequence keeps its tween on the object under
// its name, so a later sequence of the same name replaces it; sequences under different names run together.
// What the effects keep lives on the object itself and goes with it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "platform/display.hpp"
#include "platform/transition.hpp"

namespace ui_effects {

struct Params {
    std::string name;  // empty: the operation's default ("bounce" or "shake")
    std::string action = "start";
    std::vector<double> times;
    std::vector<double> scales, scales_x, scales_y;
    double flipped = 1;
    bool x_fixed = false, y_fixed = false;
    std::optional<double> start_scale_x, start_scale_y;
    double end_scale_x = 1, end_scale_y = 1;
    std::vector<double> offsets_x, offsets_y;
    bool fixed = false;
    std::vector<double> values;
    std::vector<std::string> easings;
    std::vector<std::function<void()>> step_callbacks;
    bool loop = false;
    std::function<void()> callback;
    // shake
    double angle = 10;
    double time_min = 500;
    std::optional<double> time_max;
    std::optional<int> loops;
    double xReference_offset = 0, yReference_offset = 0;
    std::string loop_timer_name;  // empty: name + "_timer"
    bool half_shake = false;
    double angle_decrease_factor = 0;
};

void bounce(const platform::ObjectPtr& object, const std::optional<Params>& params);
void bouncexy(const platform::ObjectPtr& object, const std::optional<Params>& params);
void bounce_alpha(const platform::ObjectPtr& object, const std::optional<Params>& params);
void shake(const platform::ObjectPtr& object, const std::optional<Params>& params);

// The rotation swings installed on an object by `add_shake_effect`.
class ShakeEffect {
  public:
    struct State {
        double angle, time_min, time_max;
        std::optional<int> loops;
        double orig_angle, orig_xReference, orig_yReference;
        double xReference_offset, yReference_offset;
        std::function<void()> callback;
        int step = 1;
        double time = 0;
        std::optional<int> loop_cnt;
    };
    State shake_params;
    std::string shake_effect_name;
    void start_shake();
    void stop_shake(bool keep = false);

    std::weak_ptr<platform::DisplayObject> object;
    std::weak_ptr<ShakeEffect> self;

  private:
    void shift_pivot(platform::DisplayObject& o, double sign);
    void swing_done();
};
using ShakeEffectPtr = std::shared_ptr<ShakeEffect>;

ShakeEffectPtr add_shake_effect(const platform::ObjectPtr& object, const Params& params);
ShakeEffectPtr shake_effect(const platform::DisplayObject* object);

// The tween and timer slots kept on objects, by field name; they go with the object.
platform::transition::Handle& tween_slot(platform::DisplayObject* object, const std::string& name);
platform::TimerHandle& timer_slot(platform::DisplayObject* object, const std::string& name);
bool has_tween(const platform::DisplayObject* object, const std::string& name);

}  // namespace ui_effects
