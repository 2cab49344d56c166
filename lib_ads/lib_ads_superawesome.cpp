/*
 * Turns the ad library's calls into calls on the Superawesome extension, each load and show naming
 * the hook's `pid`. `init` needs no id: it starts the extension, sets its modes and only then
 * listens. Skippable videos are counted in analytics as interstitials, since they fill the same ad
 * unit. A rewarded show first asks the extension whether that `pid` is loaded.
 */
#include "lib_ads/lib_ads_superawesome.hpp"

#include "app/settings.hpp"

namespace lib_ads_superawesome {

using lib_ads_extension::has_id;
using lib_ads_extension::Mappings;

namespace {

lib_ads_extension::Network description() {
    Mappings mappings = Mappings::standard();
    // Superawesome reports an interstitial on screen as "displayed" and has no aborted rewarded video.
    mappings.interstitial_displayed().drop("rewardedVideo", "show_video_aborted");
    return {"superawesome",
            "SuperawesomeEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_video", "show_video",
             "load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready"}};
}

}  // namespace

Superawesome::Superawesome(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

void Superawesome::init(const Json&) {
    if (!first_init()) return;
    call("init");
    call("set_test_mode", Json::array({lib_ads_extension::test_mode()}));
    // The gate call is sent only when the setting is on and the extension has the function, so an
    // extension without it is still started.
    if (settings::is_true("parental_gate") && extension_offers("set_parental_gate_mode"))
        call("set_parental_gate_mode", Json::array({true}));
    listen();
}

void Superawesome::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial", {"pid"});
}

void Superawesome::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial", {"pid"});
}

void Superawesome::load_video(const Json& hook) {
    pass_on(hook, "load_video", "interstitial_load", "load_skippable_video", {"pid"});
}

// The library's video is the extension's "skippable_video"; the extension's "show_video" shows the
// rewarded one.
void Superawesome::show_video(const Json& hook) {
    pass_on(hook, "show_video", "interstitial_show", "show_skippable_video", {"pid"});
}

void Superawesome::load_rewarded_video(const Json& hook) {
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video", {"pid"});
}

void Superawesome::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    // A hook without a `pid` ends here, before analytics, so it is not counted as a show; one that
    // is merely not ready is counted.
    if (!has_id(hook, "pid")) return;
    analytics("rewarded_show");
    if (!is_rewarded_video_ready(hook))
        return debug("Rewarded not ready " + lib_ads_utils::text_form(hook["pid"]));
    call("show_video", Json::array({hook["pid"]}));
}

bool Superawesome::is_rewarded_video_ready(const Json& hook) {
    // `has_id` is tested first, so `hook["pid"]` is read only when it is there.
    return ready_reported(has_id(hook, "pid") && ask("is_video_loaded", Json::array({hook["pid"]})));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Superawesome>(context);
}

}  // namespace lib_ads_superawesome
