#include "lib_ads/lib_ads_avocarrot.hpp"

namespace lib_ads_avocarrot {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;
using lib_ads_utils::text_or;

namespace {

lib_ads_extension::Network avocarrot_network() {
    auto mappings = lib_ads_extension::Mappings::standard()
                        .drop("interstitial", "opened")
                        .drop("rewardedVideo", "show_video_error")
                        .put({"interstitial",
                              "displayed",
                              "interstitial_event",
                              "displayed",
                              {},
                              false,
                              "interstitial_displayed"});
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
    debug("init");
    if (initialized_) return;
    analytics("init");
    initialized_ = true;
    call("init", Json::array({lib_ads_extension::test_mode()}));
    listen();
}

void Avocarrot::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!has_id(hook, "pid")) return;
    analytics("interstitial_load");
    call("load_interstitial", ids(hook, {"pid"}));
}

void Avocarrot::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    if (ask("is_interstitial_ready")) call("show_interstitial");
}

void Avocarrot::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    if (!has_id(hook, "pid")) return;
    analytics("rewarded_load");
    call("load_video", ids(hook, {"pid"}));
}

void Avocarrot::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!extension() || !is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Avocarrot::is_rewarded_video_ready(const Json&) {
    bool ready = ask("is_video_ready");
    debug("is_rewarded_video_ready: " + lib_ads_extension::bool_text(ready));
    return ready;
}

void Avocarrot::is_rewarded_video_ready_check_async() {
    debug("is_rewarded_video_ready_check_async");
    if (!extension()) return;
    platform::native::call(extension(), "is_video_loaded", Json::array(), guarded([this](const Json& loaded) {
                               rewarded_video_preloaded_ = loaded == Json(true);
                               debug("is_rewarded_video_ready_check_native: " +
                                     lib_ads_extension::bool_text(rewarded_video_preloaded_));
                           }));
}

void Avocarrot::load_banner(const Json& hook) {
    debug("load_banner");
    if (!has_id(hook, "pid")) return;
    analytics("banner_load");
    call("load_banner",
         Json::array({hook["pid"], text_or(hook, "yAlign", "top"), text_or(hook, "size", "small")}));
}

void Avocarrot::show_banner() {
    debug("show_banner");
    call("show_banner");
}

void Avocarrot::hide_banner(const Json&) {
    debug("hide_banner");
    call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Avocarrot>(context);
}

}  // namespace lib_ads_avocarrot
