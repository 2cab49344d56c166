// The cross-promotion icon strip on the "amazon" title scene against a loopback game-list server: the
// requests, the key-value files, the poll and the default list, restarts, unsafe icon names, and the
// strip's layout, tap, fling, end snap and glide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/load_save.hpp"
#include "platform/internal/driver.hpp"
#include "publisher/crosspromo.hpp"
#include "support/promo_run.hpp"

namespace {

using platform::Json;
using promo::PromoRun;
using promo::record;

const std::string kList = "/cooking_games/list.php";
const std::string kListUrl =
    std::string("http://") + promo::kHost + kList + "?store=amazon&app=tavrello&version=";

std::string icon_url(const std::string& id) {
    return std::string("http://") + promo::kHost + "/new_icons/" + id + "-hd.png";
}

std::string answer(const Json& games, Json version = 4) {
    return Json{{"version", version}, {"games", games}}.dump();
}

const std::string kCard = promo::resource_bytes("cross/lolly_lab-hd.png");

void serve_icons(PromoRun& run, const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        run.server().route("/new_icons/" + id + "-hd.png", {.body = kCard, .content_type = "image/png"});
}

// A key-value file's text for a list of records.
std::string key_values(const Json& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i)
        for (auto& [k, v] : list[i].items())
            out += std::to_string(i + 1) + ":" + k + "<=>" + v.get<std::string>() + "~";
    return out;
}

std::string version_file(int64_t age, int version = 3) {
    return "version<=>" + std::to_string(version) + "~last_update<=>" + std::to_string(promo::kEpoch - age) +
           "~";
}

const std::vector<std::string> kShipped = {"cross/sprinkle_party.png", "cross/pancake_tower.png",
                                           "cross/lolly_lab.png", "cross/donut_dash.png"};

// The strip's icons: shipped ones from "cross/", downloaded ones from the documents (no folder).
std::vector<std::string> icons(const PromoRun& run) {
    std::vector<std::string> shown;
    for (const auto& n : run.pictures(""))
        if (n.rfind("cross/", 0) == 0 || n.find('/') == std::string::npos) shown.push_back(n);
    return shown;
}

TEST(CrossPromoStrip, FirstStartFetchesTheListAndEveryIconTogetherAndDrawsAtTheFirstCompletePoll) {
    PromoRun run;
    run.server().route(kList, {.body = answer({record("new_a"), record("new_b")})});
    serve_icons(run, {"new_a", "new_b"});
    run.start({.target = "amazon", .gameanalytics = true});
    run.settle(300);
    EXPECT_TRUE(run.loading_dots_shown());
    EXPECT_TRUE(icons(run).empty());
    EXPECT_EQ(run.urls(), (std::vector<std::string>{kListUrl + "0", icon_url("new_a"), icon_url("new_b")}));
    auto t = run.request_times();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1], t[2]) << "side by side";
    run.settle(300);
    EXPECT_EQ(icons(run), (std::vector<std::string>{"new_a.png", "new_b.png"}));
    EXPECT_FALSE(run.loading_dots_shown());
    // The version file is made with 0 at the request, then renewed by the answer; the icons come in any
    // order.
    auto written = run.written();
    ASSERT_EQ(written.size(), 5u);
    std::sort(written.begin() + 3, written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"crossPromoVersion.data", "crossPromoVersion.data",
                                                 "crossPromo.data", "new_a-hd.png", "new_b-hd.png"}));
    auto list = load_save::Load("crossPromo.data");
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)["2"]["url_icon_hd"], std::string(promo::kHost) + "/icons/new_b-hd.png");
    EXPECT_EQ(*run.file("crossPromoVersion.data"),
              "version<=>4~last_update<=>" + std::to_string(promo::kEpoch) + "~");
    EXPECT_EQ(run.file("new_a-hd.png"), kCard);
    EXPECT_TRUE(run.analytics_with({"server_request:crosspromo:data"}));
}

