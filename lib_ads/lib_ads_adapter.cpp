#include "lib_ads/lib_ads_adapter.hpp"

#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_zorbil.hpp"

namespace lib_ads_adapter {

const std::array<Network, 19>& networks() {
    static const std::array<Network, 19> kNetworks = {{
        {"adcolony", nullptr},
        {"admob", &lib_ads_admob::make},
        {"applovin", nullptr},
        {"appodeal", nullptr},
        {"avocarrot", nullptr},
        {"chartboost", nullptr},
        {"fyber", nullptr},
        {"inmobi", nullptr},
        {"ironsource", nullptr},
        {"kidoz", nullptr},
        {"mobvista", nullptr},
        {"mytarget", nullptr},
        {"onemobile", nullptr},
        {"smaato", nullptr},
        {"startapp", nullptr},
        {"superawesome", nullptr},
        {"unityads", nullptr},
        {"vungle", nullptr},
        {"zorbil", &lib_ads_zorbil::make},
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
