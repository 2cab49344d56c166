/*
 * Carries the waterfall's ad calls to the Avocarrot extension, while the shared listener turns the
 * events that come back into answers through the table built here. A load goes out only when its
 * entry carries a `pid`; the interstitial and rewarded shows ask for readiness first. The rewarded
 * flag is written by mapped events, by the asynchronous check and by a show.
 */
#include "lib_ads/lib_ads_avocarrot.hpp"

namespace lib_ads_avocarrot {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;
using lib_ads_utils::text_or;

namespace {

lib_ads_extension::Network avocarrot_network() {
    // Interstitials report "displayed" here instead of the standard "opened". With its row
    // dropped, a "show_video_error" event matches nothing and so sends no answer.
    auto mappings = lib_ads_extension::Mappings::standard().interstitial_displayed().drop("rewardedVideo",
                                                                                          "show_video_error");
    return {"avocarrot",
            "AvocarrotEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready", "load_banner", "hide_banner", "onSystemEvent"},
            lib_ads_extension::Targets::Android};
}

}  // namespace

Avocarrot::Avocarrot(const lib_ads_adapter::Context& context) : Extension(context, avocarrot_network()) {}

void Avocarrot::init(const Json&) {
    if (!first_init()) return;
    call("init", Json::array({lib_ads_extension::test_mode()}));
    listen();
}

void Avocarrot::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial", {"pid"});
}

void Avocarrot::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    // Without an extension `ask` gives false, so nothing is shown, though the attempt has already
    // been logged.
    if (ask("is_interstitial_ready")) call("show_interstitial");
}

void Avocarrot::load_rewarded_video(const Json& hook) {
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video", {"pid"});
}

void Avocarrot::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!extension() || !is_rewarded_video_ready(hook)) return;
    // Cleared before the call, so a mapped event that arrives during it can set the flag without
    // being overwritten.
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Avocarrot::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_ready"));
}

void Avocarrot::is_rewarded_video_ready_check_async() {
    debug("is_rewarded_video_ready_check_async");
    if (!extension()) return;
    platform::native::call(extension(), "is_video_loaded", Json::array(), guarded([this](const Json& loaded) {
                               // Only a JSON `true` counts; any other reply sets the flag to
                               // false.
                               rewarded_video_preloaded_ = loaded == Json(true);
                               debug("is_rewarded_video_ready_check_native: " +
                                     lib_ads_extension::bool_text(rewarded_video_preloaded_));
                           }));
}

void Avocarrot::load_banner(const Json& hook) {
    debug("load_banner");
    if (!has_id(hook, "pid")) return;
    analytics("banner_load");
    // The arguments are positional: a hook with just `pid` "abc" sends "abc", "top", "small".
    call("load_banner",
         Json::array({hook["pid"], text_or(hook, "yAlign", "top"), text_or(hook, "size", "small")}));
}

void Avocarrot::show_banner() {
    plain_call("show_banner");
}

void Avocarrot::hide_banner(const Json&) {
    plain_call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Avocarrot>(context);
}

}  // namespace lib_ads_avocarrot
