// The toys of step 10: each toy stamped in step 8 plays once per visit of the step. A tap hides the toy and
// a copy does the kind's action in the toys layer; a toy that plays in place pops back and vanishes, a
// moving toy travels in legs until it leaves the screen. The copies and the toys' listeners live in the
// workshop's visit; the step's exit ends them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.hpp"

namespace toys {

struct Copy;  // a toy's copy at play

struct State {
    std::map<std::string, std::shared_ptr<Copy>> active;
    // The touch listener on each toy of step 8, by its position there.
    std::map<int, std::pair<std::weak_ptr<platform::DisplayObject>, platform::ListenerId>> listeners;
};

// Gives every toy of step 8 its position in that list and the touch response that starts it.
void add_event_listener_to_toys();
void remove_toy_listeners();
// Runs the action of the toy at `position` of the step-8 list.
void play_toy(int position);
// One leg of a moving copy: `distance` along its heading at `speed` units a second, turning by `turn`.
void move_toy(const std::string& index, double distance, double speed, double scale, double turn);
// The decoration pops back into view and is hidden 760 ms later.
void finish_toy(const platform::ObjectPtr& decoration);
// Ends every copy and pending pop or hiding: the exit of step 10.
void stop_all();

// Keys of the copies playing now (kind prefix and position, "ball_2").
std::vector<std::string> active_toys();

}  // namespace toys
