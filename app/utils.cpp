#include "app/utils.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/console.hpp"
#include "app/database.hpp"
#include "app/frame.hpp"
#include "app/settings.hpp"
#include "platform/display.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_analytics.hpp"
#include "platform/storage.hpp"

namespace utils {

namespace {

State& state() {
    return frame::state().utils;
}

void debug(const std::string& text) {
    settings::debug_line("UTILS", text);
}

bool missing(const Json& v) {
    return v.is_null();
}

// The last byte of a whole UTF-8 character within `limit` bytes.
size_t utf8_cut(const std::string& s, size_t limit) {
    if (s.size() <= limit) return s.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

void print_lines(const Json& value, const std::string& indent) {
    for (auto& [k, v] : value.items()) {
        if (v.is_structured()) {
            platform::log(indent + "[" + k + "] => {");
            print_lines(v, indent + "    ");
            platform::log(indent + "}");
        } else {
            platform::log(indent + "[" + k + "] => " + text_of(v));
        }
    }
}

bool error_listener(const platform::ErrorEvent& e) {
    logEvent("errors", "errorMessage: " + e.message, "stackTrace: " + e.stack);
    if (!settings::is_true("debug")) return true;
    State& s = state();
    const platform::Color red{1, 0, 0, 1};
    console::print("-- RUNTIME ERROR ( " + std::to_string(s.error_counter) +
                       " ) -------------------------------------------",
                   red);
    console::print(e.message, red);
    console::print(e.stack, red);
    console::print("---------------------------------------------------------------", red);
    if (s.error_counter < 0) return false;
    --s.error_counter;
    return true;
}

void on_rate_answer(const platform::native::AlertAnswer& answer) {
    if (answer.cancelled) return;
    if (answer.index == 1) {
        platform::native::open_url(settings::text("ReviewURL"));
        database::setRateDialog(2, platform::epoch_seconds());
    } else if (answer.index == 2) {
        database::setRateDialog(1, platform::epoch_seconds());
    }
}

// The first-run trigger: fires once per installation, once the app is older than `rate_after_first_run`.
bool first_run_trigger() {
    Json& session = state().session;
    if (!settings::has("rate_after_first_run")) return false;
    if (session.contains("first_day_rate") && session["first_day_rate"] == 1) return false;
    int64_t now = platform::epoch_seconds();
    int64_t first = session.contains("first_run") && session["first_run"].is_number()
                        ? static_cast<int64_t>(session["first_run"].get<double>())
                        : now;
    if (static_cast<double>(now - first) <= settings::number("rate_after_first_run", 0)) return false;
    session["first_day_rate"] = 1;
    saveSession();
    return true;
}

}  // namespace

// ---- files --------------------------------------------------------------------------------------------

bool saveTable(const Json& table, const std::string& file_name) {
    bool ok = platform::storage::write_json(file_name, platform::Dir::Documents, table);
    if (!ok) debug("could not write " + file_name);
    return ok;
}

std::optional<Json> loadTable(const std::string& file_name, platform::Dir dir) {
    return platform::storage::read_json(file_name, dir);
}

bool fileExists(const std::string& file_name, platform::Dir dir) {
    if (file_name.empty()) throw std::invalid_argument("fileName is missing");
    return platform::storage::exists(file_name, dir);
}

const Json& session() {
    return state().session;
}

void set_session_value(const std::string& key, const Json& value) {
    state().session[key] = value;
}

void saveSession() {
    saveTable(state().session, settings::text("session_data_file", "session.dat"));
}

// ---- layout ---------------------------------------------------------------------------------------------

double calcY(double y) {
    double out = y + platform::display::metrics().screenOriginY;
    if (settings::is_true("showAds")) out += settings::number("ads_offset", 50);
    return out;
}

double calcYCenter(double y) {
    double out = y + platform::display::metrics().screenOriginY;
    return settings::is_true("showAds") ? out + 25 : out;
}

double calcYBottom(double y) {
    return y - platform::display::metrics().screenOriginY;
}

double pixel_scale() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10f", 1.0 / platform::display::metrics().contentScale);
    return std::strtod(buf, nullptr);
}

Suffix getSuffix() {
    double scale = pixel_scale();
    if (scale >= 1.75) return {"-hd", 0.5, scale};
    return {"", 1, scale};
}

std::string get_sfx_suffix() {
    return settings::text("targetPlatform") == "itunes" ? ".caf" : ".ogg";
}

// ---- analytics --------------------------------------------------------------------------------------------

bool init_google_analytics() {
    if (!settings::is_true("showAds") || settings::text("gaId").empty() ||
        !settings::is_true("google_analytics"))
        return false;
    debug("init_google_analytics");
    platform::analytics::google::init(settings::text("appName"), settings::text("gaId"));
    state().google_started = true;
    return true;
}

bool init_firebase_analytics() {
    if (!settings::is_true("showAds") || !settings::is_true("google_firebase")) return false;
    debug("init_firebase");
    bool simulator = platform::runtime().config().device.environment == "simulator";
    if (simulator || !settings::is_true("nativeExtensions")) return true;
    platform::analytics::firebase::init();
    platform::analytics::firebase::setDebugMode(settings::is_true("debug"));
    state().firebase_started = true;
    return true;
}

std::string firebase_prep_string(const Json& value, size_t limit) {
    std::string s = text_of(value);
    for (char& c : s)
        if (c == '\n') c = ' ';
    s = s.substr(0, utf8_cut(s, limit));
    debug("firebase_prep_string: " + s);
    return s;
}

bool logEvent(const Json& category, const Json& action, const Json& label) {
    if (!settings::is_true("showAds") || missing(category) || missing(action)) return false;
    debug("logEvent analytics category : " + text_of(category) + " " + text_of(action) + " " +
          text_of(label));
    State& s = state();
    if (s.google_started)
        platform::analytics::google::logEvent(text_of(category), text_of(action), text_of(label));
    if (action.is_structured()) print_r(action, "## logEvent: " + text_of(category));
    if (!s.firebase_started) return true;
    if (text_of(category) == "errors") {
        std::string text = text_of(action);
        if (!missing(label)) text += " " + text_of(label);
        platform::analytics::firebase::logError(text);
    } else if (action.is_object()) {
        Json params = Json::object();
        for (auto& [k, v] : action.items())
            params[firebase_prep_string(k, 40)] =
                (v.is_number() || v.is_boolean()) ? v : Json(firebase_prep_string(v, 100));
        platform::analytics::firebase::logEvent(text_of(category), params);
    } else {
        Json params = Json::object();
        params[firebase_prep_string(action, 40)] =
            missing(label) ? "not_set" : firebase_prep_string(label, 100);
        platform::analytics::firebase::logEvent(text_of(category), params);
    }
    return true;
}

bool logScreen(const Json& name) {
    if (!settings::is_true("showAds") || missing(name)) return false;
    debug("logScreen analytics screen_name : " + text_of(name));
    if (state().google_started) platform::analytics::google::logScreenName(text_of(name));
    if (state().firebase_started) platform::analytics::firebase::setCurrentScreen(text_of(name));
    return true;
}

void init_gameanalytics(const std::string& scene_manager) {
    std::string game_key = settings::text("gameanalytics_game_key");
    std::string secret_key = settings::text("gameanalytics_secret_key");
    if (game_key.empty() || secret_key.empty()) return;
    namespace ga = platform::analytics::gameanalytics;
    ga::set("isDebug", settings::is_true("debug"));
    ga::set("runInSimulator", true);
    ga::set("useComposer", scene_manager == "composer");
    ga::set("useStoryboard", scene_manager != "composer");
    ga::set("submitSystemInfo", true);
    ga::set("submitUnhandledErrors", true);
    if (settings::text("targetPlatform") == "itunes" &&
        settings::is_true("ios_use_vendor_identifier_for_gameanalytics"))
        ga::set("useVendorIdentifier", true);
    ga::init(game_key, secret_key, settings::text("app_version"));
    state().gameanalytics_started = true;
}

bool log(const Json& event, const std::string& category) {
    if (!state().gameanalytics_started) return false;
    if (!event.is_object() || !event.contains("event_id")) return false;
    platform::analytics::gameanalytics::newEvent(category.empty() ? "design" : category, event);
    return true;
}

// ---- the rate prompt --------------------------------------------------------------------------------

bool showRateDialog() {
    return state().show_rate_dialog;
}

void set_show_rate_dialog(bool show) {
    state().show_rate_dialog = show;
}

bool rateDialog() {
    database::new_();
    if (!state().show_rate_dialog || !settings::is_true("rateDialog")) return false;
    database::RateState rate = database::getRateDialog();
    bool fired = first_run_trigger();
    int64_t now = platform::epoch_seconds();
    bool waited = static_cast<double>(rate.date) + 86400 * settings::number("rate_after_days", 1) <=
                  static_cast<double>(now);
    if (rate.choice != 1 || !(waited || fired)) return false;
    platform::native::show_alert(settings::text("rate_dialog_title"), settings::text("rate_dialog_message"),
                                 {"Rate", "Remind me later"}, on_rate_answer);
    return true;
}

// ---- the error handler --------------------------------------------------------------------------------

void handleErrors(bool remove) {
    if (!console::loaded()) {
        console::load();
        console::Options options;
        options.font_size = 6;
        console::start(options);
    }
    State& s = state();
    if (remove) {
        if (s.error_listener) platform::remove_error_listener(*s.error_listener);
        s.error_listener.reset();
    } else if (!s.error_listener) {
        s.error_listener = platform::add_error_listener(error_listener);
    }
}

int error_counter() {
    return state().error_counter;
}

// ---- general helpers ---------------------------------------------------------------------------------

bool print_r(const Json& value, const std::string& prefix) {
    if (!settings::is_true("debug")) return false;
    std::string indent = prefix.empty() ? "" : prefix + "    ";
    if (!value.is_structured())
        platform::log(prefix + text_of(value));
    else
        print_lines(value, indent);
    return true;
}

Json copy_table(const Json& value) {
    return value;  // a JSON value is copied whole, nested tables included
}

Json merge_tables(const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object()) return nullptr;
    Json out = copy_table(a);
    for (auto& [k, v] : b.items()) out[k] = v;
    return out;
}

std::vector<double> rgb2unit(const std::vector<double>& colour) {
    std::vector<double> out(4, 1.0);
    for (size_t i = 0; i < colour.size() && i < 4; ++i) out[i] = colour[i] / 255.0;
    return out;
}

bool testNetworkConnection() {
    return true;
}

Point random_point_on_line(Point a, Point b, int steps) {
    double t = static_cast<double>(platform::random().range(0, steps)) / steps;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

std::string formatTime(int64_t seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

int get_timezone() {
    return platform::utc_offset_seconds();
}

std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

std::string text_of(const Json& value) {
    if (value.is_null()) return "nil";
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return number_text(value.get<double>());
    return value.dump();
}

}  // namespace utils
