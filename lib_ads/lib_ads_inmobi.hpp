// The InMobi adapter: interstitials, banners and rewarded videos through the extension
// `zorbil.lib_ads.inmobi`, keyed by the entry's placement `pid`; the network is started with the
// publisher's account id, the build setting `inmobi_account_id`. Lives as long as the ad library that made
// it.
#pragma once

#include <memory>

#include "lib_ads/lib_ads_extension.hpp"

namespace lib_ads_inmobi {

using platform::Json;

class Inmobi : public lib_ads_extension::Keyed {
  public:
    explicit Inmobi(const lib_ads_adapter::Context& context);

    void init(const Json& init_params) override;
    bool is_rewarded_video_ready(const Json& hook) override;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_inmobi
