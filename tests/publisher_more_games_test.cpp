// The present pop-up, opened by a host on the running game against a loopback HTTPS game-list host: the
// list and icon downloads, the paging and pulses, the poll and its "Error" alert, the stored list and its
// refresh, the store links behind the adult check, and answers and ids that must not be trusted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/load_save.hpp"
#include "app/utils.hpp"
#include "platform/display.hpp"
#include "platform/internal/driver.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "publisher/more_games.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;
namespace fs = std::filesystem;

// Both names are mapped to one loopback server and share one certificate. The server goes by the
// path, while the tests tell the hosts apart by the address in the log.
constexpr const char* kGamesHost = "games.tavrello.test";
constexpr const char* kIconHost = "icons.tavrello.test";
constexpr const char* kList = "/cooking_games/list.php";
constexpr const char* kVersion = "/cooking_games/version.php";
// A fixed device clock, so that the last_update the game stores can be compared exactly and a
// stored list can be given a known age.
constexpr int64_t kEpoch = 1'800'000'000;

// Reuses one of the game's own pictures as the icon body, because the pop-up has to load and draw
// what it downloads. Binary mode keeps the PNG bytes unchanged.
std::string icon_png() {
    std::ifstream in(std::string(TAVRELLO_TEST_RESOURCES) + "/menu_icobg_11.png", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Json game(const std::string& id, const std::string& store = "") {
    Json g = {{"app_id", id},
              {"app_name", "Game " + id},
              {"url_icon", std::string(kIconHost) + "/icons/" + id + ".png"},
              {"url_icon_hd", std::string(kIconHost) + "/icons/" + id + "@2x.png"}};
    if (!store.empty()) g["url_store"] = store;
    return g;
}

// Ids run from g1 upwards in list order, which shown_icons() and the expected pages rely on.
Json games(int n) {
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back(game("g" + std::to_string(i), "store.test/app?id=g" + std::to_string(i)));
    return list;
}

// Runs the game against a loopback HTTPS server that plays both the list host and the icon host.
// Set the routes first, then call start(), then open the pop-up. The members are declared so that
// the harness is destroyed before the server, and the server before its certificates.
class PresentRun {
    // Made before the server, which reads them.
    harness::TempDir pki_{"tavrello-present-pki"};
    fake::TestCertificates certificates_;

  public:
    // Scheme is declared further down, but constructor initialisers are compiled as if the class
    // were complete, so it can be used here.
    PresentRun()
        : certificates_(pki_.path().string(), {kGamesHost, kIconHost}),
          server(Scheme::Https, &certificates_) {}

    using Scheme = fake::FakeServer::Scheme;
    fake::FakeServer server;

    // Serves the list and every record's normal and "-hd" icon.
    void serve(const Json& list, const Json& version = 7) {
        server.route(kList, {.body = Json{{"version", version}, {"games", list}}.dump()});
        for (const Json& g : list) {
            // Records that are not objects or have no text id get no icon routes, since converting
            // such an id to a string would throw. An id that the game should refuse does get
            // routes, so asking for it would be answered and not merely fail.
            if (!g.is_object() || !g.contains("app_id") || !g["app_id"].is_string()) continue;
            std::string id = g["app_id"];
            server.route("/icons/" + id + ".png", {.body = icon_png(), .content_type = "image/png"});
            server.route("/icons/" + id + "@2x.png", {.body = icon_png(), .content_type = "image/png"});
        }
    }

    void start(std::vector<std::string> args = {}, std::function<void()> before = {}) {
        std::string address = "127.0.0.1:" + std::to_string(server.port());
        std::vector<std::string> all = {"--connect-to", std::string(kGamesHost) + "=" + address,
                                        "--connect-to", std::string(kIconHost) + "=" + address,
                                        "--set",        std::string("games_host=") + kGamesHost};
        all.insert(all.end(), args.begin(), args.end());
        platform::Device device;
        // The clock has to be set before harness::app() takes the device.
        device.epoch = kEpoch;
        harness::Options o = harness::app(all, device);
        std::string ca = certificates_.ca_file;
        o.start = [before, ca] {
            // The CA file is set before anything is fetched. The hook runs next, so the files it
            // stores are in place when the game starts.
            platform::network::settings().ca_file = ca;
            if (before) before();
            root::start_game();
        };
        h = std::make_unique<harness::Harness>(o);
        h->wait(500);  // past the title scene's own writes
    }

    harness::Harness& operator*() { return *h; }
    harness::Harness* operator->() { return h.get(); }

    // The queries of the requests the game started for a path, in order.
    std::vector<std::string> requests(const std::string& path) const {
        std::vector<std::string> out;
        const std::string prefix = std::string("https://") + kGamesHost + path;
        for (const Json& e : h->events("http")) {
            std::string url = e["url"];
            if (url.rfind(prefix, 0) != 0) continue;
            out.push_back(url.size() > prefix.size() ? url.substr(prefix.size() + 1) : "");
        }
        return out;
    }
    // Short waits first, each letting the answers in flight arrive (a list answer, then its icons), then
    // the rest of `ms`.
    void settle(double ms = 100) {
        for (int i = 0; i < 3; ++i) h->wait(20);
        // The three short waits come to 60 ms and are taken off the total, so settle(600) is 20 +
        // 20 + 20 + 540. Pass at least 60, or the rest turns negative.
        h->wait(ms - 60);
    }
    std::vector<std::string> icon_requests() const {
        std::vector<std::string> out;
        const std::string prefix = std::string("https://") + kIconHost;
        for (const Json& e : h->events("http")) {
            std::string url = e["url"];
            if (url.rfind(prefix, 0) == 0) out.push_back(url.substr(prefix.size()));
        }
        // Sorted, so that the tests do not depend on the order in which the icons are asked for.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The result is empty when load_save::Load() gives nothing, so check it before dereferencing.
    std::optional<Json> file(const char* name) const { return load_save::Load(name); }

  private:
    std::unique_ptr<harness::Harness> h;
};

// The visible images drawn from files whose name holds `stem`, in drawing order.
std::vector<platform::ObjectPtr> shown(const std::string& stem) {
    return platform::display::find_all(platform::display::stage(), [&](const platform::DisplayObject& d) {
        auto* image = dynamic_cast<const platform::Image*>(&d);
        // find() == 0 means that the file name has to begin with the stem. An image that still
        // exists but is not visible is left out, so an empty result does not prove that the object
        // is gone.
        return image && d.visible_in_tree() && fs::path(image->path).filename().string().find(stem) == 0;
    });
}

std::vector<std::string> shown_icons() {
    std::vector<std::string> out;
    // The ids made by games() begin with g, so this stem picks out their icon files. shown()
    // returns nothing but Image objects, which the static_cast relies on, and its drawing order
    // gives the order of the games on the page.
    for (auto& o : shown("g"))
        out.push_back(fs::path(static_cast<platform::Image&>(*o).path).stem().string());
    return out;
}

// Taps one particular object. tap_image() goes by file name, which cannot tell apart the cells
// that share one picture.
void tap_on(harness::Harness& h, const platform::ObjectPtr& o) {
    auto b = o->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

TEST(PresentOpening, AFirstOpeningFetchesTheListAndItsIconsThenShowsPageOne) {
    PresentRun run;
    run.serve(games(3));
    run.start();
    ASSERT_TRUE(more_games::generateMoreGamesMenu(""));
    // A call while the pop-up is open returns false, which later tests use to find out whether it
    // has closed.
    EXPECT_FALSE(more_games::generateMoreGamesMenu("")) << "already open";
    EXPECT_FALSE(shown("promotion_loading").empty());
    run.settle();
    // With nothing stored the game sends version=0, asking for the whole list.
    EXPECT_EQ(run.requests(kList), std::vector<std::string>{"store=play&app=tavrello&version=0"});
    EXPECT_EQ(run.icon_requests(),
              (std::vector<std::string>{"/icons/g1.png", "/icons/g2.png", "/icons/g3.png"}));
    auto version = run.file(more_games::kVersionFile);
    ASSERT_TRUE(version);
    // The version comes from the answer and last_update from the device's clock.
    EXPECT_EQ(*version, (Json{{"version", 7}, {"last_update", kEpoch}}));
    EXPECT_EQ(more_games::loadGamesFile(), games(3));
    for (const char* id : {"g1.png", "g2.png", "g3.png"})
        EXPECT_TRUE(fs::exists(run->documents() / id)) << id;
    // The list and the icons are on disk by now. This wait gives the poll time to notice and to
    // replace the loading picture with page one.
    run->wait(500);
    EXPECT_TRUE(shown("promotion_loading").empty());
    EXPECT_EQ(shown_icons(), (std::vector<std::string>{"g1", "g2", "g3"}));
    auto cells = shown("menu_icobg_11");
    ASSERT_EQ(cells.size(), 3u);
    const double cx = platform::display::metrics().contentCenterX;
    // 60 from a cell's left edge reaches its middle, which lies 61 to the left or right of the
    // screen's centre. The third game starts the second row, under the first.
    EXPECT_DOUBLE_EQ(cells[0]->contentBounds().xMin + 60, cx - 61);
    EXPECT_DOUBLE_EQ(cells[1]->contentBounds().xMin + 60, cx + 61);
    EXPECT_DOUBLE_EQ(cells[2]->contentBounds().xMin + 60, cx - 61);
    EXPECT_DOUBLE_EQ(cells[0]->contentBounds().yMin + 60, utils::calcY(235));
    EXPECT_DOUBLE_EQ(cells[2]->contentBounds().yMin + 60, utils::calcY(382));
    EXPECT_TRUE(shown("menu_back_11").empty());
    EXPECT_TRUE(shown("menu_next_11").empty());
    auto picture = run->screenshot("present_popup.png");
    if (const char* keep = std::getenv("TAVRELLO_SCREENSHOT_DIR"))
        fs::copy_file(picture, fs::path(keep) / picture.filename(), fs::copy_options::overwrite_existing);
    // A second opening of this run finds the stored list complete and asks nothing.
    run->tap_image("menu_close_11.png");
    run->wait(500);
    EXPECT_TRUE(shown("promotion_bg").empty());
    // The count is taken before the second opening and compared after it. The icons are checked
    // without a wait, since everything needed is already stored.
    size_t asked = run->events("http").size();
    ASSERT_TRUE(more_games::generateMoreGamesMenu(""));
    EXPECT_EQ(shown_icons().size(), 3u);
    run->wait(100);
    EXPECT_EQ(run->events("http").size(), asked);
}

TEST(PresentOpening, TheHdSuffixFetchesTheHdIcons) {
    PresentRun run;
    run.serve(games(2));
    run.start({"--set", "network_mode=http://"});  // the pop-up's host is always asked over HTTPS
    more_games::generateMoreGamesMenu("-hd");
    run.settle(600);
    EXPECT_EQ(run.icon_requests(), (std::vector<std::string>{"/icons/g1@2x.png", "/icons/g2@2x.png"}));
    // The suffix both selects "url_icon_hd" as the address and becomes part of the stored name, so
    // the two sizes do not overwrite each other.
    EXPECT_TRUE(fs::exists(run->documents() / "g1-hd.png"));
    EXPECT_FALSE(fs::exists(run->documents() / "g1.png"));
    EXPECT_EQ(shown_icons(), (std::vector<std::string>{"g1-hd", "g2-hd"}));
}

TEST(PresentPaging, NineGamesMakeThreePagesWithArrowsWhereTheyLead) {
    PresentRun run;
    run.serve(games(9));
    run.start();
    more_games::generateMoreGamesMenu("");
    run.settle(600);
    // A page holds four games, so nine split into 4 + 4 + 1. An arrow is shown only where there is
    // a page in its direction.
    struct Page {
        std::vector<std::string> icons;
        bool back, next;
    } pages[] = {
        {{"g1", "g2", "g3", "g4"}, false, true},
        {{"g5", "g6", "g7", "g8"}, true, true},
        {{"g9"}, true, false},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown_icons(), pages[i].icons) << "page " << i + 1;
        EXPECT_EQ(!shown("menu_back_11").empty(), pages[i].back) << "page " << i + 1;
        EXPECT_EQ(!shown("menu_next_11").empty(), pages[i].next) << "page " << i + 1;
        // The last page has no next arrow to tap.
        if (i < 2) {
            run->tap_image("menu_next_11.png");
            run->wait(20);
        }
    }
    run->tap_image("menu_back_11.png");
    run->wait(20);
    EXPECT_EQ(shown_icons(), pages[1].icons);
    // Two taps forward and one back make at least three sounds; others in the log do no harm to
    // the check.
    EXPECT_GE(run->events("sound").size(), 3u);
}

TEST(PresentPaging, AShownArrowPulsesAtOnceAndEveryThreeSeconds) {
    PresentRun run;
    // Five games are one more than a page holds, so the next arrow has to appear.
    run.serve(games(5));
    run.start();
    more_games::generateMoreGamesMenu("");
    run.settle(100);
    platform::ObjectPtr next;
    // Goes forward in the smallest steps until the arrow appears, so that the sample times below
    // count from the start of its pulse. The limit of 60 ends the search if it does not come.
    for (int frames = 0; frames < 60 && !next; ++frames) {
        run->wait(1);
        next = platform::driver::find_image("menu_next_11.png");
    }
    ASSERT_NE(next, nullptr);  // shown by a tick of the poll, pulsing from that frame
    // The pulse scales the picture's parent and not the picture, so the parent is the object to
    // watch.
    auto arrow = next->parent();
    struct Sample {
        double wait_ms;
        double scale;
    } samples[] = {{160, 1.4}, {175, 0.6}, {175, 1}, {2000, 1}, {650, 1.4}};
    // Counted from the arrow's first frame, the samples fall at 160, 335, 510, 2510 and 3160 ms:
    // grown to 1.4, shrunk to 0.6, back at 1, at rest, and 160 ms into the next pulse, which
    // begins at 3000. The tolerance of 0.12 covers a sample that misses the turning point by a
    // little.
    double max_seen = 0;
    for (const Sample& s : samples) {
        run->wait(s.wait_ms);
        max_seen = std::max(max_seen, arrow->xScale);
        EXPECT_NEAR(arrow->xScale, s.scale, 0.12) << "after " << s.wait_ms;
    }
    EXPECT_LE(max_seen, 1.4 + 1e-9);
}

TEST(PresentPoll, WithoutAnAnswerTheErrorAlertComesAfterTenSecondsAndThePopUpCloses) {
    struct Case {
        std::string name;
        fake::Route list;
        bool icons_served;
    } cases[] = {
        {"dropped", {.drop = true}, false},
        {"not found", {.status = 404}, false},
        {"icons missing", {.body = Json{{"version", 3}, {"games", games(2)}}.dump()}, false},
        {"icons are error pages", {.body = Json{{"version", 3}, {"games", games(2)}}.dump()}, true},
    };
    for (const Case& c : cases) {
        PresentRun run;
        run.server.route(kList, c.list);
        // Only the last case gives the icon addresses a route. Its status 500 has to count as no
        // icon, so the body must not be saved as g1.png, which is checked below.
        if (c.icons_served)
            for (const char* p : {"/icons/g1.png", "/icons/g2.png"})
                run.server.route(p, {.status = 500, .body = "no"});
        run.start();
        more_games::generateMoreGamesMenu("");
        // settle() plays 9800 ms in all, just short of the ten-second limit; the next 200 ms reach
        // it. The two checks hold the alert to that window.
        run.settle(9800);
        EXPECT_TRUE(run->events("alert").empty()) << c.name;
        run->wait(200);
        auto alerts = run->events("alert");
        ASSERT_EQ(alerts.size(), 1u) << c.name;
        EXPECT_EQ(alerts[0]["title"], "Error");
        EXPECT_EQ(alerts[0]["message"], "Error loading present data! Please try again later.");
        EXPECT_EQ(alerts[0]["buttons"], Json({"OK"}));
        // The close button must be gone by the time the alert is up, while the background gets
        // another 500 ms to leave.
        EXPECT_TRUE(shown("menu_close_11").empty()) << c.name;
        run->wait(500);
        EXPECT_TRUE(shown("promotion_bg").empty()) << c.name;
        EXPECT_FALSE(fs::exists(run->documents() / "g1.png")) << c.name;
        // One request in more than ten seconds: a first fetch that fails is not repeated, unlike
        // the refresh of a stored list.
        EXPECT_EQ(run.requests(kList).size(), 1u) << c.name;
        EXPECT_TRUE(more_games::generateMoreGamesMenu("")) << "closed: " << c.name;
    }
}

TEST(PresentStoredList, AStaleListIsRefreshedKeepingItsVersionAndAtMostTwentyTimes) {
    PresentRun run;
    run.server.route(kList, {.drop = true});
    run.start({}, [] {
        load_save::Save(games(2), more_games::kGamesFile);
        // 604800 seconds are seven days, an age at which the list already counts as stale; a list
        // 60 seconds old does not. The version is a text with an ampersand, to show that it is
        // sent back as it was stored, only encoded: v&2 becomes v%262.
        load_save::Save(Json{{"version", "v&2"}, {"last_update", kEpoch - 604800}}, more_games::kVersionFile);
        for (const char* f : {"g1.png", "g2.png"})
            platform::storage::write(f, platform::Dir::Documents, icon_png());
    });
    more_games::generateMoreGamesMenu("");
    run->wait(100);
    ASSERT_EQ(run.requests(kList), std::vector<std::string>{"store=play&app=tavrello&version=v%262"});
    // The stored games are held back while the refresh is still being tried.
    EXPECT_TRUE(shown_icons().empty());
    run->wait(10500);
    // Each dropped answer leads to another try, up to twenty. The stored list is complete, so it
    // is then shown in place of the error alert, and the count must not move again.
    EXPECT_EQ(run.requests(kList).size(), 20u);
    EXPECT_EQ(shown_icons(), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_TRUE(run->events("alert").empty());
    run->wait(2000);
    EXPECT_EQ(run.requests(kList).size(), 20u);
}

TEST(PresentStoredList, AFreshCompleteListShowsAtOnceAndAnIncompleteOneIsFetchedWhole) {
    for (bool complete : {true, false}) {
        PresentRun run;
        run.serve(games(2), 9);
        run.start({}, [complete] {
            load_save::Save(games(2), more_games::kGamesFile);
            load_save::Save(Json{{"version", 4}, {"last_update", kEpoch - 60}}, more_games::kVersionFile);
            platform::storage::write("g1.png", platform::Dir::Documents, icon_png());
            // Without g2.png the list is recent but incomplete. One missing icon is enough to
            // fetch the list again, and with version=0 instead of the stored 4, so that the host
            // sends all of it.
            if (complete) platform::storage::write("g2.png", platform::Dir::Documents, icon_png());
        });
        more_games::generateMoreGamesMenu("");
        // There is no wait before this check, so a complete list has to be drawn by the opening
        // call itself.
        EXPECT_EQ(shown_icons().size(), complete ? 2u : 0u);
        run.settle(600);
        EXPECT_EQ(run.requests(kList), complete
                                           ? std::vector<std::string>{}
                                           : std::vector<std::string>{"store=play&app=tavrello&version=0"});
        EXPECT_EQ(shown_icons(), (std::vector<std::string>{"g1", "g2"}));
    }
}

TEST(PresentLinks, AGameOpensItsStorePageThroughTheGate) {
    for (bool gate : {false, true}) {
        PresentRun run;
        Json list = games(2);
        // The second game loses its store address, so its cell is still shown but a tap on it must
        // do nothing.
        list[1].erase("url_store");
        run.serve(list);
        run.start({"--set", std::string("parental_gate=") + (gate ? "true" : "false")});
        more_games::generateMoreGamesMenu("");
        run.settle(600);
        auto cells = shown("menu_icobg_11");
        ASSERT_EQ(cells.size(), 2u);
        tap_on(*run, cells[1]);  // no store address: nothing
        EXPECT_TRUE(run->events("alert").empty());
        tap_on(*run, cells[0]);
        if (gate) {
            // With the gate on, the tap by itself opens nothing; the page follows only after the
            // adult check.
            EXPECT_TRUE(run->events("open_url").empty());
            harness::pass_adult_check(*run);
        }
        auto opened = run->events("open_url");
        ASSERT_EQ(opened.size(), 1u) << gate;
        EXPECT_EQ(opened[0]["url"], "https://store.test/app?id=g1");
    }
}

TEST(PresentBadInput, UnsafeIdsAreNeverFetchedAndCountAsMissing) {
    struct Case {
        // Icon files are named after the id, so icon_file() returns an empty name for an id with a
        // slash, a leading dot, a line break or a space, and for an empty one.
        std::string id;
    } cases[] = {{"../escape"}, {"a/b"}, {".hidden"}, {""}, {"moreGames.data\n"}, {"a b"}};
    for (const Case& c : cases) {
        EXPECT_EQ(more_games::icon_file(c.id, ""), "") << c.id;
        PresentRun run;
        Json list = games(1);
        Json bad = game("x");
        bad["app_id"] = c.id;
        // The icon address is a good one with a route of its own, so the id is the only reason
        // left for not fetching it.
        bad["url_icon"] = std::string(kIconHost) + "/icons/bad.png";
        list.push_back(bad);
        run.serve(list);
        run.server.route("/icons/bad.png", {.body = icon_png()});
        run.start();
        // The number of entries in run->dir() and the number of writes are taken before the pop-up
        // opens. Afterwards an added entry or a write under an unexpected name can be put down to
        // the list.
        auto before = fs::directory_iterator(run->dir());
        size_t outside = std::distance(before, fs::directory_iterator());
        size_t written = run->events("file_write").size();
        more_games::generateMoreGamesMenu("");
        // Goes past the ten-second limit. The refused game counts as an icon that did not come, so
        // the list stays incomplete and the alert has to appear.
        run.settle(10100);
        EXPECT_EQ(run.icon_requests(), std::vector<std::string>{"/icons/g1.png"}) << c.id;
        EXPECT_EQ(run->events("alert").size(), 1u) << "counts as missing: " << c.id;
        EXPECT_EQ(std::distance(fs::directory_iterator(run->dir()), fs::directory_iterator()), outside)
            << c.id;
        auto writes = run->events("file_write");
        // Starts after the writes logged before the opening, because the files of the game's own
        // start-up are not in question here.
        for (size_t i = written; i < writes.size(); ++i) {
            const Json& e = writes[i];
            EXPECT_TRUE(e["name"] == "g1.png" || e["name"] == more_games::kGamesFile ||
                        e["name"] == more_games::kVersionFile)
                << c.id << ": " << e.dump();
        }
    }
    // Letters, digits, an underscore, a hyphen and a dot that is not the first character are
    // accepted, and the suffix goes between the id and ".png".
    EXPECT_EQ(more_games::icon_file("Game_1-b.x", "-hd"), "Game_1-b.x-hd.png");
}

TEST(PresentBadInput, ListAnswersOfTheWrongShapeStoreNoGames) {
    // A well-formed answer, reused by the cases in which only the status, the cut or the size
    // limit makes it unusable.
    const std::string full = Json{{"version", 8}, {"games", games(2)}}.dump();
    struct Case {
        std::string name;
        fake::Route route;
        // A 0 here asks for a file that exists and holds version 0, since a missing file would
        // give null and fail the comparison. An answer whose "games" has the wrong shape still
        // keeps its own version, 5.
        Json version;             // what "moreGamesVersion.data" holds afterwards
        size_t answer_limit = 0;  // 0 keeps the platform's
    } cases[] = {
        {"not JSON", {.body = "<html>"}, 0},
        {"a JSON list", {.body = "[1, 2]"}, 0},
        {"games not a list", {.body = R"({"version": 5, "games": {"a": 1}})"}, 5},
        {"version of the wrong type", {.body = R"({"version": {"v": 1}, "games": []})"}, 0},
        {"an error page", {.status = 500, .body = full}, 0},
        {"cut short", {.body = full, .cut_after = 20}, 0},
        {"too large", {.body = full}, 0, 64},
    };
    for (const Case& c : cases) {
        PresentRun run;
        run.server.route(kList, c.route);
        size_t limit = c.answer_limit;
        run.start({}, [limit] {
            // Two records take far more than 64 bytes, so the limit alone is what refuses the full
            // answer.
            if (limit) platform::network::settings().max_answer_bytes = limit;
        });
        more_games::generateMoreGamesMenu("");
        run.settle(200);
        EXPECT_FALSE(fs::exists(run->documents() / more_games::kGamesFile)) << c.name;
        EXPECT_EQ(run.file(more_games::kVersionFile).value_or(Json())["version"], c.version) << c.name;
        EXPECT_TRUE(run.icon_requests().empty()) << c.name;
    }
}

TEST(PresentBadInput, RecordsThatAreNotObjectsAreLeftOut) {
    PresentRun run;
    Json list = games(2);
    // The text placed between the two games is dropped before the list is stored. The record added
    // last is an object and is kept, which is why three are expected below.
    list.insert(list.begin() + 1, Json("not a record"));
    list.push_back(Json{{"app_id", "g9"}, {"url_icon", 5}});  // no picture address: never fetched, not shown
    run.serve(list);
    run.start();
    more_games::generateMoreGamesMenu("");
    run.settle(600);
    // A record without a picture address is neither fetched nor counted as missing: the page
    // appears within 600 ms, whereas a refused id holds the list back until the alert.
    EXPECT_EQ(run.icon_requests(), (std::vector<std::string>{"/icons/g1.png", "/icons/g2.png"}));
    EXPECT_EQ(more_games::loadGamesFile().size(), 3u);
    EXPECT_EQ(shown_icons(), (std::vector<std::string>{"g1", "g2"}));
}

TEST(PresentVersions, NewAppsExistAsksTheServersVersionAndThenCompares) {
    PresentRun run;
    run.server.route(kVersion, {.body = R"({"version": 12})"});
    run.serve(games(1), 10);
    run.start();
    // newAppsExist() answers from the stored files and starts a fetch when one is missing, without
    // waiting for it. The first call asks for the server's version, the second for the list, and
    // the third is the first to have two numbers to compare.
    EXPECT_FALSE(more_games::newAppsExist());
    run.settle();
    EXPECT_EQ(run.requests(kVersion).size(), 1u);
    EXPECT_EQ(*run.file(more_games::kRemoteVersionFile), (Json{{"version", 12}, {"last_update", kEpoch}}));
    // No list stored yet: the list is asked for, without its icons.
    EXPECT_FALSE(more_games::newAppsExist());
    run.settle();
    EXPECT_EQ(run.requests(kList).size(), 1u);
    EXPECT_TRUE(run.icon_requests().empty());
    EXPECT_EQ(run.file(more_games::kVersionFile).value()["version"], 10);
    EXPECT_TRUE(more_games::newAppsExist());  // 12 against 10
    // The comparison used the stored 12; the server was not asked a second time.
    EXPECT_EQ(run.requests(kVersion).size(), 1u);
    // A newer list is fetched whole at the next opening, even with its icons present.
    more_games::generateMoreGamesMenu("");
    run.settle(600);
    // The second request sends version=0 again although 10 is stored, because the known 12 marks
    // the stored list as old.
    EXPECT_EQ(run.requests(kList), (std::vector<std::string>{"store=play&app=tavrello&version=0",
                                                             "store=play&app=tavrello&version=0"}));
    EXPECT_EQ(shown_icons(), std::vector<std::string>{"g1"});
}

}  // namespace
