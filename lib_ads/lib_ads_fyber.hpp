// The Fyber adapter: interstitials, rewarded videos and a banner through the extension
// `zorbil.lib_ads.fyber` on "play" and "amazon", and through the bridge's `Fyber` entry on "itunes" (on
// "windows" the bridge has no such entry, so nothing happens there). Rewarded readiness is the adapter's
// own cache of the network's events. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_fyber {

using platform::Json;

class Fyber : public lib_ads_extension::Extension {
  public:
    explicit Fyber(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;
    void destroy_banner(const Json& hook) override;
    void onSystemEvent(const Json& event) override;

    void show_banner();

  private:
    // The extension's operation `op`, or else the bridge entry's, with the same arguments after it.
    void forward(const char* op, Json args = Json::array()) const;

    platform::native::ComponentHandle bridge_;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_fyber
