// Every file the game reads back, damaged in every way a kill, a full disk or a meddling hand can damage
// it, beside sound neighbours: start-up and the title scene go on, nothing raises an error, the damaged
// file is kept as it was or replaced by one that reads, and no neighbour's stored choice is lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/harness.hpp"
#include "support/monkey.hpp"

namespace fs = std::filesystem;

namespace {

using platform::Json;

// What a player has stored: music off, the rate prompt answered "Rate", coins and a high score; and what
// the publisher's services kept: the consent notice seen, a game list and its version.
const std::vector<std::pair<std::string, std::string>> kSound = {
    {"session.dat", R"({"music": false, "first_run": 1000})"},
    {"options.data", "rate_dialog_choice<=>2~rate_dialog_first_show_date<=>1000~"},
    {"credits.dat", R"({"credits": 77})"},
    {"minigame.dat", R"({"high_score": 1234})"},
    {"lib_ads_data.json", R"({"last_update": 1000, "last_suspend": 1000})"},
    {"adid.json", R"({"adid": "0123-4567"})"},
    {"gdpr_notice.json", R"({"seen": true})"},
    {"crosspromo.json", R"([{"app_id": "donut_dash", "url_icon": "games.example/icons/donut_dash.png"}])"},
    {"crosspromo_version.json", R"({"version": 3, "last_update": 1000, "rotate_time": 10})"},
};

const std::vector<std::string> kFiles = {
    "session.dat",       "options.data",           "credits.dat", "minigame.dat",
    "lib_ads_data.json", "lib_ads_settings.json",  "adid.json",   "gdpr_notice.json",
    "crosspromo.json",   "crosspromo_version.json"};

struct Damage {
    const char* name;
    std::string text;  // what the file holds; "/" for a directory in its place
};

std::string deep(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

const std::vector<Damage> kDamages = {
    {"Empty", ""},
    {"CutShort", R"({"music": fal)"},
    {"Garbage", std::string("\x00\xff\xfe\x10garbage", 11)},
    {"AnotherType", "[1, 2, 3]"},
    {"WrongMemberTypes",
     R"({"music": [1], "first_run": "x", "credits": "77", "high_score": {}, "last_update": "soon",)"
     R"( "last_suspend": [], "adid": 5, "a": 7, "s": "x", "rate_dialog_choice": {}})"},
    {"VeryDeep", "{\"x\": " + deep(300) + "}"},
    {"VeryLarge", "{\"x\": [" + std::string(8 << 20, '1')},
    {"ADirectory", "/"},
};

struct Case {
    std::string file;
    Damage damage;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.file << " " << c.damage.name;
}

std::vector<Case> all_cases() {
    std::vector<Case> out;
    for (const auto& f : kFiles)
        for (const auto& d : kDamages) out.push_back({f, d});
    return out;
}

std::optional<std::string> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DamagedDocuments : public testing::TestWithParam<Case> {
  protected:
    void place_files() {
        for (const auto& [name, text] : kSound) {
            if (name == GetParam().file) continue;
            ASSERT_TRUE(platform::storage::write(name, platform::Dir::Documents, text));
        }
        if (GetParam().damage.text == "/") {
            fs::create_directories(h.documents() / GetParam().file);
            return;
        }
        ASSERT_TRUE(
            platform::storage::write(GetParam().file, platform::Dir::Documents, GetParam().damage.text));
    }
    // Start-up, the ad library's own start five seconds in, then Play and back to the title.
    void play() {
        platform::trace().clear();
        root::start_game();
        h.wait(6000);
        h.tap_image("menu/button_start.png");
        h.wait(2000);
        h.key("back");
        h.wait(2000);
    }
    bool damaged(const std::string& name) const { return name == GetParam().file; }
    harness::Harness h{harness::Options{}};
};

TEST_P(DamagedDocuments, StartUpGoesOnAndNoStoredChoiceIsLost) {
    place_files();
    play();
    EXPECT_TRUE(h.events("error").empty()) << h.events("error")[0].dump();
    fs::path file = h.documents() / GetParam().file;
    if (GetParam().damage.text == "/") {
        EXPECT_TRUE(fs::is_directory(file));
    } else {
        auto now = read_bytes(file);
        ASSERT_TRUE(now);
        if (*now != GetParam().damage.text) {
            EXPECT_EQ(monkey::check_documents(h.documents()), "") << "replaced by a file that does not read";
        }
    }
    // The neighbours keep what the player chose.
    if (!damaged("session.dat")) {
        EXPECT_TRUE(platform::audio::is_paused(1)) << "the music came back on";
    }
    for (const char* name : {"options.data", "credits.dat", "minigame.dat", "adid.json"}) {
        if (damaged(name)) continue;
        for (const auto& [n, text] : kSound)
            if (n == name) {
                EXPECT_EQ(read_bytes(h.documents() / name), text) << name;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDocuments, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.file + "_" + info.param.damage.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A documents directory that takes no writes (a full or read-only disk): the game plays on and what was
// stored stays as it was.
TEST(UnwritableDocuments, TheGamePlaysOnAndKeepsWhatWasStored) {
    harness::Harness h{harness::Options{}};
    for (const auto& [name, text] : kSound)
        ASSERT_TRUE(platform::storage::write(name, platform::Dir::Documents, text));
    std::string dir = h.documents().string();
    // Root ignores permissions; the immutable flag holds for root too.
    std::string lock = geteuid() == 0 ? "chattr +i '" + dir + "'" : "chmod 0555 '" + dir + "'";
    std::string unlock = geteuid() == 0 ? "chattr -i '" + dir + "'" : "chmod 0755 '" + dir + "'";
    ASSERT_EQ(std::system(lock.c_str()), 0);
    platform::trace().clear();
    root::start_game();
    h.wait(6000);
    h.tap_image("menu/button_start.png");
    h.wait(2000);
    h.key("back");
    h.wait(2000);
    std::vector<Json> errors = h.events("error");
    ASSERT_EQ(std::system(unlock.c_str()), 0);
    EXPECT_TRUE(errors.empty()) << errors[0].dump();
    EXPECT_TRUE(platform::audio::is_paused(1));
    for (const auto& [name, text] : kSound) EXPECT_EQ(read_bytes(h.documents() / name), text) << name;
    EXPECT_EQ(monkey::check_documents(h.documents()), "");
}

}  // namespace
