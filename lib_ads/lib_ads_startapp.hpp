// The StartApp adapter: interstitials, rewarded videos and banners through `zorbil.lib_ads.startapp`, on
// the Android targets only; its loads take no ids. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_startapp {

using platform::Json;

class Startapp : public lib_ads_extension::Extension {
  public:
    explicit Startapp(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;

    void show_banner();
    bool rewarded_video_preloaded() const { return rewarded_video_preloaded_; }
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_startapp
