#include "support/fuzz_targets.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/load_save.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "lib_ads/lib_ads_zorbil.hpp"
#include "lib_ads/lib_ads_zorbil_view.hpp"
#include "platform/core.hpp"
#include "platform/internal/driver.hpp"
#include "platform/natives_file.hpp"
#include "platform/storage.hpp"
#include "publisher/lib_crosspromo_v2.hpp"
#include "publisher/lib_gdpr_notice.hpp"
#include "publisher/more_games.hpp"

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

// A file name the game would write into the documents directory must stay inside it.
void check_file_name(const std::string& name, const char* what) {
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
        name == "..")
        fail(std::string(what) + " names a file outside the documents directory: " + name);
}

// The house ad's creative answer: read, then its template and every asset named as the cache would name
// them.
void house_ad_creative(const uint8_t* data, size_t size) {
    auto creative = lib_ads_zorbil::read_creative(text_of(data, size));
    if (!creative) return;
    const Json& assets_data = creative->data;
    if (!assets_data.is_object()) return;
    if (auto name = assets_data.find("template"); name != assets_data.end() && name->is_string())
        if (auto file = lib_ads_zorbil_view::cache_name(name->get<std::string>()))
            check_file_name(*file, "a creative's template");
    auto assets = assets_data.find("assets");
    if (assets == assets_data.end() || !assets->is_object()) return;
    for (auto& [key, value] : assets->items())
        if (value.is_string())
            if (auto file = lib_ads_zorbil_view::cache_name(value.get<std::string>()))
                check_file_name(*file, "a creative's asset");
}

// The house ad's template answer: read, then built into the creative view over stand-in assets and taken
// down again.
void house_ad_template(const uint8_t* data, size_t size) {
    auto tpl = lib_ads_zorbil::read_template(text_of(data, size));
    if (!tpl) return;
    if (!tpl->value("layout", Json()).is_object()) fail("a template without a layout was taken");
    Json assets_data = {{"template", "t.json"}, {"assets", Json::object()}};
    if (auto view = lib_ads_zorbil_view::new_creative_view(assets_data, *tpl)) {
        view->on_close = nullptr;
        view->destroy();
    }
}

// The consent host's configuration answer.
void consent(const uint8_t* data, size_t size) {
    auto config = lib_gdpr_notice::read_configuration(text_of(data, size));
    if (!config || config->no_notice) return;
    if (!std::isfinite(config->ttc) || !std::isfinite(config->y)) fail("a configuration time is not finite");
}

// A game list's records as the cross-promotions use them: the picture's file name for each suffix.
void check_game_records(const Json& games) {
    for (const Json& game : games)
        for (const char* suffix : {"", "-hd", "-xhd"}) {
            std::string name =
                lib_crosspromo_v2::picture_file_name(lib_crosspromo_v2::icon_address(game, suffix));
            if (lib_crosspromo_v2::safe_picture_name(name)) check_file_name(name, "a game's picture");
            (void)lib_crosspromo_v2::package_id(game.is_object() ? game.value("url_store", Json()) : Json());
        }
}

// The game list of the cross-promotion banner and of the icon strip: both read it with one reader.
void crosspromo_list(const uint8_t* data, size_t size) {
    auto list = lib_crosspromo_v2::read_list_answer(text_of(data, size));
    if (!list) return;
    if (!list->games.is_array()) fail("a list answer's games are not a list");
    const Json& v = list->version;
    if (!v.is_number() && !v.is_string()) fail("a list version that is neither a number nor a text");
    check_game_records(list->games);
}

// The present pop-up's game list: only records, and an icon name that stays in the documents directory.
void more_games_list(const uint8_t* data, size_t size) {
    auto list = more_games::read_list_answer(text_of(data, size));
    if (!list) return;
    for (const Json& record : list->records) {
        if (!record.is_object()) fail("a present list record that is not an object");
        Json id = record.value("app_id", Json());
        if (id.is_string())
            for (const char* suffix : {"", "-hd", "-xhd"})
                check_file_name(more_games::icon_file(id.get<std::string>(), suffix), "a present icon");
    }
}

}  // namespace

const std::vector<Entry>& all() {
    static const std::vector<Entry> entries = {{"key_value", key_value},
                                               {"json", json},
                                               {"script", script},
                                               {"natives", natives},
                                               {"ad_settings", ad_settings},
                                               {"house_ad_creative", house_ad_creative},
                                               {"house_ad_template", house_ad_template},
                                               {"consent", consent},
                                               {"crosspromo_list", crosspromo_list},
                                               {"more_games_list", more_games_list}};
    return entries;
}

Target find(const std::string& name) {
    for (const Entry& e : all())
        if (name == e.name) return e.run;
    return nullptr;
}

}  // namespace fuzz_targets
