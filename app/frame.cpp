/*
 * Holds the one frame in an optional that state() fills on demand and reset() empties, so a
 * reference taken from state() is invalid after a reset.
 */
#include "app/frame.hpp"

namespace frame {

namespace {

std::optional<State>& current() {
    static std::optional<State> frame;
    return frame;
}

}  // namespace

State& state() {
    if (!current()) current().emplace();
    return *current();
}

void reset() {
    if (!current()) return;
    State& s = *current();
    if (s.key_listener) platform::remove_listener(platform::kKeyEvent, *s.key_listener);
    if (s.utils.error_listener) platform::remove_error_listener(*s.utils.error_listener);
    if (s.console.group) s.console.group->removeSelf();
    utils::release_tools(s.utils.tools);
    fps::release(s.fps);
    // Comes last, since the ids and handles used above live in the frame.
    current().reset();
}

}  // namespace frame
