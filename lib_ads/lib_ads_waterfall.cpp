/*
 * Walks the hook entries of one ad unit until a provider can be asked to load, then records its
 * answer and its shows. `preload_step` moves `counter` and the load request names the awaited
 * provider in `listen_to`; `take_preload_answer` accepts that provider alone and clears the name,
 * which lets `is_loaded` turn true. `count_show` raises the shown count and puts `counter` back to
 * 0. Entries passed over because their provider was the last one shown wait in `skipped` and get
 * their turn after the round.
 */
#include "lib_ads/lib_ads_waterfall.hpp"

#include <algorithm>
#include <cmath>

#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"

namespace lib_ads_waterfall {

using lib_ads_utils::number_of;
using lib_ads_utils::text_field;

namespace {

double displayed_of(const Json& entry) {
    return number_of(entry.value("displayed", Json(0))).value_or(0);
}

// A `cap` that does not read as a number counts as 1.
double cap_of(const Json& entry) {
    return number_of(entry.value("cap", Json(1))).value_or(1);
}

// The group id as stored; missing or null is 0, no group.
Json mid_of(const Json& entry) {
    auto it = entry.find("mid");
    return it == entry.end() || it->is_null() ? Json(0) : *it;
}

bool at_cap(const Json& entry) {
    // With a cap of 3 the entry may be used at counts 0, 1 and 2 and is passed over at 3; without
    // a cap it is used once.
    return displayed_of(entry) >= cap_of(entry);
}

// Asks the entry's adapter to load it, when the adapter offers the load its type needs; `listen_to` is set
// first because an adapter may answer from inside the call.
void request_load(RoadMap& map, const std::string& unit, Host& host, const Json& entry) {
    std::string p = text_field(entry, "p");
    std::string ty = text_field(entry, "ty");
    lib_ads_adapter::Adapter* lib = host.adapter_of(p);
    // The adapter gets a copy, because an answer from inside the call may write to the entry in
    // the road map.
    Json hook = entry;
    if (unit == "video") {
        if (ty != "rewarded_video" || !lib->offers("load_rewarded_video")) return;
        map.listen_to = p;
        lib->load_rewarded_video(hook);
    } else if (ty == "interstitial_video" && lib->offers("load_video")) {
        map.listen_to = p;
        lib->load_video(hook);
    } else if (ty == "interstitial" && lib->offers("load_interstitial")) {
        map.listen_to = p;
        lib->load_interstitial(hook);
    }
}

}  // namespace

double back_off_seconds() {
    return settings::is_true("debug") ? 10 : 60;
}

bool in_back_off(const Json& entry) {
    if (entry.value("success", Json()) == Json(true) || !entry.contains("last_try")) return false;
    double last_try = number_of(entry["last_try"]).value_or(0);
    // The distance counts in both directions, so a clock set far back does not hold an entry for
    // long. With 60 s and a last try at 1000, the entry is held at 1059 and free at 1060, and also
    // free at 900.
    return std::abs(double(platform::epoch_seconds()) - last_try) < back_off_seconds();
}

Json* current(RoadMap& map) {
    if (map.counter < 1 || map.counter > int(map.hooks.size())) return nullptr;
    return &map.hooks[size_t(map.counter - 1)];
}

const Json* current(const RoadMap& map) {
    return current(const_cast<RoadMap&>(map));
}

bool is_loaded(const RoadMap& map) {
    const Json* entry = current(map);
    return entry && entry->value("success", Json()) == Json(true) && map.listen_to.empty();
}

void reset(RoadMap& map) {
    for (Json& h : map.hooks) h["displayed"] = 0;
    map.counter = 0;
    map.starting_id.reset();
    map.listen_to.clear();
    map.last_provider_shown.clear();
    map.skipped.clear();
    map.mode.clear();
}

void preload_step(RoadMap& map, const std::string& unit, Host& host) {
    for (;;) {
        if (!host.can_serve_ad_unit(unit) || map.hooks.empty()) return;
        int n = int(map.hooks.size());
        int next = map.counter + 1 > n ? 1 : map.counter + 1;
        // A round ends when the walk is about to return to its first entry: with three entries and
        // a fresh map it visits 1, 2, 3, and the wrap to 1 stops it. In "skipped" mode each step
        // comes through here and takes the next queued entry.
        if ((map.starting_id && next == *map.starting_id) || map.mode == "skipped") {
            map.starting_id.reset();
            if (map.skipped.empty()) {
                // The delay has to be worked out before `reset`, which sets the shown counts it
                // depends on to 0.
                bool capped = std::any_of(map.hooks.begin(), map.hooks.end(), at_cap);
                double delay = capped ? (unit == "video" ? 3 : 5) : 45;
                reset(map);
                host.set_preload_timer(unit, delay);
                return;
            }
            map.mode = "skipped";
            // With the last provider forgotten, an `fpe` entry of that provider is not put back in
            // the queue it was just taken from.
            map.last_provider_shown.clear();
            next = map.skipped.front();
            map.skipped.erase(map.skipped.begin());
        }
        map.counter = next;
        if (!map.starting_id) map.starting_id = next;
        const Json& entry = map.hooks[size_t(next - 1)];
        std::string p = text_field(entry, "p");
        bool passed = at_cap(entry) || in_back_off(entry);
        if (!passed && entry.value("fpe", Json()) == Json(1) && p == map.last_provider_shown) {
            map.skipped.push_back(next);
            passed = true;
        }
        if (!passed && host.is_provider_ready(p)) return request_load(map, unit, host, entry);
    }
}

bool take_preload_answer(RoadMap& map, const Json& answer) {
    Json* entry = current(map);
    if (!entry || map.listen_to.empty() || answer.value("provider", Json()) != Json(map.listen_to))
        return false;
    map.listen_to.clear();
    (*entry)["success"] = answer.value("success", Json()) == Json(true);
    (*entry)["last_try"] = platform::epoch_seconds();
    return true;
}

void count_show(RoadMap& map) {
    Json* entry = current(map);
    if (!entry) return;
    map.last_provider_shown = text_field(*entry, "p");
    // A show made while the queue is being worked off keeps the rest of the queue for the next
    // steps; any other show drops it.
    if (map.mode != "skipped") {
        map.skipped.clear();
        map.mode.clear();
    }
    Json displayed = static_cast<int64_t>(displayed_of(*entry)) + 1;
    (*entry)["displayed"] = displayed;
    Json mid = mid_of(*entry);
    // The whole group takes this entry's new count, not a sum: an entry at 2 and a partner at 0
    // both end at 3.
    if (mid != Json(0))
        for (Json& other : map.hooks)
            if (&other != entry && mid_of(other) == mid) other["displayed"] = displayed;
    map.counter = 0;
}

}  // namespace lib_ads_waterfall
