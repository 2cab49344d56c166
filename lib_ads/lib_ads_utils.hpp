// The shared ad helpers: the ad analytics call, the store-family switch, the consent flags, the test-device
// lists and the advertising id with its file "adid.json". One `Utils` lives in the ad library for a run and
// is lent to every adapter; nothing here outlives the library.
#pragma once

#include <optional>
#include <string>

#include "platform/core.hpp"

namespace lib_ads_utils {

using platform::Json;

inline constexpr const char* ADID_FILENAME = "adid.json";

// Reads a number or a numeric text as its number; anything else is none.
std::optional<double> number_of(const Json& value);
// The text form of a text or a number ("1" for 1 and "1"); empty for anything else.
std::string text_form(const Json& value);
// Present and not false: how the ad-settings document marks a field as given.
bool given(const Json& object, const char* key);
// A field that is a text, else empty.
std::string text_field(const Json& object, const char* key);
// A field that is a non-empty text, else `fallback` (a banner's "top" edge, its "small" size).
std::string text_or(const Json& object, const char* key, const char* fallback);

class Utils {
  public:
    // Reads the settings as they stand now: the target, `debug`, `gdpr_request`, `lib_ads_logging_disabled`.
    Utils();

    // One analytics event (category, action, label) unless logging is off or either of the first two lacks.
    void log(const Json& event) const;
    // The test devices of a store (the current target when empty); "amazon" shares "play"'s; null otherwise.
    Json get_test_devices(const std::string& store = "") const;
    // The saved id, when "adid.json" holds an object whose `adid` is a non-empty text; none otherwise.
    std::optional<std::string> load_adid();
    // Writes "adid.json" and keeps the id; an empty id changes nothing.
    void save_adid(const std::string& id, bool is_uuid = false);

    const std::optional<std::string>& ADID() const { return adid_; }
    bool use_android_plugins() const { return use_android_plugins_; }
    bool gdpr_request() const { return gdpr_request_; }
    void set_gdpr_request(bool on) { gdpr_request_ = on; }
    bool gdpr_consent() const { return false; }

  private:
    std::optional<std::string> adid_;
    bool use_android_plugins_ = false;
    bool gdpr_request_ = false;
    bool logging_disabled_ = false;
};

}  // namespace lib_ads_utils
