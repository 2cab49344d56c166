// The Unity Ads adapter: skippable videos (which serve the interstitial unit) and rewarded videos through
// the extension `zorbil.lib_ads.unityads`, started with the entry's game id `pid` and keyed by its
// placement `sid`. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_unityads {

using platform::Json;

class Unityads : public lib_ads_extension::Extension {
  public:
    explicit Unityads(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_video(const Json& hook) override;
    void show_video(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void on_adsRequest(const Json& event) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_unityads
