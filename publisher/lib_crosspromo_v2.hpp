// The cross-promotion banner (second version): one wide banner of another game of the publisher on the
// title scene, with previous and next arrows and a title above, rotating by itself; a tap hands the game's
// store address to the host. The list comes from the game-list server, is kept in the documents directory
// ("crosspromo.json", "crosspromo_version.json", "v2_" pictures) and ships as a default with its pictures.
//
// What it keeps (the host's group and callback, the banner, the loading dots, the installed packages, the
// download under way) lives for a run and is dropped by `reset`; `destroy` forgets the visit's part. A list
// answer or picture download that ends after `destroy` still stores what came, and draws nothing.
//
// The game record and game-list helpers below are shared with the icon strip and the present pop-up, which
// read the same records from the same server.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/display.hpp"
#include "platform/network.hpp"

namespace lib_crosspromo_v2 {

using platform::Json;

inline const std::string lib_version = "v2";

struct InitParams {
    platform::GroupPtr parent_group;  // the banner is drawn at its origin
    // Receives the tapped game's store address.
    std::function<void(const Json&)> item_callback;
    double title_offset_y = 0;
};

void init(const InitParams& params);
// Opens "https://" + the address outside the app ("zune:" on "windows"); nothing for a missing address.
void openDownloadURL(const Json& store_address);
// Safe without `init`.
void destroy();
// Drops the run's state (the composition root's reset).
void reset();

// ---- the game record ----------------------------------------------------------------------------------

// The text after the last "/" of a picture's address; empty for a value that is not a text.
std::string picture_file_name(const Json& address);
// Whether a picture may be saved under `name` in the documents directory: letters, digits, "_", "-" and
// ".", not starting with ".", ending in ".png" or ".jpg". Anything else could name a folder or one of the
// system's own files.
bool safe_picture_name(const std::string& name);
// The package id in a store address: the text between its first "=" and the next "=" (or its end); empty
// without "=".
std::string package_id(const Json& url_store);
// The record's picture address for an image suffix: `url_icon_hd` for "-hd", `url_icon_xhd` for "-xhd",
// else `url_icon`; null when the record has no such text.
Json icon_address(const Json& record, const std::string& suffix);
// A list version as the server sent it: a number or a text; anything else reads 0.
Json version_of(const Json& value);
// A game-list answer (both versions' lists have this shape): its version as `version_of` reads it, its
// rotation time as sent (null when absent) and its games (an empty list when it has none).
struct ListAnswer {
    Json version;
    Json rotate_time;
    Json games;
};
// The list answer of a body; nothing when the body is not a JSON object.
std::optional<ListAnswer> read_list_answer(const std::string& body);
// A list request: `network_mode` + `games_host` + `path` + "?store=" `targetPlatform` + "&app="
// `more_games_app_id` + "&version=" the version, each value percent-encoded. Empty when the host or the
// app id is unset.
std::string list_request_url(const std::string& path, const Json& version);
// Installed packages from the bridge's text: the non-empty pieces between ";".
std::set<std::string> installed_set(const std::string& packages);

// ---- the game-list server's answers and the key-value version files --------------------------------------

// An answer without a transport error and with a 2xx status.
bool succeeded(const platform::network::Response& response);
// A succeeded answer whose body is a JSON object; none otherwise.
std::optional<Json> object_answer(const platform::network::Response& response);
// Writes a key-value version file: `version` and the time now as `last_update`.
void save_version(const std::string& file, const Json& version);
// Whether a key-value version file was written a week ago or more; true when it is missing or does not
// say when.
bool week_old(const std::string& file);

}  // namespace lib_crosspromo_v2
