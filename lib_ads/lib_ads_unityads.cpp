/*
 * Turns the ad library's calls into calls on the Unity Ads extension and gives its own table for
 * the answers. `init` starts the network with the game id `pid`; the later calls pass the
 * placement `sid` and send nothing without one. Both shows ask the extension whether the placement
 * is loaded before they play it. The events named in the table are the ones `LibAdsV2` listens to,
 * so a load that fails or a video that ends moves its unit on.
 */
#include "lib_ads/lib_ads_unityads.hpp"

#include "app/utils.hpp"

namespace lib_ads_unityads {

using lib_ads_extension::has_id;
using lib_ads_extension::Mapping;
using lib_ads_extension::Mappings;

namespace {

constexpr const char* kProvider = "unityads";
constexpr const char* kEventName = "UnityAdsEvent";

// The skippable video reports as "interstitial" with words of its own; rewarded videos as standard, less
// the error and the click.
Mappings mappings() {
    // The row for "finished" becomes an "interstitial_event" with action "closed", on which
    // `LibAdsV2` sets the timer for the next load. A rewarded video ends as "playback_ended" with
    // success true when finished and false when aborted, so the reward hangs on that one field.
    return Mappings({
        {"interstitial", "loaded", "interstitial_event", "preload", true, false, "interstitial_loaded"},
        {"interstitial", "noads", "interstitial_event", "preload", false, false, "interstitial_noads"},
        {"interstitial", "displayed", "interstitial_event", "displayed", {}, false, "interstitial_displayed"},
        {"interstitial", "finished", "interstitial_event", "closed", {}, false, "interstitial_closed"},
        {"rewardedVideo", "loaded", "video_event", "preload", true, false, "rewarded_loaded"},
        {"rewardedVideo", "noads", "video_event", "preload", false, false, "rewarded_noads"},
        {"rewardedVideo", "show_video_started", "video_event", "displayed", {}, false, "rewarded_displayed"},
        {"rewardedVideo", "show_video_finished", "video_event", "playback_ended", true, false,
         "rewarded_finished"},
        {"rewardedVideo", "show_video_aborted", "video_event", "playback_ended", false, false,
         "rewarded_aborted"},
    });
}

lib_ads_extension::Network description() {
    lib_ads_extension::Network n = {kProvider,
                                    kEventName,
                                    mappings(),
                                    {"init", "load_video", "show_video", "load_rewarded_video",
                                     "show_rewarded_video", "is_rewarded_video_ready"}};
    n.dump_heading = "UNITY ADS EVENT:";
    return n;
}

}  // namespace

Unityads::Unityads(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

// Waits for a game id: a call without one leaves the start to a later call.
void Unityads::init(const Json& init_params) {
    debug("init");
    // `LibAdsV2` calls `init` again on the same adapter after a restart, and this check keeps the
    // network from being started twice.
    if (initialized_ || !has_id(init_params, "pid")) return;
    analytics("init");
    // Set before the extension is looked for, so a build without it does not try again at later
    // calls.
    initialized_ = true;
    if (!extension()) return;
    Json args = Json::array({init_params["pid"], lib_ads_extension::test_mode()});
    // The consent flags follow the first two arguments in the order `consent_flags` gives them:
    // `pid`, test mode, then each flag.
    for (const Json& flag : consent_flags()) args.push_back(flag);
    call("init", args);
    listen();
}

void Unityads::load_video(const Json& hook) {
    debug("load_video");
    analytics("interstitial_load");
    if (!has_id(hook, "sid")) return;
    call("load_skippable_video", Json::array({hook["sid"]}));
}

void Unityads::show_video(const Json& hook) {
    debug("show_video");
    analytics("interstitial_show");
    if (!has_id(hook, "sid")) return;
    // A placement that is not loaded ends the call without a show, though analytics has already
    // counted the request.
    if (!ask("is_skippable_video_loaded", Json::array({hook["sid"]}))) return;
    call("show_skippable_video", Json::array({hook["sid"]}));
}

void Unityads::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    if (!has_id(hook, "sid")) return;
    call("load_video", Json::array({hook["sid"]}));
}

void Unityads::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // A true answer also proves that the hook has a `sid`, which the next line reads.
    if (!is_rewarded_video_ready(hook)) return;
    call("show_video", Json::array({hook["sid"]}));
}

bool Unityads::is_rewarded_video_ready(const Json& hook) {
    return ready_reported(has_id(hook, "sid") && ask("is_video_loaded", Json::array({hook["sid"]})));
}

void Unityads::on_adsRequest(const Json& event) {
    // The base class handles the event first; the rest only logs this provider's events whose type
    // the table does not know.
    Extension::on_adsRequest(event);
    if (!event.is_object() || event.value("name", Json()) != Json(kEventName) ||
        event.value("provider", Json()) != Json(kProvider))
        return;
    Json type = event.value("type", Json());
    if (type != Json("interstitial") && type != Json("rewardedVideo"))
        debug("unknown event type " + utils::text_of(type));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Unityads>(context);
}

}  // namespace lib_ads_unityads
