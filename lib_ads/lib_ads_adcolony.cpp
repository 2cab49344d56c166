/*
 * Turns the library's ad calls into calls on the AdColony extension, on top of the shared
 * Extension base. init sends pid, the zones and the consent flags, and then listens; later loads
 * and shows pass on ids from their own hook. The extension's start report comes back through
 * on_adsRequest, which recognises it by the "init" row added to the mappings here.
 */
#include "lib_ads/lib_ads_adcolony.hpp"

#include "app/settings.hpp"

namespace lib_ads_adcolony {

using lib_ads_extension::has_id;
using lib_ads_extension::ids;

namespace {

lib_ads_extension::Network adcolony_network() {
    auto mappings = lib_ads_extension::Mappings::standard().drop_type("banner");
    // The extension's own start report: it gives no answer, only the second setting of the test mode.
    mappings.put({"init", "success", nullptr, nullptr, {}, false, nullptr});
    return {"adcolony",
            "AdColonyEvent",
            mappings,
            {"init", "load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video",
             "is_rewarded_video_ready", "onSystemEvent"}};
}

}  // namespace

// "a,,b" gives ["a", "b"]: the second search starts at 2, finds a comma right there and yields an
// empty piece, which is dropped. An empty text gives an empty array, and spaces around a comma
// stay in the pieces.
Json zone_list(const Json& sid) {
    if (!sid.is_string()) return sid;
    Json zones = Json::array();
    const std::string& text = sid.get_ref<const std::string&>();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) zones.push_back(piece);
        if (comma == std::string::npos) return zones;
        start = comma + 1;
    }
}

Adcolony::Adcolony(const lib_ads_adapter::Context& context) : Extension(context, adcolony_network()) {}

void Adcolony::init(const Json& init_params) {
    if (!first_init()) return;
    // A missing id or extension skips the start request and the test mode, but listen still runs
    // below.
    if (has_id(init_params, "pid") && has_id(init_params, "sid") && extension()) {
        Json args = Json::array({init_params["pid"], zone_list(init_params["sid"])});
        // Appended one by one, so the flags follow pid and the zones as separate arguments, not as
        // a nested array.
        for (const Json& flag : consent_flags()) args.push_back(flag);
        call("init", args);
        if (settings::text("targetPlatform") != "itunes") set_test_mode(lib_ads_extension::test_mode());
    }
    listen();
}

void Adcolony::set_test_mode(bool on) {
    debug("set_test_mode " + lib_ads_extension::bool_text(on));
    call("set_test_mode", Json::array({on}));
}

void Adcolony::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!has_id(hook, "sid")) return;
    analytics("interstitial_load");
    call("load_interstitial", ids(hook, {"sid", "pid"}));
}

void Adcolony::show_interstitial(const Json& hook) {
    pass_on(hook, "show_interstitial", "interstitial_show", "show_interstitial");
}

void Adcolony::load_rewarded_video(const Json& hook) {
    debug("load_rewarded_video");
    if (!has_id(hook, "sid")) return;
    analytics("rewarded_load");
    call("load_video", ids(hook, {"sid", "pid"}));
}

void Adcolony::show_rewarded_video(const Json& hook) {
    debug("show_rewarded_video");
    if (!has_id(hook, "sid")) return;
    analytics("rewarded_show");
    // The attempt is already in the analytics here, so a show refused as not ready is still
    // counted.
    if (!is_rewarded_video_ready(hook)) return;
    rewarded_video_preloaded_ = false;
    call("show_video", ids(hook, {"sid"}));
}

bool Adcolony::is_rewarded_video_ready(const Json&) {
    return ready_reported(ask("is_video_loaded"));
}

void Adcolony::on_adsRequest(const Json& event) {
    // The base class handles the event first; an event that matches no row gives null and sets
    // nothing here.
    Extension::on_adsRequest(event);
    const lib_ads_extension::Mapping* row = match(event);
    if (row && std::string_view(row->type) == "init") set_test_mode(lib_ads_extension::test_mode());
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Adcolony>(context);
}

}  // namespace lib_ads_adcolony
