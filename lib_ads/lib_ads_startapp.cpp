/*
 * Turns the ad library's calls into calls on the StartApp extension. `init` sends the `pid` once,
 * and the loads after it pass no ids, only an edge for the banner. Rewarded readiness is asked of
 * the extension each time, and `show_rewarded_video` depends on that answer.
 */
#include "lib_ads/lib_ads_startapp.hpp"

namespace lib_ads_startapp {

using lib_ads_extension::has_id;

namespace {

lib_ads_extension::Network startapp_network() {
    return {"startapp",
            "StartAppEvent",
            lib_ads_extension::Mappings::standard(),
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready", "load_banner", "hide_banner", "onSystemEvent"},
            lib_ads_extension::Targets::Android};
}

}  // namespace

Startapp::Startapp(const lib_ads_adapter::Context& context) : Extension(context, startapp_network()) {}

void Startapp::init(const Json& init_params) {
    if (!first_init()) return;
    // Without a `pid` the extension's init is skipped, but the listener below is still bound.
    if (has_id(init_params, "pid")) call("init", lib_ads_extension::ids(init_params, {"pid"}));
    listen();
}

void Startapp::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial");
}

void Startapp::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Startapp::load_rewarded_video(const Json& hook) {
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video");
}

void Startapp::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!extension() || !is_rewarded_video_ready(hook)) return;
    // Only the cached flag is reset here; `is_rewarded_video_ready` does not read it and asks the
    // extension again.
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Startapp::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_loaded"));
}

void Startapp::load_banner(const Json& hook) {
    debug("load_banner");
    analytics("banner_load");
    // The edge is the only argument: a hook whose `yAlign` is missing, empty or not a text gives
    // "top".
    call("load_banner", Json::array({lib_ads_utils::text_or(hook, "yAlign", "top")}));
}

void Startapp::show_banner() {
    plain_call("show_banner");
}

void Startapp::hide_banner(const Json&) {
    plain_call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Startapp>(context);
}

}  // namespace lib_ads_startapp
