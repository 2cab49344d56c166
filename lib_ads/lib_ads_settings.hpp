// The ad library's built-in tables, each one JSON text decoded afresh on every load: the default
// ad-settings document (`lib_ads_settings`) and the per-store adapter switch table (`lib_ads_config`).
// Constant for the process.
#pragma once

#include <string>

namespace lib_ads_settings {

// The built-in ad-settings document, with the deployment's account ids.
std::string text();

}  // namespace lib_ads_settings

namespace lib_ads_config {

// The switch table, stored as it has always been: with a comma after its last store object.
std::string text();

}  // namespace lib_ads_config
