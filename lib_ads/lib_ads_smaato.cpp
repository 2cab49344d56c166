/*
 * Turns the ad library's calls into calls on the Smaato extension, mostly through helpers
 * inherited from `Extension`. The loads name `pid` and `sid` as the ids to send, and the shows
 * name none. Rewarded readiness is read from the inherited `rewarded_video_preloaded_` flag rather
 * than asked of the extension, so that flag decides whether `show_rewarded_video` goes through.
 */
#include "lib_ads/lib_ads_smaato.hpp"

namespace lib_ads_smaato {

namespace {

lib_ads_extension::Network smaato_network() {
    return {
        "smaato",
        "SmaatoEvent",
        lib_ads_extension::Mappings::standard(),
        {"init", "load_interstitial", "show_interstitial", "load_video", "show_video", "load_rewarded_video",
         "show_rewarded_video", "is_rewarded_video_ready", "load_banner", "hide_banner", "onSystemEvent"},
        lib_ads_extension::Targets::Android};
}

}  // namespace

Smaato::Smaato(const lib_ads_adapter::Context& context) : Extension(context, smaato_network()) {}

void Smaato::init(const Json& init_params) {
    start_with_id(init_params, "pid");
}

void Smaato::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial", {"pid", "sid"});
}

void Smaato::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

// The extension's names differ from the library's: its "load_skippable_video" serves this call,
// while its "load_video" loads the rewarded video.
void Smaato::load_video(const Json& hook) {
    pass_on(hook, "load_video", "video_load", "load_skippable_video", {"pid", "sid"});
}

void Smaato::show_video(const Json&) {
    show_skippable_video();
}

void Smaato::load_rewarded_video(const Json& hook) {
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video", {"pid", "sid"});
}

void Smaato::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!extension() || !is_rewarded_video_ready(hook)) return;
    // Cleared before the call, so one load serves one show; until the flag is set again, further
    // shows stop at the check above.
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Smaato::is_rewarded_video_ready(const Json&) {
    return ready_reported(rewarded_video_preloaded_);
}

// Nothing goes to the extension when `log_call` returns false.
void Smaato::load_banner(const Json& hook) {
    if (log_call(hook, "load_banner", "banner_load", {"pid", "sid"}))
        call("load_banner", lib_ads_extension::banner_ids(hook, {"pid", "sid"}));
}

void Smaato::show_banner() {
    plain_call("show_banner");
}

void Smaato::hide_banner(const Json&) {
    plain_call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Smaato>(context);
}

}  // namespace lib_ads_smaato
