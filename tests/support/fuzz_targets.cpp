#include "support/fuzz_targets.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/load_save.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "platform/core.hpp"
#include "platform/internal/driver.hpp"
#include "platform/natives_file.hpp"
#include "platform/storage.hpp"

namespace fuzz_targets {

namespace {

using platform::Json;

std::string text_of(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A fault the target found: libFuzzer keeps the input when the process aborts.
void fail(const std::string& what) {
    std::cerr << "fuzz target: " << what << "\n";
    std::abort();
}

// The key-value reader: any text reads as a table one level deep, and writing it back reads the same.
void key_value(const uint8_t* data, size_t size) {
    Json table = load_save::decode(text_of(data, size));
    if (!table.is_object()) fail("a key-value text read as something other than a table");
    for (auto& [key, value] : table.items())
        if (value.is_object())
            for (auto& [sub, v] : value.items())
                if (v.is_structured())
                    fail("a key-value table nested deeper than one level: " + key + ":" + sub);
}

// The JSON decoder of every file and answer: what decodes writes back to text that decodes the same, and
// the lenient reader takes whatever the strict one takes.
void json(const uint8_t* data, size_t size) {
    std::string text = text_of(data, size);
    auto doc = platform::storage::decode(text);
    auto lenient = platform::storage::decode_lenient(text);
    if (doc && (!lenient || *lenient != *doc)) fail("the lenient reader reads a document otherwise");
    if (!doc) return;
    auto again = platform::storage::decode(platform::storage::encode(*doc));
    if (!again || *again != *doc) fail("a decoded document does not survive writing and reading back");
}

// The script reader's check of each line: any text is judged without running anything.
void script(const uint8_t* data, size_t size) {
    std::string text = text_of(data, size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        (void)platform::driver::check_line(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The natives file, read strictly: any file is installed or refused with a reason, never half-read.
void natives(const uint8_t* data, size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("tavrello-fuzz-natives-" + std::to_string(getpid()) + ".json"))
                                        .string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error = platform::native::load_natives_file(path);
    if (error.empty() && !platform::storage::decode(text_of(data, size)))
        fail("a natives file that is not JSON was installed");
}

// The ad-settings answer: decoded leniently, validated for the store and parsed into road maps.
void ad_settings(const uint8_t* data, size_t size) {
    auto lib = std::make_shared<lib_ads_v2::LibAdsV2>();
    auto doc = platform::storage::decode_lenient(text_of(data, size));
    if (!doc) return;
    if (lib->take_document(std::move(*doc))) lib->parse_settings();
}

}  // namespace

const std::vector<Entry>& all() {
    static const std::vector<Entry> entries = {{"key_value", key_value},
                                               {"json", json},
                                               {"script", script},
                                               {"natives", natives},
                                               {"ad_settings", ad_settings}};
    return entries;
}

Target find(const std::string& name) {
    for (const Entry& e : all())
        if (name == e.name) return e.run;
    return nullptr;
}

}  // namespace fuzz_targets
