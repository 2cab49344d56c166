/*
 * Runs a game's ads from one settings document: it chooses providers, keeps a priority list per ad
 * unit, preloads on timers and serves the show calls. A start goes through `load`, `arm`, `init`,
 * `settle_adid` and `start`, then perhaps a download, and ends in `on_settings_updated`, which
 * parses the document, binds listeners, starts adapters and sets the preload timers. The answers
 * to loads and shows arrive as events, which move the unit's list on or set the next timer.
 * Callbacks that need the library hold weak pointers, so a shared_ptr must own it.
 */
#include "lib_ads/lib_ads_v2.hpp"

#include <algorithm>
#include <cmath>

#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_settings.hpp"
#include "lib_ads/lib_zorbil_win.hpp"
#include "platform/audio.hpp"
#include "platform/native_device.hpp"
#include "platform/storage.hpp"

namespace lib_ads_v2 {

namespace native = platform::native;
using lib_ads_utils::given;
using lib_ads_utils::number_of;
using lib_ads_utils::text_field;

namespace {

// Each name here needs a default in `first_preload_delay`, whose `at` throws for a name it does
// not have.
constexpr const char* kUnits[] = {"banner", "panel", "interstitial", "video"};

// The event names must be the ones the adapters' mappings send, such as "video_event" for a
// rewarded video.
constexpr const char* kAnswerEvents[][2] = {{"banner", "banner_event"},
                                            {"interstitial", "interstitial_event"},
                                            {"video", "video_event"},
                                            {"panel", "panel_event"}};

// Seconds away after which a resume starts the library again.
double long_suspend_seconds() {
    return settings::is_true("debug") ? 600 : 3600;
}

std::optional<Json> decode(const std::string& text) {
    return platform::storage::decode_lenient(text);
}

// Both interstitial types share one unit, so they compete in one priority list. An unknown type
// gives an empty text, and `parse_settings` then makes no hook of the entry.
std::string unit_of(const std::string& ty) {
    if (ty == "interstitial" || ty == "interstitial_video") return "interstitial";
    if (ty == "rewarded_video") return "video";
    if (ty == "banner" || ty == "panel") return ty;
    return "";
}

// A query value as sent: missing is "nil", everything else percent-encoded.
std::string query_value(const std::optional<std::string>& value) {
    return value ? platform::network::url_encode(*value) : "nil";
}

// A missing setting gives none, which the query sends as "nil"; a setting that is present but
// empty is sent as an empty value.
std::optional<std::string> setting_text(const char* key) {
    if (!settings::has(key)) return std::nullopt;
    return utils::text_of(settings::zorbil_settings()[key]);
}

Json store_list(const Json& doc, const std::string& store) {
    if (!doc.is_object() || !doc.contains("s") || !doc["s"].is_object()) return Json();
    return doc["s"].value(store, Json());
}

}  // namespace

// One bad entry refuses the whole document, while an empty list passes. The check also rewrites
// each `pr` as a number, so later code can sort by it; after a refusal some entries may already be
// rewritten, which is why `take_document` works on its own copy.
bool is_valid(Json& doc, const std::string& store, const std::string& app_key) {
    if (!doc.is_object() || doc.value("a", Json()) != Json(app_key)) return false;
    auto s = doc.find("s");
    if (s == doc.end() || !s->is_object()) return false;
    auto list = s->find(store);
    if (list == s->end() || !list->is_array()) return false;
    for (Json& entry : *list) {
        if (!entry.is_object()) return false;
        for (const char* key : {"p", "pid", "pr", "ty"})
            if (!given(entry, key)) return false;
        std::optional<double> pr = number_of(entry["pr"]);
        if (!pr) return false;
        // A whole priority stays a whole number, as the server means it.
        bool whole = std::floor(*pr) == *pr && std::abs(*pr) < 1e15;
        // The bound of 1e15 keeps the cast to int64_t in range. "2" becomes 2 and "2.5" becomes
        // 2.5.
        entry["pr"] = whole ? Json(static_cast<int64_t>(*pr)) : Json(*pr);
    }
    return true;
}

// The version sent is the `v` of the store's first entry, so the built-in play list sends 11. A
// null document, an empty list or an entry without `v` sends 0.
std::string settings_query(const Json& doc, const std::string& store) {
    Json list = store_list(doc, store);
    std::string version = "0";
    if (list.is_array() && !list.empty() && list[0].is_object() && given(list[0], "v"))
        version = utils::text_of(list[0]["v"]);
    native::DeviceInfo info = native::device_info();
    std::string q = "?app=" + query_value(setting_text("more_games_app_id"));
    q += "&store=" + query_value(setting_text("targetPlatform"));
    q += "&version=" + query_value(version);
    q += "&app_version=" + query_value(setting_text("app_version"));
    q += "&app_version_string=" + query_value(info.app.app_version);
    q += "&build=" + query_value(info.app.build);
    if (info.platform_name == "Android") q += "&api=" + query_value(std::to_string(info.api_level));
    return q;
}

// The target, app key and provider set are fixed here for the library's life. A mode other than
// the three below leaves `provider_set_` empty, and `remap_and_remove` then drops every entry.
LibAdsV2::LibAdsV2()
    : target_(settings::text("targetPlatform")), app_key_(settings::text("more_games_app_id")) {
    bool simulator = native::device_info().environment == "simulator";
    if (settings::is_true("nativeExtensions") && !simulator) {
        nativeutils_ = native::require_component("zorbil.nativeutils");
        if (native::offers(nativeutils_, "SetDebugMode"))
            native::call(nativeutils_, "SetDebugMode", Json::array({settings::is_true("debug")}));
    }
    bridge_ = target_ == "windows" ? lib_zorbil_win::make() : startup::zorbilLib();
    banners_disabled_ = settings::is_true("banners_disabled");
    show_rewarded_ = settings::is_true("force_show_rewarded");
    std::string mode = settings::text("ads_provider_mode");
    if (mode == "config") {
        // The table has a comma after its last object, so it has to go through the lenient
        // decoder.
        Json table = decode(lib_ads_config::text()).value_or(Json());
        Json store = table.is_object() ? table.value(target_, Json()) : Json();
        if (store.is_object())
            for (auto& [key, on] : store.items())
                if (on == Json(true)) provider_set_[key] = true;
    } else if (mode == "fyber") {
        provider_set_ = {{"fyber", true}, {"admob", true}};
    } else if (mode == "appodeal") {
        provider_set_ = {{"appodeal", true}, {"chartboost", true}};
    }
}

// `cancel_timers` leaves `audio_timer_` alone, so it is cancelled here by name. The listeners must
// be removed by their ids, which are lost together with `listeners_`.
LibAdsV2::~LibAdsV2() {
    cancel_timers();
    audio_timer_.cancel();
    download_.cancel();
    remove_listeners();
}

// This can't be done in the constructor: `weak_from_this` gives an empty pointer until a
// shared_ptr owns the object, and each callback would then find no library.
void LibAdsV2::arm() {
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    autoinit_timer_ = platform::timer_after(
        5000,
        [self](const platform::TimerEvent&) {
            auto lib = self.lock();
            if (!lib) return;
            lib->autoinit_timer_ = {};
            // An earlier system listener is removed first, so a second call to `arm` does not make
            // each system event arrive twice.
            if (lib->listeners_.count(platform::kSystemEvent))
                platform::remove_listener(platform::kSystemEvent, lib->listeners_[platform::kSystemEvent]);
            lib->listeners_[platform::kSystemEvent] =
                platform::add_listener(platform::kSystemEvent, [self](const Json& e) {
                    if (auto alive = self.lock()) alive->on_system_event(e);
                    return false;
                });
            lib->init();
        },
        1, "lib_ads autoinit");
}

void LibAdsV2::event(const char* result, const char* info) const {
    Json e = {{"name", "lib_ads_v2_event"}, {"phase", "init"}, {"result", result}};
    if (info) e["info"] = info;
    platform::dispatch(e);
}

// `initialized_` is set only after every check has passed, so a refused call can be repeated once
// the settings allow it. After a successful one, further calls do nothing until `restart` clears
// the flag. With `showAds` off, `force_show_rewarded` alone is enough to go on.
void LibAdsV2::init() {
    if (!settings::is_true("showAds") && !show_rewarded_) return event("ads_disabled", "ads_disabled");
    if (native::device_info().environment == "simulator") {
        platform::log("WARNING: LIB_ADS NOT AVAILABLE ON SIMULATOR! EXITING ...");
        return event("ads_disabled", "is_simulator");
    }
    if (!settings::has("ads_provider_mode")) return event("ads_disabled", "no_provider_mode");
    if (initialized_) return;
    initialized_ = true;
    settings::debug_line("LIB_ADS_V2", "init");
    settle_adid();
}

// A saved id, or the lack of the native component, leads straight to `start`. Otherwise the id is
// requested and `poll_adid` looks for it once a second, at most ten times.
void LibAdsV2::settle_adid() {
    if (utils_.load_adid() || !nativeutils_) return start();
    native::call(nativeutils_, "requestAdvertisingId_async");
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    check_adid_timer_ = platform::timer_after(
        1000,
        [self](const platform::TimerEvent& e) {
            if (auto lib = self.lock()) lib->poll_adid(e.count);
        },
        10, "lib_ads adid poll");
}

// `count` is the number of the tick. An id found at tick 3 starts the library after about three
// seconds. If tick 10 finds none, a random UUID is saved instead and marked as such, and the
// library starts even when that fails too.
void LibAdsV2::poll_adid(int count) {
    Json id = native::call(nativeutils_, "getStoredAdvertisingId");
    if (id.is_string() && !id.get<std::string>().empty()) {
        check_adid_timer_.cancel();
        utils_.save_adid(id.get<std::string>());
        return start();
    }
    if (count < 10) return;
    check_adid_timer_.cancel();
    Json uuid = native::call(nativeutils_, "get_random_UUID");
    if (uuid.is_string()) utils_.save_adid(uuid.get<std::string>(), true);
    start();
}

// The last-shown time is set to now, so the pause between ads is first measured from the start.
// Resetting `can_serve_ads_` blocks every show until `on_settings_updated` makes a new map. The
// cached document is loaded before the download is considered, because `download_due` reads its
// `uh`.
void LibAdsV2::start() {
    int64_t now = platform::epoch_seconds();
    last_suspended_ = global_last_ad_shown_ = now;
    autoinit_timer_.cancel();
    check_adid_timer_.cancel();
    for (auto& [unit, timer] : preload_timers_) timer.cancel();
    can_serve_ads_.reset();
    load_data();
    load_document();
    if (download_due())
        request_settings();
    else
        on_settings_updated();
}

// `data_` is an object after this, whatever the file held, so later code can index it by key. It
// keeps the time of the last download and the list of view times for each video hook.
void LibAdsV2::load_data() {
    if (!utils::fileExists(kDataFile)) {
        data_ = Json::object();
        write_data();
        return;
    }
    std::optional<Json> file = utils::loadTable(kDataFile);
    data_ = file && file->is_object() ? *file : Json::object();
}

void LibAdsV2::write_data() {
    utils::saveTable(data_, kDataFile);
}

// Taken by value because `is_valid` rewrites priorities as it goes; a refused document leaves
// `settings_` and `settings_valid_` as they were.
bool LibAdsV2::take_document(Json doc) {
    if (!is_valid(doc, target_, app_key_)) return false;
    settings_ = std::move(doc);
    settings_valid_ = true;
    return true;
}

void LibAdsV2::load_document() {
    std::optional<std::string> cached = platform::storage::read(kSettingsFile, platform::Dir::Documents);
    std::optional<Json> doc = cached ? decode(*cached) : std::nullopt;
    if (doc && take_document(std::move(*doc))) return;
    // The built-in document is stored first and then checked in place, so its priorities are
    // rewritten too. It can still be refused, for instance when the target has no list in it, and
    // `on_settings_updated` then does nothing.
    settings_ = decode(lib_ads_settings::text()).value_or(Json());
    settings_valid_ = is_valid(settings_, target_, app_key_);
}

// With `uh` of 6 the document is due again after 21600 seconds. The absolute difference also makes
// it due when the clock was set back by that much and `last_update` lies in the future. A missing
// `uh` counts as 0, so each start downloads.
bool LibAdsV2::download_due() const {
    std::optional<double> last = number_of(data_.value("last_update", Json()));
    if (!last || settings::is_true("debug")) return true;
    double uh = number_of(settings_.is_object() ? settings_.value("uh", Json()) : Json()).value_or(0);
    return std::abs(double(platform::epoch_seconds()) - *last) >= 3600 * uh;
}

void LibAdsV2::request_settings() {
    if (!settings::has("targetPlatform") || !settings::has("more_games_app_id")) return;
    std::string url = settings::text("network_mode", "https://") + settings::text("ads_settings_host") +
                      "/ads/get_settings_v3.php" +
                      settings_query(settings_valid_ ? settings_ : Json(), target_);
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    download_ = platform::network::request(url, [self](const platform::network::Response& response) {
        if (auto lib = self.lock()) lib->on_settings_answer(response);
    });
}

void LibAdsV2::on_settings_answer(const platform::network::Response& response) {
    download_ = {};
    if (!response.isError) {
        // Stamped for any answer without a transport error, even if its body is then refused, so
        // the next request waits for `uh`. After a transport error the old time stays and the next
        // start may ask again.
        data_["last_update"] = platform::epoch_seconds();
        write_data();
        std::optional<Json> doc = decode(response.body);
        if (doc && is_valid(*doc, target_, app_key_)) {
            platform::storage::write(kSettingsFile, platform::Dir::Documents,
                                     platform::storage::encode(*doc));
            // Read back from the file, so that the document in use is the one the next start will
            // find.
            load_document();
        }
    }
    // Reached on failure as well: the library then goes on with the document loaded at the start.
    on_settings_updated();
}

// The order matters. Parsing fills the road map and the provider records that the later steps
// read, and the listeners are bound before the adapters start, so an early answer is not missed.
// The preload timers come last, because their callbacks need `can_serve_ads_` to exist.
void LibAdsV2::on_settings_updated() {
    if (!settings_valid_) return;
    std::optional<double> tba = number_of(settings_.value("tba", Json()));
    // A missing, unreadable, zero or negative `tba` gives 60 seconds.
    min_time_between_ads_ = tba && *tba > 0 ? *tba : 60;
    parse_settings();
    bind_listeners();
    if (RoadMap* banner = unit_map("banner")) {
        banner_.show_banner_border(banner, *this, true, &banner->hooks.front(), false);
        show_zorbil_banner(true);
    }
    if (settings::is_true("showAds") || show_rewarded_) init_providers();
    // The empty map still refuses each unit, since `can_serve_ad_unit` looks for a true value;
    // that appears when the unit's first preload timer fires.
    can_serve_ads_ = std::map<std::string, bool>();
    for (const char* unit : kUnits) set_preload_timer(unit, first_preload_delay(unit));
    event("initialized", nullptr);
}

// Adapters stay in `adapters_` when the settings are parsed again, so a restart gets the same
// object back. The library owns them, and callers hold plain pointers. An unknown provider gives
// null.
lib_ads_adapter::Adapter* LibAdsV2::adapter_for(const std::string& provider) {
    auto it = adapters_.find(provider);
    if (it != adapters_.end()) return it->second.get();
    lib_ads_adapter::Factory make = lib_ads_adapter::factory_of(provider);
    if (!make) return nullptr;
    auto& slot = adapters_[provider];
    slot = make({&utils_, bridge_});
    return slot.get();
}

namespace {

// The enabled hook names of `h`: every blank removed, split at ",", empty pieces dropped.
std::vector<std::string> hook_names_of(std::string h) {
    std::vector<std::string> names;
    // Names are compared whole in `hook_enabled`, so the blank after a comma must go:
    // "end_cookiecrush, step_10" would otherwise yield " step_10", which no call matches.
    h.erase(std::remove_if(h.begin(), h.end(), [](char c) { return c == ' ' || c == '\t'; }), h.end());
    size_t start = 0;
    for (;;) {
        size_t comma = h.find(',', start);
        std::string name = h.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) names.push_back(name);
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

// The legacy provider keys: some are renamed, two are retired, and a Chartboost entry with a third id is
// a house-ads entry.
void remap_provider(Json& e) {
    // The name is read once and one branch runs, so "mobvista3" becomes "mobvista" without then
    // being disabled. A second pass over the same entry would disable it. The "_disabled" names
    // are in no provider set, which makes `remap_and_remove` drop those entries.
    std::string p = text_field(e, "p");
    if (p == "mobvista") {
        e["p"] = "mobvista_disabled";
    } else if (p == "mobvista3") {
        e["p"] = "mobvista";
        e["p_orig"] = "mobvista3";
    } else if (p == "chartboost" && !text_field(e, "tid").empty()) {
        e["p"] = "zorbil";
        e["p_orig"] = "chartboost";
        // The third id takes the place of both others, since the first two belong to the
        // Chartboost account and mean nothing to the new provider.
        e["pid"] = e["tid"];
        e["sid"] = e["tid"];
    } else if (p == "superawesome") {
        e["p"] = "superawesome_disabled";
    } else if (p == "superawesome2") {
        e["p"] = "superawesome";
        e["p_orig"] = "superawesome2";
    }
}

// The three keys are present in the result even when the entry lacks them; a missing id is null.
Json ids_of(const Json& e) {
    return Json{
        {"pid", e.value("pid", Json())}, {"sid", e.value("sid", Json())}, {"tid", e.value("tid", Json())}};
}

}  // namespace

// Needs a valid document, and a freshly loaded one: the remap changes the list in place, and a
// second pass would disable the entries just renamed to "superawesome" or "mobvista". `start`
// keeps to this by loading the document again each time.
void LibAdsV2::parse_settings() {
    providers_data_.clear();
    road_map_.clear();
    is_eu_ = lib_ads_utils::text_form(settings_.value("eu", Json())) == "1";
    utils_.set_gdpr_request(is_eu_);
    std::string h = text_field(settings_, "h");
    hook_names_ = settings::is_true("showAds") && !h.empty() ? hook_names_of(h) : std::vector<std::string>();
    // Must be settled before `remap_and_remove`, which reads it: without hook names no
    // interstitial could be asked for, so those entries are dropped.
    interstitials_disabled_ = hook_names_.empty();
    Json& list = settings_["s"][target_];
    remap_and_remove(list);
    std::map<std::string, Json> decoded_par;
    for (const Json& e : list) {
        // Done even for a type that belongs to no unit, so such an entry still makes its provider
        // start.
        add_provider_entry(e);
        std::string unit = unit_of(text_field(e, "ty"));
        if (unit.empty()) continue;
        Json hook = e;
        std::string par = text_field(e, "par");
        if (!par.empty()) {
            // Entries mostly share a few `par` texts: each is decoded once per parse.
            auto known = decoded_par.find(par);
            if (known == decoded_par.end())
                known = decoded_par.emplace(par, decode(par).value_or(Json())).first;
            // The entry's own fields win: a `par` value fills only a key that is missing, null or
            // false. An `s` of 0 counts as given, so `par` can't change it.
            if (known->second.is_object())
                for (auto& [key, value] : known->second.items())
                    if (!given(hook, key.c_str())) hook[key] = value;
        }
        hook["displayed"] = 0;
        road_map_[unit].hooks.push_back(std::move(hook));
    }
    // The sort is stable, so entries of equal priority keep the document's order; the lowest `pr`
    // comes first.
    for (auto& [unit, map] : road_map_)
        std::stable_sort(map.hooks.begin(), map.hooks.end(), [](const Json& a, const Json& b) {
            return number_of(a["pr"]).value_or(0) < number_of(b["pr"]).value_or(0);
        });
}

// The remap has to come before the lookup in `provider_set_`, which knows only the new names:
// "superawesome2" passes as "superawesome" when that is on. With `showAds` off and rewarded ads
// forced, only "rewarded_video" entries stay.
void LibAdsV2::remap_and_remove(Json& list) const {
    bool show_ads = settings::is_true("showAds");
    std::vector<bool> keep(list.size(), true);
    for (size_t i = list.size(); i-- > 0;) {
        Json& e = list[i];
        remap_provider(e);
        std::string ty = text_field(e, "ty");
        keep[i] = provider_set_.count(text_field(e, "p")) && !(banners_disabled_ && ty == "banner") &&
                  !(interstitials_disabled_ && (ty == "interstitial" || ty == "interstitial_video")) &&
                  (show_ads || (show_rewarded_ && ty == "rewarded_video"));
    }
    // Rebuilt rather than erased one by one: a long list would be shifted once per removal.
    Json kept = Json::array();
    for (size_t i = 0; i < list.size(); ++i)
        if (keep[i]) kept.push_back(std::move(list[i]));
    list = std::move(kept);
}

// Keeps one record per provider, whose start ids come from its first entry. For admob an
// interstitial entry replaces them, whatever came before. Appodeal collects its ad types as flags,
// and adcolony and vungle collect every `sid`: entries with "A" and "B" give `sid` ["A", "B"]
// beside the first entry's `pid`.
void LibAdsV2::add_provider_entry(const Json& e) {
    std::string p = text_field(e, "p");
    std::string ty = text_field(e, "ty");
    auto record = std::find_if(providers_data_.begin(), providers_data_.end(),
                               [&](const ProviderRecord& r) { return r.provider == p; });
    if (record == providers_data_.end()) {
        ProviderRecord r{p, adapter_for(p), ids_of(e), false};
        if (p == "appodeal") r.init_params[ty] = true;
        if (p == "adcolony" || p == "vungle") r.init_params["sid"] = Json::array({e.value("sid", Json())});
        providers_data_.push_back(std::move(r));
    } else if (p == "admob" && ty == "interstitial") {
        record->init_params = ids_of(e);
    } else if (p == "appodeal") {
        record->init_params[ty] = true;
    } else if (p == "adcolony" || p == "vungle") {
        record->init_params["sid"].push_back(e.value("sid", Json()));
    }
}

// `initialized` records that `init` was called, not that the network started. The records are new
// after each parse while the adapters are kept, so after a restart an adapter gets `init` again
// and must guard itself against a second start.
void LibAdsV2::init_providers() {
    for (ProviderRecord& r : providers_data_) {
        if (r.initialized || !r.lib || r.init_params.is_null() || !r.lib->offers("init")) continue;
        r.lib->init(r.init_params);
        r.initialized = true;
    }
}

bool LibAdsV2::ad_unit_enabled(const std::string& unit) const {
    bool on = settings::is_true("showAds") || (show_rewarded_ && unit == "video");
    auto it = road_map_.find(unit);
    return on && it != road_map_.end() && !it->second.hooks.empty();
}

// Each unit has at most one timer: setting a new one cancels the old, and passing none only
// cancels. This is what keeps two loads of a unit from being scheduled side by side.
void LibAdsV2::set_preload_timer(const std::string& unit, std::optional<double> seconds) {
    preload_timers_[unit].cancel();
    preload_timers_.erase(unit);
    if (!seconds || !ad_unit_enabled(unit)) return;
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    preload_timers_[unit] = platform::timer_after(
        *seconds * 1000,
        [self, unit](const platform::TimerEvent&) {
            auto lib = self.lock();
            // Checked again when the timer fires, since the settings may have changed while it
            // waited.
            if (!lib || !lib->initialized_ || !lib->ad_unit_enabled(unit) || !lib->can_serve_ads_) return;
            (*lib->can_serve_ads_)[unit] = true;
            if (unit == "interstitial")
                lib->preload_interstitial();
            else if (unit == "video")
                lib->preload_video();
            else if (unit == "panel")
                lib->preload_panel(false);
            else if (unit == "banner")
                lib->show_banner(false, true);
        },
        1, "lib_ads preload " + unit);
}

// Unlike `ad_unit_enabled`, this also needs the unit's first preload timer to have fired. The flag
// then stays true until `start` resets the map.
bool LibAdsV2::can_serve_ad_unit(const std::string& unit) const {
    bool on = settings::is_true("showAds") || (show_rewarded_ && unit == "video");
    if (!initialized_ || !on || !can_serve_ads_) return false;
    auto it = can_serve_ads_->find(unit);
    return it != can_serve_ads_->end() && it->second;
}

// A true result means the record has an adapter, so callers use the pointer from `adapter_of`
// without testing it.
bool LibAdsV2::is_provider_ready(const std::string& provider) const {
    for (const ProviderRecord& r : providers_data_)
        if (r.provider == provider) return r.lib && r.initialized;
    return false;
}

lib_ads_adapter::Adapter* LibAdsV2::adapter_of(const std::string& provider) {
    auto it = adapters_.find(provider);
    return it == adapters_.end() ? nullptr : it->second.get();
}

// A unit without entries gives null just like an unknown one, so a caller with a map may read its
// first hook.
RoadMap* LibAdsV2::unit_map(const std::string& unit) {
    auto it = road_map_.find(unit);
    return it == road_map_.end() || it->second.hooks.empty() ? nullptr : &it->second;
}

// A banner that has already been shown comes back after 5 seconds, whatever the setting says.
// Otherwise `preload_time_` plus the unit's name overrides the default.
double LibAdsV2::first_preload_delay(const std::string& unit) const {
    static const std::map<std::string, double> kDefaults = {
        {"banner", 1}, {"panel", 5}, {"interstitial", 17}, {"video", 20}};
    if (unit == "banner" && banner_.has_shown()) return 5;
    return settings::number("preload_time_" + unit, kDefaults.at(unit));
}

bool LibAdsV2::hook_enabled(const std::string& hook) const {
    return std::find(hook_names_.begin(), hook_names_.end(), hook) != hook_names_.end();
}

// ---- listeners ---------------------------------------------------------------------------------------

void LibAdsV2::remove_listeners() {
    for (auto& [name, id] : listeners_) platform::remove_listener(name, id);
    listeners_.clear();
}

// The old listener is removed for all four units, but a new one is added only where the road map
// has the unit. After a parse that leaves no banners, banner answers are therefore no longer
// heard.
void LibAdsV2::bind_listeners() {
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    for (auto [unit, name] : kAnswerEvents) {
        auto it = listeners_.find(name);
        if (it != listeners_.end()) {
            platform::remove_listener(name, it->second);
            listeners_.erase(it);
        }
        if (!road_map_.count(unit)) continue;
        std::string u = unit;
        listeners_[name] = platform::add_listener(name, [self, u](const Json& answer) {
            auto lib = self.lock();
            if (!lib || !answer.is_object()) return false;
            if (u == "interstitial")
                lib->on_interstitial_event(answer);
            else if (u == "video")
                lib->on_video_event(answer);
            else if (u == "banner")
                lib->banner_.on_banner_event(lib->unit_map(u), *lib, answer);
            else
                lib->banner_.on_panel_event(lib->unit_map(u), *lib, answer);
            return false;
        });
    }
    if (listeners_.count("ads_response"))
        platform::remove_listener("ads_response", listeners_["ads_response"]);
    listeners_["ads_response"] = platform::add_listener("ads_response", [](const Json& e) {
        settings::debug_line("LIB_ADS_V2", "ads_response: " + e.dump());
        return false;
    });
}

// ---- the interstitial unit ---------------------------------------------------------------------------

void LibAdsV2::preload_interstitial() {
    if (interstitials_disabled_) return;
    if (RoadMap* map = unit_map("interstitial")) lib_ads_waterfall::preload_step(*map, "interstitial", *this);
}

// The first request since the library was made is allowed only if the entry's `s` is 1; later ones
// go by time. With `s` 0 and a pause of 60, the first is refused, one 45 seconds after the last ad
// is refused too, and one after 60 is allowed. An allowed request restarts the pause at once.
bool LibAdsV2::should_show_interstitial(const Json& entry) {
    int64_t now = platform::epoch_seconds();
    bool allowed = was_tried_before_ ? std::abs(double(now - global_last_ad_shown_)) >= min_time_between_ads_
                                     : number_of(entry.value("s", Json())) == 1.0;
    was_tried_before_ = true;
    if (allowed) {
        global_last_ad_shown_ = now;
        data_["last_suspend"] = now;
        write_data();
    }
    return allowed;
}

// Returns true only when an adapter was asked to show. A request that finds nothing loaded starts
// a preload and is refused, so a later one may succeed.
bool LibAdsV2::show_interstitial(const std::string& hook, bool force, bool no_panel_next) {
    if (interstitials_disabled_ || !hook_enabled(hook)) return false;
    if (!can_serve_ad_unit("interstitial")) return false;
    RoadMap* map = unit_map("interstitial");
    if (!map) return false;
    // An entry that has shown and awaits its next load is not loaded, whatever its last answer said.
    if (!lib_ads_waterfall::is_loaded(*map)) {
        preload_interstitial();
        return false;
    }
    // A copy, so the entry stays usable whatever the banner and adapter calls below do to the road
    // map.
    Json entry = *lib_ads_waterfall::current(*map);
    // A forced show skips the pause between ads and does not restart it here.
    if (!force && !should_show_interstitial(entry)) return false;
    std::string p = text_field(entry, "p");
    if (!is_provider_ready(p)) return false;
    hide_banner(false, true);
    hide_panel(true);
    banner_.set_panel_disabled_on_next_show(no_panel_next);
    lib_ads_adapter::Adapter* lib = adapter_of(p);
    std::string ty = text_field(entry, "ty");
    if (ty == "interstitial_video" && lib->offers("show_video"))
        lib->show_video(entry);
    else if (ty == "interstitial" && lib->offers("show_interstitial"))
        lib->show_interstitial(entry);
    else
        return false;
    lib_ads_waterfall::count_show(*map);
    return true;
}

bool LibAdsV2::is_interstitial_available() const {
    if (interstitials_disabled_ || !can_serve_ad_unit("interstitial")) return false;
    auto it = road_map_.find("interstitial");
    return it != road_map_.end() && lib_ads_waterfall::is_loaded(it->second);
}

// Every call counts, even with a hook that is not enabled. Once the count reaches the maximum, 7
// by default, but the last ad is too recent, the count is kept, so the next scene change tries
// again. It is set to 0 before the show, whether or not that succeeds. The show is forced because
// the pause was checked here.
void LibAdsV2::change_scene(const std::string& hook) {
    ++change_scene_counter_;
    if (change_scene_counter_ < settings::number("change_scene_max_counter", 7) || !hook_enabled(hook))
        return;
    double since = std::abs(double(platform::epoch_seconds() - global_last_ad_shown_));
    if (since < min_time_between_ads_) return;
    change_scene_counter_ = 0;
    show_interstitial(hook, true, false);
}

void LibAdsV2::on_interstitial_event(const Json& answer) {
    std::string action = text_field(answer, "action");
    if (action == "preload") {
        RoadMap* map = unit_map("interstitial");
        if (!map || !lib_ads_waterfall::take_preload_answer(*map, answer)) return;
        // Cancels a waiting timer, so it can't start another load on top of this answer. After a
        // failure the next step follows at once, without a timer.
        set_preload_timer("interstitial", std::nullopt);
        if (lib_ads_waterfall::current(*map)->value("success", Json()) == Json(true))
            map->starting_id.reset();
        else
            preload_interstitial();
    } else if (action == "closed") {
        // The pause between ads runs from the moment the ad closes, not from when it opened. The
        // banner returns after 1 second and the next interstitial is loaded after 5.
        global_last_ad_shown_ = platform::epoch_seconds();
        set_preload_timer("banner", 1);
        set_preload_timer("interstitial", 5);
        on_ios_ads_event({{"mode", true}});
        // Tells the game, under a name of its own, that the interstitial is gone.
        platform::dispatch({{"name", "interstitialClose"}});
    } else if (action == "displayed" && text_field(answer, "provider") != "zorbil") {
        on_ios_ads_event({{"mode", false}});
    }
}

// ---- the rewarded-video unit -------------------------------------------------------------------------

void LibAdsV2::preload_video() {
    if (RoadMap* map = unit_map("video")) lib_ads_waterfall::preload_step(*map, "video", *this);
}

void LibAdsV2::rewarded_video_event(const char* action, bool success) const {
    platform::dispatch({{"name", "rewarded_video_event"}, {"action", action}, {"success", success}});
}

// Passes the answers on to the game as "rewarded_video_event" and plans the next load. A failed
// load is tried again after 3 seconds if automatic loading is on. After a successful playback,
// `rewarded_video_success_` makes the following "closed" event stay silent, while a close without
// one reports a failed playback.
void LibAdsV2::on_video_event(const Json& answer) {
    std::string action = text_field(answer, "action");
    bool success = answer.value("success", Json()) == Json(true);
    if (action == "preload") {
        RoadMap* map = unit_map("video");
        if (!map || !lib_ads_waterfall::take_preload_answer(*map, answer)) return;
        rewarded_video_event("preload", success);
        set_preload_timer("video", std::nullopt);
        if (success)
            map->starting_id.reset();
        else if (auto_load_video_)
            set_preload_timer("video", 3);
    } else if (action == "playback_ended") {
        global_last_ad_shown_ = platform::epoch_seconds();
        // A watched video counts as an earlier try, so the next interstitial goes by the time rule
        // instead of the entry's `s`.
        was_tried_before_ = true;
        rewarded_video_success_ = success;
        rewarded_video_event("playback_ended", success);
        set_preload_timer("video", 3);
        set_preload_timer("banner", 1);
        on_ios_ads_event({{"mode", true}});
    } else if (action == "closed") {
        if (!rewarded_video_success_) {
            rewarded_video_event("playback_ended", false);
            set_preload_timer("video", 3);
            set_preload_timer("banner", 1);
        }
        rewarded_video_success_ = false;
        on_ios_ads_event({{"mode", true}});
    } else if (action == "displayed") {
        rewarded_video_success_ = false;
        on_ios_ads_event({{"mode", false}});
    }
}

// The view time is stored under the hook's name before the adapter is called; `is_video_ready`
// later counts these times against the hook's limits. An empty hook shows the video without
// recording a view.
void LibAdsV2::show_video(const std::string& hook) {
    RoadMap* map = unit_map("video");
    if (!map || !can_serve_ad_unit("video") || !lib_ads_waterfall::is_loaded(*map)) return;
    Json entry = *lib_ads_waterfall::current(*map);
    std::string p = text_field(entry, "p");
    if (!is_provider_ready(p) || text_field(entry, "ty") != "rewarded_video") return;
    lib_ads_adapter::Adapter* lib = adapter_of(p);
    if (!lib->offers("show_rewarded_video")) return;
    hide_banner(false, true);
    hide_panel(true);
    if (!hook.empty()) {
        // A view list that is not a list reads as none.
        Json& views = data_[hook];
        if (!views.is_array()) views = Json::array();
        views.push_back(platform::epoch_seconds());
        write_data();
    }
    lib->show_rewarded_video(entry);
    lib_ads_waterfall::count_show(*map);
}

// Asks the adapter itself instead of trusting the last preload answer. When it is not ready, a new
// load is set for 1 second later, unless `check_only` asks for no side effect of that kind. The
// hook's daily and hourly limits are tested only after the adapter has said yes.
bool LibAdsV2::is_video_ready(const std::string& hook, bool check_only) {
    RoadMap* map = unit_map("video");
    if (!map || !can_serve_ad_unit("video")) return false;
    const Json* current = lib_ads_waterfall::current(*map);
    if (!current) return false;
    Json entry = *current;
    std::string p = text_field(entry, "p");
    if (!is_provider_ready(p) || text_field(entry, "ty") != "rewarded_video") return false;
    lib_ads_adapter::Adapter* lib = adapter_of(p);
    if (!lib->offers("is_rewarded_video_ready")) return false;
    if (!lib->is_rewarded_video_ready(entry)) {
        if (!check_only && auto_load_video_) set_preload_timer("video", 1);
        return false;
    }
    if (hook.empty() || !entry.contains(hook) || !entry[hook].is_object()) return true;
    std::optional<double> per_day = number_of(entry[hook].value("shows_per_day", Json()));
    std::optional<double> per_hour = number_of(entry[hook].value("shows_per_hour", Json()));
    if ((!per_day && !per_hour) || !data_.contains(hook) || !data_[hook].is_array()) return true;
    int64_t now = platform::epoch_seconds();
    Json kept = Json::array();
    int last_hour = 0;
    for (const Json& view : data_[hook]) {
        std::optional<double> at = number_of(view);
        // Views older than a day, or not readable as a number, are dropped, so the stored list
        // does not grow without end.
        if (!at || *at < double(now - 86400)) continue;
        kept.push_back(view);
        if (*at > double(now - 3600)) ++last_hour;
    }
    data_[hook] = kept;
    write_data();
    // Reaching the limit is enough to refuse. With `shows_per_hour` 2 and views 10, 30 and 70
    // minutes ago, two fall within the hour, so the answer is false.
    if (per_day && double(kept.size()) >= *per_day) return false;
    if (per_hour && double(last_hour) >= *per_hour) return false;
    return true;
}

// ---- the banner and the panel ------------------------------------------------------------------------

bool LibAdsV2::show_banner(bool next, bool keep_state) {
    return banner_.show_banner(unit_map("banner"), *this, next, keep_state);
}

void LibAdsV2::hide_banner(bool destroy, bool keep_state) {
    banner_.hide_banner(unit_map("banner"), *this, destroy, keep_state);
    show_zorbil_banner(false);
}

bool LibAdsV2::preload_panel(bool next) {
    return banner_.preload_panel(unit_map("panel"), *this, next);
}

bool LibAdsV2::show_panel(bool hide, bool keep_state) {
    return banner_.show_panel(unit_map("panel"), *this, hide, keep_state);
}

void LibAdsV2::hide_panel(bool keep_state) {
    banner_.hide_panel(unit_map("panel"), *this, keep_state);
}

void LibAdsV2::show_admob_banner(bool show) {
    if (show)
        show_banner(false, false);
    else
        hide_banner(false, false);
}

void LibAdsV2::show_zorbil_banner(bool) {}

// ---- the application's life --------------------------------------------------------------------------

void LibAdsV2::cancel_timers() {
    // `audio_timer_` is not cancelled here, so a pending return of the sound outlives a restart.
    autoinit_timer_.cancel();
    autoinit_timer_ = {};
    check_adid_timer_.cancel();
    check_adid_timer_ = {};
    for (auto& [unit, timer] : preload_timers_) timer.cancel();
    preload_timers_.clear();
}

// Adapters that take system events hear them before the library acts, so they see a resume ahead
// of any restart. They are collected first, so a handler that changes the provider records can't
// disturb the loop.
void LibAdsV2::on_system_event(const Json& event) {
    std::vector<lib_ads_adapter::Adapter*> libs;
    for (const ProviderRecord& r : providers_data_)
        if (r.lib && r.lib->offers("onSystemEvent")) libs.push_back(r.lib);
    for (lib_ads_adapter::Adapter* lib : libs) lib->onSystemEvent(event);
    std::string type = text_field(event, "type");
    int64_t now = platform::epoch_seconds();
    if (type == "applicationExit") {
        cancel_timers();
    } else if (type == "applicationSuspend") {
        last_suspended_ = now;
    } else if (type == "applicationResume" && (settings::is_true("showAds") || show_rewarded_)) {
        // The limit itself is not enough: at 3600 seconds nothing happens, at 3601 the library
        // restarts.
        if (double(now - last_suspended_) > long_suspend_seconds()) restart();
    }
}

// The banner and panel are taken down while the old road map still stands, since hiding them needs
// its entries. Clearing `initialized_` lets `init` pass its guard. The adapters are kept, and the
// saved advertising id is read again.
void LibAdsV2::restart() {
    settings::debug_line("LIB_ADS_V2", "Too long in suspend - REINIT LIB_ADS_V2");
    cancel_timers();
    hide_banner(true, true);
    hide_panel(true);
    initialized_ = false;
    init();
}

// Only the itunes target has its sound managed here. `mode` false silences the game at once;
// anything else, a missing `mode` included, brings the sound back after a second.
void LibAdsV2::on_ios_ads_event(const Json& event) {
    if (target_ != "itunes") return;
    if (event.value("mode", Json(true)) == Json(false)) {
        // A new ad within the second after the last one keeps the pause the pending resume would undo.
        audio_timer_.cancel();
        platform::audio::pause_all();
        platform::audio::set_master_volume(0.0001);
        return;
    }
    audio_timer_.cancel();
    audio_timer_ = platform::timer_after(
        1000,
        [](const platform::TimerEvent&) {
            platform::audio::resume_all();
            // `resume_all` also wakes the music, so it is paused again for a player who has turned
            // it off.
            if (utils::session().value("music", Json()) == Json(false)) platform::audio::pause(1);
            platform::audio::set_master_volume(1);
        },
        1, "lib_ads audio resume");
}

// ---- the game's calls --------------------------------------------------------------------------------

void LibAdsV2::show_interstitial(const std::string& hook) {
    show_interstitial(hook, false, false);
}

void LibAdsV2::show_banner() {
    show_banner(false, false);
}

void LibAdsV2::hide_banner() {
    hide_banner(false, false);
}

// `arm` must follow `make_shared`, because its callbacks need the owning pointer. The caller holds
// the only lasting reference; dropping it ends the library.
std::shared_ptr<LibAdsV2> load() {
    auto library = std::make_shared<LibAdsV2>();
    library->arm();
    return library;
}

}  // namespace lib_ads_v2
