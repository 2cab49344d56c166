// The analytics services' stand-ins. Each call is traced as `analytics` {service, call, args} with the exact
// arguments, and does nothing else.
#pragma once

#include <string>

#include "platform/core.hpp"

namespace platform::analytics {

void record(const std::string& service, const std::string& call, Json args);

namespace google {  // service "googleAnalytics"
void init(const std::string& app_name, const std::string& property_id);
void logEvent(const std::string& category, const std::string& action, const std::string& label);
void logScreenName(const std::string& name);
}  // namespace google

namespace firebase {  // service "firebaseAnalytics"
void init();
void setDebugMode(bool on);
void logEvent(const std::string& name, const Json& params);  // params: an object of numbers, booleans, texts
void logError(const std::string& text);
void setCurrentScreen(const std::string& name);
}  // namespace firebase

namespace gameanalytics {  // service "gameanalytics"
// A set-up flag by its name ("isDebug", "runInSimulator", "useComposer", "submitSystemInfo",
// "submitUnhandledErrors", "useVendorIdentifier"...) and value.
void set(const std::string& flag, const Json& value);
void init(const std::string& game_key, const std::string& secret_key, const std::string& build);
void newEvent(const std::string& category, const Json& params);  // "design" {event_id, ...}, "error" {...}
}  // namespace gameanalytics

}  // namespace platform::analytics
