#include "lib_ads/lib_ads_onemobile.hpp"

namespace lib_ads_onemobile {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;
using lib_ads_utils::text_or;

namespace {

lib_ads_extension::Network onemobile_network() {
    return {"onemobile",
            "OnemobileEvent",
            lib_ads_extension::Mappings::standard().drop_type("rewardedVideo"),
            {"init", "load_interstitial", "show_interstitial", "load_banner", "hide_banner", "onSystemEvent"},
            lib_ads_extension::Targets::Android};
}

}  // namespace

Onemobile::Onemobile(const lib_ads_adapter::Context& context) : Extension(context, onemobile_network()) {}

void Onemobile::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    analytics("init");
    if (!has_id(init_params, "pid")) return;
    initialized_ = true;
    call("init", ids(init_params, {"pid"}));
    listen();
}

void Onemobile::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!has_id(hook, "pid") || !has_id(hook, "sid")) return;
    analytics("interstitial_load");
    call("load_interstitial", ids(hook, {"pid", "sid"}));
}

void Onemobile::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    call("show_interstitial");
}

void Onemobile::load_banner(const Json& hook) {
    debug("load_banner");
    if (!has_id(hook, "pid") || !has_id(hook, "sid")) return;
    analytics("banner_load");
    Json args = ids(hook, {"pid", "sid"});
    args.push_back(text_or(hook, "yAlign", "top"));
    args.push_back(text_or(hook, "size", "small"));
    call("load_banner", args);
}

void Onemobile::show_banner() {
    debug("show_banner");
    call("show_banner");
}

void Onemobile::hide_banner(const Json&) {
    debug("hide_banner");
    call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Onemobile>(context);
}

}  // namespace lib_ads_onemobile
