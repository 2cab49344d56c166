// Key-value text files: entries "key<=>value~", a table one level deep as "key:subkey<=>value~". Also the
// text helper `split` that the ad core, the house ads and the cross-promotion components use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"

namespace load_save {

using platform::Json;

// Pieces of `text` between occurrences of the plain separator; an empty piece before a separator at the
// very start and the empty rest after the last separator are dropped.
std::vector<std::string> split(const std::string& text, const std::string& separator = " ");

// Writes the pairs of `table` (an object or a list) to the documents file, replacing it.
void Save(const Json& table, const std::string& file_name = "data.txt");
// The table read from the file; nothing (and "No data to load yet.") when it cannot be read.
std::optional<Json> Load(const std::string& file_name = "data.txt",
                         platform::Dir dir = platform::Dir::Documents);

// The table a key-value text holds (entries that do not read are left out).
Json decode(const std::string& text);

// "true", "false" and texts that read whole as a number become those values; anything else stays text.
Json convert_value(const std::string& text);
// The text a value is written as: numbers with up to 14 significant digits, booleans as words.
std::string value_text(const Json& value);

}  // namespace load_save
