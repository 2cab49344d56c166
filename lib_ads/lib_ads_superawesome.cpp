#include "lib_ads/lib_ads_superawesome.hpp"

#include "app/settings.hpp"

namespace lib_ads_superawesome {

using lib_ads_extension::bool_text;
using lib_ads_extension::has_id;
using lib_ads_extension::Mappings;

namespace {

lib_ads_extension::Network description() {
    Mappings mappings = Mappings::standard();
    // Superawesome reports an interstitial on screen as "displayed" and has no aborted rewarded video.
    mappings.drop("interstitial", "opened")
        .put({"interstitial",
              "displayed",
              "interstitial_event",
              "displayed",
              {},
              false,
              "interstitial_displayed"})
        .drop("rewardedVideo", "show_video_aborted");
    return {"superawesome",
            "SuperawesomeEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_video", "show_video",
             "load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready"}};
}

}  // namespace

Superawesome::Superawesome(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

void Superawesome::init(const Json&) {
    debug("init");
    if (initialized_) return;
    initialized_ = true;
    analytics("init");
    call("init");
    call("set_test_mode", Json::array({lib_ads_extension::test_mode()}));
    if (settings::is_true("parental_gate") && extension_offers("set_parental_gate_mode"))
        call("set_parental_gate_mode", Json::array({true}));
    listen();
}

void Superawesome::placement_call(const Json& hook, const char* name, const char* action, const char* op) {
    debug(name);
    if (!has_id(hook, "pid")) return;
    analytics(action);
    call(op, Json::array({hook["pid"]}));
}

void Superawesome::load_interstitial(const Json& hook) {
    placement_call(hook, "load_interstitial", "interstitial_load", "load_interstitial");
}

void Superawesome::show_interstitial(const Json& hook) {
    placement_call(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Superawesome::load_video(const Json& hook) {
    placement_call(hook, "load_video", "interstitial_load", "load_skippable_video");
}

void Superawesome::show_video(const Json& hook) {
    placement_call(hook, "show_video", "interstitial_show", "show_skippable_video");
}

void Superawesome::load_rewarded_video(const Json& hook) {
    placement_call(hook, "load_rewarded_video", "rewarded_load", "load_video");
}

void Superawesome::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    if (!has_id(hook, "pid")) return;
    analytics("rewarded_show");
    if (!is_rewarded_video_ready(hook))
        return debug("Rewarded not ready " + lib_ads_utils::text_form(hook["pid"]));
    call("show_video", Json::array({hook["pid"]}));
}

bool Superawesome::is_rewarded_video_ready(const Json& hook) {
    bool ready = has_id(hook, "pid") && ask("is_video_loaded", Json::array({hook["pid"]}));
    debug("is_rewarded_video_ready: " + bool_text(ready));
    return ready;
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Superawesome>(context);
}

}  // namespace lib_ads_superawesome
