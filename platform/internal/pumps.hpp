// The platform's own work in the loop: each module's pump for its phase of the frame and its reset, listed in
// one place in the order they run. Runtime::start installs the list afresh for each run.
#pragma once

#include "platform/core.hpp"

namespace platform {

// Every pump and reset of the platform, in the order they run.
FrameWork platform_pumps();

// The pumps and resets that have no place in their module's public header.
void fire_due_timers();  // core: the timers that are due

namespace native {
void reap_openers();         // the URL openers that have finished
void keep_dialogs_on_top();  // open alert dialogs above the stage
void reset_alerts();
void reset_permissions();
void reset_components();
}  // namespace native

namespace transition {
void pump();  // the running transitions
}  // namespace transition

namespace network {
void pump();  // the finished transfers' listeners
}  // namespace network

namespace audio {
void deliver_completions();  // the plays that have ended
}  // namespace audio

}  // namespace platform
