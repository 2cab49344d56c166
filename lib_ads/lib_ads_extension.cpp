/*
 * Holds what the adapters built on a native extension share: the calls going out and the events
 * coming back. The constructor requires the extension if the settings allow it, and without one
 * `call` gives null and `ask` gives false. After `listen`, each event is dumped, looked up by type
 * and status in the mapping table, and turned by `answer_with` into a flag update, an analytics
 * line and an answer, as its row says. An adapter has to call `listen` in its start, or native
 * events produce no answers. `Keyed` builds on this for networks whose entries carry one id.
 */
#include "lib_ads/lib_ads_extension.hpp"

#include <algorithm>
#include <cctype>

#include "app/settings.hpp"
#include "app/utils.hpp"

namespace lib_ads_extension {

namespace native = platform::native;

namespace {

std::string upper(std::string s) {
    // The parameter is `unsigned char` because `toupper` is undefined for negative values, which a
    // plain `char` outside ASCII can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool takes_extension(Targets targets) {
    if (!settings::is_true("nativeExtensions")) return false;
    std::string target = settings::text("targetPlatform");
    bool android = target == "play" || target == "amazon";
    // "play" and "amazon" are accepted for either kind of network, while "itunes" is accepted only
    // with `Targets::Stores`: an Android-only network gets no extension there.
    return android || (targets == Targets::Stores && target == "itunes");
}

// A field that is a text, else none: a native event whose words are not texts matches no row.
std::optional<std::string> word(const Json& event, const std::string& key) {
    auto it = event.find(key);
    if (it == event.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

Mappings Mappings::standard() {
    // Each row leads from a type and status to an answer's name, action and success. An empty
    // success leaves that field out of the answer, and a null answer, as for "clicked", means the
    // event is only logged. Rows without a cache value leave the rewarded flag alone.
    return Mappings({
        {"interstitial", "loaded", "interstitial_event", "preload", true, false, "interstitial_loaded"},
        {"interstitial", "noads", "interstitial_event", "preload", false, true, "interstitial_noads"},
        {"interstitial", "opened", "interstitial_event", "displayed", {}, false, "interstitial_displayed"},
        {"interstitial", "closed", "interstitial_event", "closed", {}, false, "interstitial_closed"},
        {"interstitial", "clicked", nullptr, nullptr, {}, false, "interstitial_clicked"},
        {"banner", "loaded", "banner_event", "show", true, false, "banner_loaded"},
        {"banner", "noads", "banner_event", "show", false, false, "banner_noads"},
        {"banner", "clicked", nullptr, nullptr, {}, false, "banner_clicked"},
        {"rewardedVideo", "loaded", "video_event", "preload", true, false, "rewarded_loaded", Cache::Ready},
        {"rewardedVideo", "noads", "video_event", "preload", false, false, "rewarded_noads", Cache::NotReady},
        {"rewardedVideo", "show_video_started", "video_event", "displayed", {}, false, "rewarded_displayed"},
        {"rewardedVideo", "show_video_finished", "video_event", "playback_ended", true, false,
         "rewarded_finished"},
        {"rewardedVideo", "show_video_error", "video_event", "playback_ended", false, false,
         "rewarded_error"},
        {"rewardedVideo", "show_video_aborted", "video_event", "playback_ended", false, false,
         "rewarded_aborted"},
        {"rewardedVideo", "clicked", nullptr, nullptr, {}, false, "rewarded_clicked"},
    });
}

Mappings& Mappings::put(const Mapping& row) {
    // Type and status together identify a row. Replacing a match instead of appending keeps the
    // pair unique, so `find` can stop at its first hit.
    for (Mapping& r : rows_)
        if (std::string_view(r.type) == row.type && std::string_view(r.status) == row.status) {
            r = row;
            return *this;
        }
    rows_.push_back(row);
    return *this;
}

Mappings& Mappings::drop(std::string_view type, std::string_view status) {
    std::erase_if(rows_, [&](const Mapping& r) { return r.type == type && r.status == status; });
    return *this;
}

Mappings& Mappings::drop_type(std::string_view type) {
    std::erase_if(rows_, [&](const Mapping& r) { return r.type == type; });
    return *this;
}

Mappings& Mappings::interstitial_displayed() {
    // The old status is dropped as well, so "opened" no longer produces an answer beside
    // "displayed".
    drop("interstitial", "opened");
    return put({"interstitial",
                "displayed",
                "interstitial_event",
                "displayed",
                {},
                false,
                "interstitial_displayed"});
}

const Mapping* Mappings::find(std::string_view type, std::string_view status) const {
    // The result points into the table, so a later `put` or `drop` can invalidate it.
    for (const Mapping& r : rows_)
        if (r.type == type && r.status == status) return &r;
    return nullptr;
}

bool has_id(const Json& entry, const char* key) {
    // The object test comes first, so a null or otherwise unsuitable entry simply counts as having
    // no id.
    return entry.is_object() && lib_ads_utils::given(entry, key);
}

Json ids(const Json& entry, std::initializer_list<const char*> keys) {
    Json out = Json::array();
    for (const char* key : keys)
        if (has_id(entry, key)) out.push_back(entry[key]);
    return out;
}

std::string bool_text(bool b) {
    return b ? "true" : "false";
}

Json banner_ids(const Json& entry, std::initializer_list<const char*> keys) {
    Json out = ids(entry, keys);
    // Edge and size follow the ids and are always present: an entry with only `pid` "a" gives "a",
    // "top", "small".
    out.push_back(lib_ads_utils::text_or(entry, "yAlign", "top"));
    out.push_back(lib_ads_utils::text_or(entry, "size", "small"));
    return out;
}

bool test_mode() {
    return settings::is_true("ads_test_mode");
}

Extension::Extension(const lib_ads_adapter::Context& context, Network network)
    : context_(context), network_(std::move(network)) {
    // The component's name is built from the key, so "avocarrot" asks for
    // "zorbil.lib_ads.avocarrot". On other targets the handle stays empty.
    if (takes_extension(network_.targets))
        extension_ = native::require_component("zorbil.lib_ads." + network_.key);
    if (extension_offers("SetDebugMode")) call("SetDebugMode", Json::array({settings::is_true("debug")}));
}

Extension::~Extension() {
    // The handler uses this object, so its registration must not outlast it.
    if (listener_) platform::remove_listener(network_.event, listener_);
}

bool Extension::offers(std::string_view op) const {
    // Answers from the adapter's own list, not from the extension: a listed operation can still do
    // nothing when there is no extension.
    return std::find(network_.operations.begin(), network_.operations.end(), op) != network_.operations.end();
}

void Extension::onSystemEvent(const Json& event) {
    debug(lib_ads_utils::text_field(event, "type"));
}

bool Extension::extension_offers(const std::string& op) const {
    return native::offers(extension_, op);
}

Json Extension::call(const std::string& op, const Json& args) const {
    if (!extension_) return nullptr;
    return native::call(extension_, op, args);
}

bool Extension::ask(const std::string& op, const Json& args) const {
    // Only a JSON `true` is a yes; null, 1 or the text "true" all give false.
    return call(op, args) == Json(true);
}

void Extension::debug(const std::string& text) const {
    settings::debug_line("LIB_ADS_" + upper(network_.key), text);
}

void Extension::analytics(const std::string& action) const {
    context_.utils->log(Json{{"category", "ads_" + network_.key}, {"action", action}});
}

bool Extension::first_init() {
    debug("init");
    if (initialized_) return false;
    analytics("init");
    // Set whether or not an extension exists, so a later `init` returns early either way.
    initialized_ = true;
    return true;
}

void Extension::start_with_id(const Json& init_params, const char* key) {
    debug("init");
    if (initialized_) return;
    analytics("init");
    // Without the id the adapter stays unstarted, so a later `init` that brings one can still
    // succeed. The attempt has been logged by then, and each such attempt is logged again.
    if (!has_id(init_params, key)) return;
    initialized_ = true;
    call("init", ids(init_params, {key}));
    listen();
}

bool Extension::log_call(const Json& hook, const char* name, const char* action,
                         std::initializer_list<const char*> keys) {
    debug(name);
    for (const char* key : keys)
        if (!has_id(hook, key)) return false;
    analytics(action);
    return true;
}

void Extension::pass_on(const Json& hook, const char* name, const char* action, const char* op,
                        std::initializer_list<const char*> keys) {
    if (log_call(hook, name, action, keys)) call(op, ids(hook, keys));
}

void Extension::plain_call(const char* op) {
    debug(op);
    call(op);
}

void Extension::offered_call(const char* op) {
    debug(op);
    if (!extension_offers(op)) return debug(std::string(op) + " not implemented");
    call(op);
}

bool Extension::ready_reported(bool ready) const {
    debug("is_rewarded_video_ready: " + bool_text(ready));
    return ready;
}

void Extension::show_ready_video(const Json& hook) {
    debug("show_rewarded_video");
    analytics("rewarded_show");
    // This is the adapter's own override, so each network decides what ready means.
    if (!is_rewarded_video_ready(hook)) return;
    // Cleared before the call, so an event that arrives during it has the last word on the flag.
    rewarded_video_preloaded_ = false;
    call("show_video");
}

bool Extension::show_skippable_video() {
    debug("show_video");
    analytics("video_show");
    call("show_skippable_video");
    // Tells whether there was an extension to ask, not whether a video was shown.
    return extension() != nullptr;
}

Json Extension::consent_flags() const {
    // The order matters to the receiver, as the values carry no names: consent first, then the
    // request flag.
    return Json::array({context_.utils->gdpr_consent(), context_.utils->gdpr_request()});
}

void Extension::listen() {
    // An earlier registration is removed first; with two, each event would be answered twice.
    if (listener_) platform::remove_listener(network_.event, listener_);
    auto handler = guarded([this](const Json& event) { on_adsRequest(event); });
    listener_ = platform::add_listener(network_.event, [handler](const Json& event) {
        handler(event);
        return false;
    });
}

const Mapping* Extension::match(const Json& event) const {
    if (!event.is_object()) return nullptr;
    // With `check_origin`, an event must carry both this network's event name and its provider
    // key; a missing field counts as a mismatch.
    if (network_.check_origin && (event.value("name", Json()) != Json(network_.event) ||
                                  event.value("provider", Json()) != Json(network_.key)))
        return nullptr;
    std::optional<std::string> type = word(event, "type");
    // The field that holds the status is set per network, so the same table works for extensions
    // that name it differently.
    std::optional<std::string> status = word(event, network_.status_field);
    if (!type || !status) return nullptr;
    return network_.mappings.find(*type, *status);
}

void Extension::on_adsRequest(const Json& event) {
    std::string heading =
        network_.dump_heading.empty() ? upper(network_.key) + " ADS EVENT:" : network_.dump_heading;
    // Dumped before the lookup, so events that match no row still appear in the output.
    utils::print_r(event, heading);
    if (const Mapping* row = match(event)) answer_with(*row, event);
}

void Extension::answer_with(const Mapping& row, const Json& event) {
    // The flag changes before the answer goes out, so a receiver that asks about readiness during
    // the dispatch sees the new state. For example, a "rewardedVideo" event with "loaded" sets it
    // to true, logs "rewarded_loaded" and sends a "video_event" with action "preload" and success
    // true.
    if (row.cache != Cache::Keep) rewarded_video_preloaded_ = row.cache == Cache::Ready;
    if (row.analytics) analytics(row.analytics);
    if (!row.answer) return;
    Json out = {{"name", row.answer}, {"provider", network_.key}, {"action", row.action}};
    if (row.success) out["success"] = *row.success;
    // Passed along only if the row asks for it and the event has it, so receivers must allow for
    // its absence.
    if (row.info && event.contains("info")) out["info"] = event["info"];
    if (row.data && event.contains("data")) out["data"] = event["data"];
    out["_event"] = event;
    lib_ads_adapter::dispatch_answer(out);
}

void Extension::answer(const char* name, const char* action, std::optional<bool> success) const {
    // Built without a native event, so there is no "_event" field, and neither the rewarded flag
    // nor the analytics are touched.
    Json out = {{"name", name}, {"provider", network_.key}, {"action", action}};
    if (success) out["success"] = *success;
    lib_ads_adapter::dispatch_answer(out);
}

// Only the pointer `id` is kept, so the text must outlive the adapter, as a string literal does.
// It names the entry field that holds the ad id, not the id itself.
Keyed::Keyed(const lib_ads_adapter::Context& context, std::string key, std::string event, const char* id)
    : Extension(context, Network(std::move(key), std::move(event), Mappings::standard(),
                                 {"init", "load_interstitial", "show_interstitial", "load_banner",
                                  "hide_banner", "load_rewarded_video", "show_rewarded_video",
                                  "is_rewarded_video_ready", "onSystemEvent"})),
      id_(id) {}

void Keyed::load_interstitial(const Json& hook) {
    pass_on(hook, "load_interstitial", "interstitial_load", "load_interstitial", {id_});
}

void Keyed::show_interstitial(const Json& hook) {
    // No keys are given, so a hook without an id passes too, and the extension receives an empty
    // argument list.
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Keyed::load_banner(const Json& hook) {
    if (!log_call(hook, "load_banner", "banner_load", {id_})) return;
    if (!extension_offers("load_banner")) return debug("load_banner not implemented");
    // The edge is passed on as the entry holds it, with "top" when there is none. Unlike
    // `banner_ids`, no size is sent.
    Json edge = has_id(hook, "yAlign") ? hook["yAlign"] : Json("top");
    call("load_banner", Json::array({hook[id_], edge}));
}

void Keyed::show_banner() {
    offered_call("show_banner");
}

void Keyed::hide_banner(const Json&) {
    offered_call("hide_banner");
}

void Keyed::load_rewarded_video(const Json& hook) {
    pass_on(hook, "load_rewarded_video", "rewarded_load", "load_video", {id_});
}

void Keyed::show_rewarded_video(const Json& hook) {
    show_ready_video(hook);
}

}  // namespace lib_ads_extension
