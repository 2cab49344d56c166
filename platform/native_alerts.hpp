// What a phone shows and asks natively, and this machine stands in for: alerts, opening a URL outside the
// app, and the Android permission request. Each stand-in does what a caller can observe of the real thing
// and records each call in the trace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core.hpp"

namespace platform::native {

// ---- alerts ---------------------------------------------------------------------------------------------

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

// ---- outside the app ------------------------------------------------------------------------------------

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

}  // namespace platform::native
