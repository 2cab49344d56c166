// The rows of the standard mapping from native words to answers, for the adapter tests of the networks
// that keep it (delivered app-wide here, sent through a stand-in by the network fixture): each test adds
// its network's variants and the words that must give nothing.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core.hpp"
#include "support/adapter_fixture.hpp"

namespace native_cases {

// One row of the standard mapping: a native type and status and what they give.
struct Row {
    const char* type;
    const char* status;
    const char* answer;  // the answer event; null for none
    const char* action;
    platform::Json success;  // the answer's `success`; null for none
    bool info;               // the answer copies the native `info`
    const char* analytics;
};

inline std::vector<Row> standard_rows() {
    return {
        {"interstitial", "loaded", "interstitial_event", "preload", true, false, "interstitial_loaded"},
        {"interstitial", "noads", "interstitial_event", "preload", false, true, "interstitial_noads"},
        {"interstitial", "opened", "interstitial_event", "displayed", nullptr, false,
         "interstitial_displayed"},
        {"interstitial", "closed", "interstitial_event", "closed", nullptr, false, "interstitial_closed"},
        {"interstitial", "clicked", nullptr, nullptr, nullptr, false, "interstitial_clicked"},
        {"banner", "loaded", "banner_event", "show", true, false, "banner_loaded"},
        {"banner", "noads", "banner_event", "show", false, false, "banner_noads"},
        {"banner", "clicked", nullptr, nullptr, nullptr, false, "banner_clicked"},
        {"rewardedVideo", "loaded", "video_event", "preload", true, false, "rewarded_loaded"},
        {"rewardedVideo", "noads", "video_event", "preload", false, false, "rewarded_noads"},
        {"rewardedVideo", "show_video_started", "video_event", "displayed", nullptr, false,
         "rewarded_displayed"},
        {"rewardedVideo", "show_video_finished", "video_event", "playback_ended", true, false,
         "rewarded_finished"},
        {"rewardedVideo", "show_video_error", "video_event", "playback_ended", false, false,
         "rewarded_error"},
        {"rewardedVideo", "show_video_aborted", "video_event", "playback_ended", false, false,
         "rewarded_aborted"},
        {"rewardedVideo", "clicked", nullptr, nullptr, nullptr, false, "rewarded_clicked"},
    };
}

inline std::vector<adapter_fixture::NativeCase> standard() {
    std::vector<adapter_fixture::NativeCase> out;
    for (const Row& r : standard_rows()) {
        platform::Json answer = r.answer ? platform::Json{r.answer, r.action, r.success} : platform::Json();
        out.push_back({r.type, r.status, answer, r.info, r.analytics});
    }
    return out;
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

// The row of a type and status that must give nothing for a network that dropped it.
inline adapter_fixture::NativeCase silent(const char* type, const char* status) {
    return {type, status, nullptr, false, nullptr};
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
