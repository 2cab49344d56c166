/*
 * Builds the row and gives each dot a delayed start; once started, a dot's looping fade needs no
 * further timer.
 */
#include "toolkit/lib_loading.hpp"

#include "toolkit/toolkit.hpp"
#include "toolkit/ui_effects.hpp"

namespace lib_loading {

namespace {

// The dot jumps to full opacity, fades to the resting one over half the period and rests for the other half.
void pulse(const platform::ObjectPtr& dot, const Options& o) {
    ui_effects::Params p;
    p.name = "transition";
    p.times = {0, o.time * 0.5, o.time * 0.5};
    p.values = {1, o.min_alpha, o.min_alpha};
    p.loop = true;
    ui_effects::bounce_alpha(dot, p);
}

}  // namespace

lib_object::ObjectPtr new_loading_dots(const Options& o, const platform::GroupPtr& parent) {
    if (toolkit::flags().debug)
        platform::log("LIB_LOADING (" + std::to_string(platform::epoch_seconds()) + "): new_loading_dots");
    auto object = lib_object::new_object({}, parent);
    // With the defaults this is -((3 - 1) * 30) / 2 = -30, so the dots stand at -30, 0 and 30.
    double first = -((o.cnt - 1) * o.spacing) / 2;
    for (int i = 1; i <= o.cnt; ++i) {
        auto dot = platform::display::newImageRect(object, "menu/crosspromotion_dot.png", 16, 16);
        dot->x = first + (i - 1) * o.spacing;
        dot->alpha = o.min_alpha;
        object->items["dot_" + std::to_string(i)] = dot;
        // The timer must not keep a destroyed dot alive.
        std::weak_ptr<platform::DisplayObject> weak = dot;
        // Three dots over 1000 ms start at 0, about 333 and about 667 ms.
        lib_object::set_timer(
            *dot, platform::timer_after((i - 1) * o.time / o.cnt, [weak, o](const platform::TimerEvent&) {
                if (auto d = weak.lock()) pulse(d, o);
            }));
    }
    return object;
}

}  // namespace lib_loading
