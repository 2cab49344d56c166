// The AdColony adapter: interstitials and rewarded videos through `zorbil.lib_ads.adcolony`, started with
// the list of the document's zones. The test mode is set right after the start (not on "itunes") and again
// when the extension reports its start. Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_adcolony {

using platform::Json;

class Adcolony : public lib_ads_extension::Extension {
  public:
    explicit Adcolony(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;
    bool is_rewarded_video_ready(const Json& hook) override;
    void on_adsRequest(const Json& event) override;

    void set_test_mode(bool on);
    bool rewarded_video_preloaded() const { return rewarded_video_preloaded_; }
};

// The zones as the extension takes them: a text is split at its commas, empty pieces left out; anything
// else passes unchanged.
Json zone_list(const Json& sid);

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_adcolony
