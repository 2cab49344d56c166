// The shared helpers: JSON table files and the session record, layout helpers, analytics, the rate prompt,
// the unhandled-error handler, small general helpers and the developer tools. What they keep (the session,
// the rate flag, the error handler, the analytics services started, what the tools show) lives for a run,
// in the app's frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/core.hpp"
#include "platform/display.hpp"

namespace utils {

using platform::Json;

// What the developer tools show and keep running.
struct DevTools {
    platform::ObjectPtr ad;  // the banner placeholder of `simulateAds`
    double mem_high = 0, tex_high = 0;
    std::optional<platform::ListenerId> monitor_listener;
    platform::GroupPtr mem_panel;
    std::optional<platform::ListenerId> panel_listener;
    platform::TextPtr loading;
    platform::ObjectPtr screenshot_strip;
    int screenshots = 0;  // taken this run
    std::vector<platform::TextPtr> coords;
    std::vector<platform::ListenerId> polygon_listeners;  // app-wide touch listeners
};

// The helpers' part of the frame.
struct State {
    Json session = Json::object();
    bool show_rate_dialog = false;
    int error_counter = 9;
    std::optional<platform::ListenerId> error_listener;
    bool google_started = false;
    bool firebase_started = false;
    bool gameanalytics_started = false;
    DevTools tools;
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

// ---- developer tools (nothing in the game calls them) ---------------------------------------------------
// Replaces the banner placeholder: shown only while the settings `simulateAds` and `showAds` are both true, a
// black bar the visible width across when `plain`, else the banner image; null when not shown.
platform::ObjectPtr simulateAds(platform::TouchListener listener = nullptr, bool plain = false);
void removeSimulateAds();
platform::ObjectPtr ad();
// Lines every dx and dy (20 when not positive) over the visible area, at most 100 of each, labelled.
platform::GroupPtr grid(double dx = 20, double dy = 20);
// The 480 x 320 outline centred on the content area.
platform::RectPtr safe_frame();
// Measures memory, keeps the highest values, writes the line to the log and returns it; a text prefix
// leads it.
std::string memUsage(const Json& prefix = nullptr);
// Adds `memUsage` to every frame (once however often it is called), or removes it.
void monitorMem(bool stop = false);
bool monitoring_mem();
// Replaces the memory panel and its per-frame update, or with stop removes both.
void displayMemUsage(bool stop = false);
platform::GroupPtr mem_panel();
// "Loading..." at the content centre, or nothing.
void show_loading(bool flag);
platform::TextPtr loading_text();
// The strip across the top that saves "shots_android_N.jpg" at each touch: 1 the screen, 2 the current
// scene's view, 3 the stage.
platform::ObjectPtr screenshotButton(int mode = 1);
// Debug builds only: the object can be dragged and shows its coordinates.
void show_coords(const platform::ObjectPtr& object);
platform::LinePtr draw_outline(const std::vector<double>& flat, const platform::GroupPtr& parent = nullptr);
std::vector<double> polygon2outline(const std::vector<Point>& points);
std::vector<Point> outline2polygon(const std::vector<double>& flat);
struct PolygonOptions {
    platform::Color color{1, 0, 0, 1};
    platform::GroupPtr group;  // the points are taken in its coordinates and the line drawn in it
    bool terminal = false;     // print the points after each one
    std::string filename;      // save the flat list as filename + ".json" after each point
};
// Adds a point at the end of every touch that nothing else took; returns the app-wide listener.
platform::ListenerId create_polygon(const PolygonOptions& options = {});
void list_timers();
// Writes each animation of a skeleton document of the resource directory as prefix + name + ".json", and
// with `output` the document without them; returns the animations written.
int spine_export_animations(const std::string& file, const std::string& prefix,
                            const std::string& output = "");
// Whether the object lies wholly outside the visible area.
bool off_screen(const platform::DisplayObject& object);
// Takes back what the tools put on the stage and registered on the platform (the frame's reset).
void release_tools(DevTools& tools);

}  // namespace utils
