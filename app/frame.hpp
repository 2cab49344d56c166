// The application frame: everything the app keeps for a run, in one place. A run's first use makes a fresh
// frame (start-up's first step: the settings table); the reset at the run's end drops it whole, with what
// it registered on the platform (the back key's listener, the error handler, the console on the stage).
// Nothing here outlives a run. The app's own modules reach their part through `state()`; the layers above
// read it through those modules' functions.
#pragma once

#include <optional>

#include "app/console.hpp"
#include "app/fps.hpp"
#include "app/sound_bank.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/core.hpp"
#include "platform/native_components.hpp"
#include "platform/particles.hpp"

namespace frame {

struct State {
    platform::Json settings = platform::Json::object();  // the build settings table (`zorbil_settings`)
    utils::State utils;                                  // the session, the rate flag, errors, analytics
    sound_bank::State sound_bank;
    console::State console;
    fps::State fps;  // the frame-rate counter
    // Start-up's own: the back key's block and listener, the publisher's bridge, the image scale and the
    // particle library.
    std::optional<bool> key_event_blocked;
    std::optional<platform::ListenerId> key_listener;
    platform::native::ComponentHandle zorbil_lib;
    startup::ImageScale image_scale;
    platform::ParticleLibrary* particles = nullptr;
};

// The run's frame, made on first use.
State& state();
// Drops the frame and takes back what it registered; the next use makes a fresh one.
void reset();

}  // namespace frame
