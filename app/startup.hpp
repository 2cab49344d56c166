// The app's start-up: builds the settings, the shared helpers, the letterbox, the ad library, the error
// handler, the session, the sound bank and the back key, then opens the title scene. Runs once per run;
// what it keeps (the back key's block and listener, the bridge, the image scale, the particle library)
// lives for the run, in the app's frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core.hpp"
#include "platform/native_components.hpp"
#include "platform/particles.hpp"

namespace startup {

// What start-up takes from the layers above the app, each called at its fixed point of the order.
struct Composition {
    std::function<void()> install_ad_library;  // after the letterbox, before the ads' black bar
    std::function<void()> register_scenes;     // after the back key, before the title scene opens
};

// Expects a fresh frame: the composition root drops the last run's state before it calls this.
void start_game(const Composition& composition);

// Set by the house ads while a full-screen house ad is open; unset before the first one.
std::optional<bool> key_event_blocked();
void set_key_event_blocked(bool blocked);
// The publisher's native bridge; set only on "itunes" with native extensions.
const platform::native::ComponentHandle& zorbilLib();
// The particle library, reachable app-wide once start-up opens the title scene; null before that.
platform::ParticleLibrary* Particles();

struct ImageScale {
    double scale = 1;    // device pixels per content unit
    std::string suffix;  // "" or "-hd"
    double sizeMultiply = 1;
};
const ImageScale& image_scale();

// The app-wide key listener: the back key (and "q" in the simulator) goes to the scene's back handler or
// home. Returns whether the key was consumed.
bool onKeyEvent(const platform::Json& event);

}  // namespace startup
