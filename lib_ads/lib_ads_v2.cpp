#include "lib_ads/lib_ads_v2.hpp"

#include <algorithm>
#include <cmath>

#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_settings.hpp"
#include "lib_ads/lib_zorbil_win.hpp"
#include "platform/native_device.hpp"
#include "platform/storage.hpp"

namespace lib_ads_v2 {

namespace native = platform::native;
using lib_ads_utils::given;
using lib_ads_utils::number_of;
using lib_ads_utils::text_field;

namespace {

constexpr const char* kUnits[] = {"banner", "panel", "interstitial", "video"};

double first_preload_delay(const std::string& unit) {
    static const std::map<std::string, double> kDefaults = {
        {"banner", 1}, {"panel", 5}, {"interstitial", 17}, {"video", 20}};
    return settings::number("preload_time_" + unit, kDefaults.at(unit));
}

std::optional<Json> decode(const std::string& text) {
    return platform::storage::decode_lenient(text);
}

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

std::optional<std::string> setting_text(const char* key) {
    if (!settings::has(key)) return std::nullopt;
    return utils::text_of(settings::zorbil_settings()[key]);
}

Json store_list(const Json& doc, const std::string& store) {
    if (!doc.is_object() || !doc.contains("s") || !doc["s"].is_object()) return Json();
    return doc["s"].value(store, Json());
}

}  // namespace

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
        entry["pr"] = whole ? Json(static_cast<int64_t>(*pr)) : Json(*pr);
    }
    return true;
}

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

LibAdsV2::~LibAdsV2() {
    autoinit_timer_.cancel();
    check_adid_timer_.cancel();
    for (auto& [unit, timer] : preload_timers_) timer.cancel();
    download_.cancel();
}

void LibAdsV2::arm() {
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    autoinit_timer_ = platform::timer_after(
        5000,
        [self](const platform::TimerEvent&) {
            if (auto lib = self.lock()) {
                lib->autoinit_timer_ = {};
                lib->init();
            }
        },
        1, "lib_ads autoinit");
}

void LibAdsV2::event(const char* result, const char* info) const {
    Json e = {{"name", "lib_ads_v2_event"}, {"phase", "init"}, {"result", result}};
    if (info) e["info"] = info;
    platform::dispatch(e);
}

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
    settings_ = decode(lib_ads_settings::text()).value_or(Json());
    settings_valid_ = is_valid(settings_, target_, app_key_);
}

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
        data_["last_update"] = platform::epoch_seconds();
        write_data();
        std::optional<Json> doc = decode(response.body);
        if (doc && is_valid(*doc, target_, app_key_)) {
            platform::storage::write(kSettingsFile, platform::Dir::Documents,
                                     platform::storage::encode(*doc));
            load_document();
        }
    }
    on_settings_updated();
}

void LibAdsV2::on_settings_updated() {
    if (!settings_valid_) return;
    std::optional<double> tba = number_of(settings_.value("tba", Json()));
    min_time_between_ads_ = tba && *tba > 0 ? *tba : 60;
    parse_settings();
    if (settings::is_true("showAds") || show_rewarded_) init_providers();
    can_serve_ads_ = std::map<std::string, bool>();
    for (const char* unit : kUnits) set_preload_timer(unit, first_preload_delay(unit));
    event("initialized", nullptr);
}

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
    std::string p = text_field(e, "p");
    if (p == "mobvista") {
        e["p"] = "mobvista_disabled";
    } else if (p == "mobvista3") {
        e["p"] = "mobvista";
        e["p_orig"] = "mobvista3";
    } else if (p == "chartboost" && !text_field(e, "tid").empty()) {
        e["p"] = "zorbil";
        e["p_orig"] = "chartboost";
        e["pid"] = e["tid"];
        e["sid"] = e["tid"];
    } else if (p == "superawesome") {
        e["p"] = "superawesome_disabled";
    } else if (p == "superawesome2") {
        e["p"] = "superawesome";
        e["p_orig"] = "superawesome2";
    }
}

Json ids_of(const Json& e) {
    return Json{
        {"pid", e.value("pid", Json())}, {"sid", e.value("sid", Json())}, {"tid", e.value("tid", Json())}};
}

}  // namespace

void LibAdsV2::parse_settings() {
    providers_data_.clear();
    road_map_.clear();
    is_eu_ = lib_ads_utils::text_form(settings_.value("eu", Json())) == "1";
    utils_.set_gdpr_request(is_eu_);
    std::string h = text_field(settings_, "h");
    hook_names_ = settings::is_true("showAds") && !h.empty() ? hook_names_of(h) : std::vector<std::string>();
    interstitials_disabled_ = hook_names_.empty();
    Json& list = settings_["s"][target_];
    remap_and_remove(list);
    std::map<std::string, Json> decoded_par;
    for (const Json& e : list) {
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
            if (known->second.is_object())
                for (auto& [key, value] : known->second.items())
                    if (!given(hook, key.c_str())) hook[key] = value;
        }
        hook["displayed"] = 0;
        road_map_[unit].hooks.push_back(std::move(hook));
    }
    for (auto& [unit, map] : road_map_)
        std::stable_sort(map.hooks.begin(), map.hooks.end(), [](const Json& a, const Json& b) {
            return number_of(a["pr"]).value_or(0) < number_of(b["pr"]).value_or(0);
        });
}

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

