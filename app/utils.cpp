/*
 * Gives the rest of the app its shared helpers: JSON files and the session record, layout offsets,
 * analytics, the rate prompt, error reporting, value printing and on-screen developer tools. Much
 * of it reads the settings table, which must be installed first. What outlives a call is kept in
 * the frame's utils state: the session, the flags that say which analytics service has started,
 * the error listener, and the tools' objects and listener ids. The analytics init functions set
 * those flags and the logging functions test them, while release_tools() takes down what the tools
 * put up.
 */
#include "app/utils.hpp"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/console.hpp"
#include "app/database.hpp"
#include "app/fps.hpp"
#include "app/frame.hpp"
#include "app/settings.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_analytics.hpp"
#include "platform/native_device.hpp"
#include "platform/storage.hpp"

namespace utils {

namespace {

State& state() {
    return frame::state().utils;
}

void debug(const std::string& text) {
    settings::debug_line("UTILS", text);
}

// Null stands for an argument that was not given; an empty string or a 0 counts as given.
bool missing(const Json& v) {
    return v.is_null();
}

// The last byte of a whole UTF-8 character within `limit` bytes.
size_t utf8_cut(const std::string& s, size_t limit) {
    if (s.size() <= limit) return s.size();
    // s[cut] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), the cut
    // falls inside a character and moves back to that character's first byte, leaving the whole
    // character out. With limit 4 and "abc" followed by a two-byte letter, s[4] is a continuation
    // byte, so the cut becomes 3 and "abc" remains.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// Goes down into nested objects and arrays, four spaces deeper at each level; array elements are
// listed under their index.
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

// Reports the error to analytics first, under the category that logEvent() treats as an error, and
// then prints it on the console in debug builds only. There the counter runs down: from 1, two
// errors return true and leave it at -1, and later ones are still printed but return false.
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

// The indexes follow the button order given in rateDialog(): 1 is "Rate", 2 is "Remind me later".
// Storing choice 2 ends the prompt, as rateDialog() asks only while the choice is 1; storing 1
// with the present time starts the wait again. A cancelled alert stores nothing.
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
    // A missing or unusable stamp counts as now, which makes the age 0.
    int64_t first = platform::whole_seconds(session.value("first_run", Json())).value_or(now);
    // The age must exceed the setting: with 3600, an age of 3600 seconds does not fire and 3601
    // does.
    if (static_cast<double>(now - first) <= settings::number("rate_after_first_run", 0)) return false;
    // Marked and saved before the answer goes back, so a restart cannot fire the trigger a second
    // time.
    session["first_day_rate"] = 1;
    saveSession();
    return true;
}

}  // namespace

// ---- files --------------------------------------------------------------------------------------------

bool saveTable(const Json& table, const std::string& file_name) {
    // Writes to the documents directory. A failure is returned and noted on a debug line, not
    // thrown, so a caller that must know has to test the result.
    bool ok = platform::storage::write_json(file_name, platform::Dir::Documents, table);
    if (!ok) debug("could not write " + file_name);
    return ok;
}

std::optional<Json> loadTable(const std::string& file_name, platform::Dir dir) {
    return platform::storage::read_json(file_name, dir);
}

bool fileExists(const std::string& file_name, platform::Dir dir) {
    // An empty name is a caller's mistake and throws, unlike a file that is merely absent, which
    // gives false.
    if (file_name.empty()) throw std::invalid_argument("fileName is missing");
    return platform::storage::exists(file_name, dir);
}

const Json& session() {
    return state().session;
}

// Changes the record in memory only; it reaches the file with the next saveSession().
void set_session_value(const std::string& key, const Json& value) {
    state().session[key] = value;
}

void saveSession() {
    saveTable(state().session, settings::text("session_data_file", "session.dat"));
}

// ---- layout ---------------------------------------------------------------------------------------------

double calcY(double y) {
    // Moves a position measured from the content's top to the visible top, and below the banner
    // when ads are shown. With screenOriginY -20 and an offset of 50, y 10 becomes -10 without ads
    // and 40 with them.
    double out = y + platform::display::metrics().screenOriginY;
    if (settings::is_true("showAds")) out += settings::number("ads_offset", 50);
    return out;
}

// A centred object moves down by 25, half of the 50-unit banner, which keeps it in the middle of
// the space that is left.
double calcYCenter(double y) {
    double out = y + platform::display::metrics().screenOriginY;
    return settings::is_true("showAds") ? out + 25 : out;
}

// Subtracts the origin where calcY() adds it, since the lower edge moves the other way: with
// screenOriginY -20, y 320 becomes 340.
double calcYBottom(double y) {
    return y - platform::display::metrics().screenOriginY;
}

double pixel_scale() {
    char buf[64];
    // Going through text rounds the quotient to ten decimals, so tiny division errors do not reach
    // the comparison in getSuffix(). A contentScale of 0.5 gives "2.0000000000", read back as 2.
    std::snprintf(buf, sizeof buf, "%.10f", 1.0 / platform::display::metrics().contentScale);
    return std::strtod(buf, nullptr);
}

Suffix getSuffix() {
    double scale = pixel_scale();
    // The limit belongs to the larger set: a scale of 1.75 already takes "-hd" with multiplier
    // 0.5, while 1.74 takes the plain images with 1.
    if (scale >= 1.75) return {"-hd", 0.5, scale};
    return {"", 1, scale};
}

// Only "itunes" takes .caf; other targets, and an unset one, take .ogg, so the sound files must
// exist in the matching format.
std::string get_sfx_suffix() {
    return settings::text("targetPlatform") == "itunes" ? ".caf" : ".ogg";
}

// ---- analytics --------------------------------------------------------------------------------------------

bool init_google_analytics() {
    // All three settings are needed. Otherwise google_started is not set, and the log functions
    // pass this service over.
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
    // Here true means that the service is wanted, not that it runs: firebase_started stays unset
    // in the simulator or without native extensions, so later events are not sent to it.
    if (simulator || !settings::is_true("nativeExtensions")) return true;
    platform::analytics::firebase::init();
    platform::analytics::firebase::setDebugMode(settings::is_true("debug"));
    state().firebase_started = true;
    return true;
}

// Makes a name or value fit for an event parameter: line breaks become spaces, and the text is
// then cut to at most `limit` bytes, not characters, without splitting a character.
std::string firebase_prep_string(const Json& value, size_t limit) {
    std::string s = text_of(value);
    for (char& c : s)
        if (c == '\n') c = ' ';
    s = s.substr(0, utf8_cut(s, limit));
    debug("firebase_prep_string: " + s);
    return s;
}

// Sends one event to whichever services have started, and returns false without sending if ads are
// off or the category or action is null. The second service gets one of three forms: an error text
// for the category "errors", one parameter per key for an object action, or a single parameter
// named after the action with the label as its value.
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
        // Numbers and booleans keep their type, while other values become text of at most 100
        // bytes. Keys that are equal after the cut to 40 bytes share one parameter, and the later
        // one wins.
        for (auto& [k, v] : action.items())
            params[firebase_prep_string(k, 40)] =
                (v.is_number() || v.is_boolean()) ? v : Json(firebase_prep_string(v, 100));
        platform::analytics::firebase::logEvent(text_of(category), params);
    } else {
        Json params = Json::object();
        // An action without a label still needs a value: category "menu" with action "play" and a
        // null label sends "menu" with play = "not_set".
        params[firebase_prep_string(action, 40)] =
            missing(label) ? "not_set" : firebase_prep_string(label, 100);
        platform::analytics::firebase::logEvent(text_of(category), params);
    }
    return true;
}

