/*
 * Measures the frame rate from the times of successive enter-frame events and shows it beside the
 * lowest rate still kept. new_ builds the text and registers the listener that calls on_frame,
 * on_frame fills the ring in the frame's state, and release undoes both.
 */
#include "app/fps.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/frame.hpp"

namespace fps {

namespace {

State& state() {
    return frame::state().fps;
}

std::string counter_text(int rate, int minimum) {
    return "FPS: " + std::to_string(rate) + "(min: " + std::to_string(minimum) + ")";
}

}  // namespace

platform::GroupPtr PerformanceOutput::new_() {
    State& s = state();
    if (s.group && !s.group->removed()) return s.group;
    // The group may be gone while its listener is still registered; without this a second listener
    // would run beside it.
    release(s);
    s.group = platform::display::newGroup();
    platform::display::TextOptions options;
    options.text = counter_text(0, 0);
    options.x = 30;
    options.font = "Helvetica";
    options.fontSize = 14;
    s.text = platform::display::newText(s.group, options);
    s.text->setFillColor(1, 1, 1);
    s.text->anchorY = 0;
    s.frame_listener = platform::add_listener(platform::kEnterFrameEvent, [](const platform::Json& event) {
        on_frame(event.value("time", 0.0));
        return false;
    });
    return s.group;
}

void on_frame(double time_ms) {
    State& s = state();
    std::optional<double> last = s.last_frame_ms;
    s.last_frame_ms = time_ms;
    if (!last || time_ms <= *last) return;
    // A gap of 16 ms gives 1000 / 16 = 62.5, kept as 62; the check above keeps the divisor above
    // zero.
    int rate = static_cast<int>(std::floor(1000.0 / (time_ms - *last)));
    if (s.rates.size() < kKeptRates)
        s.rates.push_back(rate);
    else
        s.rates[s.next] = rate;
    s.next = (s.next + 1) % kKeptRates;
    if (s.text) s.text->setText(counter_text(rate, *std::min_element(s.rates.begin(), s.rates.end())));
}

void release(State& s) {
    if (s.frame_listener) platform::remove_listener(platform::kEnterFrameEvent, *s.frame_listener);
    if (s.group) s.group->removeSelf();
    s = State{};
}

std::vector<int> rates() {
    const State& s = state();
    if (s.rates.size() < kKeptRates) return s.rates;
    // In a full ring next is the oldest rate's place: after 31 rates it is 1, so the order is 1 to
    // 29, then 0.
    std::vector<int> ordered(s.rates.begin() + static_cast<long>(s.next), s.rates.end());
    ordered.insert(ordered.end(), s.rates.begin(), s.rates.begin() + static_cast<long>(s.next));
    return ordered;
}

}  // namespace fps
