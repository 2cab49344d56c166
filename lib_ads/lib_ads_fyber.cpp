/*
 * Passes ad calls for Fyber to whichever native side is present and turns the network's events
 * into answers and analytics. Each contract call writes its debug line and, for loads, shows and
 * the start, counts an analytics action before `forward` picks the route, so the action is counted
 * even when neither side can take the call. The event mapping is built once, at construction, and
 * `init` must run first because it subscribes the listener that applies it. Rewarded readiness
 * lives in the inherited cache, which showing a video clears.
 */
#include "lib_ads/lib_ads_fyber.hpp"

#include "app/settings.hpp"

namespace lib_ads_fyber {

namespace native = platform::native;
using lib_ads_extension::has_id;
using lib_ads_extension::Mappings;
using lib_ads_extension::Targets;

namespace {

constexpr const char* kEntry = "Fyber";

// Fyber reports the end of an interstitial, a failed show included, and its click in words of its own.
Mappings mappings() {
    // `put` replaces or appends by type and status, so each status below keeps a single row. A
    // `show_interstitial_error` event, for example, answers "closed" just as a normal end does, so
    // whoever waits for the interstitial is released, and only the analytics action
    // "interstitial_error" tells them apart. The click row has a null answer and is counted only.
    Mappings m = Mappings::standard();
    m.drop("interstitial", "opened")
        .drop("interstitial", "closed")
        .drop("interstitial", "clicked")
        .drop("rewardedVideo", "clicked")
        .put({"interstitial",
              "displayed",
              "interstitial_event",
              "displayed",
              {},
              false,
              "interstitial_displayed"})
        .put({"interstitial",
              "show_interstitial_closed",
              "interstitial_event",
              "closed",
              {},
              false,
              "interstitial_closed"})
        .put({"interstitial",
              "show_interstitial_error",
              "interstitial_event",
              "closed",
              {},
              false,
              "interstitial_error"})
        .put({"interstitial",
              "show_interstitial_clicked",
              nullptr,
              nullptr,
              {},
              false,
              "interstitial_clicked"});
    return m;
}

// Limits the extension to the Android stores; elsewhere `extension()` is empty and calls depend on
// the bridge.
lib_ads_extension::Network description() {
    lib_ads_extension::Network n = {
        "fyber",
        "FyberEvent",
        mappings(),
        {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
         "is_rewarded_video_ready", "load_banner", "hide_banner", "destroy_banner", "onSystemEvent"},
        Targets::Android};
    n.dump_heading = "FYBER NATIVE ADS EVENT:";
    return n;
}

// The bridge serves Fyber on "itunes" when the build carries native extensions; on "windows" the library
// lends its own bridge, which has no `Fyber` entry.
bool uses_bridge() {
    std::string target = settings::text("targetPlatform");
    return target == "windows" || (target == "itunes" && settings::is_true("nativeExtensions"));
}

}  // namespace

Fyber::Fyber(const lib_ads_adapter::Context& context) : Extension(context, description()) {
    // On other targets the handle stays empty, and `forward` then has the extension as its only
    // route.
    if (uses_bridge()) bridge_ = context.bridge;
}

// The extension wins when both exist. The bridge has one entry for all operations, so the name
// goes in front of the arguments: "init" with [pid, sid] is sent as ["init", pid, sid]. `args` is
// taken by value, so the insertion does not reach the caller's array. With neither route the call
// does nothing.
void Fyber::forward(const char* op, Json args) const {
    if (extension()) {
        call(op, args);
    } else if (native::offers(bridge_, kEntry)) {
        args.insert(args.begin(), op);
        native::call(bridge_, kEntry, args);
    }
}

void Fyber::init(const Json& init_params) {
    debug("init");
    if (initialized_) return;
    // Set before the ids are checked: a first call lacking `pid` or `sid` still subscribes the
    // listener but sends no start, and later calls end at the check above.
    initialized_ = true;
    listen();
    if (!has_id(init_params, "pid") || !has_id(init_params, "sid")) return;
    analytics("init");
    forward("init", Json::array({init_params["pid"], init_params["sid"]}));
}

void Fyber::load_interstitial(const Json&) {
    debug("load_interstitial");
    analytics("interstitial_load");
    forward("load_interstitial");
}

void Fyber::show_interstitial(const Json&) {
    debug("show_interstitial");
    analytics("interstitial_show");
    forward("show_interstitial");
}

void Fyber::load_rewarded_video(const Json&) {
    debug("load_rewarded_video");
    analytics("rewarded_load");
    forward("load_video");
}

// Shown without asking: what the network has is what the player gets, and its events tell the outcome.
void Fyber::show_rewarded_video(const Json&) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // Cleared before the call, so one loaded video is not reported ready again after its show; a
    // later event from the network has to set it anew.
    rewarded_video_preloaded_ = false;
    forward("show_video");
}

bool Fyber::is_rewarded_video_ready(const Json&) {
    return ready_reported(rewarded_video_preloaded_);
}

void Fyber::load_banner(const Json& hook) {
    debug("load_banner");
    analytics("banner_load");
    // A missing, null or false `yAlign` gives "top", while an empty text counts as given and is
    // passed on.
    Json edge = has_id(hook, "yAlign") ? hook["yAlign"] : Json("top");
    Json args = Json::array({edge, settings::text("orientation", "portrait")});
    // The same arguments go out under a different operation name on each route, so `forward` is
    // reached only without an extension and here leads to the bridge alone.
    if (extension())
        call("load_banner", args);
    else
        forward("create_banner", args);
}

void Fyber::show_banner() {
    debug("show_banner");
    forward("show_banner");
}

void Fyber::hide_banner(const Json&) {
    debug("hide_banner");
    forward("hide_banner");
}

void Fyber::destroy_banner(const Json&) {
    debug("destroy_fyber_banner");
    forward("destroy_banner");
}

void Fyber::onSystemEvent(const Json& event) {
    Extension::onSystemEvent(event);
    // The exit takes the banner down after the base class has logged the event. The empty object
    // only fills the parameter, which `destroy_banner` does not read.
    if (lib_ads_utils::text_field(event, "type") == "applicationExit") destroy_banner(Json::object());
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Fyber>(context);
}

}  // namespace lib_ads_fyber
