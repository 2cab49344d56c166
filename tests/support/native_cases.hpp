// The rows of the standard mapping from native words to answers, for the adapter tests of the networks
// that keep it: each test adds its network's variants and the words that must give nothing.
#pragma once

#include <string_view>
#include <vector>

#include "support/adapter_fixture.hpp"

namespace native_cases {

inline std::vector<adapter_fixture::NativeCase> standard() {
    return {
        {"interstitial", "loaded", {"interstitial_event", "preload", true}, false, "interstitial_loaded"},
        {"interstitial", "noads", {"interstitial_event", "preload", false}, true, "interstitial_noads"},
        {"interstitial",
         "opened",
         {"interstitial_event", "displayed", nullptr},
         false,
         "interstitial_displayed"},
        {"interstitial", "closed", {"interstitial_event", "closed", nullptr}, false, "interstitial_closed"},
        {"interstitial", "clicked", nullptr, false, "interstitial_clicked"},
        {"banner", "loaded", {"banner_event", "show", true}, false, "banner_loaded"},
        {"banner", "noads", {"banner_event", "show", false}, false, "banner_noads"},
        {"banner", "clicked", nullptr, false, "banner_clicked"},
        {"rewardedVideo", "loaded", {"video_event", "preload", true}, false, "rewarded_loaded"},
        {"rewardedVideo", "noads", {"video_event", "preload", false}, false, "rewarded_noads"},
        {"rewardedVideo",
         "show_video_started",
         {"video_event", "displayed", nullptr},
         false,
         "rewarded_displayed"},
        {"rewardedVideo",
         "show_video_finished",
         {"video_event", "playback_ended", true},
         false,
         "rewarded_finished"},
        {"rewardedVideo",
         "show_video_error",
         {"video_event", "playback_ended", false},
         false,
         "rewarded_error"},
        {"rewardedVideo",
         "show_video_aborted",
         {"video_event", "playback_ended", false},
         false,
         "rewarded_aborted"},
        {"rewardedVideo", "clicked", nullptr, false, "rewarded_clicked"},
    };
}

// Replaces the row of the same type and status, or adds it.
inline std::vector<adapter_fixture::NativeCase> with(std::vector<adapter_fixture::NativeCase> cases,
                                                     const std::vector<adapter_fixture::NativeCase>& rows) {
    for (const auto& row : rows) {
        bool replaced = false;
        for (auto& c : cases)
            if (std::string_view(c.type) == row.type && std::string_view(c.status) == row.status &&
                c.provider == row.provider) {
                c = row;
                replaced = true;
            }
        if (!replaced) cases.push_back(row);
    }
    return cases;
}

// Words of other networks and malformed events of this one: none may give anything.
inline std::vector<adapter_fixture::NativeCase> foreign() {
    return {
        {"interstitial", "loaded", nullptr, false, nullptr, "admob"},
        {"interstitial", "loaded", nullptr, false, nullptr, false},
        {"rewardedVideo", "reward", nullptr, false, nullptr},
        {"panelView", "loaded", nullptr, false, nullptr},
        {"init", "success", nullptr, false, nullptr},
        {"", "loaded", nullptr, false, nullptr},
    };
}

}  // namespace native_cases
