// Files in the three directories (resource, documents, temporary) and JSON.
// Every name is relative to its directory (folders allowed); a name that would leave the directory is refused
// with a log line. Writes go to a temporary name beside the file and are renamed over it, so a crash never
// leaves half a file. The resource directory is read-only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"

namespace platform::storage {

// The full path of `name` in `dir`; an empty name is the directory itself. Empty when refused.
std::string full_path(const std::string& name, Dir dir);

// A regular file that can be opened for reading (false for a directory).
bool exists(const std::string& name, Dir dir);
// A directory that can be entered ("" is the directory itself).
bool is_directory(const std::string& name, Dir dir);
// The whole file; nothing when it cannot be read.
std::optional<std::string> read(const std::string& name, Dir dir);
// Replaces the file whole (temporary name, then rename). Traces `file_write` {name, dir}.
bool write(const std::string& name, Dir dir, const std::string& data);
// Deletes a file; false when there was none or it could not be deleted.
bool remove(const std::string& name, Dir dir);
// Makes a directory with any missing parents; true when it exists afterwards.
bool make_directory(const std::string& name, Dir dir);
// The entry names of a directory, sorted; nothing when it cannot be listed.
std::optional<std::vector<std::string>> list(const std::string& name, Dir dir);

// Start-up's clean-up after runs that were killed: the writer's temporary files (".NAME.tmpPID-N") at the
// top of a directory, and run directories ("tavrello-PID") under `parent`, of processes that no longer run.
// Nothing else is touched. Returns how many were removed.
int remove_leftover_temporaries(Dir dir);
int remove_stale_run_directories(const std::string& parent);

// ---- JSON ----------------------------------------------------------------------------------------------

// Deeper than any file or answer of this system can be: a document nested deeper does not decode, so
// copying and writing it (both recursive) never run out of stack.
inline constexpr int kMaxJsonDepth = 256;
// Whether the arrays and objects of a text (strings skipped) nest at most `max_depth` levels.
bool nested_within(const std::string& text, int max_depth = kMaxJsonDepth);

// Nothing when the text is not JSON or nests deeper than kMaxJsonDepth; never throws.
std::optional<Json> decode(const std::string& text);
// Like decode, and also accepts a comma after the last member of an object or array.
std::optional<Json> decode_lenient(const std::string& text);
// Compact text, or indented by `indent` blanks; invalid UTF-8 in texts is replaced, never thrown.
std::string encode(const Json& value, int indent = -1);

// The file decoded as JSON; nothing when absent or not JSON (a file that does not decode reads as absent).
std::optional<Json> read_json(const std::string& name, Dir dir);
bool write_json(const std::string& name, Dir dir, const Json& value);

}  // namespace platform::storage
