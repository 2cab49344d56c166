// What a phone supplies natively, and this machine stands in for: alerts, opening a URL outside the app,
// the Android permission request, device facts, the analytics services and the host of optional native
// components. Every stand-in does what a caller can observe of the real thing and records each call in the
// trace; none sends anything anywhere.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"

namespace platform::native {

// ---- alerts -----------------------------------------------------------------------------------------------

struct AlertAnswer {
    int id = 0;
    bool cancelled = false;
    int index = 0;  // the pressed button, 1-based; 0 when cancelled
};
using AlertListener = std::function<void(const AlertAnswer&)>;

struct OpenAlert {
    int id = 0;
    std::string title, message;
    std::vector<std::string> buttons;
};

// Opens an alert and returns its id (from 1). Several may be open; each is answered once. The listener runs
// when a button is pressed or the alert is cancelled (also by cancel_alert(id)). Traces `alert` {id, title,
// message, buttons} and then `alert_answer` {id, index or "cancelled"}. In the window the alert is drawn as
// a modal dialog over everything (newest on top) that takes every touch; headless it waits for an answer.
int show_alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
               AlertListener listener);
// Cancels an open alert by id; false when it is not open.
bool cancel_alert(int id);
// Answer the oldest open alert (the script runner and tests): a 1-based button, or cancel. False when no
// alert is open or the index is not one of its buttons.
bool answer_alert(int index);
bool cancel_alert();
bool alert_open();
std::vector<OpenAlert> open_alerts();  // oldest first
// Whether alerts are drawn as dialogs; on by default in the window, off headless.
void set_alert_dialogs(bool drawn);

// ---- outside the app --------------------------------------------------------------------------------------

// Hands a URL to the desktop's opener (`xdg-open`, started without a shell) in the window; headless only
// records it. Only http, https and store schemes go out. Traces `open_url` {url}; false when refused.
bool open_url(const std::string& url);

// The Android permission request: the stand-in grants what is asked, on the next frame.
struct PermissionRequest {
    std::string permission;  // "android.permission.WRITE_EXTERNAL_STORAGE"
    std::string urgency;     // "Normal", "Critical"
    std::string rationale_title, rationale_text;
    std::string settings_title, settings_text;
};
using PermissionListener = std::function<void(const std::vector<std::string>& granted)>;
// Traces `permission` {call: "request", permission, urgency} and then {call: "granted", permissions}.
void request_permission(const PermissionRequest& request, PermissionListener listener);
std::vector<std::string> granted_permissions();

// ---- device facts ----------------------------------------------------------------------------------------

// What the app knows of itself; start-up sets these from its build settings.
struct AppFacts {
    std::string app_name = "Tavrello";
    std::string app_version = "1.0";
    std::string build = "1";
    std::string bundle_id = "com.zorbil.tavrello";
    int version_code = 1;
    std::string target_store = "google";
};
void set_app_facts(const AppFacts& facts);
const AppFacts& app_facts();

// What the renderer knows of the graphics device; the renderer sets these when it opens.
struct GraphicsFacts {
    int max_texture_size = 4096;
    int max_texture_units = 8;
    std::function<double()> texture_memory_used;  // bytes; unset reads as 0
};
void set_graphics_facts(GraphicsFacts facts);

struct DeviceInfo {
    // From the run's device facts (--device).
    std::string platform_name;  // "Android", "iPhone OS", "WinPhone", or a desktop name
    std::string environment;    // "device" or "simulator"
    std::string model;
    std::string architecture;
    int api_level = 0;
    // The screen and the content area.
    int screen_width = 0, screen_height = 0;  // pixels
    double content_scale = 0;                 // content units per device pixel
    double dpi = 0;                           // the screen's pixels per inch (a phone's, 320)
    // The app.
    AppFacts app;
    // The rest of what the system reports.
    std::string platform_version;  // "11" for API level 30
    std::string device_name;
    std::string device_id;        // stable for a documents directory
    std::string runtime_version;  // this platform's version
    int max_texture_size = 0, max_texture_units = 0;
    double texture_memory_used = 0;
};
DeviceInfo device_info();
// The 26 values the console's info page lists, by the system's names, in a fixed order.
std::vector<std::pair<std::string, Json>> info_values();
// The Android density name for a dpi ("mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi").
std::string density_name(double dpi);

// ---- the host of native components ----------------------------------------------------------------------

// A callable passed along with a call (the queries that answer through a function, a listener).
using Reply = std::function<void(const Json& value)>;
// An operation gets its arguments as a JSON array (arity and types kept, unset values as null) and returns
// its value (null for nothing).
using Operation = std::function<Json(const Json& args, const Reply& reply)>;

class Component {
  public:
    Component(std::string name, std::string network) : name_(std::move(name)), network_(std::move(network)) {}
    const std::string& name() const { return name_; }
    const std::string& network() const { return network_; }  // as traced: "admob", "nativeutils", "zorbilLib"
    bool offers(const std::string& op) const;
    // Adds or replaces an operation (tests script answers this way).
    void define(const std::string& op, Operation fn);
    void remove(const std::string& op);
    std::vector<std::string> operations() const;
    const Operation* find(const std::string& op) const;  // null when not offered

  private:
    std::string name_, network_;
    std::vector<std::pair<std::string, Operation>> ops_;
};
using ComponentHandle = std::shared_ptr<Component>;

// The trace name of a component: "zorbil.lib_ads.admob" -> "admob", "zorbil.nativeutils" -> "nativeutils".
std::string network_of(const std::string& component_name);
// Makes a component present for this run (replacing one of that name) and returns it to fill in.
ComponentHandle provide(const std::string& component_name);
void withdraw(const std::string& component_name);
// The component when present, else null (a normal outcome: the caller goes without it).
ComponentHandle require_component(const std::string& component_name);
bool offers(const ComponentHandle& handle, const std::string& op);
// Traces `native_ad` {network, call, args} and runs the operation; null when the component or operation is
// absent. `args` must be an array.
Json call(const ComponentHandle& handle, const std::string& op, const Json& args = Json::array(),
          const Reply& reply = {});
// Scripting: the operation answers by dispatching `event` app-wide, during the call (`at_once`) or on the
// next frame, and returns `result`.
void answer_with_event(const ComponentHandle& handle, const std::string& op, Json event, bool at_once = true,
                       Json result = nullptr);

}  // namespace platform::native

// ---- analytics stand-ins --------------------------------------------------------------------------------
// Each call is traced as `analytics` {service, call, args} with the exact arguments, and does nothing else.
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
