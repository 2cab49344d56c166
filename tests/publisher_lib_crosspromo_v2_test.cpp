// The cross-promotion banner on the "play" title scene against a loopback game-list server: the requests
// and their order, the files written, the picture walk, restarts, the installed filter, bad answers and
// the tap through the parental gate.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/utils.hpp"
#include "platform/internal/driver.hpp"
#include "platform/storage.hpp"
#include "publisher/lib_crosspromo_v2.hpp"
#include "support/promo_run.hpp"

namespace {

using platform::Json;
using promo::PromoRun;
using promo::record;

// The bare path is the key for the server's route. The full URL below stops right after
// "version=", so a test appends the version it expects, such as "0" for a start with nothing
// stored.
const std::string kList = "/cooking_games/crosspromo.php";
const std::string kListUrl =
    std::string("http://") + promo::kHost + kList + "?store=play&app=tavrello&version=";

// Downloads ask for the "-hd" file, while the scene reports the same picture without that suffix:
// v2_new_a-hd.png on disk is v2_new_a.png on screen.
std::string picture_url(const std::string& id) {
    return std::string("http://") + promo::kHost + "/crosspromo/v2_" + id + "-hd.png";
}

// Version and rotation time are Json values rather than numbers so that tests can also pass texts,
// arrays and objects in their place.
std::string answer(const Json& games, Json version = 7, Json rotate = 10) {
    return Json{{"version", version}, {"rotate_time", rotate}, {"games", games}}.dump();
}

// Every id gets the bytes of the same shipped picture. Tests therefore tell the banners apart by
// file name, not by content.
void serve_pictures(PromoRun& run, const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        run.server().route(
            "/crosspromo/v2_" + id + "-hd.png",
            {.body = promo::resource_bytes("cross_v2/v2_lolly_lab-hd.png"), .content_type = "image/png"});
}

// The banners shown one rotation after another.
std::vector<std::string> rotation(PromoRun& run, int count, double seconds) {
    // Samples first and waits afterwards, so the first entry is the banner already on screen and
    // the call takes count times seconds of game time. Shipped and downloaded pictures carry
    // different prefixes and need two lookups.
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) {
        auto shown = run.pictures("cross_v2/v2_");
        auto docs = run.pictures("v2_");
        shown.insert(shown.end(), docs.begin(), docs.end());
        // Anything but exactly one banner becomes a text such as "(0 banners)", which makes the
        // list comparison fail with a readable reason.
        seen.push_back(shown.size() == 1 ? shown[0] : "(" + std::to_string(shown.size()) + " banners)");
        run->wait(seconds * 1000);
    }
    return seen;
}

// The order is that of the shipped list, and tests use the index as the position in the rotation.
const std::vector<std::string> kShipped = {"cross_v2/v2_sprinkle_party.png", "cross_v2/v2_pancake_tower.png",
                                           "cross_v2/v2_lolly_lab.png", "cross_v2/v2_donut_dash.png"};

TEST(CrossPromoBanner, FirstStartWithoutNetworkShowsTheShippedListRotatingEveryFifteenSeconds) {
    PromoRun run;
    run.start({.server_down = true});
    run->wait(300);
    // With no stored version the request carries 0, and the failed request is not repeated within
    // this time.
    EXPECT_EQ(run.urls(), std::vector<std::string>{kListUrl + "0"});
    EXPECT_FALSE(run.loading_dots_shown());
    // Five samples 15 seconds apart cover one full lap: the fifth, 60 seconds after the first, is
    // the first banner again.
    EXPECT_EQ(rotation(run, 5, 15),
              (std::vector<std::string>{kShipped[0], kShipped[1], kShipped[2], kShipped[3], kShipped[0]}));
    EXPECT_EQ(run.pictures("cross_v2/arrow.png").size(), 2u);
    // The shipped list is shown but not saved. A saved copy would make the next start look as if a
    // server answer had been stored.
    EXPECT_FALSE(run.file("crosspromo.json"));
    EXPECT_FALSE(run.file("crosspromo_version.json"));
}

