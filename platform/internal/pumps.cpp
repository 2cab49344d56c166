#include "platform/internal/pumps.hpp"

#include "platform/audio.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/internal/native_views.hpp"
#include "platform/internal/render.hpp"
#include "platform/network.hpp"
#include "platform/particles.hpp"
#include "platform/transition.hpp"

namespace platform {

namespace {

void add(FrameWork& work, Phase phase, std::function<void()> fn) {
    work.phases[static_cast<int>(phase)].push_back(std::move(fn));
}

}  // namespace

// The backend's poll (input) and the enterFrame event are the loop's own steps, before these.
FrameWork platform_pumps() {
    FrameWork work;
    add(work, Phase::System, native::reap_openers);
    add(work, Phase::Timers, fire_due_timers);
    add(work, Phase::Tweens, transition::pump);
    add(work, Phase::Tweens, [] { particles().frame(); });
    add(work, Phase::Tweens, [] { display::update(now_ms()); });  // sprite animations
    add(work, Phase::Http, network::pump);
    add(work, Phase::Sound, audio::deliver_completions);
    // The dialogs are raised before the frame is shown.
    add(work, Phase::Draw, native::keep_dialogs_on_top);
    add(work, Phase::Draw, [] {
        if (Backend* b = runtime().backend()) b->present();
    });

    auto& resets = work.reset_hooks;
    resets.push_back(render::release_all);  // images and text load without a window too
    resets.push_back(audio::shutdown);
    resets.push_back([] { particles().CleanUp(); });
    resets.push_back(transition::cancel_all);
    resets.push_back(input::reset);
    resets.push_back(native::reset_alerts);
    resets.push_back(native::reset_permissions);
    resets.push_back(native::reset_components);
    resets.push_back(native_views::reset);
    resets.push_back(network::reset);
    return work;
}

}  // namespace platform
