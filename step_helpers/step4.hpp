// Step 4 of the workshop: the oven bakes the cut cookie in a timed sequence that takes no input, then moves
// on. What the oven holds lives for a visit of the workshop, in it.
#pragma once

#include <map>
#include <string>

#include "platform/display.hpp"

namespace step4 {

// A sound the oven started; its completion clears `playing`, so the exit never stops a channel that has
// moved on to another sound.
struct OvenSound {
    int channel = 0;
    bool playing = false;
    int play = 0;
};

struct HeaterBlink {
    bool active = false;
    platform::TimerHandle timer;
};

struct State {
    platform::GroupPtr heaters[2];
    platform::GroupPtr gratings;
    platform::RectPtr ambient_light;
    platform::ImagePtr tray;
    platform::ImagePtr top, bottom;  // the gloves
    platform::GroupPtr cookie_raw;
    std::map<std::string, OvenSound> oven_sounds;
    int plays = 0;
    HeaterBlink heater_blink;
    platform::RectPtr progress_bg, progress_bar;
};

// The builder.
platform::GroupPtr generate_heater();
platform::GroupPtr generate_gratings();
platform::RectPtr generate_ambient_light();
platform::ImagePtr generate_tray();
void destroy_gratings();
void destroy_tray();
// Removes the tray, the gratings group and the light.
void destroy_assets();

// Alpha of `object` to 0 over half the period and back to 1 over the other half; then the heaters may blink
// again.
void blink_heater(const platform::ObjectPtr& object, double period);
// The top glove to `y` and the bottom glove to `y` + 27, over `time` ms.
void move_glove(double y, double time = 1000);

// Fills the step-4 keys of the workshop's step tables.
void install();

}  // namespace step4
