// The Chartboost adapter: interstitials and rewarded videos through the extension
// `zorbil.lib_ads.chartboost`, or else interstitials through the bridge's `Chartboost` entry. Answers a
// rewarded preload itself when nothing can load one. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_chartboost {

using platform::Json;

class Chartboost : public lib_ads_extension::Extension {
  public:
    explicit Chartboost(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void onSystemEvent(const Json& event) override;

    bool isLoaded() const;
    void on_pause(bool pause = false);
    void on_destroy();

  private:
    // Calls go to the bridge's entry when there is no extension and the bridge offers the entry.
    bool on_bridge() const;
    Json bridge_call(const char* op) const;
    // Only the bridge is told of pause, resume and teardown, and not on "itunes".
    bool tells_bridge() const;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_chartboost
