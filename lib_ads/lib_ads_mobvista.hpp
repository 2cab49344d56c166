// The Mobvista adapter: interstitials, skippable videos and rewarded videos through
// `zorbil.lib_ads.mobvista`, started with the publisher's app key (the setting `mobvista_app_key`). Serves
// the document's "mobvista3" entries. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_mobvista {

using platform::Json;

class Mobvista : public lib_ads_extension::Extension {
  public:
    explicit Mobvista(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_video(const Json& hook) override;
    void show_video(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;

    bool rewarded_video_preloaded() const { return rewarded_video_preloaded_; }
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_mobvista