void LibAdsV2::set_preload_timer(const std::string& unit, std::optional<double> seconds) {
    preload_timers_[unit].cancel();
    preload_timers_.erase(unit);
    if (!seconds || !ad_unit_enabled(unit)) return;
    std::weak_ptr<LibAdsV2> self = weak_from_this();
    preload_timers_[unit] = platform::timer_after(
        *seconds * 1000,
        [self, unit](const platform::TimerEvent&) {
            auto lib = self.lock();
            if (!lib || !lib->initialized_ || !lib->ad_unit_enabled(unit) || !lib->can_serve_ads_) return;
            (*lib->can_serve_ads_)[unit] = true;
            if (unit == "interstitial")
                lib->preload_interstitial();
            else if (unit == "video")
                lib->preload_video();
        },
        1, "lib_ads preload " + unit);
}

bool LibAdsV2::can_serve_ad_unit(const std::string& unit) const {
    bool on = settings::is_true("showAds") || (show_rewarded_ && unit == "video");
    if (!initialized_ || !on || !can_serve_ads_) return false;
    auto it = can_serve_ads_->find(unit);
    return it != can_serve_ads_->end() && it->second;
}

bool LibAdsV2::is_provider_ready(const std::string& provider) const {
    for (const ProviderRecord& r : providers_data_)
        if (r.provider == provider) return r.lib && r.initialized;
    return false;
}

void LibAdsV2::preload_interstitial() {
    if (interstitials_disabled_) return;
    preload_step("interstitial");
}

void LibAdsV2::preload_video() {
    preload_step("video");
}

// One step of a unit's waterfall: walks from the current entry to the next one that can be asked to load.
void LibAdsV2::preload_step(const std::string& unit) {
    bool video = unit == "video";
    double back_off = settings::is_true("debug") ? 10 : 60;
    for (;;) {
        if (!can_serve_ad_unit(unit)) return;
        RoadMap& map = road_map_[unit];
        int n = int(map.hooks.size());
        int next = map.counter + 1 > n ? 1 : map.counter + 1;
        if ((map.starting_id && next == *map.starting_id) || map.mode == "skipped") {
            map.starting_id.reset();
            if (!map.skipped.empty()) {
                map.mode = "skipped";
                map.last_provider_shown.clear();
                next = map.skipped.front();
                map.skipped.erase(map.skipped.begin());
            } else {
                bool capped = std::any_of(map.hooks.begin(), map.hooks.end(), [](const Json& h) {
                    return number_of(h.value("displayed", Json(0))).value_or(0) >=
                           number_of(h.value("cap", Json(1))).value_or(1);
                });
                double delay = capped ? (video ? 3 : 5) : 45;
                for (Json& h : map.hooks) h["displayed"] = 0;
                map.counter = 0;
                map.listen_to.clear();
                map.last_provider_shown.clear();
                map.skipped.clear();
                map.mode.clear();
                set_preload_timer(unit, delay);
                return;
            }
        }
        map.counter = next;
        if (!map.starting_id) map.starting_id = next;
        Json& entry = map.hooks[size_t(next - 1)];
        std::string p = text_field(entry, "p");
        double displayed = number_of(entry.value("displayed", Json(0))).value_or(0);
        double cap = number_of(entry.value("cap", Json(1))).value_or(1);
        bool passed = displayed >= cap;
        if (!passed && entry.value("success", Json()) != Json(true) && entry.contains("last_try")) {
            double last_try = number_of(entry["last_try"]).value_or(0);
            passed = std::abs(double(platform::epoch_seconds()) - last_try) < back_off;
        }
        if (!passed && entry.value("fpe", Json()) == Json(1) && p == map.last_provider_shown) {
            map.skipped.push_back(next);
            passed = true;
        }
        if (!passed && is_provider_ready(p)) {
            lib_ads_adapter::Adapter* lib = adapter_for(p);
            std::string ty = text_field(entry, "ty");
            Json hook = entry;
            if (video) {
                if (ty == "rewarded_video" && lib->offers("load_rewarded_video")) {
                    map.listen_to = p;
                    lib->load_rewarded_video(hook);
                }
            } else if (ty == "interstitial_video" && lib->offers("load_video")) {
                map.listen_to = p;
                lib->load_video(hook);
            } else if (ty == "interstitial" && lib->offers("load_interstitial")) {
                map.listen_to = p;
                lib->load_interstitial(hook);
            }
            return;
        }
    }
}

void LibAdsV2::show_interstitial(const std::string&) {}
void LibAdsV2::show_banner() {}
void LibAdsV2::hide_banner() {}

std::shared_ptr<LibAdsV2> load() {
    auto library = std::make_shared<LibAdsV2>();
    library->arm();
    return library;
}

}  // namespace lib_ads_v2
