// The waterfall of a full-screen ad unit ("interstitial" or "video"): the road map of its hook entries and
// the rules that walk it, ask the adapters to load, take their preload answers and count the shows. The
// road maps belong to the ad library, which rebuilds them at every parse; these rules keep no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib_ads/lib_ads_adapter.hpp"

namespace lib_ads_waterfall {

using platform::Json;

struct RoadMap {
    std::vector<Json> hooks;  // hook entries sorted by `pr`
    int counter = 0;          // 1-based index of the current entry; 0 for none
    std::optional<int> starting_id;
    std::string listen_to, last_provider_shown, mode;
    std::vector<int> skipped;
};

// What the rules ask of the library that owns the road maps.
class Host {
  public:
    virtual ~Host() = default;
    virtual bool ad_unit_enabled(const std::string& unit) const = 0;
    virtual bool can_serve_ad_unit(const std::string& unit) const = 0;
    virtual bool is_provider_ready(const std::string& provider) const = 0;
    // The adapter made for a provider; null when its network has none, never for a ready provider.
    virtual lib_ads_adapter::Adapter* adapter_of(const std::string& provider) = 0;
    virtual void set_preload_timer(const std::string& unit, std::optional<double> seconds) = 0;
};

// Seconds a failed entry is passed over: 60, or 10 in a debug build.
double back_off_seconds();
// The entry's last answer was not a success and came less than the back-off ago.
bool in_back_off(const Json& entry);
// The entry at `counter`, or null for none.
Json* current(RoadMap& map);
const Json* current(const RoadMap& map);
// The current entry answered its last preload with success and no new answer is awaited.
bool is_loaded(const RoadMap& map);

// Continues the unit's waterfall by one step: walks to the next entry that can be asked to load and asks
// it, or ends the search and re-arms the unit's timer.
void preload_step(RoadMap& map, const std::string& unit, Host& host);
// Takes a preload answer when an entry is current and its provider is the one awaited: stores `success`
// and the time on the entry. False when the answer is not taken.
bool take_preload_answer(RoadMap& map, const Json& answer);
// After a show of the current entry: the provider shown, the queue, the shown counts (shared by a `mid`
// group) and a new search from the top next time.
void count_show(RoadMap& map);
// Every shown count back to 0 and no search under way.
void reset(RoadMap& map);

}  // namespace lib_ads_waterfall