TEST(CrossPromoStrip, WithoutAnswersTheShippedListShowsAfterTwentyPolls) {
    struct Case {
        const char* what;
        bool down;
        fake::Route route;
    };
    const std::vector<Case> cases = {
        {"server down", true, {}},
        {"not JSON", false, {.body = "<html>"}},
        {"JSON not an object", false, {.body = "[]"}},
        {"cut short", false, {.body = answer(Json::array({record("a")})), .cut_after = 5}},
        {"error status", false, {.status = 500, .body = answer(Json::array({record("a")}))}},
        {"larger than the platform takes", false, {.body = std::string(9 * 1024 * 1024, ' ')}},
        {"dropped", false, {.drop = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoRun run;
        run.server().route(kList, c.route);
        run.start({.target = "amazon", .server_down = c.down});
        run->wait(9900);
        EXPECT_TRUE(icons(run).empty());
        EXPECT_TRUE(run.loading_dots_shown());
        run->wait(200);
        EXPECT_EQ(icons(run), kShipped);
        EXPECT_FALSE(run.loading_dots_shown());
        EXPECT_EQ(run.urls(), std::vector<std::string>{kListUrl + "0"});
        EXPECT_EQ(run.written(), std::vector<std::string>{"crossPromoVersion.data"});
        EXPECT_FALSE(run.file("crossPromo.data"));
    }
}

TEST(CrossPromoStrip, ARestartDrawsAFreshCompleteListAtOnceAndRefreshesAStaleOne) {
    const Json list = Json::array({record("new_a"), record("new_b")});
    const std::map<std::string, std::string> icons_kept = {{"new_a-hd.png", kCard}, {"new_b-hd.png", kCard}};
    struct Case {
        const char* what;
        int64_t age;
        bool server_down;
        double until_drawn_ms;
        size_t requests;
    };
    const std::vector<Case> cases = {
        {"fresh: at once, no request", 3600, false, 20, 0},
        {"eight days old: asked with the stored version, drawn once the answer renews it", 8 * 86400, false,
         520, 1},
        {"eight days old, server down: drawn after twenty refreshes", 8 * 86400, true, 10020, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto files = icons_kept;
        files["crossPromo.data"] = key_values(list);
        files["crossPromoVersion.data"] = version_file(c.age);
        PromoRun run;
        run.server().route(kList, {.body = answer(Json::array())});
        run.start({.target = "amazon", .files = files, .server_down = c.server_down});
        if (c.requests > 0) {
            run.settle(c.until_drawn_ms - 40);
            EXPECT_TRUE(icons(run).empty());
        }
        run.settle(40);
        EXPECT_EQ(icons(run), (std::vector<std::string>{"new_a.png", "new_b.png"}));
        EXPECT_EQ(run.urls().size(), c.requests);
        if (c.requests > 0) {
            EXPECT_EQ(run.urls()[0], kListUrl + "3");
        }
    }
}

TEST(CrossPromoStrip, AnIconNameThatIsNotAPlainPictureNameIsNeverRequestedOrWritten) {
    for (const std::string bad :
         {"..", "gdpr_notice.json", "session.dat", "a b.png", ".x.png", "", "x.png/"}) {
        SCOPED_TRACE(bad);
        Json game = record("bad");
        game["url_icon_hd"] = std::string(promo::kHost) + "/icons/" + bad;
        PromoRun run;
        run.server().route(kList, {.body = answer({game, record("new_a")})});
        serve_icons(run, {"new_a"});
        run.start({.target = "amazon"});
        run.settle(300);
        EXPECT_EQ(run.urls(), (std::vector<std::string>{kListUrl + "0", icon_url("new_a")}));
        for (const auto& name : run.written())
            EXPECT_TRUE(name == "crossPromoVersion.data" || name == "crossPromo.data" ||
                        name == "new_a-hd.png")
                << name;
        EXPECT_FALSE(run.file("gdpr_notice.json"));
    }
}

// A strip drawn at once from a fresh stored list of the four shipped games.
class StripShown : public testing::Test {
  protected:
    void SetUp() override {
        Json list = Json::array();
        std::map<std::string, std::string> files;
        for (const char* id : {"sprinkle_party", "pancake_tower", "lolly_lab", "donut_dash"}) {
            Json r = record(id, std::string("www.amazon.com/gp/mas/dl/android?p=com.zorbil.") + id);
            r["app_name"] = id;
            list.push_back(r);
            files[std::string(id) + "-hd.png"] = kCard;
        }
        files["crossPromo.data"] = key_values(list);
        files["crossPromoVersion.data"] = version_file(60);
        run.start({.target = "amazon", .files = files, .gameanalytics = true});
        run->wait(20);
        ASSERT_EQ(icons(run).size(), 4u);
    }
    platform::ObjectPtr icon(const std::string& id) { return platform::driver::find_image(id + ".png"); }
    double centre_x(const std::string& id) {
        auto b = icon(id)->contentBounds();
        return (b.xMin + b.xMax) / 2;
    }
    double centre_y(const std::string& id) {
        auto b = icon(id)->contentBounds();
        return (b.yMin + b.yMax) / 2;
    }
    PromoRun run;
};

TEST_F(StripShown, IconsShrinkWithTheirDistanceFromTheCentreAndSitTenApart) {
    auto first = icon("sprinkle_party"), second = icon("pancake_tower");
    EXPECT_NEAR(first->x, 29, 1e-9);
    EXPECT_NEAR(first->xScale, 1 - (160 - 29) / 500.0, 1e-9);
    EXPECT_NEAR(second->x, 29 + 29.25 * first->xScale + 10 + 29.25 * second->xScale, 1e-9);
    EXPECT_NEAR(first->anchorY, 0.72, 1e-9);
}

TEST_F(StripShown, AReleaseNineUnitsAwayIsATapAndTenIsAFling) {
    struct Case {
        double travel;
        bool tap;
    };
    for (const Case& c : {Case{9, true}, Case{-9, true}, Case{10, false}}) {
        SCOPED_TRACE(c.travel);
        const size_t opened = run->events("open_url").size();
        const double x = centre_x("pancake_tower"), y = centre_y("pancake_tower");
        run->drag(x, y, x + c.travel, y, 100);
        run->wait(2000);
        EXPECT_EQ(run->events("open_url").size(), opened + (c.tap ? 1 : 0));
    }
    auto opened = run->events("open_url");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0]["url"], "https://www.amazon.com/gp/mas/dl/android?p=com.zorbil.pancake_tower");
    EXPECT_TRUE(run.analytics_with({"crosspromo:pancake_tower:amazon"}));
    EXPECT_TRUE(run.analytics_with({"crosspromo", "crosspromo icon touched", "App name: pancake_tower"}));
}

TEST_F(StripShown, AFlingGlidesAndAPullPastTheFirstIconSnapsItToTheCentre) {
    const double x = centre_x("pancake_tower"), y = centre_y("pancake_tower");
    run->drag(x, y, x + 30, y, 100);
    const double after_release = icon("pancake_tower")->x;
    run->wait(100);
    EXPECT_GT(icon("pancake_tower")->x, after_release + 5) << "the fling goes on after the release";
    run->wait(3000);
    const double rest = icon("pancake_tower")->x;
    run->wait(1000);
    EXPECT_EQ(icon("pancake_tower")->x, rest) << "and stops";
    // Dragged right past the first icon: it is held at the centre.
    const double fx = centre_x("sprinkle_party"), fy = centre_y("sprinkle_party");
    run->drag(fx, fy, fx + 300, fy, 300);
    run->wait(3000);
    // At 60 frames a second the push decays twice as often per unit of time: half the nominal glide.
    EXPECT_NEAR(icon("sprinkle_party")->x, 160 - 28.6, 1) << "glided back inwards after the snap";
}

TEST_F(StripShown, TwoFlingsTenSecondsApartGlideAlike) {
    std::vector<double> glides;
    for (int i = 0; i < 2; ++i) {
        const double x = centre_x("pancake_tower"), y = centre_y("pancake_tower");
        run->drag(x, y, x + 20, y, 100);
        const double released = icon("pancake_tower")->x;
        run->wait(10000);
        glides.push_back(icon("pancake_tower")->x - released);
    }
    EXPECT_GT(glides[0], 10);
    EXPECT_NEAR(glides[1], glides[0], 1e-6) << "the second fling's first frame is one nominal frame too";
}

TEST(CrossPromoStripVersions, NewAppsExistComparesTheServersVersionWithTheListKept) {
    PromoRun run;
    run.server().route("/cooking_games/version.php", {.body = R"({"version": 5})"});
    run.start({.target = "amazon", .files = {{"crossPromoVersion.data", version_file(60, 3)}}});
    run.settle(100);
    const size_t before = run.urls().size();
    EXPECT_FALSE(crosspromo::newAppsExist()) << "nothing known of the server yet";
    run.settle(100);
    ASSERT_EQ(run.urls().size(), before + 1);
    EXPECT_EQ(run.urls().back(),
              std::string("http://") + promo::kHost + "/cooking_games/version.php?store=amazon");
    EXPECT_EQ(*run.file("crossPromoRemoteVersion.data"),
              "version<=>5~last_update<=>" + std::to_string(promo::kEpoch) + "~");
    EXPECT_TRUE(crosspromo::newAppsExist());
    EXPECT_EQ(run.urls().size(), before + 1) << "a version a week fresh is not asked again";
}

// ---- the movement frame by frame -------------------------------------------------------------------

crosspromo::Strip four_icons(double first_x) {
    crosspromo::Strip s;
    s.size_x = 58.5;
    s.centre = 160;
    s.icons.resize(4);
    s.icons[0].x = first_x;
    crosspromo::layoutAroundIcon(s, 0);
    return s;
}

TEST(CrossPromoStripMotion, ScaleFallsLinearlyToAFloor) {
    crosspromo::Strip s = four_icons(0);
    struct Case {
        double x, scale;
    };
    for (const Case& c :
         std::vector<Case>{{160, 1}, {410, 0.5}, {-90, 0.5}, {660, 0.01}, {700, 0.01}, {159, 0.998}})
        EXPECT_NEAR(crosspromo::scale_at(s, c.x), c.scale, 1e-9) << c.x;
}

TEST(CrossPromoStripMotion, AnEndSnapGlidesBackAboutFiftySevenUnitsAtTheNominalRate) {
    struct Case {
        double frame_ms;
        double glide;  // how far the first icon travels back after the snap
        int frames;
    };
    // The velocity decays by 0.9 a frame whatever the frame's length; the distance scales with it.
    const std::vector<Case> cases = {{33.333, 57.2, 29}, {1000.0 / 60, 28.6, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_ms);
        crosspromo::Strip s = four_icons(150);
        s.velocity = 1;
        const double f = c.frame_ms / 33.333;
        ASSERT_TRUE(crosspromo::onSlideFrame(s, f));
        EXPECT_EQ(s.icons[0].x, 160) << "pulled past the first icon, it is put at the centre";
        EXPECT_EQ(s.velocity, -0.2);
        EXPECT_EQ(s.active, 0u);
        int frames = 1;
        while (crosspromo::onSlideFrame(s, f)) ++frames;
        EXPECT_NEAR(160 - s.icons[0].x, c.glide, 0.2);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(s.velocity, 0);
    }
}

TEST(CrossPromoStripMotion, APushPastTheLastIconSnapsItAndGlidesBackTheOtherWay) {
    crosspromo::Strip s = four_icons(-100);
    s.active = 3;
    s.icons[3].x = 165;
    crosspromo::layoutAroundIcon(s, 3);
    s.velocity = -1;
    ASSERT_TRUE(crosspromo::onSlideFrame(s, 1));
    EXPECT_EQ(s.icons[3].x, 160);
    EXPECT_EQ(s.velocity, 0.2);
    EXPECT_EQ(s.active, 3u);
    while (crosspromo::onSlideFrame(s, 1)) {
    }
    EXPECT_NEAR(s.icons[3].x - 160, 57.2, 0.2);
}

TEST(CrossPromoStripMotion, AFreeMovementStopsOnceTheVelocityFallsBelowAHundredth) {
    for (double f : {1.0, 0.5}) {
        crosspromo::Strip s = four_icons(100);
        s.velocity = 0.1;
        int frames = 1;
        while (crosspromo::onSlideFrame(s, f)) ++frames;
        EXPECT_EQ(frames, 22) << f;  // 0.1 * 0.9^22 < 0.01 <= 0.1 * 0.9^21
        EXPECT_NEAR(s.icons[0].x - 100, 30 * f * 0.1 * (1 - std::pow(0.9, 22)) / 0.1, 1e-6);
    }
}

}  // namespace