// Follows the same gates as logEvent(): ads must be shown, the name must not be null, and each
// service is called only if its init function has started it.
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
    // Without both keys nothing is started, and log() then refuses every event because
    // gameanalytics_started stays unset.
    if (game_key.empty() || secret_key.empty()) return;
    namespace ga = platform::analytics::gameanalytics;
    // The options are set before init(), and the two scene manager options are always opposites,
    // so any name other than "composer" selects the second.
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

// Returns false, sending nothing, unless the service has started and the event is an object with
// an "event_id". An empty category is sent as "design".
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

// Shows the prompt only if it is enabled both in the state and in the settings, the stored choice
// is 1, and either the waiting time is over or the first-run trigger fires. It returns whether the
// alert was shown; the answer arrives later in on_rate_answer().
bool rateDialog() {
    database::new_();
    if (!state().show_rate_dialog || !settings::is_true("rateDialog")) return false;
    database::RateState rate = database::getRateDialog();
    // Evaluated before the choice is tested and kept in a variable, so the trigger's mark is set
    // and saved even when the wait alone would have been enough.
    bool fired = first_run_trigger();
    int64_t now = platform::epoch_seconds();
    // The setting is in days and the stamps in seconds. With one day and a stored date of 1000000,
    // the wait is over from 1086400 on.
    bool waited = static_cast<double>(rate.date) + 86400 * settings::number("rate_after_days", 1) <=
                  static_cast<double>(now);
    if (rate.choice != 1 || !(waited || fired)) return false;
    platform::native::show_alert(settings::text("rate_dialog_title"), settings::text("rate_dialog_message"),
                                 {"Rate", "Remind me later"}, on_rate_answer);
    return true;
}

