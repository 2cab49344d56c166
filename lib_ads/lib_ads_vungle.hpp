// The Vungle adapter: interstitials and rewarded videos through `zorbil.lib_ads.vungle`, started with the
// list of the document's placements. On "itunes" each load is guarded by a one-shot 15 s check that
// answers for the extension when it has said nothing. Lives, with its pending checks, as long as the ad
// library that made it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_vungle {

using platform::Json;

inline constexpr double kLoadedCheckMs = 15000;

class Vungle : public lib_ads_extension::Extension {
  public:
    explicit Vungle(const lib_ads_adapter::Context& context);
    ~Vungle() override;

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void onSystemEvent(const Json& event) override;
    void on_adsRequest(const Json& event) override;

    // A kind ("interstitial", "rewardedVideo"; empty for none): cancels its pending check, then, when `on`
    // and a placement (not null) are given, starts a new one. No kind and off: cancels every check.
    void set_loaded_check_timer(bool on, const std::string& kind, const Json& placement);
    bool rewarded_video_preloaded() const { return rewarded_video_preloaded_; }

  private:
    void check_loaded(const std::string& kind, const Json& placement);
    void cancel_all();

    std::map<std::string, platform::TimerHandle> timers_;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_vungle
