/*
 * Sends interstitial calls to the extension when there is one and otherwise to the bridge's
 * `Chartboost` entry, while rewarded videos go to the extension alone. `init` registers the
 * listener through which mapped events become answers, including the "noads" event this adapter
 * dispatches itself. System events are translated into pause, resume and teardown calls, which
 * reach the bridge only.
 */
#include "lib_ads/lib_ads_chartboost.hpp"

#include "app/settings.hpp"

namespace lib_ads_chartboost {

namespace native = platform::native;
using lib_ads_extension::bool_text;
using lib_ads_extension::has_id;
using lib_ads_extension::Mappings;

namespace {

constexpr const char* kEntry = "Chartboost";

lib_ads_extension::Network description() {
    Mappings mappings = Mappings::standard();
    // Replaces the standard row of the same type and status; the only difference is the flag after
    // the success value, false instead of true.
    mappings.put(
        {"interstitial", "noads", "interstitial_event", "preload", false, false, "interstitial_noads"});
    return {"chartboost",
            "ChartboostEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready", "onSystemEvent"}};
}

}  // namespace

Chartboost::Chartboost(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

bool Chartboost::on_bridge() const {
    // The extension has precedence: once it is present the bridge is not used, even if it offers
    // the entry.
    return !extension() && native::offers(context().bridge, kEntry);
}

Json Chartboost::bridge_call(const char* op) const {
    return native::call(context().bridge, kEntry, Json::array({op}));
}

void Chartboost::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    initialized_ = true;
    // The bridge has no start of its own.
    if (has_id(init_params, "pid") && has_id(init_params, "sid")) {
        analytics("init");
        call("init", Json::array({init_params["pid"], init_params["sid"]}));
    }
    // Listens even when the ids are missing, because the ads may run through the bridge, which
    // needs no start.
    listen();
}

void Chartboost::load_interstitial(const Json&) {
    debug("load_interstitial");
    analytics("interstitial_load");
    if (extension())
        call("load");
    else if (on_bridge())
        bridge_call("load");
}

bool Chartboost::isLoaded() const {
    if (extension()) return ask("isLoaded");
    if (on_bridge()) return bridge_call("isLoaded") == Json(true);
    return false;
}

void Chartboost::show_interstitial(const Json&) {
    // Asked once, before logging, so the debug line and the decision below use the same value. The
    // analytics count the attempt even when nothing is loaded.
    bool loaded = isLoaded();
    debug("show_interstitial " + bool_text(loaded));
    analytics("interstitial_show");
    if (!loaded) return;
    if (extension())
        call("show");
    else if (on_bridge())
        bridge_call("show");
}

// Without a way to load a rewarded video the adapter reports "noads" as the network would, so the
// waterfall moves on at once.
void Chartboost::load_rewarded_video(const Json&) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    if (extension_offers("load_video")) {
        call("load_video");
        return;
    }
    // Sent under the network's own event name, with the provider and type that `match` looks for,
    // so the listener from `init` maps it to a failed preload and clears the rewarded flag. Before
    // `init` this adapter has no listener to answer it.
    platform::dispatch({{"name", "ChartboostEvent"},
                        {"provider", "chartboost"},
                        {"type", "rewardedVideo"},
                        {"status", "noads"}});
}

void Chartboost::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!extension_offers("show_video") || !is_rewarded_video_ready(hook)) return;
    // Cleared before the call, so a "loaded" event that arrives during it is not lost.
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Chartboost::is_rewarded_video_ready(const Json&) {
    // The extension is asked only if it offers the operation; otherwise the answer is false.
    return ready_reported(extension_offers("is_video_loaded") && ask("is_video_loaded"));
}

void Chartboost::onSystemEvent(const Json& event) {
    Extension::onSystemEvent(event);
    std::string type = lib_ads_utils::text_field(event, "type");
    if (type == "applicationExit")
        on_destroy();
    else if (type == "applicationSuspend")
        on_pause(true);
    else if (type == "applicationResume")
        on_pause(false);
}

bool Chartboost::tells_bridge() const {
    return settings::text("targetPlatform") != "itunes" && on_bridge();
}

void Chartboost::on_pause(bool pause) {
    debug("pause_chartboost " + bool_text(pause));
    // One flag selects between two bridge operations: true sends "on_pause", false "on_resume".
    if (tells_bridge()) bridge_call(pause ? "on_pause" : "on_resume");
}

void Chartboost::on_destroy() {
    debug("destroy chartboost");
    if (tells_bridge()) bridge_call("destroy");
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Chartboost>(context);
}

}  // namespace lib_ads_chartboost
