/*
 * Runs Mobvista's three ad formats through its extension, with loads named by the entry's `sid`.
 * `init` acts once: it starts the network when it can and then subscribes the listener for the
 * mapped events. Interstitials and skippable videos go through shared helpers, while a rewarded
 * show checks its ids and the extension's readiness itself.
 */
#include "lib_ads/lib_ads_mobvista.hpp"

#include "app/settings.hpp"

namespace lib_ads_mobvista {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;

namespace {

lib_ads_extension::Network mobvista_network() {
    lib_ads_extension::Network n{
        "mobvista",
        "MobvistaEvent",
        lib_ads_extension::Mappings::standard().drop_type("banner"),
        {"init", "load_interstitial", "show_interstitial", "load_video", "show_video", "load_rewarded_video",
         "show_rewarded_video", "is_rewarded_video_ready", "onSystemEvent"}};
    n.dump_heading = "MOBVISTA NATIVE ADS EVENT:";
    return n;
}

}  // namespace

Mobvista::Mobvista(const lib_ads_adapter::Context& context) : Extension(context, mobvista_network()) {}

void Mobvista::init(const Json& init_params) {
    if (!first_init()) return;
    if (extension() && has_id(init_params, "pid")) {
        // The key is account data: it goes to the extension as it is and into no log line.
        Json key = settings::zorbil_settings().value("mobvista_app_key", Json());
        Json args = Json::array({init_params["pid"], key});
        // The extension receives four values in a fixed order: `pid`, the key, the consent flag,
        // the request flag. An unset key is sent as null and so keeps its place.
        for (const Json& flag : consent_flags()) args.push_back(flag);
        call("init", args);
    }
    listen();
}

void Mobvista::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial", {"sid"});
}

void Mobvista::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Mobvista::load_video(const Json& hook) {
    // The names cross over here: the contract's `load_video` is the extension's
    // "load_skippable_video", while the extension's "load_video" loads a rewarded one.
    pass_on(hook, "load_video", "video_load", "load_skippable_video", {"sid"});
}

void Mobvista::show_video(const Json&) {
    show_skippable_video();
}

void Mobvista::load_rewarded_video(const Json& hook) {
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video", {"sid"});
}

void Mobvista::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    // Both ids are needed before anything is counted, because `ids` leaves out an absent one and
    // would shift `sid` into the place of `tid`.
    if (!has_id(hook, "tid") || !has_id(hook, "sid")) return;
    analytics("rewarded_show");
    if (!is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video", ids(hook, {"tid", "sid"}));
}

bool Mobvista::is_rewarded_video_ready(const Json& hook) {
    // Readiness is asked per `sid`; `tid` matters only for the show.
    return ready_reported(ask("is_video_loaded", ids(hook, {"sid"})));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Mobvista>(context);
}

}  // namespace lib_ads_mobvista
