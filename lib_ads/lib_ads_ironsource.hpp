// The Ironsource adapter: interstitials and rewarded videos through the extension
// `zorbil.lib_ads.ironsource`, started with the entry's app key `pid` and showing by placement name `sid`.
// The network loads rewarded videos by itself, so a rewarded preload is answered at once from what it has
// ready. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_ironsource {

using platform::Json;

class Ironsource : public lib_ads_extension::Extension {
  public:
    explicit Ironsource(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_ironsource
