// The analytics services' stand-ins: each call is recorded with its exact arguments and goes nowhere.
#include "platform/native_analytics.hpp"

namespace platform::analytics {

void record(const std::string& service, const std::string& call, Json args) {
    trace().record("analytics", {{"service", service}, {"call", call}, {"args", std::move(args)}});
}

namespace google {
constexpr const char* kService = "googleAnalytics";
void init(const std::string& app_name, const std::string& property_id) {
    record(kService, "init", Json::array({app_name, property_id}));
}
void logEvent(const std::string& category, const std::string& action, const std::string& label) {
    record(kService, "logEvent", Json::array({category, action, label}));
}
void logScreenName(const std::string& name) {
    record(kService, "logScreenName", Json::array({name}));
}
}  // namespace google

namespace firebase {
constexpr const char* kService = "firebaseAnalytics";
void init() {
    record(kService, "init", Json::array());
}
void setDebugMode(bool on) {
    record(kService, "setDebugMode", Json::array({on}));
}
void logEvent(const std::string& name, const Json& params) {
    record(kService, "logEvent", Json::array({name, params}));
}
void logError(const std::string& text) {
    record(kService, "logError", Json::array({text}));
}
void setCurrentScreen(const std::string& name) {
    record(kService, "setCurrentScreen", Json::array({name}));
}
}  // namespace firebase

namespace gameanalytics {
constexpr const char* kService = "gameanalytics";
void set(const std::string& flag, const Json& value) {
    record(kService, flag, Json::array({value}));
}
// The secret key never goes into the trace: it is recorded only as present or empty.
void init(const std::string& game_key, const std::string& secret_key, const std::string& build) {
    record(kService, "init", Json::array({game_key, secret_key.empty() ? "" : "(secret)", build}));
}
void newEvent(const std::string& category, const Json& params) {
    record(kService, "newEvent", Json::array({category, params}));
}
}  // namespace gameanalytics

}  // namespace platform::analytics
