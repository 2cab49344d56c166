/*
 * Draws a tap hint from circles that look after themselves: each starts at 0.3 of its size, grows
 * while fading and is removed when its transition ends, so no handle is kept and hints may
 * overlap. A disc and one ring appear at once, a second ring comes from a timer.
 */
#include "workshop/touch_module.hpp"

#include "platform/core.hpp"
#include "platform/transition.hpp"

namespace touch_module {

namespace {

using platform::CirclePtr;
using platform::GroupPtr;
namespace display = platform::display;
namespace transition = platform::transition;

constexpr double kStartScale = 0.3;
constexpr double kDiscTime = 550;
constexpr double kRingTime = 300;
constexpr double kRingStroke = 5;
constexpr double kSecondRingDelay = 50;

CirclePtr shape(const GroupPtr& parent, double x, double y, double radius) {
    auto c = display::newCircle(parent, x, y, radius);
    c->xScale = c->yScale = kStartScale;
    c->alpha = 1;
    return c;
}

// Grows to `scale` while fading out, then removes itself.
void grow_and_fade(const CirclePtr& c, double scale, double time) {
    transition::Params p;
    p.to = {{"xScale", scale}, {"yScale", scale}, {"alpha", 0}};
    p.time = time;
    p.onComplete = [](const platform::ObjectPtr& o) { o->removeSelf(); };
    transition::to(c, p);
}

void ring(const GroupPtr& parent, double x, double y, double radius, Colour colour, double scale) {
    auto r = shape(parent, x, y, radius);
    // Alpha 0 leaves the inside empty, so only the stroke shows.
    r->setFillColor(0, 0, 0, 0);
    r->strokeWidth = kRingStroke;
    r->setStrokeColor(colour[0], colour[1], colour[2]);
    grow_and_fade(r, scale, kRingTime);
}

}  // namespace

// With the default radius 30 the disc is a circle of 15 growing from 4.5 to 15, the first ring
// grows from 9 to 30 and the second from 9 to 19.5 (30 x 0.65).
void start(std::optional<double> x, std::optional<double> y, double radius, Colour colour,
           const GroupPtr& parent) {
    const auto& m = display::metrics();
    double cx = x.value_or(m.contentCenterX), cy = y.value_or(m.contentCenterY);
    auto disc = shape(parent, cx, cy, radius / 2);
    disc->setFillColor(colour[0], colour[1], colour[2]);
    grow_and_fade(disc, 1, kDiscTime);
    ring(parent, cx, cy, radius, colour, 1);
    // The second ring starts a little later; skipped when its parent went meanwhile.
    std::weak_ptr<platform::Group> weak = parent;
    // A parent left out and one destroyed meanwhile both lock to null; this flag tells them apart,
    // so a hint without a parent still gets its second ring.
    bool staged = parent == nullptr;
    platform::timer_after(kSecondRingDelay,
                          [weak, staged, cx, cy, radius, colour](const platform::TimerEvent&) {
                              GroupPtr p = weak.lock();
                              if (!staged && (!p || p->removed())) return;
                              ring(p, cx, cy, radius, colour, 0.65);
                          });
}

}  // namespace touch_module
