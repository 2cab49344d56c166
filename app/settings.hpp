// The build settings table: what the store target, the ads, analytics, the rate prompt, the store links,
// the data files and the user texts are for this build. Built once at start-up and kept for the run in the
// app's frame; a key the table does not define reads as unset and each reader applies its own default.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"

namespace settings {

using platform::Json;
using Overrides = std::vector<std::pair<std::string, Json>>;

// Builds the table for a device. The build's own choices among `overrides` (target, version, native
// extensions, debug, ads, and the deployment hosts) are taken before anything is derived from them; every
// other key replaces the derived value afterwards. A null value unsets the key.
Json build(const platform::Device& device, const Overrides& overrides);

// The installed table (`zorbil_settings`), built by start-up.
const Json& zorbil_settings();
void install(Json table);

// Readers with their own default for an unset key.
bool has(const std::string& key);
bool is_true(const std::string& key);  // exactly the boolean true
std::string text(const std::string& key, const std::string& fallback = "");
double number(const std::string& key, double fallback);

// The ad networks' account ids and test devices of this deployment, per store ("play", "itunes"), for the
// ad library's built-in tables. Constant for the process; never printed.
const Json& ad_accounts();

// The workshop's image folder.
inline const std::string img_folder = "img/";

// A debug line "TAG (seconds): text", written only when the `debug` setting is on.
void debug_line(const std::string& tag, const std::string& text);

}  // namespace settings
