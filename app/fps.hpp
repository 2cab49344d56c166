// The frame-rate counter: one white text of the frames a second and the smallest of the last 30 frames.
// The one counter is made on first use and lives for the run, in the app's frame.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/core.hpp"
#include "platform/display.hpp"

namespace fps {

// The counter's part of the frame.
struct State {
    platform::GroupPtr group;
    platform::TextPtr text;
    std::vector<int> rates;  // the last 30 rates, a ring
    size_t next = 0;         // where the ring's next rate goes
    std::optional<double> last_frame_ms;
    std::optional<platform::ListenerId> frame_listener;
};

inline constexpr size_t kKeptRates = 30;

namespace PerformanceOutput {
// The one counter, made on the first call (again once it was removed from the display): a group holding
// the text at (30, 0), updated every frame.
platform::GroupPtr new_();
}  // namespace PerformanceOutput

// One frame at `time_ms`: the rate is the whole part of 1000 over the time since the previous frame. A frame
// at the same time as the previous one is not counted.
void on_frame(double time_ms);
// The kept rates, oldest first.
std::vector<int> rates();
// Takes back the counter and its per-frame update (the frame's reset).
void release(State& state);

}  // namespace fps
