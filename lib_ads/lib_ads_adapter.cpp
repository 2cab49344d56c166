#include "lib_ads/lib_ads_adapter.hpp"

#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_applovin.hpp"
#include "lib_ads/lib_ads_chartboost.hpp"
#include "lib_ads/lib_ads_fyber.hpp"
#include "lib_ads/lib_ads_inmobi.hpp"
#include "lib_ads/lib_ads_ironsource.hpp"
#include "lib_ads/lib_ads_mytarget.hpp"
#include "lib_ads/lib_ads_superawesome.hpp"
#include "lib_ads/lib_ads_unityads.hpp"

namespace lib_ads_adapter {

const std::array<Network, 18>& networks() {
    static const std::array<Network, 18> kNetworks = {{
        {"adcolony", nullptr},
        {"admob", &lib_ads_admob::make},
        {"applovin", &lib_ads_applovin::make},
        {"appodeal", nullptr},
        {"avocarrot", nullptr},
        {"chartboost", &lib_ads_chartboost::make},
        {"fyber", &lib_ads_fyber::make},
        {"inmobi", &lib_ads_inmobi::make},
        {"ironsource", &lib_ads_ironsource::make},
        {"kidoz", nullptr},
        {"mobvista", nullptr},
        {"mytarget", &lib_ads_mytarget::make},
        {"onemobile", nullptr},
        {"smaato", nullptr},
        {"startapp", nullptr},
        {"superawesome", &lib_ads_superawesome::make},
        {"unityads", &lib_ads_unityads::make},
        {"vungle", nullptr},
    }};
    return kNetworks;
}

Factory factory_of(std::string_view key) {
    for (const Network& n : networks())
        if (n.key == key) return n.make;
    return nullptr;
}

void dispatch_answer(const Json& answer) {
    platform::trace().record("ad_answer", {{"event", answer}});
    platform::dispatch(answer);
}

}  // namespace lib_ads_adapter