TEST(CrossPromoBanner, SitsCentredOnTheContentWithItsTitleAboveAndArrowsOnScreen) {
    PromoRun run;
    run.start({.server_down = true});
    run->wait(300);
    auto find = [](const std::string& file) { return platform::driver::find_image(file); };
    auto banner = find(kShipped[0]);
    ASSERT_TRUE(banner);
    auto b = banner->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 160, 0.01);
    // The expected height comes from utils::calcYBottom rather than a fixed number, so the check
    // follows the screen's own bottom edge.
    EXPECT_NEAR((b.yMin + b.yMax) / 2, utils::calcYBottom(480) - 47, 0.01);
    EXPECT_NEAR(b.xMax - b.xMin, 255, 0.01);
    auto title = find("cross_v2/more_zorbil_games.png")->contentBounds();
    EXPECT_NEAR((title.xMin + title.xMax) / 2, 160, 0.01);
    // Y grows downwards, so subtracting 10 from the banner's top edge puts the title's centre
    // above it.
    EXPECT_NEAR((title.yMin + title.yMax) / 2, b.yMin - 10, 0.01);
    // The seeds lie far outside the screen, so the first arrow found replaces both of them. If no
    // arrow were found, the checks below would fail.
    double left = 1e9, right = -1e9;
    for (auto& o :
         platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& o) {
             auto i = dynamic_cast<const platform::Image*>(&o);
             return i && i->source == "cross_v2/arrow.png";
         })) {
        auto a = o->contentBounds();
        left = std::min(left, a.xMin);
        right = std::max(right, a.xMax);
    }
    // The arrows' centres are 145 from the middle and each is 30 wide, so the outer edges come to
    // 0 and 320.
    EXPECT_NEAR(left, 160 - 145 - 15, 0.01);
    EXPECT_NEAR(right, 160 + 145 + 15, 0.01);
}

TEST(CrossPromoBanner, FetchesTheListThenEachMissingPictureOneASecondAndShowsThemAsTheyCome) {
    PromoRun run;
    run.server().route(kList, {.body = answer({record("new_a"), record("new_b"), record("new_c")})});
    serve_pictures(run, {"new_a", "new_b", "new_c"});
    run.start();
    // Right after the start the list is still on its way, so the dots stand in for the banner.
    EXPECT_TRUE(run.pictures("v2_").empty());
    EXPECT_TRUE(run.loading_dots_shown());
    run.settle(100);
    // One stored picture is enough to show a banner and remove the dots; the other two are still
    // to be fetched.
    ASSERT_EQ(run.pictures("v2_"), std::vector<std::string>{"v2_new_a.png"});
    EXPECT_FALSE(run.loading_dots_shown());
    run.settle(2500);
    EXPECT_EQ(run.urls(), (std::vector<std::string>{kListUrl + "0", picture_url("new_a"),
                                                    picture_url("new_b"), picture_url("new_c")}));
    auto t = run.request_times();
    ASSERT_EQ(t.size(), 4u);
    // The pause applies between pictures. The gap from the list to the first picture is left
    // unmeasured, since that picture already arrived in the short settle above.
    EXPECT_GE(t[2] - t[1], 1000);
    EXPECT_LT(t[2] - t[1], 1200);
    EXPECT_GE(t[3] - t[2], 1000);
    EXPECT_LT(t[3] - t[2], 1200);
    // Both JSON files are written before any picture, so a start that is cut short still leaves a
    // list naming what is missing, and the next start can notice the gap.
    EXPECT_EQ(run.written(),
              (std::vector<std::string>{"crosspromo_version.json", "crosspromo.json", "v2_new_a-hd.png",
                                        "v2_new_b-hd.png", "v2_new_c-hd.png"}));
    // The expected list takes the same way through text as the stored file, so both sides are
    // compared as parsed values.
    EXPECT_EQ(*run.json_file("crosspromo.json"),
              Json::parse(Json::array({record("new_a"), record("new_b"), record("new_c")}).dump()));
    auto version = *run.json_file("crosspromo_version.json");
    EXPECT_EQ(version["version"], 7);
    EXPECT_EQ(version["rotate_time"], 10);
    EXPECT_NEAR(version["last_update"].get<double>(), promo::kEpoch, 1);
    EXPECT_EQ(run.file("v2_new_a-hd.png"), promo::resource_bytes("cross_v2/v2_lolly_lab-hd.png"));
    // The answer's rotation time holds: the pictures take turns every 10 seconds.
    EXPECT_EQ(rotation(run, 3, 10),
              (std::vector<std::string>{"v2_new_a.png", "v2_new_b.png", "v2_new_c.png"}));
}

