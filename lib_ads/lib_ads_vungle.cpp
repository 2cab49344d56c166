/*
 * Passes interstitial and rewarded-video requests on to the extension and, when the target
 * platform is "itunes", backs each load with a timer that later asks the extension whether the ad
 * arrived. A load arms the check for its kind. A "loaded" event ends that check before the base
 * class handles it; otherwise the check fires once and answers from a direct question. Pending
 * checks sit in one map keyed by kind, so a kind has at most one.
 */
#include "lib_ads/lib_ads_vungle.hpp"

#include "app/settings.hpp"

namespace lib_ads_vungle {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;

namespace {

lib_ads_extension::Network vungle_network() {
    return {"vungle",
            "VungleEvent",
            lib_ads_extension::Mappings::standard().drop_type("banner"),
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready", "onSystemEvent"}};
}

bool on_itunes() {
    return settings::text("targetPlatform") == "itunes";
}

}  // namespace

Vungle::Vungle(const lib_ads_adapter::Context& context) : Extension(context, vungle_network()) {}

Vungle::~Vungle() {
    // The callbacks of the checks capture `this`, so none may stay pending once the adapter goes.
    cancel_all();
}

void Vungle::init(const Json& init_params) {
    if (!first_init()) return;
    if (extension() && has_id(init_params, "pid") && has_id(init_params, "sid")) {
        Json args = ids(init_params, {"pid", "sid"});
        // The arguments are positional: pid, then sid, then the consent flags in the order they
        // are given.
        for (const Json& flag : consent_flags()) args.push_back(flag);
        call("init", args);
    }
    listen();
}

void Vungle::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    analytics("interstitial_load");
    if (!has_id(hook, "sid")) return;
    // Started before the load, so that a "loaded" reported during the call finds it and cancels it.
    if (on_itunes()) set_loaded_check_timer(true, "interstitial", hook["sid"]);
    call("load_interstitial", ids(hook, {"sid"}));
}

void Vungle::show_interstitial(const Json& hook) {
    debug("show_interstitial");
    analytics("interstitial_show");
    if (has_id(hook, "sid")) call("show_interstitial", ids(hook, {"sid"}));
}

void Vungle::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    if (!has_id(hook, "sid")) return;
    if (on_itunes()) set_loaded_check_timer(true, "rewardedVideo", hook["sid"]);
    call("load_video", ids(hook, {"sid"}));
}

void Vungle::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // The extension is asked again right before the show, so an ad that is not ready sends no show
    // call, though the attempt is already in the analytics.
    if (!has_id(hook, "sid") || !is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video", ids(hook, {"sid"}));
}

bool Vungle::is_rewarded_video_ready(const Json& hook) {
    return ready_reported(ask("is_video_loaded", ids(hook, {"sid"})));
}

void Vungle::onSystemEvent(const Json& event) {
    Extension::onSystemEvent(event);
    if (lib_ads_utils::text_field(event, "type") == "applicationExit")
        set_loaded_check_timer(false, "", nullptr);
}

void Vungle::on_adsRequest(const Json& event) {
    // A "loaded" ends its kind's check before it is answered.
    const lib_ads_extension::Mapping* row = match(event);
    // The row's type serves as the timer key, so it has to be spelled like the kind the load
    // passed, or the check is not found.
    if (row && std::string_view(row->status) == "loaded") set_loaded_check_timer(false, row->type, nullptr);
    Extension::on_adsRequest(event);
}

void Vungle::set_loaded_check_timer(bool on, const std::string& kind, const Json& placement) {
    debug("set_loaded_check_timer " + lib_ads_extension::bool_text(on) + " " + kind);
    if (kind.empty()) {
        if (on)
            debug("timer name not specified");
        else
            cancel_all();
        return;
    }
    // A new load of the same kind restarts the wait instead of adding a second check: loads at 0 s
    // and 10 s leave one check, due at 25 s.
    auto pending = timers_.find(kind);
    if (pending != timers_.end()) {
        pending->second.cancel();
        timers_.erase(pending);
    }
    if (!on || placement.is_null()) return;
    timers_[kind] =
        platform::timer_after(kLoadedCheckMs, guarded([this, kind, placement](const platform::TimerEvent&) {
                                  // The entry goes before the answer is sent: a load made in
                                  // response may arm a new check under the same kind, and erasing
                                  // afterwards would lose it.
                                  timers_.erase(kind);
                                  check_loaded(kind, placement);
                              }),
                              1, "vungle loaded check");
}

void Vungle::check_loaded(const std::string& kind, const Json& placement) {
    if (!extension()) return;
    // Any kind other than "rewardedVideo" is asked and answered as an interstitial.
    bool rewarded = kind == "rewardedVideo";
    bool loaded = ask(rewarded ? "is_video_loaded" : "is_interstitial_loaded", Json::array({placement}));
    answer(rewarded ? "video_event" : "interstitial_event", "preload", loaded);
}

void Vungle::cancel_all() {
    for (auto& [kind, timer] : timers_) timer.cancel();
    timers_.clear();
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Vungle>(context);
}

}  // namespace lib_ads_vungle
