// The shared helpers: JSON table files and the session record, layout helpers, analytics, the rate prompt,
// the unhandled-error handler and small general helpers. What they keep (the session, the rate flag, the
// error handler, the analytics services started) lives for a run, in the app's frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/core.hpp"

namespace utils {

using platform::Json;

// The helpers' part of the frame.
struct State {
    Json session = Json::object();
    bool show_rate_dialog = false;
    int error_counter = 9;
    std::optional<platform::ListenerId> error_listener;
    bool google_started = false;
    bool firebase_started = false;
    bool gameanalytics_started = false;
};

// ---- JSON table files and the session --------------------------------------------------------------------
bool saveTable(const Json& table, const std::string& file_name);
std::optional<Json> loadTable(const std::string& file_name, platform::Dir dir = platform::Dir::Documents);
// Raises "fileName is missing" for an empty name.
bool fileExists(const std::string& file_name, platform::Dir dir = platform::Dir::Documents);
// The persistent record {music, first_run, first_day_rate}, written whole by `saveSession`.
const Json& session();
void set_session_value(const std::string& key, const Json& value);
void saveSession();

// ---- layout
// ------------------------------------------------------------------------------------------------
double calcY(double y);
double calcYCenter(double y);
double calcYBottom(double y);
struct Suffix {
    std::string suffix;   // "" or "-hd"
    double sizeMultiply;  // 1 or 0.5
    double scale;         // device pixels per content unit
};
Suffix getSuffix();
std::string get_sfx_suffix();
// Device pixels per content unit, rounded to 10 decimal places.
double pixel_scale();

// ---- analytics -------------------------------------------------------------------------------------------
// A missing argument is null.
bool init_google_analytics();
bool init_firebase_analytics();
bool logEvent(const Json& category, const Json& action, const Json& label = nullptr);
bool logScreen(const Json& name);
void init_gameanalytics(const std::string& scene_manager);
bool log(const Json& event, const std::string& category = "design");
// A text is a log line, not an event: inside namespace utils `log("text")` must not become one silently.
bool log(const char* text, const std::string& category = "design") = delete;
bool log(const std::string& text, const std::string& category = "design") = delete;
bool log(std::string_view text, const std::string& category = "design") = delete;
// The text sent to Firebase: line feeds as blanks, cut to whole characters within `limit` bytes.
std::string firebase_prep_string(const Json& value, size_t limit);

// ---- the rate prompt ----------------------------------------------------------------------------------
// Set by the title scene each time it is left.
bool showRateDialog();
void set_show_rate_dialog(bool show);
bool rateDialog();

// ---- the unhandled-error handler ----------------------------------------------------------------------
void handleErrors(bool remove = false);
// The errors a debug build still swallows.
int error_counter();

// ---- general helpers ------------------------------------------------------------------------------------
// Debug builds only; false otherwise.
bool print_r(const Json& value, const std::string& prefix = "");
Json copy_table(const Json& value);
Json merge_tables(const Json& a, const Json& b);
std::vector<double> rgb2unit(const std::vector<double>& colour);
bool testNetworkConnection();
struct Point {
    double x = 0, y = 0;
};
Point random_point_on_line(Point a, Point b, int steps = 100);
std::string formatTime(int64_t seconds);
int get_timezone();
// A number as the log shows it: up to 14 significant digits, whole numbers without a point.
std::string number_text(double v);
// The text of a value: texts as they are, numbers and booleans as the log shows them, null as "nil".
std::string text_of(const Json& value);

}  // namespace utils
