/*
 * Decides whether storage may be written and, on Android devices that need it, starts the system's
 * request. check_storage either answers true at once or returns nothing and leaves the outcome to
 * on_storage_answer, which dispatches an event on approval only. A plain false is never returned.
 */
#include "app/lib_permissions.hpp"

#include <algorithm>

#include "app/settings.hpp"
#include "platform/core.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_device.hpp"

namespace lib_permissions {

namespace {

void debug(const std::string& text) {
    settings::debug_line("LIB_PERMISSIONS", text);
}

bool holds(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::optional<bool> check_storage() {
    platform::native::DeviceInfo device = platform::native::device_info();
    if (device.environment == "simulator" || device.platform_name != "Android") {
        debug("no storage permission needed on " + device.platform_name + " (" + device.environment + ")");
        return true;
    }
    // Android asks for such permissions at run time from API level 23 on; below that they are
    // granted at install.
    if (device.api_level < 23) {
        debug("no storage permission needed below API level 23");
        return true;
    }
    std::vector<std::string> granted = platform::native::granted_permissions();
    // Either name counts here, the permission's own or "Storage"; on_storage_answer looks for
    // "Storage" alone.
    if (holds(granted, kWriteExternalStorage) || holds(granted, "Storage")) {
        debug("storage permission granted");
        return true;
    }
    debug("requesting the storage permission");
    platform::native::request_permission(storage_request(), on_storage_answer);
    return std::nullopt;
}

platform::native::PermissionRequest storage_request() {
    platform::native::PermissionRequest request;
    request.permission = kWriteExternalStorage;
    request.urgency = "Critical";
    request.rationale_title = "Write external storage required";
    request.rationale_text = "This app needs to access your external storage to save image! Re-request now?";
    request.settings_title = "Alert";
    request.settings_text =
        "Without the ability to access external storage, this app can't function properly. Please grant "
        "write "
        "external storage within Settings.";
    return request;
}

void on_storage_answer(const std::vector<std::string>& granted) {
    // A refusal leaves only a debug line: no event is sent, so a caller waiting for one hears
    // nothing.
    if (!holds(granted, "Storage")) {
        debug("storage permission not granted");
        return;
    }
    debug("storage permission approved");
    platform::dispatch({{"name", kStoragePermissionEvent}, {"status", "approved"}});
}

}  // namespace lib_permissions
