#include "lib_ads/lib_ads_inmobi.hpp"

#include "app/settings.hpp"

namespace lib_ads_inmobi {

using lib_ads_extension::bool_text;
using lib_ads_extension::has_id;

namespace {

lib_ads_extension::Network description() {
    return {"inmobi",
            "InMobiEvent",
            lib_ads_extension::Mappings::standard(),
            {"init", "load_interstitial", "show_interstitial", "load_banner", "hide_banner",
             "load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready", "onSystemEvent"}};
}

Json y_align(const Json& hook) {
    return has_id(hook, "yAlign") ? hook["yAlign"] : Json("top");
}

}  // namespace

Inmobi::Inmobi(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

void Inmobi::init(const Json&) {
    debug("init");
    if (initialized_) return;
    analytics("init");
    initialized_ = true;
    if (extension()) {
        // The network takes the request flag as a number.
        int request = context().utils->gdpr_request() ? 1 : 0;
        debug("gdpr: " + std::to_string(request));
        Json account = settings::zorbil_settings().value("inmobi_account_id", Json());
        call("init", Json::array({account, context().utils->gdpr_consent(), request}));
    }
    listen();
}

void Inmobi::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!has_id(hook, "pid")) return;
    analytics("interstitial_load");
    call("load_interstitial", Json::array({hook["pid"]}));
}

void Inmobi::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    call("show_interstitial");
}

void Inmobi::load_banner(const Json& hook) {
    debug("load_banner");
    if (!has_id(hook, "pid")) return;
    analytics("banner_load");
    if (!extension_offers("load_banner")) return debug("load_banner not implemented");
    call("load_banner", Json::array({hook["pid"], y_align(hook)}));
}

void Inmobi::show_banner() {
    debug("show_banner");
    if (!extension_offers("show_banner")) return debug("show_banner not implemented");
    call("show_banner");
}

void Inmobi::hide_banner(const Json&) {
    debug("hide_banner");
    if (!extension_offers("hide_banner")) return debug("hide_banner not implemented");
    call("hide_banner");
}

void Inmobi::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    if (!has_id(hook, "pid")) return;
    analytics("rewarded_load");
    call("load_video", Json::array({hook["pid"]}));
}

void Inmobi::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Inmobi::is_rewarded_video_ready(const Json&) {
    bool ready = ask("is_video_loaded");
    debug("is_rewarded_video_ready: " + bool_text(ready));
    return ready;
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Inmobi>(context);
}

}  // namespace lib_ads_inmobi
