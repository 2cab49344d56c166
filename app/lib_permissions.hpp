// The storage-permission check: whether the app may write to external storage, asking Android for it when
// it must. Keeps nothing of its own; the permissions granted are the system's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/native_alerts.hpp"

namespace lib_permissions {

inline constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
inline constexpr const char* kStoragePermissionEvent = "gotStoragePermissionEvent";

// True when writing is allowed; nothing while the system's request is pending (its answer then dispatches
// `gotStoragePermissionEvent` {status: "approved"} when it grants "Storage").
std::optional<bool> check_storage();
// The request `check_storage` makes, with its texts.
platform::native::PermissionRequest storage_request();
// The system's answer to the request.
void on_storage_answer(const std::vector<std::string>& granted);

}  // namespace lib_permissions
