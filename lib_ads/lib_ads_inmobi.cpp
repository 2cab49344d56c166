/*
 * Starts InMobi with the account id and the two consent values, and asks the extension itself for
 * rewarded readiness; loading and showing come from `Keyed`.
 */
#include "lib_ads/lib_ads_inmobi.hpp"

#include "app/settings.hpp"

namespace lib_ads_inmobi {

Inmobi::Inmobi(const lib_ads_adapter::Context& context) : Keyed(context, "inmobi", "InMobiEvent", "pid") {}

void Inmobi::init(const Json&) {
    if (!first_init()) return;
    if (extension()) {
        // The network takes the request flag as a number.
        int request = context().utils->gdpr_request() ? 1 : 0;
        debug("gdpr: " + std::to_string(request));
        // An unset account id is sent as null, which keeps the consent values in second and third
        // place.
        Json account = settings::zorbil_settings().value("inmobi_account_id", Json());
        call("init", Json::array({account, context().utils->gdpr_consent(), request}));
    }
    // The listener is subscribed even when no extension was there to start.
    listen();
}

bool Inmobi::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_loaded"));
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Inmobi>(context);
}

}  // namespace lib_ads_inmobi
