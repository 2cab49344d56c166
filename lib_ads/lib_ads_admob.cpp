#include "lib_ads/lib_ads_admob.hpp"

#include <array>

#include "app/settings.hpp"

namespace lib_ads_admob {

namespace native = platform::native;

namespace {

constexpr const char* kEventName = "AdmobEvent";
constexpr const char* kProvider = "admob";

constexpr std::array kOffered = {
    "init",         "load_interstitial",   "show_interstitial",   "load_banner",
    "hide_banner",  "load_rewarded_video", "show_rewarded_video", "is_rewarded_video_ready",
    "onSystemEvent"};

Json raw_setting(const char* key) {
    return settings::zorbil_settings().value(key, Json());
}

std::string bool_text(bool b) {
    return b ? "true" : "false";
}

}  // namespace

Admob::Admob(const lib_ads_adapter::Context& context)
    : context_(context), self_(std::make_shared<Admob*>(this)) {
    std::string target = settings::text("targetPlatform");
    bool store_target = target == "itunes" || target == "play" || target == "amazon";
    if (settings::is_true("nativeExtensions") && store_target)
        extension_ = native::require_component("zorbil.lib_ads.admob");
    if (native::offers(extension_, "SetDebugMode"))
        native::call(extension_, "SetDebugMode", Json::array({settings::is_true("debug")}));
}

Admob::~Admob() {
    if (listener_) platform::remove_listener(kEventName, listener_);
}

bool Admob::offers(std::string_view op) const {
    for (const char* o : kOffered)
        if (op == o) return true;
    return false;
}

void Admob::debug(const std::string& text) const {
    settings::debug_line("LIB_ADS_ADMOB", text);
}

void Admob::analytics(const char* action) const {
    context_.utils->log(Json{{"category", "ads_admob"}, {"action", action}});
}

bool Admob::on_bridge() const {
    return !extension_ && native::offers(context_.bridge, "Admob");
}

Json Admob::bridge_call(Json args, const native::Reply& reply) const {
    return native::call(context_.bridge, "Admob", args, reply);
}

Json Admob::raw_flags(const std::string& pid) const {
    return Json::array(
        {pid, raw_setting("ads_test_mode"), raw_setting("child_directed"), raw_setting("dff")});
}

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
    if (native::offers(extension_, "init") && lib_ads_utils::given(init_params, "sid"))
        native::call(extension_, "init",
                     Json::array({init_params["sid"], context_.utils->gdpr_consent(),
                                  context_.utils->gdpr_request()}));
    if (native::offers(extension_, "set_test_devices"))
        native::call(extension_, "set_test_devices", Json::array({context_.utils->get_test_devices()}));
    if (listener_) platform::remove_listener(kEventName, listener_);
    std::weak_ptr<Admob*> self = self_;
    listener_ = platform::add_listener(kEventName, [self](const Json& event) {
        if (auto alive = self.lock()) (*alive)->on_adsRequest(event);
        return false;
    });
}

void Admob::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    std::string pid = lib_ads_utils::text_field(hook, "pid");
    if (!lib_ads_utils::given(hook, "pid")) return;
    analytics("interstitial_load");
    if (extension_)
        native::call(extension_, "load_interstitial", raw_flags(pid));
    else if (on_bridge())
        bridge_call(bridge_flags("load_interstitial", pid, false));
}

void Admob::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    std::weak_ptr<Admob*> self = self_;
    if (extension_) {
        native::call(extension_, "is_interstitial_loaded", Json::array(), [self](const Json& loaded) {
            auto alive = self.lock();
            if (alive && loaded == Json(true)) native::call((*alive)->extension_, "show_interstitial");
        });
    } else if (on_bridge()) {
        bridge_call(Json::array({"isLoaded", nullptr, nullptr, nullptr, nullptr}),
                    [self](const Json& loaded) {
                        auto alive = self.lock();
                        if (!alive) return;
                        (*alive)->debug("is loaded: " + bool_text(loaded == Json(true)));
                        if (loaded == Json(true)) (*alive)->bridge_call(Json::array({"show_interstitial"}));
                    });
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
    if (extension_) {
        Json args = raw_flags(pid);
        args.push_back(y_align);
        args.push_back(orientation);
        native::call(extension_, "load_banner", args);
    } else if (on_bridge()) {
        Json args = bridge_flags("load_banner", pid, true);
        if (settings::text("targetPlatform") == "itunes") {
            args[4] = orientation == "landscape" ? "smart_l" : "smart_p";
            args.push_back(0);
            args.push_back(0);
        } else {
            args.push_back(nullptr);
            args.push_back(y_align);
        }
        bridge_call(args);
    }
}

void Admob::show_banner() {
    debug("show_banner");
    if (extension_)
        native::call(extension_, "show_banner");
    else if (on_bridge())
        bridge_call(Json::array({"show_banner"}));
}

