// The consent notice: once per installation a dark strip at the top of the screen with the privacy notice
// whose text, timing and link the publisher's consent host chooses. It only informs: it records no consent
// and changes no ad setting; it hides the ad banner while it is shown. The first load in a run asks the
// host (unless "gdpr_notice.json" says the notice was seen) and follows the scene that is current then: when
// that scene begins to hide, the notice goes for the rest of the run. Its state lives for a run.
#pragma once

#include <optional>
#include <string>

#include "toolkit/lib_object.hpp"

namespace lib_gdpr_notice {

inline constexpr const char* kSeenFile = "gdpr_notice.json";

// What the consent host chose: no notice (its text "e"), or a strip with its text (lines split on the two
// characters backslash and "n"), seconds to close by itself (0: never), offset from the screen's top,
// privacy page and whether the host wants "open" and "close" reports.
struct Configuration {
    bool no_notice = false;
    std::string text;
    double ttc = 0;
    double y = 0;
    std::string privacy_page;
    bool reports = false;
};
// The host's answer body read; nothing when it is not a JSON object with a text `t`.
std::optional<Configuration> read_configuration(const std::string& body);

// Starts the notice on the first load of a run; later loads do nothing.
void load();
// Marks the notice inactive, cancels the configuration request and takes the strip away.
void destroy();
// The strip on screen, or null.
lib_object::ObjectPtr notice();
// Drops the run's state (the composition root's reset).
void reset();

}  // namespace lib_gdpr_notice
