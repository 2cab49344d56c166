// The Onemobile adapter: interstitials and banners through `zorbil.lib_ads.onemobile`, on the Android
// targets only. It starts only once a start carries its id, and tries again at each start until then.
// Lives as long as the ad library that made it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_onemobile {

using platform::Json;

class Onemobile : public lib_ads_extension::Extension {
  public:
    explicit Onemobile(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;

    void show_banner();
    bool started() const { return initialized_; }
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_onemobile
