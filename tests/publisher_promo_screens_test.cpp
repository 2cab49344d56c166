// The title scene against the loopback game-list server, as a player sees it: the banner on "play", the
// icon strip on "amazon". With TAVRELLO_SHOTS set, the screenshots are also copied into that folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/utils.hpp"
#include "support/picture.hpp"
#include "support/promo_run.hpp"

namespace {

using platform::Json;

void keep(const std::filesystem::path& shot) {
    if (const char* dir = std::getenv("TAVRELLO_SHOTS"))
        std::filesystem::copy_file(shot, std::filesystem::path(dir) / shot.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST(CrossPromoScreens, TheTitleSceneShowsTheDownloadedBannerOnPlayAndTheIconStripOnAmazon) {
    struct Case {
        std::string target, list_path, picture_path, picture, shot;
        double x;  // where a picture is drawn, at the promotion's height
    };
    const std::vector<Case> cases = {
        {"play", "/cooking_games/crosspromo.php", "/crosspromo/v2_", "cross_v2/v2_donut_dash-hd.png",
         "title_banner_play.png", 160},
        {"amazon", "/cooking_games/list.php", "/new_icons/", "cross/donut_dash-hd.png",
         "title_strip_amazon.png", 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        promo::PromoRun run;
        Json games = Json::array({promo::record("new_a"), promo::record("new_b"), promo::record("new_c")});
        run.server().route(c.list_path, {.body = Json{{"version", 1}, {"games", games}}.dump()});
        for (const char* id : {"new_a", "new_b", "new_c"})
            run.server().route(c.picture_path + std::string(id) + "-hd.png",
                               {.body = promo::resource_bytes(c.picture), .content_type = "image/png"});
        run.start({.target = c.target});
        run.settle(3000);
        auto shot = run->screenshot(c.shot);
        keep(shot);
        picture::Picture p(shot);
        ASSERT_TRUE(p.ok());
        // The drawn picture differs from the bare band at the screen's left edge, at the same height.
        const double y = c.target == "play" ? utils::calcYBottom(480) - 47 : utils::calcYBottom(455) - 20;
        EXPECT_NE(p.at(c.x, y), p.at(2, y));
        EXPECT_NE(p.at(c.x, y), p.at(318, y));
    }
}

}  // namespace
