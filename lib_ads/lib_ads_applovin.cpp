/*
 * Starts the Applovin extension and relays interstitial and rewarded requests to it. init ignores
 * its argument, since the start takes the consent flags alone, and it sets the test mode before it
 * listens. Rewarded readiness is asked of the extension at the time of the show, so no flag for it
 * is kept here.
 */
#include "lib_ads/lib_ads_applovin.hpp"

namespace lib_ads_applovin {

using lib_ads_extension::ids;
using lib_ads_extension::Mappings;

namespace {

lib_ads_extension::Network description() {
    Mappings mappings = Mappings::standard();
    // Applovin reports an interstitial on screen as "displayed" and has no aborted rewarded video.
    mappings.interstitial_displayed().drop("rewardedVideo", "show_video_aborted");
    return {"applovin",
            "ApplovinEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready"}};
}

}  // namespace

Applovin::Applovin(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

void Applovin::init(const Json&) {
    if (!first_init()) return;
    call("init", consent_flags());
    call("set_test_mode", Json::array({lib_ads_extension::test_mode()}));
    listen();
}

void Applovin::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    analytics("interstitial_load");
    // No test for a sid comes first: a hook without one is still logged and still asks for a load.
    call("load_interstitial", ids(hook, {"sid"}));
}

void Applovin::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Applovin::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    call("load_video", ids(hook, {"sid"}));
}

void Applovin::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // The attempt is logged before this test, so shows refused as not ready are counted too.
    if (!is_rewarded_video_ready(hook)) return debug("Rewarded not ready");
    call("show_video");
}

bool Applovin::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_loaded"));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Applovin>(context);
}

}  // namespace lib_ads_applovin
