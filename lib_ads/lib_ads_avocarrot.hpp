// The Avocarrot adapter: interstitials, rewarded videos and banners through `zorbil.lib_ads.avocarrot`, on
// the Android targets only. Its start takes only the test mode; its shows ask the extension first. Lives as
// long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_avocarrot {

using platform::Json;

class Avocarrot : public lib_ads_extension::Extension {
  public:
    explicit Avocarrot(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;

    void show_banner();
    // Asks the extension and keeps its answer, when it comes, as the rewarded readiness.
    void is_rewarded_video_ready_check_async();
    bool rewarded_video_preloaded() const { return rewarded_video_preloaded_; }
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_avocarrot
