// The Superawesome adapter: interstitials, skippable and rewarded videos through the extension
// `zorbil.lib_ads.superawesome`, every call keyed by the entry's placement `pid`; turns on the network's
// own parental gate when the build has one. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_superawesome {

using platform::Json;

class Superawesome : public lib_ads_extension::Extension {
  public:
    explicit Superawesome(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_video(const Json& hook) override;
    void show_video(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_superawesome
