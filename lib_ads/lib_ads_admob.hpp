// The AdMob adapter: interstitials, banners and rewarded videos through the extension
// `zorbil.lib_ads.admob`, or else through the bridge's `Admob` entry. Keeps its started state and its
// rewarded readiness cache for as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_admob {

using platform::Json;

class Admob : public lib_ads_extension::Extension {
  public:
    explicit Admob(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;
    void onSystemEvent(const Json& event) override;

    void show_banner();
    void pause_admob(bool pause = false);
    void destroy_admob();
    void is_rewarded_video_ready_check_async();

  private:
    bool on_bridge() const;
    Json bridge_call(Json args, const platform::native::Reply& reply = {}) const;
    // The three request flags as the extension takes them (raw settings) and as the bridge takes them.
    Json raw_flags(const std::string& pid) const;
    Json bridge_flags(const char* op, const std::string& pid, bool banner) const;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_admob
