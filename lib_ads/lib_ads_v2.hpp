// The ad library: settles the advertising id, puts an ad-settings document in force (cached, built-in or
// downloaded), builds a road map per ad unit, starts the network adapters and arms the first preloads. One
// `LibAdsV2` lives for a run, installed behind `lib_ads`; it owns its adapters, timers, listeners and road
// maps, so dropping it at a reset clears all of them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/lib_ads.hpp"
#include "lib_ads/lib_ads_adapter.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "platform/network.hpp"

namespace lib_ads_v2 {

using platform::Json;

inline constexpr const char* kDataFile = "lib_ads_data.json";
inline constexpr const char* kSettingsFile = "lib_ads_settings.json";

struct RoadMap {
    std::vector<Json> hooks;  // hook entries sorted by `pr`
    int counter = 0;          // 1-based index of the current entry; 0 for none
    std::optional<int> starting_id;
    std::string listen_to, last_provider_shown, mode;
    std::vector<int> skipped;
};

struct ProviderRecord {
    std::string provider;
    lib_ads_adapter::Adapter* lib = nullptr;  // null when the network has no adapter module
    Json init_params;
    bool initialized = false;
};

// Whether `doc` is a valid ad-settings document for the store and app key; converts each entry's `pr` to
// its number while checking.
bool is_valid(Json& doc, const std::string& store, const std::string& app_key);
// The query of the settings request, every value percent-encoded ("nil" when missing).
std::string settings_query(const Json& doc, const std::string& store);

class LibAdsV2 : public lib_ads::Library, public std::enable_shared_from_this<LibAdsV2> {
  public:
    // Loading the module: the native utilities, the provider set. `arm` arms the self-start timer.
    LibAdsV2();
    ~LibAdsV2() override;
    LibAdsV2(const LibAdsV2&) = delete;
    LibAdsV2& operator=(const LibAdsV2&) = delete;
    // Arms the 5000 ms self-start; separate from construction because the timer holds a weak pointer.
    void arm();

    void init();
    void on_settings_updated();
    bool ad_unit_enabled(const std::string& unit) const;
    void set_preload_timer(const std::string& unit, std::optional<double> seconds);
    bool can_serve_ad_unit(const std::string& unit) const;
    bool is_provider_ready(const std::string& provider) const;
    void preload_interstitial();
    void preload_video();

    // lib_ads::Library: showing is the waterfalls' business, still to come.
    void show_interstitial(const std::string& hook) override;
    void show_banner() override;
    void hide_banner() override;

    // For tests and benchmarks.
    const Json& settings_in_force() const { return settings_; }
    const std::map<std::string, RoadMap>& road_map() const { return road_map_; }
    const std::vector<ProviderRecord>& providers_data() const { return providers_data_; }
    const std::vector<std::string>& hook_names() const { return hook_names_; }
    double MIN_TIME_BETWEEN_ADS() const { return min_time_between_ads_; }
    const Json& data() const { return data_; }
    lib_ads_utils::Utils& utils() { return utils_; }
    // Puts `doc` in force when it is valid for this store and app; false leaves the document in force.
    bool take_document(Json doc);
    // Parses the document in force into road maps and provider records (public for the benchmark).
    void parse_settings();

  private:
    void event(const char* result, const char* info) const;
    void settle_adid();
    void poll_adid(int count);
    void start();
    void load_data();
    void write_data();
    void load_document();
    bool download_due() const;
    void request_settings();
    void on_settings_answer(const platform::network::Response& response);
    // Parsing: the remaps and removals made to the document in force, and one entry's provider record.
    void remap_and_remove(Json& list) const;
    void add_provider_entry(const Json& entry);
    void init_providers();
    lib_ads_adapter::Adapter* adapter_for(const std::string& provider);
    void preload_step(const std::string& unit);

    lib_ads_utils::Utils utils_;
    platform::native::ComponentHandle nativeutils_;
    platform::native::ComponentHandle bridge_;
    std::string target_, app_key_;
    std::map<std::string, bool> provider_set_;
    std::map<std::string, std::unique_ptr<lib_ads_adapter::Adapter>> adapters_;
    Json data_ = Json::object();
    Json settings_;
    bool settings_valid_ = false;
    std::vector<ProviderRecord> providers_data_;
    std::map<std::string, RoadMap> road_map_;
    std::vector<std::string> hook_names_;
    bool banners_disabled_ = false, interstitials_disabled_ = false, show_rewarded_ = false;
    bool initialized_ = false;
    bool is_eu_ = false;
    double min_time_between_ads_ = 60;
    std::optional<std::map<std::string, bool>> can_serve_ads_;
    std::map<std::string, platform::TimerHandle> preload_timers_;
    platform::TimerHandle autoinit_timer_, check_adid_timer_;
    platform::network::Handle download_;
    int64_t global_last_ad_shown_ = 0, last_suspended_ = 0;
};

// Loads the library for this run and arms its self-start.
std::shared_ptr<LibAdsV2> load();

}  // namespace lib_ads_v2
