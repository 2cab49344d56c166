/*
 * Drives the Appodeal plug-in, which init configures once and gives the callback for its later
 * events. Since the plug-in is told to cache ads by itself, the load methods request nothing: they
 * ask whether an ad is there and answer at once. The show methods ask again before they show.
 * Events go through a table that turns each known one into an analytics entry and some into an
 * answer as well. Without the plug-in, no answer is sent.
 */
#include "lib_ads/lib_ads_appodeal.hpp"

#include <array>

#include "app/settings.hpp"
#include "app/utils.hpp"

namespace lib_ads_appodeal {

namespace native = platform::native;

namespace {

constexpr const char* kProvider = "appodeal";

// An operation added below needs its name here too, or offers denies it.
constexpr std::array kOffered = {"init",
                                 "load_interstitial",
                                 "show_interstitial",
                                 "load_rewarded_video",
                                 "show_rewarded_video",
                                 "is_rewarded_video_ready",
                                 "load_banner",
                                 "hide_banner"};

// One plug-in event and what it becomes: an answer (none when `answer` is null) and an analytics action.
struct Mapping {
    const char* type;
    const char* phase;
    const char* answer;
    const char* action;
    bool success;  // only with "playback_ended"
    const char* analytics;
};

// A row that names an answer must name an action too: on_adsRequest builds a string_view from it,
// which must not be null. A type and phase pair belongs here once, as the first match wins.
constexpr std::array kMappings = {
    Mapping{"interstitial", "loaded", nullptr, nullptr, false, "interstitial_loaded"},
    Mapping{"interstitial", "failed", nullptr, nullptr, false, "interstitial_noads"},
    Mapping{"interstitial", "displayed", "interstitial_event", "displayed", false, "interstitial_displayed"},
    Mapping{"interstitial", "closed", "interstitial_event", "closed", false, "interstitial_closed"},
    Mapping{"interstitial", "clicked", nullptr, nullptr, false, "interstitial_clicked"},
    Mapping{"rewardedVideo", "loaded", nullptr, nullptr, false, "rewarded_loaded"},
    Mapping{"rewardedVideo", "failed", nullptr, nullptr, false, "rewarded_noads"},
    Mapping{"rewardedVideo", "playbackBegan", "video_event", "displayed", false, "rewarded_displayed"},
    Mapping{"rewardedVideo", "playbackEnded", "video_event", "playback_ended", true, "rewarded_finished"},
    Mapping{"rewardedVideo", "clicked", nullptr, nullptr, false, "rewarded_clicked"},
    Mapping{"banner", "loaded", nullptr, nullptr, false, "banner_loaded"},
    Mapping{"banner", "failed", nullptr, nullptr, false, "banner_noads"},
    Mapping{"banner", "clicked", nullptr, nullptr, false, "banner_clicked"},
};

const Mapping* mapping_of(const Json& type, const Json& phase) {
    // Missing fields arrive as null and end here, with the same result as an unknown pair.
    if (!type.is_string() || !phase.is_string()) return nullptr;
    for (const Mapping& m : kMappings)
        if (type == m.type && phase == m.phase) return &m;
    return nullptr;
}

// The plug-in's kind names for the init flags set true, in the plug-in's order.
Json supported_kinds(const Json& init_params) {
    constexpr std::array<std::pair<const char*, const char*>, 3> kKinds = {
        {{"banner", "banner"}, {"interstitial", "interstitial"}, {"rewarded_video", "rewardedVideo"}}};
    // Only the boolean true counts as set. With banner and rewarded_video true and interstitial
    // false, the result is ["banner", "rewardedVideo"].
    Json kinds = Json::array();
    for (auto& [flag, kind] : kKinds)
        if (init_params.value(flag, Json()) == Json(true)) kinds.push_back(kind);
    return kinds;
}

Json banner_options(const Json& hook) {
    std::string y_align = lib_ads_utils::text_field(hook, "yAlign");
    return Json{{"yAlign", y_align.empty() ? "top" : y_align}};
}

std::string bool_text(bool b) {
    return b ? "true" : "false";
}

}  // namespace

// plugin_ can be null, so its uses below are guarded. self_ is a shared cell that holds this, and
// the native callback keeps only a weak reference to it.
Appodeal::Appodeal(const lib_ads_adapter::Context& context)
    : context_(context),
      plugin_(native::require_component("appodeal")),
      self_(std::make_shared<Appodeal*>(this)) {}

bool Appodeal::offers(std::string_view op) const {
    for (const char* o : kOffered)
        if (op == o) return true;
    return false;
}

void Appodeal::debug(const std::string& text) const {
    settings::debug_line("LIB_ADS_APPODEAL", text);
}

void Appodeal::analytics(const char* action) const {
    context_.utils->log(Json{{"category", "ads_appodeal"}, {"action", action}});
}

bool Appodeal::is_loaded(const char* kind, const Json& options) const {
    // An absent plug-in counts as not loaded, so callers that test is_loaded before a show need no
    // null check of their own.
    if (!plugin_) return false;
    Json args = Json::array({kind});
    if (!options.is_null()) args.push_back(options);
    return native::call(plugin_, "isLoaded", args) == Json(true);
}

void Appodeal::show(const char* kind) {
    if (is_loaded(kind))
        native::call(plugin_, "show", Json::array({kind}));
    else
        debug(std::string(kind) + " not available");
}

// Serves the answers given straight from a load call. Those for plug-in events are built in
// on_adsRequest, which attaches the event and gives success only for playback_ended.
void Appodeal::answer(const char* name, const char* action, bool success) const {
    lib_ads_adapter::dispatch_answer(
        Json{{"name", name}, {"provider", kProvider}, {"action", action}, {"success", success}});
}

void Appodeal::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    initialized_ = true;
    if (!lib_ads_utils::given(init_params, "pid")) return;
    analytics("init");
    Json options = {{"appKey", init_params["pid"]},
                    {"testMode", settings::zorbil_settings().value("ads_test_mode", Json(false))},
                    {"autoCacheAds", true}};
    Json kinds = supported_kinds(init_params);
    // With no kind set the option is left out instead of being sent as an empty list.
    if (!kinds.empty()) options["supportedAdTypes"] = kinds;
    if (!plugin_) return;
    // The callback may be held for longer than the adapter lives, when a captured this would
    // dangle. Once self_ is destroyed the lock fails and the event is dropped.
    std::weak_ptr<Appodeal*> self = self_;
    native::call(
        plugin_, "init", Json::array({options}),
        [self](const Json& event) {
            if (auto alive = self.lock()) (*alive)->on_adsRequest(event);
        },
        0);
}

