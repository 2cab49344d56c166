// The MyTarget adapter: interstitials, banners and rewarded videos through the extension
// `zorbil.lib_ads.mytarget`, keyed by the entry's slot `sid`; rewarded readiness is the adapter's own cache
// of the network's events. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_mytarget {

using platform::Json;

class Mytarget : public lib_ads_extension::Keyed {
  public:
    explicit Mytarget(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    bool is_rewarded_video_ready(const Json& hook) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_mytarget