// ---- the error handler --------------------------------------------------------------------------------

void handleErrors(bool remove) {
    // The console is loaded and started by the first call, even one that asks for removal, and
    // later calls leave it alone.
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
        // The kept id shows that a listener is in place, so repeated calls do not add a second
        // one, which would report each error twice.
        s.error_listener = platform::add_error_listener(error_listener);
    }
}

int error_counter() {
    return state().error_counter;
}

// ---- general helpers ---------------------------------------------------------------------------------

bool print_r(const Json& value, const std::string& prefix) {
    // Prints in debug builds only, and the result says whether it printed. For an object or array
    // the prefix goes in front of each line, followed by four spaces.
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

// Gives null if either side is not an object. Where both have a key, `b` wins with its whole
// value, and nested tables are not joined: {"n": {"p": 1}} with {"n": {"q": 2}} gives {"n": {"q":
// 2}}.
Json merge_tables(const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object()) return nullptr;
    Json out = copy_table(a);
    for (auto& [k, v] : b.items()) out[k] = v;
    return out;
}

std::vector<double> rgb2unit(const std::vector<double>& colour) {
    // The result has four parts whatever the input: missing ones stay 1, so a colour without alpha
    // is opaque, and extra ones are ignored. {255, 0, 51} becomes {1, 0, 0.2, 1}.
    std::vector<double> out(4, 1.0);
    for (size_t i = 0; i < colour.size() && i < 4; ++i) out[i] = colour[i] / 255.0;
    return out;
}

bool testNetworkConnection() {
    return true;
}

