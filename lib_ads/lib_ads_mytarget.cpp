#include "lib_ads/lib_ads_mytarget.hpp"

namespace lib_ads_mytarget {

using lib_ads_extension::bool_text;
using lib_ads_extension::has_id;

namespace {

lib_ads_extension::Network description() {
    return {"mytarget",
            "MyTargetEvent",
            lib_ads_extension::Mappings::standard(),
            {"init", "load_interstitial", "show_interstitial", "load_banner", "hide_banner",
             "load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready", "onSystemEvent"}};
}

Json y_align(const Json& hook) {
    return has_id(hook, "yAlign") ? hook["yAlign"] : Json("top");
}

}  // namespace

Mytarget::Mytarget(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

void Mytarget::init(const Json&) {
    debug("init");
    if (initialized_) return;
    analytics("init");
    initialized_ = true;
    call("init", consent_flags());
    listen();
}

void Mytarget::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!has_id(hook, "sid")) return;
    analytics("interstitial_load");
    call("load_interstitial", Json::array({hook["sid"]}));
}

void Mytarget::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    call("show_interstitial");
}

void Mytarget::load_banner(const Json& hook) {
    debug("load_banner");
    if (!has_id(hook, "sid")) return;
    analytics("banner_load");
    if (!extension_offers("load_banner")) return debug("load_banner not implemented");
    call("load_banner", Json::array({hook["sid"], y_align(hook)}));
}

void Mytarget::show_banner() {
    debug("show_banner");
    if (!extension_offers("show_banner")) return debug("show_banner not implemented");
    call("show_banner");
}

void Mytarget::hide_banner(const Json&) {
    debug("hide_banner");
    if (!extension_offers("hide_banner")) return debug("hide_banner not implemented");
    call("hide_banner");
}

void Mytarget::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    if (!has_id(hook, "sid")) return;
    analytics("rewarded_load");
    call("load_video", Json::array({hook["sid"]}));
}

void Mytarget::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video");
}

// The network's own readiness is not asked: one rewarded "loaded" allows one show.
bool Mytarget::is_rewarded_video_ready(const Json&) {
    debug("is_rewarded_video_ready: " + bool_text(rewarded_video_preloaded_));
    return rewarded_video_preloaded_;
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Mytarget>(context);
}

}  // namespace lib_ads_mytarget
