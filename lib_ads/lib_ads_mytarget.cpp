#include "lib_ads/lib_ads_mytarget.hpp"

namespace lib_ads_mytarget {

Mytarget::Mytarget(const lib_ads_adapter::Context& context)
    : Keyed(context, "mytarget", "MyTargetEvent", "sid") {}

void Mytarget::init(const Json&) {
    if (!first_init()) return;
    call("init", consent_flags());
    listen();
}

// The network's own readiness is not asked: one rewarded "loaded" allows one show.
bool Mytarget::is_rewarded_video_ready(const Json&) {
    return ready_reported(rewarded_video_preloaded_);
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Mytarget>(context);
}

}  // namespace lib_ads_mytarget
