/*
 * Offers Onemobile interstitials and banners on the Android stores, leaving starting, logging and
 * id checks to the inherited helpers. A load goes out only when the entry gives both `pid` and
 * `sid`; shows and hides carry no ids.
 */
#include "lib_ads/lib_ads_onemobile.hpp"

namespace lib_ads_onemobile {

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
    start_with_id(init_params, "pid");
}

void Onemobile::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial", {"pid", "sid"});
}

void Onemobile::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Onemobile::load_banner(const Json& hook) {
    // `pass_on` would send the ids alone, but a banner also needs its edge and size, so logging
    // and calling are separate steps. An entry with only the two ids sends [pid, sid, "top",
    // "small"].
    if (log_call(hook, "load_banner", "banner_load", {"pid", "sid"}))
        call("load_banner", lib_ads_extension::banner_ids(hook, {"pid", "sid"}));
}

void Onemobile::show_banner() {
    plain_call("show_banner");
}

void Onemobile::hide_banner(const Json&) {
    plain_call("hide_banner");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Onemobile>(context);
}

}  // namespace lib_ads_onemobile
