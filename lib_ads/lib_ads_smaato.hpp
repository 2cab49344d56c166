// The Smaato adapter: interstitials, skippable videos, rewarded videos and banners through
// `zorbil.lib_ads.smaato`, on the Android targets only. It starts only once a start carries its id, and
// answers rewarded readiness from its own cache. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_smaato {

using platform::Json;

class Smaato : public lib_ads_extension::Extension {
  public:
    explicit Smaato(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_video(const Json& hook) override;
    void show_video(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;

    void show_banner();
    bool started() const { return initialized_; }
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_smaato