// The constants above are built for http, so this run checks the scheme at the start of the
// address and the number of requests instead of whole URLs.
TEST(CrossPromoBanner, OverHttpsWithTheTestAuthorityTheListAndPicturesArrive) {
    PromoRun run(true);
    run.server().route(kList, {.body = answer(Json::array({record("new_a")}))});
    serve_pictures(run, {"new_a"});
    run.start();
    run.settle(500);
    ASSERT_EQ(run.urls().size(), 2u);
    EXPECT_EQ(run.urls()[0].rfind("https://", 0), 0u);
    EXPECT_EQ(run.pictures("v2_"), std::vector<std::string>{"v2_new_a.png"});
}

TEST(CrossPromoBanner, ARestartAsksOnlyForAStaleOrIncompleteList) {
    // Two games are listed, so a case needs both picture files to count as complete.
    const std::string list = Json::array({record("new_a"), record("new_b")}).dump();
    const std::string picture = promo::resource_bytes("cross_v2/v2_lolly_lab-hd.png");
    // Age is in seconds before the test's clock: 3600 gives a list one hour old, and 2 * 86400 one
    // two days old.
    auto version = [](int64_t age, Json v = 3) {
        return Json{{"version", v}, {"last_update", promo::kEpoch - age}, {"rotate_time", 8}}.dump();
    };
    // The last field also decides the dots: they are expected exactly when no stored banner can be
    // shown at once.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> urls;
        bool banner_at_once;
    };
    // Most rows change one thing against the first, complete one. The row with last_update 1e300
    // has the list and both pictures, so only the unusable time can cause its request. In the
    // version text, "&" must go out as %26 and the blank as %20, or the query would be split and
    // the server would get "2".
    const std::vector<Case> cases = {
        {"fresh and complete: no request, the stored banners at once",
         {{"crosspromo.json", list},
          {"crosspromo_version.json", version(3600)},
          {"v2_new_a-hd.png", picture},
          {"v2_new_b-hd.png", picture}},
         {},
         true},
        {"two days old: the stored version",
         {{"crosspromo.json", list},
          {"crosspromo_version.json", version(2 * 86400)},
          {"v2_new_a-hd.png", picture},
          {"v2_new_b-hd.png", picture}},
         {kListUrl + "3"},
         false},
        {"a picture missing: the stored version",
         {{"crosspromo.json", list}, {"crosspromo_version.json", version(60)}, {"v2_new_a-hd.png", picture}},
         {kListUrl + "3"},
         false},
        {"a server version with \"&\" and a blank comes back whole",
         {{"crosspromo.json", list}, {"crosspromo_version.json", version(86400, "2&b c")}},
         {kListUrl + "2%26b%20c"},
         false},
        {"a time out of range counts as none: the stored version",
         {{"crosspromo.json", list},
          {"crosspromo_version.json", R"({"version": 3, "last_update": 1e300, "rotate_time": 8})"},
          {"v2_new_a-hd.png", picture},
          {"v2_new_b-hd.png", picture}},
         {kListUrl + "3"},
         false},
        {"no list stored: version 0", {{"crosspromo_version.json", version(60)}}, {kListUrl + "0"}, false},
        {"a list that does not decode counts as none", {{"crosspromo.json", "[{"}}, {kListUrl + "0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoRun run;
        // A 404 brings no list, so no picture requests can follow and mix with the one under test.
        run.server().route(kList, {.status = 404});
        run.start({.files = c.files});
        // Checked straight after the start, without settling, so the stored files decide the
        // picture on screen and not the server's answer.
        EXPECT_EQ(run.urls(), c.urls);
        EXPECT_EQ(run.loading_dots_shown(), !c.banner_at_once);
        EXPECT_EQ(run.pictures("v2_").size(), c.banner_at_once ? 1u : 0u);
    }
}

TEST(CrossPromoBanner, AStoredRotationTimeHoldsAtLaterStarts) {
    PromoRun run;
    // The stored list has an age of zero and needs no download, so the start makes no request and
    // the 8 seconds can come from nowhere but the version file.
    run.start(
        {.files = {{"crosspromo.json", Json::array({record("sprinkle_party"), record("lolly_lab")}).dump()},
                   {"crosspromo_version.json",
                    Json{{"version", 1}, {"last_update", promo::kEpoch}, {"rotate_time", 8}}.dump()}}});
    run->wait(20);
    EXPECT_TRUE(run.urls().empty());
    // Both games ship with the app, so their pictures come from the resources.
    EXPECT_EQ(rotation(run, 3, 8), (std::vector<std::string>{kShipped[0], kShipped[2], kShipped[0]}));
}

// Runs without a server, so the filter works on the four shipped games and the expected names are
// kShipped minus the installed ones.
TEST(CrossPromoBanner, LeavesOutInstalledGamesUnlessThatWouldLeaveNone) {
    const std::string ids = "com.zorbil.";
    struct Case {
        const char* what;
        std::string packages;  // the bridge's answer, as JSON
        std::vector<std::string> shown;
        std::string installed_apps;  // the analytics count as sent, empty for no event
    };
    // The count sent to analytics and the filter differ. ";;com.zorbil.donutdash;" has three
    // pieces ended by ";", two of them empty, so "3" is sent while just one game is left out.
    const std::vector<Case> cases = {
        {"two installed",
         "\"com.zorbil.sprinkleparty;com.zorbil.lollylab;\"",
         {kShipped[1], kShipped[3]},
         R"("installed_apps":"2")"},
        {"empty pieces count, only names filter",
         "\";;com.zorbil.donutdash;\"",
         {kShipped[0], kShipped[1], kShipped[2]},
         R"("installed_apps":"3")"},
        {"every game installed: all are shown",
         "\"com.zorbil.sprinkleparty;com.zorbil.pancaketower;com.zorbil.lollylab;com.zorbil.donutdash;\"",
         kShipped, R"("installed_apps":"4")"},
        {"an answer that is not a text reads no set", "5", kShipped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoRun run;
        run.start({.natives = "{\"zorbilLib\": {\"Packages\": {\"return\": " + c.packages + "}}}",
                   .server_down = true});
        run->wait(20);
        // Takes as many samples as banners are expected, one full lap, so a game that should be
        // hidden would push an expected one out of its place.
        std::vector<std::string> shown = rotation(run, static_cast<int>(c.shown.size()), 15);
        EXPECT_EQ(shown, c.shown);
        // When the bridge answers with the number 5 there is no set to count, so the event must be
        // absent rather than sent with "0".
        if (c.installed_apps.empty())
            EXPECT_FALSE(run.analytics_with({"installed_apps"}));
        else
            EXPECT_TRUE(run.analytics_with({"crosspromo_v2", c.installed_apps}));
    }
}

TEST(CrossPromoBanner, APackageIdFollowedByMoreKeysIsNotRecognisedAsInstalled) {
    // The id is the text between the first and second "=". The first address therefore yields
    // "com.a&referrer", which does not match the installed "com.a", while the second yields
    // "com.b" and is filtered.
    Json games =
        Json::array({record("sprinkle_party", "play.google.com/store/apps/details?id=com.a&referrer=x"),
                     record("lolly_lab", "play.google.com/store/apps/details?id=com.b")});
    PromoRun run;
    run.start(
        {.files = {{"crosspromo.json", games.dump()},
                   {"crosspromo_version.json", Json{{"version", 1}, {"last_update", promo::kEpoch}}.dump()}},
         .natives = R"({"zorbilLib": {"Packages": {"return": "com.a;com.b;"}}})"});
    run->wait(20);
    // One game is left after filtering, so the same banner is seen again after the rotation time.
    EXPECT_EQ(rotation(run, 2, 15), (std::vector<std::string>{kShipped[0], kShipped[0]}));
    EXPECT_EQ(lib_crosspromo_v2::package_id("x?id=com.a&referrer=x"), "com.a&referrer");
}

// Separates two kinds of failure. A reply that arrives but cannot be used leaves the scene without
// a banner, while a failed transfer or an error status falls back to the shipped list.
TEST(CrossPromoBanner, BadListAnswersNeverLeaveABrokenFileOrABannerStuck) {
    struct Case {
        const char* what;
        // The whole route varies, not just the body, since some cases depend on the status, a cut
        // after some bytes or a dropped connection.
        fake::Route route;
        bool list_written, version_written;
        std::vector<std::string> shown;  // banners right after the answer
        bool dots;
    };
    // The two files are judged separately: an object whose games are no list still stores its
    // version, but no crosspromo.json. A list of useless records is stored, yet it gives nothing
    // to download, so the dots remain.
    const std::vector<Case> cases = {
        {"not JSON: no banner this start", {.body = "<html>busy</html>"}, false, false, {}, false},
        {"JSON that is not an object counts as not JSON", {.body = "[1, 2]"}, false, false, {}, false},
        {"games not a list: no games, the dots stay",
         {.body = R"({"version": 2, "games": "x"})"},
         false,
         true,
         {},
         true},
        {"records without pictures are never fetched",
         {.body = R"({"version": 2, "games": [5, {"app_id": "a", "url_icon_hd": 7}]})"},
         true,
         true,
         {},
         true},
        {"a cut answer is a transport error: the shipped list",
         {.body = answer(Json::array({record("a")})), .cut_after = 10},
         false,
         false,
         {kShipped[0]},
         false},
        {"a dropped connection: the shipped list", {.drop = true}, false, false, {kShipped[0]}, false},
        {"an error status with JSON is no answer: the shipped list",
         {.status = 500, .body = answer(Json::array({record("a")}))},
         false,
         false,
         {kShipped[0]},
         false},
        {"too large for the platform: the shipped list",
         {.body = std::string(9 * 1024 * 1024, ' ')},
         false,
         false,
         {kShipped[0]},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoRun run;
        run.server().route(kList, c.route);
        run.start();
        // Longer than the one-second pause between pictures, so a wrongly started picture walk
        // would show up as a second request.
        run->wait(1500);
        EXPECT_EQ(run.file("crosspromo.json").has_value(), c.list_written);
        EXPECT_EQ(run.file("crosspromo_version.json").has_value(), c.version_written);
        auto shown = run.pictures("cross_v2/v2_");
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(run.loading_dots_shown(), c.dots);
        EXPECT_EQ(run.urls().size(), 1u);
        // No picture may reach the documents folder in any of these cases, not even a partial one.
        for (const auto& name : run.documents_listing()) EXPECT_NE(name.rfind("v2_", 0), 0u) << name;
    }
}

TEST(CrossPromoBanner, WrongTypesInTheAnswerTakeTheirDefaults) {
    struct Case {
        Json version, rotate;
        Json stored_version;
        double stored_rotate;
    };
    // A version is kept when it is a text or a number, 4.5 included; an array or object becomes 0.
    // The rotation time must be a number above zero: 0, -3 and the text "8" all turn into 15,
    // while 6 is kept.
    const std::vector<Case> cases = {
        {Json::array({1}), 0, 0, 15}, {Json::object(), -3, 0, 15}, {"v9", "8", "v9", 15}, {4.5, 6, 4.5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.dump() + " " + c.rotate.dump());
        PromoRun run;
        // The single game ships with the app, so no picture download gets in the way of reading
        // the version file.
        run.server().route(kList,
                           {.body = answer(Json::array({record("sprinkle_party")}), c.version, c.rotate)});
        run.start();
        run->wait(200);
        auto version = *run.json_file("crosspromo_version.json");
        EXPECT_EQ(version["version"], c.stored_version);
        EXPECT_EQ(version["rotate_time"], c.stored_rotate);
    }
}

// Covers both ways a picture can be passed over: the server refuses it, or its name is rejected
// before any request is made.
TEST(CrossPromoBanner, AFailedPictureCountsAsMissingAndAnUnsafeNameIsNeverFetched) {
    struct Case {
        const char* what;
        fake::Route first;
        std::vector<std::string> fetched;  // after the list
        std::vector<std::string> written;  // pictures
    };
    const std::string ok = promo::resource_bytes("cross_v2/v2_lolly_lab-hd.png");
    // A 404 or 500 is still a complete answer, so the walk moves on to new_b. The cut transfer
    // fails as a request, and new_b is not asked for although the settle time would allow it.
    const std::vector<Case> cases = {
        {"404: no file, the walk goes on",
         {.status = 404, .body = "missing"},
         {"new_a", "new_b"},
         {"v2_new_b-hd.png"}},
        {"500: no file, the walk goes on",
         {.status = 500, .body = ok},
         {"new_a", "new_b"},
         {"v2_new_b-hd.png"}},
        {"cut: a transport error ends this start's downloads", {.body = ok, .cut_after = 100}, {"new_a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json unsafe = record("x");
        // The last part of the address names the file to store, so this record aims at a JSON name
        // and the next one at "..". Both must be skipped without a request.
        unsafe["url_icon_hd"] = std::string(promo::kHost) + "/icons/gdpr_notice.json";
        Json dots = record("y");
        dots["url_icon_hd"] = std::string(promo::kHost) + "/icons/..";
        PromoRun run;
        // The two rejected records stand between the good ones, so reaching new_b proves that the
        // walk steps over them.
        run.server().route(kList, {.body = answer({record("new_a"), unsafe, dots, record("new_b")})});
        run.server().route("/crosspromo/v2_new_a-hd.png", c.first);
        serve_pictures(run, {"new_b"});
        run.start();
        run.settle(2500);
        std::vector<std::string> expected = {kListUrl + "0"};
        for (const auto& id : c.fetched) expected.push_back(picture_url(id));
        EXPECT_EQ(run.urls(), expected);
        std::vector<std::string> pictures;
        // The list and version files are also in the written log; the prefix keeps the pictures
        // alone.
        for (const auto& name : run.written())
            if (name.rfind("v2_", 0) == 0) pictures.push_back(name);
        EXPECT_EQ(pictures, c.written);
        EXPECT_FALSE(run.file("v2_gdpr_notice.json"));
        EXPECT_FALSE(run.file("gdpr_notice.json"));
        // One banner is on screen at a time and no case stores more than one picture, so the two
        // counts agree.
        EXPECT_EQ(run.pictures("v2_").size(), c.written.size());
    }
}

TEST(CrossPromoBanner, ATapOpensTheStorePageThroughTheGateAndLogsTheGame) {
    for (bool gate : {false, true}) {
        SCOPED_TRACE(gate ? "gate on" : "gate off");
        PromoRun run;
        run.start(
            {.args = {"--set", gate ? "parental_gate=true" : "parental_gate=false"}, .server_down = true});
        run->wait(100);
        run->tap_image(kShipped[0]);
        run->wait(100);
        if (gate) {
            // The tap raises the gate's alert and must not open the store before it is answered.
            ASSERT_EQ(run->events("alert").size(), 1u);
            EXPECT_TRUE(run->events("open_url").empty());
            run->alert(3);  // Cancel
            EXPECT_TRUE(run->events("open_url").empty());
            // The gated round ends with the cancel; the store address and the analytics event are
            // checked in the round without a gate.
            continue;
        }
        auto opened = run->events("open_url");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]["url"], "https://play.google.com/store/apps/details?id=com.zorbil.sprinkleparty");
        EXPECT_TRUE(run.analytics_with({"crosspromo_v2", "crosspromo_icon_touched", "Sprinkle Party"}));
    }
}

TEST(CrossPromoBanner, TheArrowsTurnTheBannerBothWaysAndRestartTheWait) {
    PromoRun run;
    run.start({.server_down = true});
    run->wait(100);
    auto arrows =
        platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& o) {
            auto i = dynamic_cast<const platform::Image*>(&o);
            return i && i->source == "cross_v2/arrow.png";
        });
    ASSERT_EQ(arrows.size(), 2u);
    // Both arrows use the same picture, so only their position tells left from right. After
    // sorting, index 0 is the left one.
    std::sort(arrows.begin(), arrows.end(),
              [](const auto& a, const auto& b) { return a->contentBounds().xMin < b->contentBounds().xMin; });
    auto centre = [](const platform::ObjectPtr& o) {
        auto b = o->contentBounds();
        return std::pair{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    };
    auto [lx, ly] = centre(arrows[0]);
    auto [rx, ry] = centre(arrows[1]);
    // One step left from the first banner wraps round to the last, index 3.
    run->tap(lx, ly);
    EXPECT_EQ(run.pictures("cross_v2/v2_"), std::vector<std::string>{kShipped[3]});
    run->wait(10000);
    // Two steps right from index 3 pass index 0 and end at index 1.
    run->tap(rx, ry);
    run->tap(rx, ry);
    EXPECT_EQ(run.pictures("cross_v2/v2_"), std::vector<std::string>{kShipped[1]});
    // By now 24.5 seconds have gone by since the left tap, but 14.5 since the right ones. The
    // banner must not have moved, which shows that a tap restarts the 15 seconds.
    run->wait(14500);
    EXPECT_EQ(run.pictures("cross_v2/v2_"), std::vector<std::string>{kShipped[1]});
    // At 15.1 seconds after the last tap the automatic turn is due and leads to index 2.
    run->wait(600);
    EXPECT_EQ(run.pictures("cross_v2/v2_"), std::vector<std::string>{kShipped[2]});
}

TEST(CrossPromoBanner, AListAnswerAfterTheSceneIsLeftIsStoredAndDrawsNothing) {
    PromoRun run;
    // The delay leaves time to tap the start button and leave the title scene before the list
    // arrives.
    run.server().route(kList, {.body = answer({record("new_a"), record("new_b")}), .delay_ms = 300});
    serve_pictures(run, {"new_a", "new_b"});
    run.start();
    run->tap_image("menu/button_start.png");
    run.settle(3000);
    EXPECT_TRUE(run.file("crosspromo.json"));
    // The first picture is still requested after the scene is gone, but the second is not,
    // although three seconds would cover the pause before it.
    EXPECT_EQ(run.urls(), (std::vector<std::string>{kListUrl + "0", picture_url("new_a")}));
    EXPECT_TRUE(run.pictures("v2_").empty());
    // The shorter prefix also takes in the arrows and the title picture, so nothing of the banner
    // may remain.
    EXPECT_TRUE(run.pictures("cross_v2/").empty());
}

// Checks the helpers directly, without a running game or a server.
TEST(CrossPromoBannerRecords, ReadsNamesPackagesAndInstalledSets) {
    using namespace lib_crosspromo_v2;
    EXPECT_EQ(picture_file_name("a/b/c.png"), "c.png");
    EXPECT_EQ(picture_file_name("c.png"), "c.png");
    // A value that is not a text gives an empty name, which safe_picture_name then rejects, so a
    // record with a number as its picture is skipped.
    EXPECT_EQ(picture_file_name(5), "");
    struct Name {
        std::string name;
        bool safe;
    };
    // The rejected rows show the limits: no leading dot, no blank, no empty name, no JSON file,
    // and an upper-case ".PNG" is not accepted even though capitals are fine in the name itself.
    for (const Name& n : std::vector<Name>{{"a-b_c.png", true},
                                           {"A1.jpg", true},
                                           {"..", false},
                                           {".hidden.png", false},
                                           {"", false},
                                           {"gdpr_notice.json", false},
                                           {"a b.png", false},
                                           {".png", false},
                                           {"x.PNG", false}})
        EXPECT_EQ(safe_picture_name(n.name), n.safe) << n.name;
    EXPECT_EQ(package_id("s/details?id=com.a"), "com.a");
    EXPECT_EQ(package_id("s/details?id=com.a=b"), "com.a");
    // Without a "=" there is no id, and the result is empty.
    EXPECT_EQ(package_id("no-id"), "");
    // Empty pieces never become members, and a last piece without a closing ";" still counts, as
    // "solo" shows.
    EXPECT_EQ(installed_set("a;b;"), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(installed_set(";;a;;"), (std::set<std::string>{"a"}));
    EXPECT_EQ(installed_set("solo"), (std::set<std::string>{"solo"}));
    EXPECT_TRUE(installed_set("").empty());
}

}  // namespace
