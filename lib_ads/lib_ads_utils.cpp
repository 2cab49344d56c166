/*
 * Reads loosely typed settings fields and keeps the ad state that adapters share. The free
 * functions take a JSON value that may be missing or of another type and answer with none, an
 * empty text or a fallback. `Utils` reads its switches once when built; the advertising id is
 * loaded from or saved to its file and then kept in memory.
 */
#include "lib_ads/lib_ads_utils.hpp"

#include <charconv>

#include "app/settings.hpp"
#include "app/utils.hpp"

namespace lib_ads_utils {

// Blanks around the text are allowed but nothing else is: " 12 " gives 12, while "12px" gives none
// because the parse stops before the last character. A text of blanks alone gives none.
std::optional<double> number_of(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    size_t start = s.find_first_not_of(" \t");
    size_t end = s.find_last_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    double out = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, out);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return out;
}

std::string text_form(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number()) return utils::number_text(value.get<double>());
    return "";
}

bool given(const Json& object, const char* key) {
    auto it = object.find(key);
    // Zero and an empty text count as given; only a missing key, null and false do not.
    return it != object.end() && !it->is_null() && *it != Json(false);
}

std::string text_field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string text_or(const Json& object, const char* key, const char* fallback) {
    std::string text = object.is_object() ? text_field(object, key) : "";
    return text.empty() ? fallback : text;
}

Utils::Utils() {
    std::string target = settings::text("targetPlatform");
    use_android_plugins_ = target == "play" || target == "amazon";
    // The setting counts only in a debug build; `LibAdsV2::parse_settings` later replaces the
    // value with the document's `eu` flag.
    gdpr_request_ = settings::is_true("debug") && settings::is_true("gdpr_request");
    logging_disabled_ = settings::is_true("lib_ads_logging_disabled");
}

void Utils::log(const Json& event) const {
    if (logging_disabled_ || !event.is_object()) return;
    if (!given(event, "category") || !given(event, "action")) return;
    // A missing label is passed as null.
    utils::logEvent(event["category"], event["action"], event.value("label", Json()));
}

Json Utils::get_test_devices(const std::string& store) const {
    std::string key = store.empty() ? settings::text("targetPlatform") : store;
    if (key == "amazon") key = "play";
    const Json& lists = settings::ad_accounts()["test_devices"];
    auto it = lists.find(key);
    return it != lists.end() ? *it : Json();
}

std::optional<std::string> Utils::load_adid() {
    std::optional<Json> file = utils::loadTable(ADID_FILENAME);
    if (!file || !file->is_object()) return std::nullopt;
    std::string id = text_field(*file, "adid");
    // A failed load returns before `adid_` is touched, so an id already in memory stays.
    if (id.empty()) return std::nullopt;
    adid_ = id;
    return id;
}

void Utils::save_adid(const std::string& id, bool is_uuid) {
    if (id.empty()) return;
    utils::saveTable(Json{{"adid", id}, {"uuid", is_uuid}}, ADID_FILENAME);
    adid_ = id;
}

}  // namespace lib_ads_utils