void Appodeal::load_interstitial(const Json&) {
    debug("load_interstitial");
    analytics("interstitial_load");
    // success is the state at this moment. If it is false, a later "loaded" event adds an
    // analytics entry but no second answer.
    if (plugin_) answer("interstitial_event", "preload", is_loaded("interstitial"));
}

void Appodeal::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    show("interstitial");
}

void Appodeal::load_rewarded_video(const Json&) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    if (plugin_) answer("video_event", "preload", is_loaded("rewardedVideo"));
}

void Appodeal::show_rewarded_video(const Json&) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    show("rewardedVideo");
}

bool Appodeal::is_rewarded_video_ready(const Json&) {
    bool ready = is_loaded("rewardedVideo");
    debug("is_rewarded_video_ready: " + bool_text(ready));
    return ready;
}

void Appodeal::load_banner(const Json& hook) {
    debug("load_banner");
    analytics("banner_load");
    if (!plugin_) return;
    // Loading a banner also shows it when one is there. The answer carries the result of this
    // check, while show_banner makes another of its own.
    bool loaded = is_loaded("banner", banner_options(hook));
    if (loaded)
        show_banner(hook);
    else
        debug("banner not available - load");
    answer("banner_event", "show", loaded);
}

void Appodeal::show_banner(const Json& hook) {
    debug("show_banner");
    if (is_loaded("banner"))
        native::call(plugin_, "show", Json::array({"banner", banner_options(hook)}));
    else
        debug("banner not available - show");
}

void Appodeal::hide_banner(const Json&) {
    debug("hide_banner");
    if (plugin_) native::call(plugin_, "hide", Json::array({"banner"}));
}

void Appodeal::on_adsRequest(const Json& event) {
    if (settings::is_true("debug")) {
        const std::string dashes(38, '-');
        platform::log(dashes);
        utils::print_r(event, "APPODEAL ADS EVENT:");
        platform::log(dashes);
    }
    // The object test comes first because value throws on any other kind of Json.
    if (!event.is_object() || event.value("phase", Json()) == Json("init")) return;
    const Mapping* m = mapping_of(event.value("type", Json()), event.value("phase", Json()));
    if (!m) return;
    // Logged for every matched row, even one without an answer: a banner's "clicked" becomes
    // banner_clicked and goes no further.
    analytics(m->analytics);
    if (!m->answer) return;
    Json out = {{"name", m->answer}, {"provider", kProvider}, {"action", m->action}};
    // A "rewardedVideo" event with phase "playbackEnded" leaves as video_event with action
    // playback_ended, success true and its data, if it has any; "playbackBegan" leaves as
    // displayed, with neither field.
    if (std::string_view(m->action) == "playback_ended") {
        out["success"] = m->success;
        if (event.contains("data")) out["data"] = event["data"];
    }
    out["_event"] = event;
    lib_ads_adapter::dispatch_answer(out);
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Appodeal>(context);
}

}  // namespace lib_ads_appodeal
