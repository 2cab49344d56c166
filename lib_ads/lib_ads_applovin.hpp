// The Applovin adapter: interstitials and rewarded videos through the extension `zorbil.lib_ads.applovin`,
// keyed by the entry's zone `sid` when it has one. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_applovin {

using platform::Json;

class Applovin : public lib_ads_extension::Extension {
  public:
    explicit Applovin(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_applovin
