// The Appodeal adapter: interstitials, rewarded videos and banners through the Appodeal plug-in, which
// caches ads by itself. A preload is answered at once from what the plug-in has cached; only the plug-in's
// display, close and playback events become answers. Lives as long as the ad library that made it.
#pragma once

#include <memory>
#include <string>

#include "lib_ads/lib_ads_adapter.hpp"

namespace lib_ads_appodeal {

using platform::Json;

class Appodeal : public lib_ads_adapter::Adapter {
  public:
    explicit Appodeal(const lib_ads_adapter::Context& context);
    Appodeal(const Appodeal&) = delete;
    Appodeal& operator=(const Appodeal&) = delete;

    bool offers(std::string_view op) const override;
    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;

    void show_banner(const Json& hook);
    // The listener handed to the plug-in at its start.
    void on_adsRequest(const Json& event);

  private:
    void debug(const std::string& text) const;
    void analytics(const char* action) const;
    // The plug-in's cached state of a kind ("interstitial", "rewardedVideo", "banner"); false without it.
    bool is_loaded(const char* kind, const Json& options = nullptr) const;
    // Shows a cached ad of a kind; without one, only a debug line.
    void show(const char* kind);
    // An answer made here, not from a plug-in event: name, provider, action and success only.
    void answer(const char* name, const char* action, bool success) const;

    lib_ads_adapter::Context context_;
    platform::native::ComponentHandle plugin_;
    bool initialized_ = false;
    // Held by the listener given to the plug-in, so an event after the adapter is gone does nothing.
    std::shared_ptr<Appodeal*> self_;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_appodeal
