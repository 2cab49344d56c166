/*
 * Sends each ad request down one of two routes: the extension when there is one, else the bridge.
 * With neither, a request ends after its debug and analytics entries. Interstitials ask the native
 * side whether one is loaded and are shown from the reply, while rewarded videos go by a cached
 * flag that the asynchronous check fills and a show clears. System events drive the pause, resume
 * and destroy calls, and a resume also renews that flag.
 */
#include "lib_ads/lib_ads_admob.hpp"

#include "app/settings.hpp"

namespace lib_ads_admob {

namespace native = platform::native;
using lib_ads_extension::bool_text;

namespace {

lib_ads_extension::Network description() {
    lib_ads_extension::Mappings mappings = lib_ads_extension::Mappings::standard();
    // AdMob reports a click on a rewarded video as leaving the app.
    mappings.drop("rewardedVideo", "clicked")
        .put({"rewardedVideo", "left_app", nullptr, nullptr, {}, false, "rewarded_clicked"});
    return {"admob",
            "AdmobEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_banner", "hide_banner",
             "load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready", "onSystemEvent"}};
}

// An absent setting becomes null, so raw_flags still returns four places in the same order.
Json raw_setting(const char* key) {
    return settings::zorbil_settings().value(key, Json());
}

}  // namespace

Admob::Admob(const lib_ads_adapter::Context& context) : Extension(context, description()) {}

bool Admob::on_bridge() const {
    return !extension() && native::offers(context().bridge, "Admob");
}

Json Admob::bridge_call(Json args, const native::Reply& reply) const {
    return native::call(context().bridge, "Admob", args, reply);
}

Json Admob::raw_flags(const std::string& pid) const {
    return Json::array(
        {pid, raw_setting("ads_test_mode"), raw_setting("child_directed"), raw_setting("dff")});
}

// With all three settings off, a banner gives ["load_banner", pid, "production", "no", null],
// while the other kinds have null in the fourth place too. The order matters to load_banner, which
// overwrites the last place by index.
Json Admob::bridge_flags(const char* op, const std::string& pid, bool banner) const {
    Json mode = settings::is_true("ads_test_mode") ? "test" : "production";
    Json child = settings::is_true("child_directed") ? Json("child_directed") : banner ? Json("no") : Json();
    Json dff = settings::is_true("dff") ? Json("dff") : Json();
    return Json::array({op, pid, mode, child, dff});
}

void Admob::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    analytics("init");
    initialized_ = true;
    // Without a sid only the start request is skipped; the test devices can still be sent, and
    // listen still runs.
    if (extension_offers("init") && lib_ads_utils::given(init_params, "sid")) {
        Json args = Json::array({init_params["sid"]});
        for (const Json& flag : consent_flags()) args.push_back(flag);
        call("init", args);
    }
    if (extension_offers("set_test_devices"))
        call("set_test_devices", Json::array({context().utils->get_test_devices()}));
    listen();
}

void Admob::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    std::string pid = lib_ads_utils::text_field(hook, "pid");
    if (!lib_ads_utils::given(hook, "pid")) return;
    analytics("interstitial_load");
    if (extension())
        call("load_interstitial", raw_flags(pid));
    else if (on_bridge())
        bridge_call(bridge_flags("load_interstitial", pid, false));
}

void Admob::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    if (extension()) {
        // The show is sent from the reply, and only when that is exactly true; null or another
        // value shows nothing.
        native::call(extension(), "is_interstitial_loaded", Json::array(),
                     guarded([this](const Json& loaded) {
                         if (loaded == Json(true)) call("show_interstitial");
                     }));
    } else if (on_bridge()) {
        // The four nulls fill the places where bridge_flags puts pid and the three flags.
        bridge_call(Json::array({"isLoaded", nullptr, nullptr, nullptr, nullptr}),
                    guarded([this](const Json& loaded) {
                        debug("is loaded: " + bool_text(loaded == Json(true)));
                        if (loaded == Json(true)) bridge_call(Json::array({"show_interstitial"}));
                    }));
    }
}

