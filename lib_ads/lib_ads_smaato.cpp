#include "lib_ads/lib_ads_smaato.hpp"

namespace lib_ads_smaato {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;
using lib_ads_utils::text_or;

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

bool has_both_ids(const Json& hook) {
    return has_id(hook, "pid") && has_id(hook, "sid");
}

}  // namespace

Smaato::Smaato(const lib_ads_adapter::Context& context) : Extension(context, smaato_network()) {}

void Smaato::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    analytics("init");
    if (!has_id(init_params, "pid")) return;
    initialized_ = true;
    call("init", ids(init_params, {"pid"}));
    listen();
}

void Smaato::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!has_both_ids(hook)) return;
    analytics("interstitial_load");
    call("load_interstitial", ids(hook, {"pid", "sid"}));
}

void Smaato::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    call("show_interstitial");
}

void Smaato::load_video(const Json& hook) {
    debug("load_video");
    if (!has_both_ids(hook)) return;
    analytics("video_load");
    call("load_skippable_video", ids(hook, {"pid", "sid"}));
}

void Smaato::show_video(const Json&) {
    show_skippable_video();
}

bool Smaato::show_skippable_video() {
    debug("show_video");
    analytics("video_show");
    call("show_skippable_video");
    return extension() != nullptr;
}

void Smaato::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    if (!has_both_ids(hook)) return;
    analytics("rewarded_load");
    call("load_video", ids(hook, {"pid", "sid"}));
}

void Smaato::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!extension() || !is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Smaato::is_rewarded_video_ready(const Json&) {
    debug("is_rewarded_video_ready: " + lib_ads_extension::bool_text(rewarded_video_preloaded_));
    return rewarded_video_preloaded_;
}

void Smaato::load_banner(const Json& hook) {
    debug("load_banner");
    if (!has_both_ids(hook)) return;
    analytics("banner_load");
    Json args = ids(hook, {"pid", "sid"});
    args.push_back(text_or(hook, "yAlign", "top"));
    args.push_back(text_or(hook, "size", "small"));
    call("load_banner", args);
}

void Smaato::show_banner() {
    debug("show_banner");
    call("show_banner");
}

void Smaato::hide_banner(const Json&) {
    debug("hide_banner");
    call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Smaato>(context);
}

}  // namespace lib_ads_smaato
