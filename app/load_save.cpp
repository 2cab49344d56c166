#include "app/load_save.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "app/settings.hpp"
#include "platform/storage.hpp"

namespace load_save {

namespace {

constexpr const char* kPairSeparator = "<=>";
constexpr const char* kEntryEnd = "~";

void debug(const std::string& text) {
    settings::debug_line("LOAD_SAVE", text);
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

bool is_digit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Skips a run of digits from `at`; returns how many there were.
size_t skip_digits(const std::string& t, size_t& at, bool hex = false) {
    const size_t start = at;
    while (at < t.size() && is_digit(t[at], hex)) ++at;
    return at - start;
}

// Whole text a decimal number ([+-] digits [. digits] or [+-] . digits, then an optional exponent) or a
// hexadecimal whole number ([+-] 0x digits). Scanned by hand: a regex recurses per character and a long
// number would overflow the stack.
bool is_decimal(const std::string& t, size_t at) {
    const size_t whole = skip_digits(t, at);
    size_t fraction = 0;
    if (at < t.size() && t[at] == '.') fraction = skip_digits(t, ++at);
    if (whole == 0 && fraction == 0) return false;
    if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
        ++at;
        if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
        if (skip_digits(t, at) == 0) return false;
    }
    return at == t.size();
}

bool is_hex(const std::string& t, size_t at) {
    if (t.compare(at, 2, "0x") != 0 && t.compare(at, 2, "0X") != 0) return false;
    at += 2;
    return skip_digits(t, at, true) > 0 && at == t.size();
}

// A number too large for a double reads as no number, so it stays the text it is.
std::optional<double> read_number(const std::string& text) {
    const std::string t = trim(text);
    const size_t start = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    double v = 0;
    if (is_decimal(t, start)) {
        v = std::strtod(t.c_str(), nullptr);
    } else if (is_hex(t, start)) {
        v = static_cast<double>(std::strtoull(t.c_str() + start, nullptr, 16));
        if (t[0] == '-') v = -v;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

Json number_json(double v) {
    if (v > -9e15 && v < 9e15 && v == std::trunc(v)) return static_cast<int64_t>(v);
    return v;
}

// A key that reads as a number is kept in its number form, so "01" and "1" are the same key.
std::string key_of(const std::string& text) {
    auto n = read_number(text);
    return n ? value_text(number_json(*n)) : text;
}

std::string written_value(const Json& value) {
    std::string text = value_text(value);
    if (text.find(kEntryEnd) == std::string::npos) return text;
    debug("a value cannot hold \"~\"; it is written with a blank instead: " + text);
    for (char& c : text)
        if (c == '~') c = ' ';
    return text;
}

template <typename Fn>
void each_pair(const Json& table, Fn fn) {
    if (table.is_array()) {
        for (size_t i = 0; i < table.size(); ++i) fn(std::to_string(i + 1), table[i]);
    } else {
        for (auto& [k, v] : table.items()) fn(k, v);
    }
}

std::string encode(const Json& table) {
    std::string out;
    each_pair(table, [&](const std::string& key, const Json& value) {
        if (value.is_null()) return;
        if (!value.is_structured()) {
            out += key + kPairSeparator + written_value(value) + kEntryEnd;
            return;
        }
        each_pair(value, [&](const std::string& sub, const Json& v) {
            if (v.is_null()) return;
            if (v.is_structured()) {
                debug("a table nested two levels deep is not written: " + key + ":" + sub);
                return;
            }
            out += key + ":" + sub + kPairSeparator + written_value(v) + kEntryEnd;
        });
    });
    return out;
}

// The member `key` of an object, added at its end when new. An ordered object finds a key by walking its
// members, so a file of many entries would read in quadratic time: the index keeps it linear.
class Index {
  public:
    Json& member(Json& object, const std::string& key) {
        auto& members = object.get_ref<Json::object_t&>();
        auto [at, added] = positions_.try_emplace(key, members.size());
        if (added) members.emplace_back(key, Json());
        return (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second;
    }
    void clear() { positions_.clear(); }

  private:
    std::unordered_map<std::string, size_t> positions_;
};

// The table being read, with an index of its keys and of each inner table's.
struct Reading {
    Json table = Json::object();
    Index keys;
    std::unordered_map<std::string, Index> inner_keys;
};

// One entry: the key part runs to the first "<=>", the value is all that follows; a key part holding ":" is
// an outer key and a sub-key.
void read_entry(const std::string& entry, Reading& r) {
    size_t sep = entry.find(kPairSeparator);
    std::string key = entry.substr(0, sep);
    std::string value = sep == std::string::npos ? "" : entry.substr(sep + 3);
    if (key.empty()) return;
    size_t colon = key.find(':');
    if (colon == std::string::npos) {
        if (!value.empty()) r.keys.member(r.table, key_of(key)) = convert_value(value);
        return;
    }
    const std::string outer = key_of(key.substr(0, colon));
    Json& inner = r.keys.member(r.table, outer);
    Index& inner_index = r.inner_keys[outer];
    if (!inner.is_object()) {
        inner = Json::object();
        inner_index.clear();
    }
    std::string sub = key.substr(colon + 1);
    if (!value.empty() && !sub.empty()) inner_index.member(inner, key_of(sub)) = convert_value(value);
}

}  // namespace

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) return {text};
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        if (!(at == 0 && start == 0)) pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

Json convert_value(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    if (auto n = read_number(text)) return number_json(*n);
    return text;
}

std::string value_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.14g", value.get<double>());
        return buf;
    }
    return value.dump();
}

void Save(const Json& table, const std::string& file_name) {
    if (!table.is_structured()) {
        debug("Save needs a table: " + file_name);
        return;
    }
    if (!platform::storage::write(file_name, platform::Dir::Documents, encode(table)))
        debug("could not write " + file_name);
}

std::optional<Json> Load(const std::string& file_name, platform::Dir dir) {
    auto text = platform::storage::read(file_name, dir);
    if (!text) {
        platform::log("No data to load yet.");
        return std::nullopt;
    }
    return decode(*text);
}

Json decode(const std::string& text) {
    Reading r;
    for (const std::string& entry : split(text, kEntryEnd)) read_entry(entry, r);
    return std::move(r.table);
}

}  // namespace load_save
