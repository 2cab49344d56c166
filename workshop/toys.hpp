// The toys of step 10: each toy stamped in step 8 plays once per visit of the step. A tap hides the toy and
// a copy does the kind's action in the toys layer; a toy that plays in place pops back and vanishes, a
// moving toy travels in legs until it leaves the screen.
#pragma once

#include <string>

#include "platform/display.hpp"

namespace toys {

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
