// The Kidoz adapter: interstitials and rewarded videos through `zorbil.lib_ads.kidoz`, which loads without
// ids. It answers every `KidozEvent` whatever its provider, in its own words, banners and panels included.
// Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_kidoz {

using platform::Json;

class Kidoz : public lib_ads_extension::Extension {
  public:
    explicit Kidoz(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_kidoz
