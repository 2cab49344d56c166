/*
 * Reads the JSON asset list into plain structs and derives file names and addresses from them.
 * Loading starts at the list file and follows its reference to a second file with the games, store
 * patterns and icon host. Required fields are read with at(), which throws when one is absent,
 * while optional ones take a default. The later helpers work only on the loaded structs and fill
 * their patterns through expand.
 */
#include "tools/asset_list.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace assets {
namespace {

using nlohmann::json;

json read_json(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    return json::parse(in);
}

// The array order is x, y, width, height; fewer than four numbers throws.
Rect read_rect(const json& j) {
    return Rect{j.at(0), j.at(1), j.at(2), j.at(3)};
}

ImageEntry read_image(const json& j) {
    ImageEntry e;
    e.file = j.at("file");
    e.w = j.at("size").at(0);
    e.h = j.at("size").at(1);
    // A missing kind means a plain image. An unknown one throws below, so a misspelt "sheet"
    // cannot pass as an image without frames.
    const std::string kind = j.value("kind", "image");
    if (kind == "sheet") {
        e.kind = ImageKind::sheet;
        for (const auto& f : j.at("frames")) e.frames.push_back(read_rect(f));
    } else if (kind == "mask") {
        e.kind = ImageKind::mask;
        e.window = read_rect(j.at("window"));
        e.outline = j.value("outline", false);
    } else if (kind != "image") {
        throw std::runtime_error("unknown image kind " + kind + " of " + e.file);
    }
    return e;
}

GameLists read_game_lists(const json& j, const std::filesystem::path& dir) {
    GameLists g;
    g.targets = j.at("targets").get<std::vector<std::string>>();
    g.v2_list = j.at("v2_list");
    g.v2_picture = j.at("v2_picture");
    g.v1_list = j.at("v1_list");
    g.v1_picture = j.at("v1_picture");
    g.v2_w = j.at("v2_picture_size").at(0);
    g.v2_h = j.at("v2_picture_size").at(1);
    g.v1_w = j.at("v1_picture_size").at(0);
    g.v1_h = j.at("v1_picture_size").at(1);
    // The games path is taken relative to the folder of the list file, not the working directory.
    const json games = read_json(dir / j.at("games").get<std::string>());
    g.icon_host = games.at("icon_host");
    for (const auto& [target, pattern] : games.at("stores").items()) g.stores.emplace_back(target, pattern);
    for (const auto& r : games.at("games")) {
        g.games.push_back(Game{r.at("app_id"), r.at("app_name"), r.at("package"), r.at("icon"), r.at("motif"),
                               r.at("colour")});
    }
    return g;
}

}  // namespace

AssetList load(const std::filesystem::path& list_file) {
    const json j = read_json(list_file);
    AssetList list;
    for (const auto& i : j.at("images")) list.images.push_back(read_image(i));
    for (const auto& s : j.at("sounds")) {
        list.sounds.push_back(SoundEntry{s.at("file"), s.value("loop", false), s.value("min_seconds", 0.0)});
    }
    list.sound_suffixes = j.at("sound_suffixes").get<std::vector<std::string>>();
    for (const auto& f : j.at("fonts")) {
        list.fonts.push_back(FontEntry{f.at("name"), f.at("file"), f.at("source"), f.value("bitmap", false)});
    }
    list.game_lists = read_game_lists(j.at("game_lists"), list_file.parent_path());
    return list;
}

// The suffix goes before the last dot; a name without a dot gets it at the end.
std::string hd_name(const std::string& png) {
    const auto dot = png.rfind('.');
    if (dot == std::string::npos) return png + "-hd";
    return png.substr(0, dot) + "-hd" + png.substr(dot);
}

std::string expand(std::string pattern, const std::string& key, const std::string& value) {
    const std::string token = "{" + key + "}";
    // The search resumes behind the inserted text. Otherwise a value holding its own token, such
    // as "{icon}2" for the key "icon", would be replaced forever. Other tokens stay as they are.
    for (auto at = pattern.find(token); at != std::string::npos;
         at = pattern.find(token, at + value.size())) {
        pattern.replace(at, token.size(), value);
    }
    return pattern;
}

// The first entry for the target wins, and only {package} is filled in. An unlisted target throws
// rather than giving an empty address.
std::string store_url(const GameLists& lists, const std::string& target, const Game& game) {
    for (const auto& [t, pattern] : lists.stores) {
        if (t == target) return expand(pattern, "package", game.package);
    }
    throw std::runtime_error("no store address for target " + target);
}

std::string icon_url(const GameLists& lists, const Game& game, const std::string& suffix) {
    std::string icon = game.icon;
    // A suffix also replaces the extension: "cat.jpg" with "-big" becomes "cat-big.png". An empty
    // suffix keeps the icon name as it is.
    if (!suffix.empty()) icon = icon.substr(0, icon.rfind('.')) + suffix + ".png";
    // Joined without a separator, so any slash must come from the host or the icon.
    return lists.icon_host + icon;
}

namespace {

// Leaves the kind at plain image, with no frames or window.
ImageEntry picture(const std::string& pattern, const Game& game, int w, int h) {
    ImageEntry e;
    e.file = expand(pattern, "icon", game.icon);
    e.w = w;
    e.h = h;
    return e;
}

}  // namespace

ImageEntry banner_picture(const GameLists& lists, const Game& game) {
    return picture(lists.v2_picture, game, lists.v2_w, lists.v2_h);
}

ImageEntry card_picture(const GameLists& lists, const Game& game) {
    return picture(lists.v1_picture, game, lists.v1_w, lists.v1_h);
}

// Keeps the order of the games, each banner directly followed by its card, so three games give six
// entries.
std::vector<ImageEntry> game_pictures(const GameLists& lists) {
    std::vector<ImageEntry> out;
    for (const auto& g : lists.games) {
        out.push_back(banner_picture(lists, g));
        out.push_back(card_picture(lists, g));
    }
    return out;
}

}  // namespace assets
