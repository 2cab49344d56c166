/*
 * Drives Ironsource through its extension, asking it for readiness before anything is shown.
 * `init` starts the network once and subscribes the event listener. A rewarded load sends no load
 * request: it asks whether a video is ready and answers from that, while interstitial results
 * arrive as native events through the mapping. Shows are counted in analytics before the readiness
 * check, so the count covers attempts, not only ads that reached the screen.
 */
#include "lib_ads/lib_ads_ironsource.hpp"

namespace lib_ads_ironsource {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;
using lib_ads_extension::Mappings;

namespace {

lib_ads_extension::Network description() {
    Mappings mappings = Mappings::standard();
    // Rewarded loads are answered by the adapter itself; the video on screen is reported as "opened".
    mappings.drop("rewardedVideo", "loaded")
        .drop("rewardedVideo", "noads")
        .drop("rewardedVideo", "show_video_started")
        .put({"rewardedVideo", "opened", "video_event", "displayed", {}, false, "rewarded_displayed"});
    return {"ironsource",
            "IronsourceEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready", "onSystemEvent"}};
}

}  // namespace

Ironsource::Ironsource(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

// The start waits for both the extension and the app key; until then every call tries again.
void Ironsource::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    // Counted on each call until the start succeeds, since `initialized_` is set only past the
    // next check.
    analytics("init");
    if (!extension() || !has_id(init_params, "pid")) return;
    initialized_ = true;
    Json args = Json::array({init_params["pid"]});
    // The arguments end up as the app key followed by the consent flag and the request flag, in
    // that order.
    for (const Json& flag : consent_flags()) args.push_back(flag);
    call("init", args);
    listen();
}

void Ironsource::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!hook.is_object()) return;
    analytics("interstitial_load");
    call("load_interstitial");
}

void Ironsource::show_interstitial(const Json& hook) {
    debug("show_interstitial");
    analytics("interstitial_show");
    // Also false without an extension, so the show ends here.
    if (!ask("is_interstitial_loaded")) return;
    call("show_interstitial", ids(hook, {"sid"}));
}

void Ironsource::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    if (!extension()) return;
    // One query feeds the cache, the analytics action and the answer, so the three agree: a ready
    // video gives "rewarded_loaded" and a "preload" answer with success true, otherwise
    // "rewarded_noads" and false.
    bool ready = is_rewarded_video_ready(hook);
    rewarded_video_preloaded_ = ready;
    analytics(ready ? "rewarded_loaded" : "rewarded_noads");
    answer("video_event", "preload", ready);
}

void Ironsource::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // Asks the extension again instead of relying on the cached value, which may date from an
    // earlier load.
    if (!is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video", ids(hook, {"sid"}));
}

bool Ironsource::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_loaded"));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Ironsource>(context);
}

}  // namespace lib_ads_ironsource