void Admob::load_banner(const Json& hook) {
    debug("load_banner");
    std::string pid = lib_ads_utils::text_field(hook, "pid");
    if (!lib_ads_utils::given(hook, "pid")) return;
    analytics("banner_load");
    std::string y_align = lib_ads_utils::text_field(hook, "yAlign");
    if (y_align.empty()) y_align = "top";
    std::string orientation = settings::text("orientation", "portrait");
    if (extension()) {
        Json args = raw_flags(pid);
        args.push_back(y_align);
        args.push_back(orientation);
        call("load_banner", args);
    } else if (on_bridge()) {
        Json args = bridge_flags("load_banner", pid, true);
        if (settings::text("targetPlatform") == "itunes") {
            // Replaces what bridge_flags put in the fifth place. In portrait with the settings
            // off, the call becomes ["load_banner", pid, "production", "no", "smart_p", 0, 0]; any
            // orientation other than "landscape" counts as portrait.
            args[4] = orientation == "landscape" ? "smart_l" : "smart_p";
            args.push_back(0);
            args.push_back(0);
        } else {
            // This form has seven places too: the null fills the sixth, so that the alignment
            // lands in the seventh.
            args.push_back(nullptr);
            args.push_back(y_align);
        }
        bridge_call(args);
    }
}

// Adapter declares no show_banner, so code that holds only an Adapter cannot reach this.
void Admob::show_banner() {
    debug("show_banner");
    if (extension())
        call("show_banner");
    else if (on_bridge())
        bridge_call(Json::array({"show_banner"}));
}

void Admob::hide_banner(const Json&) {
    debug("hide_banner");
    if (extension())
        call("hide_banner");
    else if (on_bridge())
        bridge_call(Json::array({"hide_banner"}));
}

void Admob::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    std::string pid = lib_ads_utils::text_field(hook, "pid");
    if (!lib_ads_utils::given(hook, "pid")) return;
    analytics("rewarded_load");
    if (extension()) {
        call("load_video", raw_flags(pid));
    } else if (on_bridge()) {
        // On this route a new load voids the earlier readiness, so show_rewarded_video does
        // nothing until the flag is set again.
        rewarded_video_preloaded_ = false;
        bridge_call(bridge_flags("load_video", pid, false));
    }
}

void Admob::show_rewarded_video(const Json&) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!rewarded_video_preloaded_) return;
    // Cleared before the call, so a second show right after the first stops at the test above.
    rewarded_video_preloaded_ = false;
    if (extension())
        call("show_video");
    else if (on_bridge())
        bridge_call(Json::array({"show_video"}));
}

bool Admob::is_rewarded_video_ready(const Json&) {
    // Reports the cached flag without asking the native side, so it can lag behind the real state.
    return ready_reported(rewarded_video_preloaded_);
}

void Admob::is_rewarded_video_ready_check_async() {
    // One callback serves both routes. The flag keeps its old value until the reply arrives, and a
    // reply other than true clears it.
    auto store = guarded([this](const Json& loaded) {
        rewarded_video_preloaded_ = loaded == Json(true);
        debug("is_rewarded_video_ready_check_native: " + bool_text(rewarded_video_preloaded_));
    });
    if (extension())
        native::call(extension(), "is_video_loaded", Json::array(), store);
    else if (on_bridge())
        bridge_call(Json::array({"isVideoLoaded", nullptr, nullptr, nullptr, nullptr}), store);
}

void Admob::pause_admob(bool pause) {
    debug("pause_admob " + bool_text(pause));
    if (settings::text("targetPlatform") == "itunes" || extension()) return;
    if (on_bridge()) bridge_call(Json::array({pause ? "on_pause" : "on_resume"}));
}

void Admob::destroy_admob() {
    debug("destroy_admob");
    if (extension()) return;
    if (on_bridge()) bridge_call(Json::array({"on_destroy"}));
}

void Admob::onSystemEvent(const Json& event) {
    std::string type = lib_ads_utils::text_field(event, "type");
    debug(type);
    if (type == "applicationExit")
        destroy_admob();
    else if (type == "applicationSuspend")
        pause_admob(true);
    else if (type == "applicationResume") {
        pause_admob(false);
        // Renewed here because show_rewarded_video relies on the flag without asking the native
        // side.
        is_rewarded_video_ready_check_async();
    }
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Admob>(context);
}

}  // namespace lib_ads_admob
