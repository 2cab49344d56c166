// The ad library: settles the advertising id, puts an ad-settings document in force (cached, built-in or
// downloaded), builds a road map per ad unit, starts the network adapters and arms the first preloads; then
// shows interstitials at the game's hooks, keeps a rewarded video ready, fills the banner, follows the
// application's suspends, resumes and exit, and quiets the game's audio around full-screen ads on "itunes".
// One `LibAdsV2` lives for a run, installed behind `lib_ads`; it owns its adapters, timers, listeners, road
// maps and banner frame, so dropping it at a reset clears all of them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/lib_ads.hpp"
#include "lib_ads/lib_ads_adapter.hpp"
#include "lib_ads/lib_ads_banner.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "lib_ads/lib_ads_waterfall.hpp"
#include "platform/network.hpp"

namespace lib_ads_v2 {

using platform::Json;

inline constexpr const char* kDataFile = "lib_ads_data.json";
inline constexpr const char* kSettingsFile = "lib_ads_settings.json";

using lib_ads_waterfall::RoadMap;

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

class LibAdsV2 : public lib_ads::Library,
                 public lib_ads_waterfall::Host,
                 public std::enable_shared_from_this<LibAdsV2> {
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
    bool ad_unit_enabled(const std::string& unit) const override;
    void set_preload_timer(const std::string& unit, std::optional<double> seconds) override;
    bool can_serve_ad_unit(const std::string& unit) const override;
    bool is_provider_ready(const std::string& provider) const override;
    // The adapter made for a provider, null when its network has none.
    lib_ads_adapter::Adapter* adapter_of(const std::string& provider) override;

    // The interstitial unit. `show_interstitial` shows the loaded entry for an enabled hook name when the
    // time rule allows (`force` skips the rule) and returns whether it asked a network to show.
    void preload_interstitial();
    bool show_interstitial(const std::string& hook, bool force, bool no_panel_next);
    bool is_interstitial_available() const;
    // Every 7th call (setting `change_scene_max_counter`) shows a forced interstitial when time allows.
    void change_scene(const std::string& hook);

    // The rewarded-video unit: it preloads by itself; showing and readiness take the hook name whose views
    // are counted in the data file.
    void preload_video();
    void show_video(const std::string& hook);
    bool is_video_ready(const std::string& hook, bool check_only);
    bool check_is_video_ready(const std::string& hook) { return is_video_ready(hook, true); }

    // The banner and the panel.
    bool show_banner(bool next, bool keep_state);
    void hide_banner(bool destroy, bool keep_state);
    bool preload_panel(bool next);
    bool show_panel(bool hide, bool keep_state);
    void hide_panel(bool keep_state);
    void show_admob_banner(bool show);
    bool load_kidoz_panel(bool hide, bool keep_state) { return show_panel(hide, keep_state); }
    void hide_kidoz_panel(bool keep_state) { hide_panel(keep_state); }
    // The house banner stays switched off, so this returns at once.
    void show_zorbil_banner(bool show);

    // The application's life: every system event reaches the adapters first; exit cancels the timers,
    // suspend is stamped, and a resume after a long time away starts the library again from scratch.
    void on_system_event(const Json& event);
    // Quiets the game's audio while a network's full-screen ad is up (`mode` false) and brings it back a
    // second after it has gone; only on "itunes".
    void on_ios_ads_event(const Json& event);
    void cancel_timers();

    // lib_ads::Library: the game's calls.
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
    const lib_ads_banner::Banner& banner() const { return banner_; }
    bool was_tried_before() const { return was_tried_before_; }
    int64_t global_last_ad_shown() const { return global_last_ad_shown_; }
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
    RoadMap* unit_map(const std::string& unit);
    double first_preload_delay(const std::string& unit) const;
    bool hook_enabled(const std::string& hook) const;
    // Whether the candidate entry may show now: the first chance by its `s`, later ones by the time between
    // ads; stamps the time when it may.
    bool should_show_interstitial(const Json& entry);
    void bind_listeners();
    void remove_listeners();
    void on_interstitial_event(const Json& answer);
    void on_video_event(const Json& answer);
    void rewarded_video_event(const char* action, bool success) const;
    void restart();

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
    bool auto_load_video_ = true;
    bool initialized_ = false;
    bool is_eu_ = false;
    bool was_tried_before_ = false;
    bool rewarded_video_success_ = false;
    int change_scene_counter_ = 0;
    double min_time_between_ads_ = 60;
    std::optional<std::map<std::string, bool>> can_serve_ads_;
    std::map<std::string, platform::TimerHandle> preload_timers_;
    platform::TimerHandle autoinit_timer_, check_adid_timer_;
    // The audio comes back through this timer, which `cancel_timers` leaves alone.
    platform::TimerHandle audio_timer_;
    platform::network::Handle download_;
    // The answer-event listeners by event name, and the system-event and `ads_response` listeners.
    std::map<std::string, platform::ListenerId> listeners_;
    int64_t global_last_ad_shown_ = 0, last_suspended_ = 0;
    lib_ads_banner::Banner banner_;
};

// Loads the library for this run and arms its self-start.
std::shared_ptr<LibAdsV2> load();

}  // namespace lib_ads_v2
