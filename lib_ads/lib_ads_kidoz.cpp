/*
 * Connects Kidoz's extension to the ad contract with a mapping table written out in full instead
 * of the standard one. Calls go out through the inherited helpers, and results come back as native
 * events that the table turns into answers and analytics. `init` has to come first, since it
 * subscribes the listener. Rewarded readiness is asked of the extension each time and no row
 * touches the cache, so there is no readiness state to keep in step.
 */
#include "lib_ads/lib_ads_kidoz.hpp"

namespace lib_ads_kidoz {

using lib_ads_extension::has_id;

namespace {

// Kidoz's own statuses; no answer copies `info`.
lib_ads_extension::Mappings mappings() {
    // The columns are type, status, answer event, action, success, info and analytics action.
    // Empty braces leave `success` out of the answer, and the cache column is omitted, so it stays
    // at Keep. A rewardedVideo "failed", for example, answers "video_event" with action "preload"
    // and success false, and counts "rewarded_noads".
    return lib_ads_extension::Mappings({
        {"interstitial", "loaded", "interstitial_event", "preload", true, false, "interstitial_loaded"},
        {"interstitial", "failed", "interstitial_event", "preload", false, false, "interstitial_noads"},
        {"interstitial", "closed", "interstitial_event", "closed", {}, false, "interstitial_closed"},
        {"interstitial", "displayed", "interstitial_event", "displayed", {}, false, "interstitial_displayed"},
        {"banner", "loaded", "banner_event", "show", true, false, "banner_loaded"},
        {"banner", "failed", "banner_event", "show", false, false, "banner_noads"},
        {"panelView", "loaded", "panel_event", "preload", true, false, "panel_loaded"},
        {"panelView", "failed", "panel_event", "preload", false, false, "panel_noads"},
        {"panelView", "closed", "panel_event", "closed", {}, false, "panel_closed"},
        {"panelView", "displayed", "panel_event", "displayed", {}, false, "panel_displayed"},
        {"rewardedVideo", "loaded", "video_event", "preload", true, false, "rewarded_loaded"},
        {"rewardedVideo", "failed", "video_event", "preload", false, false, "rewarded_noads"},
        {"rewardedVideo", "reward", "video_event", "playback_ended", true, false, "rewarded_finished"},
        {"rewardedVideo", "closed", "video_event", "closed", {}, false, "rewarded_closed"},
        {"rewardedVideo", "displayed", "video_event", "displayed", {}, false, "rewarded_displayed"},
    });
}

lib_ads_extension::Network kidoz_network() {
    lib_ads_extension::Network n{"kidoz",
                                 "KidozEvent",
                                 mappings(),
                                 {"init", "load_interstitial", "show_interstitial", "load_rewarded_video",
                                  "show_rewarded_video", "is_rewarded_video_ready"}};
    // Without this, an event whose name or provider differs from the network's own would go
    // unanswered.
    n.check_origin = false;
    return n;
}

}  // namespace

Kidoz::Kidoz(const lib_ads_adapter::Context& context) : Extension(context, kidoz_network()) {}

void Kidoz::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    // Only the first call has any effect beyond its debug line. If it lacks either id, the network
    // is neither counted nor started, though the listener is still subscribed.
    initialized_ = true;
    if (has_id(init_params, "pid") && has_id(init_params, "sid")) {
        analytics("init");
        call("init", lib_ads_extension::ids(init_params, {"pid", "sid"}));
    }
    listen();
}

void Kidoz::load_interstitial(const Json& hook) {
    // No id keys are passed, so no missing id can stop the call and the extension gets no
    // arguments.
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial");
}

void Kidoz::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Kidoz::load_rewarded_video(const Json& hook) {
    // The extension's name for a rewarded load is "load_video", unlike the contract's name in the
    // debug line.
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video");
}

void Kidoz::show_rewarded_video(const Json&) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // The attempt is already counted at this point; the video is shown only if the extension
    // answers exactly true, and a missing extension counts as not ready.
    if (ask("is_video_loaded")) call("show_video");
}

bool Kidoz::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_loaded"));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Kidoz>(context);
}

}  // namespace lib_ads_kidoz
