/*
 * Finds an adapter's factory by its provider key in one constant table, and sends the adapters'
 * answers to the trace and then to the app's dispatcher. The table holds plain function pointers,
 * so nothing is constructed until a caller runs a factory. A new network needs its include above,
 * a row in the table and a larger array size, which is part of the return type and so changes in
 * the header as well.
 */
#include "lib_ads/lib_ads_adapter.hpp"

#include "lib_ads/lib_ads_adcolony.hpp"
#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_applovin.hpp"
#include "lib_ads/lib_ads_appodeal.hpp"
#include "lib_ads/lib_ads_avocarrot.hpp"
#include "lib_ads/lib_ads_chartboost.hpp"
#include "lib_ads/lib_ads_fyber.hpp"
#include "lib_ads/lib_ads_inmobi.hpp"
#include "lib_ads/lib_ads_ironsource.hpp"
#include "lib_ads/lib_ads_kidoz.hpp"
#include "lib_ads/lib_ads_mobvista.hpp"
#include "lib_ads/lib_ads_mytarget.hpp"
#include "lib_ads/lib_ads_onemobile.hpp"
#include "lib_ads/lib_ads_smaato.hpp"
#include "lib_ads/lib_ads_startapp.hpp"
#include "lib_ads/lib_ads_superawesome.hpp"
#include "lib_ads/lib_ads_unityads.hpp"
#include "lib_ads/lib_ads_vungle.hpp"
#include "lib_ads/lib_ads_zorbil.hpp"

namespace lib_ads_adapter {

const std::array<Network, 19>& networks() {
    // With fewer than 19 rows this still compiles, and the spare entries get an empty key and a
    // null factory.
    static const std::array<Network, 19> kNetworks = {{
        {"adcolony", &lib_ads_adcolony::make},     {"admob", &lib_ads_admob::make},
        {"applovin", &lib_ads_applovin::make},     {"appodeal", &lib_ads_appodeal::make},
        {"avocarrot", &lib_ads_avocarrot::make},   {"chartboost", &lib_ads_chartboost::make},
        {"fyber", &lib_ads_fyber::make},           {"inmobi", &lib_ads_inmobi::make},
        {"ironsource", &lib_ads_ironsource::make}, {"kidoz", &lib_ads_kidoz::make},
        {"mobvista", &lib_ads_mobvista::make},     {"mytarget", &lib_ads_mytarget::make},
        {"onemobile", &lib_ads_onemobile::make},   {"smaato", &lib_ads_smaato::make},
        {"startapp", &lib_ads_startapp::make},     {"superawesome", &lib_ads_superawesome::make},
        {"unityads", &lib_ads_unityads::make},     {"vungle", &lib_ads_vungle::make},
        {"zorbil", &lib_ads_zorbil::make},
    }};
    return kNetworks;
}

Factory factory_of(std::string_view key) {
    // The match is exact, case included: "admob" finds its row, "AdMob" ends in null.
    for (const Network& n : networks())
        if (n.key == key) return n.make;
    return nullptr;
}

void dispatch_answer(const Json& answer) {
    platform::trace().record("ad_answer", {{"event", answer}});
    platform::dispatch(answer);
}

}  // namespace lib_ads_adapter