void Admob::hide_banner(const Json&) {
    debug("hide_banner");
    if (extension_)
        native::call(extension_, "hide_banner");
    else if (on_bridge())
        bridge_call(Json::array({"hide_banner"}));
}

void Admob::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    std::string pid = lib_ads_utils::text_field(hook, "pid");
    if (!lib_ads_utils::given(hook, "pid")) return;
    analytics("rewarded_load");
    if (extension_) {
        native::call(extension_, "load_video", raw_flags(pid));
    } else if (on_bridge()) {
        rewarded_video_preloaded_ = false;
        bridge_call(bridge_flags("load_video", pid, false));
    }
}

void Admob::show_rewarded_video(const Json&) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    if (!rewarded_video_preloaded_) return;
    rewarded_video_preloaded_ = false;
    if (extension_)
        native::call(extension_, "show_video");
    else if (on_bridge())
        bridge_call(Json::array({"show_video"}));
}

bool Admob::is_rewarded_video_ready(const Json&) {
    debug("is_rewarded_video_ready: " + bool_text(rewarded_video_preloaded_));
    return rewarded_video_preloaded_;
}

void Admob::is_rewarded_video_ready_check_async() {
    std::weak_ptr<Admob*> self = self_;
    auto store = [self](const Json& loaded) {
        auto alive = self.lock();
        if (!alive) return;
        (*alive)->rewarded_video_preloaded_ = loaded == Json(true);
        (*alive)->debug("is_rewarded_video_ready_check_native: " +
                        bool_text((*alive)->rewarded_video_preloaded_));
    };
    if (extension_)
        native::call(extension_, "is_video_loaded", Json::array(), store);
    else if (on_bridge())
        bridge_call(Json::array({"isVideoLoaded", nullptr, nullptr, nullptr, nullptr}), store);
}

void Admob::pause_admob(bool pause) {
    debug("pause_admob " + bool_text(pause));
    if (settings::text("targetPlatform") == "itunes" || extension_) return;
    if (on_bridge()) bridge_call(Json::array({pause ? "on_pause" : "on_resume"}));
}

void Admob::destroy_admob() {
    debug("destroy_admob");
    if (extension_) return;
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
        is_rewarded_video_ready_check_async();
    }
}

void Admob::on_adsRequest(const Json& event) {
    if (!event.is_object()) return;
    if (event.value("name", Json()) != Json(kEventName) || event.value("provider", Json()) != Json(kProvider))
        return;
    std::string type = lib_ads_utils::text_field(event, "type");
    std::string status = lib_ads_utils::text_field(event, "status");
    // The answer's fields in a fixed order: name, provider, action, then `success` and `info` when set.
    Json answer = Json::object();
    auto answer_with = [&](const char* name, const char* action, const char* analytics_action) {
        Json out = {{"name", name}, {"provider", kProvider}, {"action", action}};
        out.update(answer);
        out["_event"] = event;
        analytics(analytics_action);
        lib_ads_adapter::dispatch_answer(out);
    };
    if (type == "interstitial") {
        if (status == "loaded") {
            answer["success"] = true;
            answer_with("interstitial_event", "preload", "interstitial_loaded");
        } else if (status == "noads") {
            answer["success"] = false;
            answer["info"] = event.value("info", Json());
            answer_with("interstitial_event", "preload", "interstitial_noads");
        } else if (status == "opened") {
            answer_with("interstitial_event", "displayed", "interstitial_displayed");
        } else if (status == "closed") {
            answer_with("interstitial_event", "closed", "interstitial_closed");
        } else if (status == "clicked") {
            analytics("interstitial_clicked");
        }
    } else if (type == "banner") {
        if (status == "loaded" || status == "noads") {
            answer["success"] = status == "loaded";
            answer_with("banner_event", "show", status == "loaded" ? "banner_loaded" : "banner_noads");
        } else if (status == "clicked") {
            analytics("banner_clicked");
        }
    } else if (type == "rewardedVideo") {
        if (status == "loaded" || status == "noads") {
            rewarded_video_preloaded_ = status == "loaded";
            answer["success"] = rewarded_video_preloaded_;
            answer_with("video_event", "preload", status == "loaded" ? "rewarded_loaded" : "rewarded_noads");
        } else if (status == "show_video_started") {
            answer_with("video_event", "displayed", "rewarded_displayed");
        } else if (status == "show_video_finished") {
            answer["success"] = true;
            answer_with("video_event", "playback_ended", "rewarded_finished");
        } else if (status == "show_video_error" || status == "show_video_aborted") {
            answer["success"] = false;
            answer_with("video_event", "playback_ended",
                        status == "show_video_error" ? "rewarded_error" : "rewarded_aborted");
        } else if (status == "left_app") {
            analytics("rewarded_clicked");
        }
    }
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Admob>(context);
}

}  // namespace lib_ads_admob