// Picks one of the evenly spaced points that divide the line into `steps` parts, so `steps` must
// be above 0. From (0, 0) to (10, 20) with 4 steps, a draw of 1 gives (2.5, 5).
Point random_point_on_line(Point a, Point b, int steps) {
    double t = static_cast<double>(platform::random().range(0, steps)) / steps;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

std::string formatTime(int64_t seconds) {
    char buf[64];
    // Hours are neither padded nor wrapped at a day: 3725 gives "1:02:05" and 90000 gives
    // "25:00:00".
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

int get_timezone() {
    return platform::utc_offset_seconds();
}

std::string number_text(double v) {
    char buf[64];
    // Fourteen significant digits hide binary rounding, and %g drops trailing zeros: 3.0 gives
    // "3", and 0.1 + 0.2 gives "0.3".
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

// Strings come out bare, without the quotes that dump() would add, and null as "nil". Whole
// numbers pass through double, so those of 15 digits or more come out rounded in exponent form.
std::string text_of(const Json& value) {
    if (value.is_null()) return "nil";
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return number_text(value.get<double>());
    return value.dump();
}

// ---- developer tools ----------------------------------------------------------------------------------

namespace {

namespace display = platform::display;
using platform::Color;
using platform::GroupPtr;
using platform::ObjectPtr;
using platform::TextPtr;

DevTools& tools() {
    return state().tools;
}

// The visible area in content units.
struct Visible {
    // The left and top edges may be negative, since the visible area can reach beyond the content
    // area on screens of another shape.
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

Visible visible() {
    const display::Metrics& m = display::metrics();
    return {m.screenOriginX, m.screenOriginY, m.viewableContentWidth, m.viewableContentHeight};
}

// A text whose top-left corner stands at (x, y).
TextPtr new_label(const GroupPtr& parent, const std::string& text, double x, double y, double size,
                  Color colour, const std::string& font = platform::kSystemFontBold) {
    display::TextOptions options;
    options.text = text;
    options.x = x;
    options.y = y;
    options.font = font;
    options.fontSize = size;
    TextPtr label = display::newText(parent, options);
    label->anchorX = 0;
    label->anchorY = 0;
    label->fill = colour;
    return label;
}

// Also drops the caller's reference, so a second call does nothing, and neither does a call on an
// empty one.
void remove_object(ObjectPtr& object) {
    if (object) object->removeSelf();
    object.reset();
}

void remove_frame_listener(std::optional<platform::ListenerId>& id) {
    if (id) platform::remove_listener(platform::kEnterFrameEvent, *id);
    id.reset();
}

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

struct Memory {
    double mem = 0, tex = 0;  // megabytes
};

// The allocator's bytes in use and the textures' bytes, in millions; the highest values are kept. Collecting
// hands freed memory back to the system first, where the allocator can.
Memory measure(bool collect) {
    if (collect) malloc_trim(0);
    struct mallinfo2 info = mallinfo2();
    // Adds the bytes in use on the heap (uordblks) to those in separately mapped blocks (hblkhd);
    // large allocations would be absent from the first figure alone.
    Memory now{static_cast<double>(info.uordblks + info.hblkhd) / 1e6,
               platform::native::device_info().texture_memory_used / 1e6};
    DevTools& t = tools();
    // The highs are kept in the shared tools state, so the log line and the panel show the same
    // peaks whichever of them measured.
    t.mem_high = std::max(t.mem_high, now.mem);
    t.tex_high = std::max(t.tex_high, now.tex);
    return now;
}

// ---- the grid

bool red_at(double coordinate, double full) {
    // Marks the content's two edges and its middle: for a width of 480 these are 0, 240 and 480.
    // The comparison is exact, so a grid step that misses the middle draws no red line there.
    return coordinate == 0 || coordinate == full || coordinate == full / 2;
}

void grid_line(const GroupPtr& grid, double x1, double y1, double x2, double y2, bool red) {
    platform::LinePtr line = display::newLine(grid, {{x1, y1}, {x2, y2}});
    line->strokeWidth = 1;
    line->stroke = red ? Color{1, 0, 0, 1} : Color{1, 1, 1, 0.5};
}

// Limits each direction on its own, so a very small step cannot flood the screen: with a step of 1
// starting at 0, the last line stands at 99.
constexpr int kMaxGridLines = 100;
const Color kRed{1, 0, 0, 1};

// ---- the memory panel

struct MemPanel {
    TextPtr mem, tex, mem_high, tex_high;
};

TextPtr panel_value(const GroupPtr& panel, double right, double y) {
    TextPtr value = new_label(panel, "", right, y, 8, {0, 1, 0, 1});
    // Replaces the left anchor set by new_label(), so the text ends at `right` and grows to the
    // left as its digits change.
    value->anchorX = 1;
    return value;
}

void update_panel(const MemPanel& panel) {
    // Comes before the highs are shown, because it may raise them. It does not collect, as this
    // runs on every frame.
    Memory now = measure(false);
    const DevTools& t = tools();
    panel.mem->setText(fixed(now.mem, 8));
    panel.tex->setText(fixed(now.tex, 6));
    panel.mem_high->setText(fixed(t.mem_high, 8));
    panel.tex_high->setText(fixed(t.tex_high, 6));
}

// The counter goes with the panel it stands in, and its update with it.
void remove_panel(DevTools& t) {
    fps::State& counter = frame::state().fps;
    // The counter is released only if it stands in this panel, so one shown elsewhere survives.
    // The test needs the panel still in place and therefore comes before its removal.
    if (t.mem_panel && counter.group && counter.group->parent() == t.mem_panel.get()) fps::release(counter);
    if (t.mem_panel) t.mem_panel->removeSelf();
    t.mem_panel.reset();
    remove_frame_listener(t.panel_listener);
}

// ---- screenshots

void take_screenshot(int mode) {
    DevTools& t = tools();
    // The number goes up before the capture, so a failed one uses up its number too.
    std::string name = "shots_android_" + std::to_string(++t.screenshots) + ".jpg";
    const platform::Dir dir = platform::Dir::Documents;
    platform::log("taking screenshot: " + name);
    bool ok = false;
    // Mode 2 captures the current scene's view and fails if there is no scene, mode 3 captures the
    // whole stage, and any other value the screen.
    if (mode == 2) {
        platform::composer::ScenePtr scene = platform::composer::current();
        ok = scene && display::capture_to_file(scene->view, name, dir);
    } else if (mode == 3) {
        ok = display::capture_to_file(display::stage(), name, dir);
    } else {
        ok = display::capture_screen_to_file(name, dir);
    }
    if (!ok) platform::log("could not save the screenshot " + name);
}

// ---- coordinates while dragging

struct CoordsDrag {
    double dx = 0, dy = 0;  // from the finger to the object's position
};

// Touches arrive in content coordinates, while an object's x and y are measured in its parent.
// Without a parent the content coordinates are used as they are.
void to_parent(const platform::DisplayObject& object, double cx, double cy, double& x, double& y) {
    x = cx;
    y = cy;
    if (object.parent()) object.parent()->contentToLocal(cx, cy, x, y);
}

void show_coords_texts() {
    DevTools& t = tools();
    // The earlier texts go first, so repeated drags leave one set of three on the screen.
    for (TextPtr& text : t.coords) text->removeSelf();
    const Color blue{0, 0, 1, 1};
    t.coords = {new_label(nullptr, "", 350, 50, 8, blue, platform::kSystemFont),
                new_label(nullptr, "", 350, 60, 8, blue, platform::kSystemFont),
                new_label(nullptr, "", 350, 70, 8, blue, platform::kSystemFont)};
}

void update_coords_texts(const platform::DisplayObject& object) {
    DevTools& t = tools();
    // The texts may be absent, for example when release_tools() has cleared them in the middle of
    // a drag.
    if (t.coords.size() != 3) return;
    t.coords[0]->setText("id: " + object.name);
    t.coords[1]->setText("x: " + number_text(object.x));
    t.coords[2]->setText("y: " + number_text(object.y));
}

bool drag_with_coords(platform::DisplayObject& object, const platform::TouchEvent& e) {
    double x = 0, y = 0;
    to_parent(object, e.x, e.y, x, y);
    CoordsDrag& drag = object.userData<CoordsDrag>();
    if (e.phase == "began") {
        platform::input::set_focus(object.shared_from_this(), e.id);
        // Keeps the distance from finger to object, so the object does not jump to the finger.
        // Touched at 110 with its x at 100, it gets dx -10, and a finger at 150 then puts it at
        // 140.
        drag = {object.x - x, object.y - y};
        show_coords_texts();
    } else if (e.phase == "moved") {
        object.x = x + drag.dx;
        object.y = y + drag.dy;
    } else {
        // Any phase other than "began" and "moved" ends the drag, so a cancelled touch gives the
        // focus back as well.
        platform::input::set_focus(nullptr, e.id);
        platform::log("coords: x = " + number_text(object.x) + ", y = " + number_text(object.y));
    }
    update_coords_texts(object);
    return true;
}

// ---- polygons

struct PolygonDraw {
    Color color;
    // Held weakly, so that drawing does not keep the group alive after its owner has let it go.
    std::weak_ptr<platform::Group> group;
    // Tells a group that is gone from one that was never given, as lock() gives null for both. In
    // the first case points are ignored; in the second they stay in content coordinates.
    bool in_group = false;
    bool terminal = false;
    std::string filename;
    std::vector<Point> points;
    platform::LinePtr line;
};

void add_polygon_point(PolygonDraw& draw, const platform::TouchEvent& e) {
    GroupPtr group = draw.group.lock();
    if (draw.in_group && (!group || group->removed())) return;
    Point p{e.x, e.y};
    if (group) group->contentToLocal(e.x, e.y, p.x, p.y);
    draw.points.push_back(p);
    // One point makes no line, so the line is created with the second and extended from the third
    // on.
    if (draw.points.size() == 2) {
        draw.line = display::newLine(group, {{draw.points[0].x, draw.points[0].y}, {p.x, p.y}});
        draw.line->stroke = draw.color;
    } else if (draw.line) {
        // Further points are added relative to the line's own position: with the line at (10, 10),
        // a point at (15, 30) is appended as (5, 20).
        draw.line->append(p.x - draw.line->x, p.y - draw.line->y);
    }
    if (draw.terminal) {
        Json points = Json::array();
        for (const Point& q : draw.points) points.push_back({{"x", q.x}, {"y", q.y}});
        print_r(points);
    }
    // The whole outline is written again after each point, so the file is complete up to the last
    // touch without a closing step.
    if (!draw.filename.empty()) saveTable(Json(polygon2outline(draw.points)), draw.filename + ".json");
}

// ---- skeleton documents

// An animation's name becomes part of a file name: it must name a file in the documents directory itself.
bool file_name_part(const std::string& name) {
    // Rejects an empty name, either kind of slash, and ".." anywhere: "walk/run" and "a..b" fail,
    // while "run.fast" passes.
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

ObjectPtr simulateAds(platform::TouchListener listener, bool plain) {
    // The previous placeholder goes before the settings are tested, so a call with simulation off
    // clears the banner and returns null.
    removeSimulateAds();
    if (!settings::is_true("simulateAds") || !settings::is_true("showAds")) return nullptr;
    Visible v = visible();
    ObjectPtr placeholder;
    if (plain) {
        platform::RectPtr bar = display::newRect(nullptr, v.left + v.width / 2, v.top + 25, v.width, 50);
        bar->setFillColor(0, 0, 0);
        placeholder = bar;
    } else {
        platform::ImagePtr banner = display::newImageRect(nullptr, "zorbil_banner-vertical.png", 360, 50);
        banner->x = v.left + v.width / 2;
        banner->y = v.top + 25;
        placeholder = banner;
    }
    if (listener) placeholder->addTouchListener(std::move(listener));
    tools().ad = placeholder;
    return placeholder;
}

void removeSimulateAds() {
    remove_object(tools().ad);
}

ObjectPtr ad() {
    return tools().ad;
}

GroupPtr grid(double dx, double dy) {
    // Written as a negated comparison so that NaN falls back to 20 too, along with zero and
    // negative steps.
    if (!(dx > 0)) dx = 20;
    if (!(dy > 0)) dy = 20;
    const display::Metrics& m = display::metrics();
    Visible v = visible();
    GroupPtr grid = display::newGroup();
    // Starts at the first multiple of the step inside the visible area, which keeps the lines on
    // round content coordinates: with a left edge of -44 and a step of 20, ceil(-2.2) is -2 and
    // the first line stands at -40.
    double first_x = std::ceil(v.left / dx) * dx;
    for (int i = 0; i < kMaxGridLines && first_x + i * dx <= v.right(); ++i) {
        double x = first_x + i * dx;
        grid_line(grid, x, v.top, x, v.bottom(), red_at(x, m.contentWidth));
        new_label(grid, number_text(x), x + 1, v.top + 1, 6, kRed);
    }
    double first_y = std::ceil(v.top / dy) * dy;
    for (int i = 0; i < kMaxGridLines && first_y + i * dy <= v.bottom(); ++i) {
        double y = first_y + i * dy;
        grid_line(grid, v.left, y, v.right(), y, red_at(y, m.contentHeight));
        new_label(grid, number_text(y), v.left + 1, y + 1, 6, kRed);
    }
    return grid;
}

platform::RectPtr safe_frame() {
    const display::Metrics& m = display::metrics();
    platform::RectPtr frame = display::newRect(nullptr, m.contentCenterX, m.contentCenterY, 480, 320);
    // The fill is fully transparent, so only the blue outline of the centred 480 by 320 area is
    // seen.
    frame->setFillColor(0, 0, 0, 0);
    frame->setStrokeColor(0, 0, 1);
    frame->strokeWidth = 1;
    return frame;
}

std::string memUsage(const Json& prefix) {
    // Collects before measuring, so memory that is already free is handed back first;
    // update_panel() skips this step.
    Memory now = measure(true);
    const DevTools& t = tools();
    // A prefix that is not a string is left out, not turned into text.
    std::string text = (prefix.is_string() ? prefix.get<std::string>() : "") + "| MEM: " + fixed(now.mem, 8) +
                       " - high: " + fixed(t.mem_high, 8) + " | TEX: " + fixed(now.tex, 6) +
                       " - high: " + fixed(t.tex_high, 6) + " |";
    platform::log(text);
    return text;
}

void monitorMem(bool stop) {
    DevTools& t = tools();
    if (stop) {
        remove_frame_listener(t.monitor_listener);
        return;
    }
    // A monitor that is already running is left alone; a second listener would log each frame
    // twice, and only one id could be kept to remove it.
    if (t.monitor_listener) return;
    t.monitor_listener = platform::add_listener(platform::kEnterFrameEvent, [](const Json&) {
        memUsage();
        return false;
    });
}

bool monitoring_mem() {
    return tools().monitor_listener.has_value();
}

void displayMemUsage(bool stop) {
    DevTools& t = tools();
    // Any earlier panel is taken down first, so calling again rebuilds it and `stop` needs nothing
    // more.
    remove_panel(t);
    if (stop) return;
    Visible v = visible();
    GroupPtr panel = display::newGroup();
    panel->x = v.left;
    panel->y = v.top;
    platform::RectPtr bar = display::newRect(panel, v.width / 2, 13, v.width, 26);
    bar->setFillColor(0, 0, 0, 0.5);
    const Color green{0, 1, 0, 1};
    new_label(panel, "MEM: ", 0, 2, 8, green);
    new_label(panel, "TEX: ", 0, 12, 8, green);
    new_label(panel, "high: ", 100, 2, 8, green);
    new_label(panel, "high: ", 100, 12, 8, green);
    MemPanel values{panel_value(panel, 90, 2), panel_value(panel, 90, 12), panel_value(panel, 190, 2),
                    panel_value(panel, 190, 12)};
    // Fills in the values at once, so the panel is not empty until the next frame.
    update_panel(values);
    GroupPtr counter = fps::PerformanceOutput::new_();
    // Placing the counter inside the panel makes the panel its parent, which is what
    // remove_panel() looks for before releasing it.
    panel->insert(counter);
    counter->x = 230;
    counter->y = 0;
    t.mem_panel = panel;
    // The update holds the texts weakly: it does nothing once the panel is gone.
    std::weak_ptr<platform::Text> mem = values.mem, tex = values.tex, mem_high = values.mem_high,
                                  tex_high = values.tex_high;
    t.panel_listener = platform::add_listener(platform::kEnterFrameEvent, [=](const Json&) {
        MemPanel now{mem.lock(), tex.lock(), mem_high.lock(), tex_high.lock()};
        if (now.mem && now.tex && now.mem_high && now.tex_high) update_panel(now);
        return false;
    });
}

GroupPtr mem_panel() {
    return tools().mem_panel;
}

void show_loading(bool flag) {
    DevTools& t = tools();
    // The old text is removed in both cases, so showing twice leaves one text and hiding with none
    // shown does nothing.
    if (t.loading) t.loading->removeSelf();
    t.loading.reset();
    if (!flag) return;
    const display::Metrics& m = display::metrics();
    display::TextOptions options;
    options.text = "Loading...";
    options.x = m.contentCenterX;
    options.y = m.contentCenterY;
    options.font = "FredokaOne-Regular";
    options.fontSize = 22;
    t.loading = display::newText(nullptr, options);
}

TextPtr loading_text() {
    return tools().loading;
}

ObjectPtr screenshotButton(int mode) {
    DevTools& t = tools();
    remove_object(t.screenshot_strip);
    Visible v = visible();
    platform::RectPtr strip = display::newRect(nullptr, v.left + v.width / 2, v.top + 25, v.width, 50);
    strip->setFillColor(0, 0, 0);
    strip->alpha = 0.01;
    // Returns true for every phase but captures on "began" alone, so a touch takes one picture
    // however long it lasts.
    strip->addTouchListener([mode](const platform::TouchEvent& e) {
        if (e.phase == "began") take_screenshot(mode);
        return true;
    });
    t.screenshot_strip = strip;
    return strip;
}

void show_coords(const ObjectPtr& object) {
    if (!object || !settings::is_true("debug")) return;
    // The object holds this listener, so a strong pointer captured here would form a cycle and
    // keep the object alive for good.
    std::weak_ptr<platform::DisplayObject> weak = object;
    object->addTouchListener([weak](const platform::TouchEvent& e) {
        ObjectPtr o = weak.lock();
        return o && drag_with_coords(*o, e);
    });
}

platform::LinePtr draw_outline(const std::vector<double>& flat, const GroupPtr& parent) {
    std::vector<Point> points = outline2polygon(flat);
    // A line needs two points, so an outline of fewer than four numbers gives null, which the
    // caller must be ready for.
    if (points.size() < 2) return nullptr;
    std::vector<std::pair<double, double>> pairs;
    for (const Point& p : points) pairs.emplace_back(p.x, p.y);
    return display::newLine(parent, std::move(pairs));
}

// Flattens the points to x, y, x, y, the layout that outline2polygon() reads back and
// add_polygon_point() saves.
std::vector<double> polygon2outline(const std::vector<Point>& points) {
    std::vector<double> flat;
    for (const Point& p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    return flat;
}

std::vector<Point> outline2polygon(const std::vector<double>& flat) {
    std::vector<Point> points;
    // Testing i + 1 < size() handles an empty list without an unsigned underflow and drops a last
    // number that has no partner: {1, 2, 3} gives the single point (1, 2).
    for (size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
    return points;
}

platform::ListenerId create_polygon(const PolygonOptions& options) {
    // The listener shares ownership of the drawing state, which therefore lives as long as the
    // listener does.
    auto draw = std::make_shared<PolygonDraw>();
    draw->color = options.color;
    draw->group = options.group;
    draw->in_group = options.group != nullptr;
    draw->terminal = options.terminal;
    draw->filename = options.filename;
    platform::ListenerId id = platform::input::add_runtime_listener([draw](const platform::TouchEvent& e) {
        // Only the end of a touch adds a point, so a drag counts once, where the finger lifts.
        if (e.phase == "ended") add_polygon_point(*draw, e);
        return false;
    });
    // Kept here as well as returned, so release_tools() can remove listeners that the caller did
    // not.
    tools().polygon_listeners.push_back(id);
    return id;
}

void list_timers() {
    platform::log("-----------------------------------------");
    for (const std::string& line : platform::list_timers()) platform::log(line);
    platform::log("-- TIMER LIST ---------------------------");
}

// Splits a skeleton document from the resource directory into one file per animation in the
// documents directory. It returns how many animation files were written; skipped names, failed
// writes and the `output` file are not counted.
int spine_export_animations(const std::string& file, const std::string& prefix, const std::string& output) {
    std::optional<Json> doc = loadTable(file, platform::Dir::Resource);
    if (!doc || !doc->is_object()) {
        platform::log("spine_export_animations: " + file + " is not a skeleton document; nothing written");
        return 0;
    }
    auto animations = doc->find("animations");
    if (animations == doc->end() || !animations->is_object() || animations->empty()) {
        platform::log("spine_export_animations: " + file + " has no animations; nothing written");
        return 0;
    }
    int written = 0;
    for (const auto& [name, animation] : animations->items()) {
        if (!file_name_part(name)) {
            platform::log("spine_export_animations: skipped the animation \"" + name +
                          "\": its name cannot be part of a file name");
            continue;
        }
        // With prefix "bear_" the animation "walk" goes to "bear_walk.json". Only the name was
        // checked above, so the prefix is used as the caller gives it.
        std::string file_name = prefix + name + ".json";
        platform::log("EXPORTING ANIMATION: " + file_name);
        if (saveTable(animation, file_name)) ++written;
    }
    if (!output.empty()) {
        // Works on a copy without the animations, written under `output` exactly as given, with no
        // ".json" added.
        Json rest = *doc;
        rest.erase("animations");
        saveTable(rest, output);
    }
    return written;
}

bool off_screen(const platform::DisplayObject& object) {
    platform::Bounds b = object.contentBounds();
    Visible v = visible();
    // The comparisons are strict, so an object that just touches an edge still counts as on
    // screen: with the right edge at 480, an xMin of 480 is on and 481 is off.
    return b.xMin > v.right() || b.xMax < v.left || b.yMin > v.bottom() || b.yMax < v.top;
}

void release_tools(DevTools& t) {
    remove_object(t.ad);
    remove_panel(t);
    remove_frame_listener(t.monitor_listener);
    if (t.loading) t.loading->removeSelf();
    remove_object(t.screenshot_strip);
    for (TextPtr& text : t.coords) text->removeSelf();
    for (platform::ListenerId id : t.polygon_listeners) platform::input::remove_runtime_listener(id);
    // Resetting comes last, because it forgets the handles and listener ids that the removals
    // above need. It also clears the memory highs and the screenshot number.
    t = DevTools{};
}

}  // namespace utils
