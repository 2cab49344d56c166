/*
 * Walks a unit's road map until one network delivers, in the same way for the banner and the
 * panel. Entries in back-off or with an unready provider are skipped inside the loop; a load ends
 * the call, and its outcome comes back later through the event methods, which store it on the
 * current entry and search on after a failure. In the road map, `counter` is the 1-based place of
 * the current entry, 0 before the first search, and `starting_id` marks where a search began, so
 * that one full round ends it.
 */
#include "lib_ads/lib_ads_banner.hpp"

#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"

namespace lib_ads_banner {

using lib_ads_utils::text_field;

namespace {

constexpr double kFrameWidth = 570, kFrameHeight = 60;

// The index the search moves to: past the end it starts again at 1.
int next_index(const RoadMap& map) {
    // With three entries the counter goes 0 to 1, 2 to 3, and 3 back to 1.
    return map.counter + 1 > int(map.hooks.size()) ? 1 : map.counter + 1;
}

// Stores a preload answer on the current entry.
void store_answer(Json& entry, const Json& answer) {
    // A missing `success`, or one that is not a JSON `true`, is stored as false. The time is
    // stamped for successes and failures alike.
    entry["success"] = answer.value("success", Json()) == Json(true);
    entry["last_try"] = platform::epoch_seconds();
}

// Moves the unit's search on by one entry. False when it came back to where it began.
bool advance(RoadMap& map) {
    // With three entries and the counter at 1, the first call moves to 2 and marks 2 as the start;
    // the next calls give 3 and 1. The fourth would reach 2 again, so it clears the mark, leaves
    // the counter at 1 and returns false. Each entry is visited once, and the cleared mark lets a
    // later call begin a new round.
    int index = next_index(map);
    if (map.starting_id && index == *map.starting_id) {
        map.starting_id.reset();
        return false;
    }
    map.counter = index;
    if (!map.starting_id) map.starting_id = index;
    return true;
}

}  // namespace

Banner::~Banner() {
    if (frame_ && !frame_->removed()) frame_->removeSelf();
}

void Banner::make_frame() {
    frame_ = platform::display::newImageRect(nullptr, kFrameImage, kFrameWidth, kFrameHeight);
    frame_->name = "lib_ads banner frame";
    frame_->anchorY = 0;
    // The frame stands for the banner's place: touches there never reach the scene below.
    frame_->addTouchListener([](const platform::TouchEvent&) { return true; });
}

void Banner::show_banner_border(RoadMap* map, Host& host, bool show, const Json* entry, bool destroy) {
    if (!map || !host.ad_unit_enabled("banner")) return;
    if (!show) {
        if (frame_ && destroy) {
            // A destroy also drops the handle, so the next show builds a new frame; a plain hide
            // keeps the image for reuse.
            frame_->removeSelf();
            frame_.reset();
        } else if (frame_) {
            frame_->isVisible = false;
        }
        return;
    }
    if (keep_banner_hidden_) return;
    if (!frame_ || frame_->removed()) make_frame();
    const auto& m = platform::display::metrics();
    // In landscape the frame moves 8 units outward at either edge: with an origin of 0 and a
    // height of 640, y is -8 at the top and 648 at the bottom.
    double offset = settings::text("orientation") == "landscape" ? -8 : 0;
    frame_->x = m.contentCenterX;
    if (entry && text_field(*entry, "yAlign") == "bottom") {
        // The frame turns about its anchored edge, so at 180 degrees it extends upward from y, and
        // y can be the bottom of the screen.
        frame_->rotation = 180;
        frame_->y = m.screenOriginY + m.viewableContentHeight - offset;
    } else {
        frame_->rotation = 0;
        frame_->y = m.screenOriginY + offset;
    }
    frame_->isVisible = true;
}

bool Banner::show_banner(RoadMap* map, Host& host, bool next, bool keep_state) {
    // The game's show lifts its hide even before the unit exists, as its hide holds from before: a player
    // who passes the steps that hide and show the banner before the library starts still gets one.
    if (!keep_state) keep_banner_hidden_ = false;
    for (;;) {
        if (!map || map->hooks.empty() || !host.ad_unit_enabled("banner")) return false;
        if (keep_banner_hidden_) return false;
        // The edge is taken from the first entry, not the current one, so the frame stays in place
        // while the search moves through the entries.
        show_banner_border(map, host, true, &map->hooks.front(), false);
        if (!host.can_serve_ad_unit("banner")) return false;
        // At 0 there is no current entry yet; the forced step makes sure `current` has one to
        // return below.
        if (map->counter == 0) next = true;
        if (next && !advance(*map)) {
            // A whole round found no usable entry: the next try is left to the timer instead of
            // going round again at once.
            host.set_preload_timer("banner", 45);
            return false;
        }
        Json& entry = *lib_ads_waterfall::current(*map);
        std::string p = text_field(entry, "p");
        if (lib_ads_waterfall::in_back_off(entry) || !host.is_provider_ready(p)) {
            next = keep_state = true;
            continue;
        }
        lib_ads_adapter::Adapter* lib = host.adapter_of(p);
        // The adapter gets a copy, so an answer stored on the entry while the load runs does not
        // change the hook it is reading.
        if (text_field(entry, "ty") == "banner" && lib->offers("load_banner")) lib->load_banner(Json(entry));
        // True means the search stopped at an entry, not that a banner is visible;
        // `on_banner_event` learns that.
        return true;
    }
}

void Banner::hide_banner(RoadMap* map, Host& host, bool destroy, bool keep_state) {
    // Recorded even without a road map, so a hide made early still holds when the unit appears.
    if (!keep_state) keep_banner_hidden_ = true;
    if (map)
        for (const Json& entry : map->hooks) {
            lib_ads_adapter::Adapter* lib = host.adapter_of(text_field(entry, "p"));
            if (!lib) continue;
            // An adapter that cannot destroy its banner is asked to hide it instead.
            if (destroy && lib->offers("destroy_banner"))
                lib->destroy_banner(entry);
            else if (lib->offers("hide_banner"))
                lib->hide_banner(entry);
        }
    show_banner_border(map, host, false, nullptr, destroy);
}

void Banner::on_banner_event(RoadMap* map, Host& host, const Json& answer) {
    if (text_field(answer, "action") != "show" || !map) return;
    Json* entry = lib_ads_waterfall::current(*map);
    if (!entry) return;
    store_answer(*entry, answer);
    host.set_preload_timer("banner", std::nullopt);
    if ((*entry)["success"] != Json(true)) {
        // `keep_state` is true because this is not the game's own show: a banner hidden while the
        // load was running stays hidden.
        show_banner(map, host, true, true);
        return;
    }
    // A success ends the round, so the next search counts its start afresh from this entry.
    map->starting_id.reset();
    has_shown_ = true;
}

bool Banner::preload_panel(RoadMap* map, Host& host, bool next) {
    for (;;) {
        // The hidden flag is not consulted here, so a panel can be loaded while it is kept hidden.
        if (!map || map->hooks.empty() || !host.can_serve_ad_unit("panel")) return false;
        if (map->counter == 0) next = true;
        if (next && !advance(*map)) return false;
        Json& entry = *lib_ads_waterfall::current(*map);
        std::string p = text_field(entry, "p");
        if (lib_ads_waterfall::in_back_off(entry) || !host.is_provider_ready(p)) {
            next = true;
            continue;
        }
        lib_ads_adapter::Adapter* lib = host.adapter_of(p);
        if (text_field(entry, "ty") == "panel" && lib->offers("load_panel")) lib->load_panel(Json(entry));
        return true;
    }
}

bool Banner::show_panel(RoadMap* map, Host& host, bool hide, bool keep_state) {
    if (hide) {
        // Only the flag changes here; telling the networks to hide is the work of `hide_panel`.
        keep_panel_hidden_ = true;
        return false;
    }
    if (!keep_state) keep_panel_hidden_ = false;
    if (keep_panel_hidden_) return false;
    // Skips one show only. It is tested after the hidden flag, so a show already held back by that
    // flag does not use it up.
    if (panel_disabled_on_next_show_) {
        panel_disabled_on_next_show_ = false;
        return false;
    }
    const Json* entry = map ? lib_ads_waterfall::current(*map) : nullptr;
    if (host.can_serve_ad_unit("panel") && entry && entry->value("success", Json()) == Json(true)) {
        std::string p = text_field(*entry, "p");
        lib_ads_adapter::Adapter* lib = host.is_provider_ready(p) ? host.adapter_of(p) : nullptr;
        if (lib && text_field(*entry, "ty") == "panel" && lib->offers("show_panel")) {
            lib->show_panel(Json(*entry));
            return true;
        }
    }
    // Nothing could be shown, so the search moves to the next entry. If that one loads,
    // `on_panel_event` shows it, although this call returns false.
    preload_panel(map, host, true);
    return false;
}

void Banner::hide_panel(RoadMap* map, Host& host, bool keep_state) {
    if (!keep_state) keep_panel_hidden_ = true;
    if (!map) return;
    for (const Json& entry : map->hooks) {
        lib_ads_adapter::Adapter* lib = host.adapter_of(text_field(entry, "p"));
        if (lib && lib->offers("hide_panel")) lib->hide_panel(entry);
    }
}

void Banner::on_panel_event(RoadMap* map, Host& host, const Json& answer) {
    if (text_field(answer, "action") != "preload" || !map) return;
    Json* entry = lib_ads_waterfall::current(*map);
    if (!entry) return;
    store_answer(*entry, answer);
    if ((*entry)["success"] != Json(true)) {
        preload_panel(map, host, true);
        return;
    }
    map->starting_id.reset();
    // Shows the panel that has just loaded unless it is kept hidden. The flag starts as true, so a
    // panel loaded before the game's first show waits for that show.
    show_panel(map, host, false, true);
}

}  // namespace lib_ads_banner
