// The list of every file the game loads from its resources: images with their content
// sizes, sounds, fonts and the default game lists. The generator makes what it names and
// the checker verifies what the generator made; both read it through this module.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assets {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class ImageKind { image, sheet, mask };

struct ImageEntry {
    std::string file;  // path relative to the resource root, ending in ".png"
    int w = 0, h = 0;  // content units; the plain file has these pixels, the "-hd" file twice as many
    ImageKind kind = ImageKind::image;
    std::vector<Rect> frames;  // sheets: the frames, in content units
    Rect window;               // masks: the part that shows (white)
    bool outline = false;      // masks: the window holds a shape's outline (white inside it, black
                               // around it, grey on its smoothed edge) rather than a white rectangle
};

struct SoundEntry {
    std::string file;  // base name relative to the resource root, without suffix
    bool loop = false;
    double min_seconds = 0.0;
};

struct FontEntry {
    std::string name;  // the face name the game asks for
    std::string file;  // file name under "fonts/"
    std::string source;
    bool bitmap = false;  // drawn into a glyph atlas by the platform at run time
};

// One invented game of our own, as the default cross-promotion lists hold it.
struct Game {
    std::string app_id, app_name, package, icon, motif, colour;
};

struct GameLists {
    std::vector<std::string> targets;
    std::string v2_list, v2_picture, v1_list, v1_picture;  // patterns with {target} or {icon}
    int v2_w = 0, v2_h = 0, v1_w = 0, v1_h = 0;
    std::string icon_host;
    std::vector<std::pair<std::string, std::string>> stores;  // target, store address pattern
    std::vector<Game> games;
};

struct AssetList {
    std::vector<ImageEntry> images;
    std::vector<SoundEntry> sounds;
    std::vector<std::string> sound_suffixes;
    std::vector<FontEntry> fonts;
    GameLists game_lists;
};

// Reads the list and the game file it refers to; throws std::runtime_error on a bad file.
AssetList load(const std::filesystem::path& list_file);

// "a/b.png" -> "a/b-hd.png".
std::string hd_name(const std::string& png);

// Replaces "{key}" in pattern by value.
std::string expand(std::string pattern, const std::string& key, const std::string& value);

// The address parts of a game record for one store.
std::string store_url(const GameLists& lists, const std::string& target, const Game& game);
std::string icon_url(const GameLists& lists, const Game& game, const std::string& suffix);

// The pictures of one default game: the banner of the second list version and the icon card
// of the first.
ImageEntry banner_picture(const GameLists& lists, const Game& game);
ImageEntry card_picture(const GameLists& lists, const Game& game);
// Both pictures of every default game.
std::vector<ImageEntry> game_pictures(const GameLists& lists);

}  // namespace assets
