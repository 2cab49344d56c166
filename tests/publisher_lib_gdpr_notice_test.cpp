// The consent notice on the title scene, driven through the real game against a loopback consent host:
// the configuration request, the strip's geometry, fades and closing, the reports, the scene exit, the
// privacy link behind the adult check, and answers that must show nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "publisher/lib_gdpr_notice.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;

// start() maps this name to the loopback server with --connect-to, and the test certificate is
// issued for it, so the HTTPS run meets a certificate that matches the host it asked for.
constexpr const char* kHost = "consent.tavrello.test";
// The configuration and the reports share this path, so a route set for it answers both; only the
// query tells them apart, which is what actions() relies on.
constexpr const char* kPath = "/get_gdpr_config.php";

// One run of the game with the consent host (and the website) mapped to a loopback server.
class NoticeRun {
    // Made before the server, which reads them.
    harness::TempDir pki_{"tavrello-consent-pki"};
    fake::TestCertificates certificates_;

  public:
    // Certificates are made for a plain HTTP run too, since the server is handed them in either
    // case. https_ records which kind of run this is, and start() uses it to choose the network
    // mode and the CA file.
    explicit NoticeRun(fake::FakeServer::Scheme scheme = fake::FakeServer::Scheme::Http)
        : certificates_(pki_.path().string(), {kHost}),
          server(scheme, &certificates_),
          https_(scheme == fake::FakeServer::Scheme::Https) {}

    // Members are destroyed in the reverse of their declaration order, so the harness goes first,
    // while the server is still there to answer it, and the certificate directory goes last.
    fake::FakeServer server;

    // The game asks for its configuration right after it starts, so this has to be called before
    // start(). A later route on the same path replaces the answer for whatever the game asks next.
    void answer(const Json& config) { server.route(kPath, {.body = config.dump()}); }

    // `before` runs after the platform starts and before the game's start-up.
    void start(std::vector<std::string> args = {}, std::function<void()> before = {}) {
        std::string address = "127.0.0.1:" + std::to_string(server.port());
        // The server already has its port here, because it is constructed together with the run.
        // The test's own arguments are appended after these, so a case adds settings without
        // repeating the host mapping.
        std::vector<std::string> all = {"--connect-to", std::string(kHost) + "=" + address, "--set",
                                        std::string("consent_host=") + kHost};
        if (!https_) all.insert(all.end(), {"--set", "network_mode=http://"});
        all.insert(all.end(), args.begin(), args.end());
        harness::Options o = harness::app(all);
        std::string ca = https_ ? certificates_.ca_file : "";
        // The locals are captured by value because the harness calls this function itself, once
        // the platform is up. The CA file and the test's hook must both be in place before
        // start_game(), which leads to the configuration request.
        o.start = [before, ca] {
            if (!ca.empty()) platform::network::settings().ca_file = ca;
            if (before) before();
            root::start_game();
        };
        h = std::make_unique<harness::Harness>(o);
    }

    harness::Harness& operator*() { return *h; }
    harness::Harness* operator->() { return h.get(); }

    // Looks for the file on disk and not for state in the running game, so it tells what the next
    // run would find.
    bool seen() const { return std::filesystem::exists(h->documents() / lib_gdpr_notice::kSeenFile); }
    std::vector<std::string> banners() const {
        std::vector<std::string> out;
        for (const Json& e : h->events("banner")) out.push_back(e["action"]);
        return out;
    }
    // The actions of the consent host's requests, "" for the configuration, in the order the game sent
    // them (the server may see separate requests in another order when the machine is busy).
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const Json& e : h->events("http")) {
            const std::string url = e["url"];
            if (url.find(std::string(kPath) + "?") == std::string::npos) continue;
            std::smatch m;
            // The action must be the last parameter: an address ending in "&fv=0" gives an empty
            // string, one ending in "&action=open" gives "open".
            out.push_back(std::regex_search(url, m, std::regex("&action=(\\w+)$")) ? m[1].str() : "");
        }
        return out;
    }
    // Gives null both when no strip is shown and when the strip has no item of that name, so a
    // test that expects an item to be missing has to check the strip itself first.
    platform::ObjectPtr item(const std::string& name) const {
        auto strip = lib_gdpr_notice::notice();
        if (!strip || !strip->items.count(name)) return nullptr;
        return strip->items.at(name);
    }

  private:
    bool https_ = false;
    std::unique_ptr<harness::Harness> h;
};

// A missing directory gives an empty list instead of an exception. The names are sorted because a
// directory iterator promises no order.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ConsentRequest, AsksTheHostOnceWithTheAppsIdentityEncoded) {
    // How the app name is chosen: more_games_app_id wins when it is set. Without it the part of
    // sku after the last dot is used, so com.zorbil.cookies gives cookies. A sku with no dot, or
    // with nothing after the last one, is used whole, and a null sku gives no_name while bid falls
    // back to com.zorbil.tavrello.
    struct Case {
        std::vector<std::string> args;
        std::string query;
    } cases[] = {
        {{}, "store=play&app=tavrello&bid=com.zorbil.tavrello&fv=0"},
        {{"--set", "showAds=false", "--set", "targetPlatform=amazon"},
         "store=amazon&app=tavrello&bid=com.zorbil.tavrello&fv=1"},
        {{"--set", "more_games_app_id=null", "--set", "sku=com.zorbil.cookies"},
         "store=play&app=cookies&bid=com.zorbil.cookies&fv=0"},
        {{"--set", "more_games_app_id=null", "--set", "sku=cookies"},
         "store=play&app=cookies&bid=cookies&fv=0"},
        {{"--set", "more_games_app_id=null", "--set", "sku=com.zorbil."},
         "store=play&app=com.zorbil.&bid=com.zorbil.&fv=0"},
        {{"--set", "more_games_app_id=null", "--set", "sku=null"},
         "store=play&app=no_name&bid=com.zorbil.tavrello&fv=0"},
        {{"--set", "more_games_app_id=a&b c"}, "store=play&app=a%26b%20c&bid=com.zorbil.tavrello&fv=0"},
    };
    for (const Case& c : cases) {
        NoticeRun run;
        // A "t" of "e" shows no strip and sends no reports, so the configuration request is the
        // only one that can reach the server.
        run.answer({{"t", "e"}});
        run.start(c.args);
        run->wait(100);
        // An ASSERT, because the next checks index the first request and it has to exist.
        ASSERT_EQ(run.server.requests().size(), 1u) << c.query;
        EXPECT_EQ(run.server.requests()[0].path, kPath);
        EXPECT_EQ(run.server.requests()[0].query, c.query);
    }
}

TEST(ConsentRequest, GoesOverHttpsByDefaultAndOutsideTheEuOnlyMarksTheNoticeSeen) {
    NoticeRun run(fake::FakeServer::Scheme::Https);
    run.answer({{"t", "e"}});
    run.start();
    run->wait(200);
    // The title scene asks other hosts too (the cross-promotion list); this is the consent request.
    std::vector<std::string> urls;
    for (const auto& e : run->events("http"))
        if (e["url"].get<std::string>().find(kPath) != std::string::npos) urls.push_back(e["url"]);
    ASSERT_EQ(urls.size(), 1u);
    // rfind with position 0 can match only at the start of the address, so this checks the scheme,
    // host and path together.
    EXPECT_EQ(urls[0].rfind(std::string("https://") + kHost + kPath + "?", 0), 0u);
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
    ASSERT_TRUE(run.seen());
    EXPECT_EQ(platform::storage::read_json(lib_gdpr_notice::kSeenFile, platform::Dir::Documents),
              Json({{"seen", true}}));
    // No strip was built, so the banner was not told to hide, although the seen mark has been
    // written.
    EXPECT_TRUE(run.banners().empty());
}

TEST(ConsentRequest, ANoticeSeenBeforeIsNeverAskedForAgain) {
    NoticeRun run;
    run.answer({{"t", "Hello"}});
    // The mark has to be on disk before the game starts. Written after start() it would come too
    // late to hold back the request.
    run.start({}, [] {
        platform::storage::write_json(lib_gdpr_notice::kSeenFile, platform::Dir::Documents,
                                      Json{{"seen", true}});
    });
    run->wait(300);
    EXPECT_TRUE(run.server.requests().empty());
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
}

TEST(ConsentStrip, ItsHeightLinesAndButtonFollowTheText) {
    struct Case {
        // The text holds a backslash followed by the letter n, not a newline, and the strip splits
        // it there. Each further line adds 13 to the height: 23, 36, 49.
        std::string text;
        double y;
        double height;
        // With several lines the first one sits 10 below the top edge, so for two lines -36 / 2 +
        // 10 = -8, and the next is 13 lower at 5. A single line stays at the centre.
        std::vector<double> line_y;  // from the strip's centre
    } cases[] = {
        {"One line", 0, 23, {0}},
        {"First\\nSecond", 0, 36, {-8, 5}},
        {"a\\n\\nb", 40, 49, {-14.5, -1.5, 11.5}},  // an empty piece is still a line
    };
    for (const Case& c : cases) {
        NoticeRun run;
        run.answer({{"t", c.text}, {"y", c.y}});
        run.start();
        run->wait(100);
        auto strip = lib_gdpr_notice::notice();
        ASSERT_NE(strip, nullptr) << c.text;
        const auto& m = platform::display::metrics();
        EXPECT_DOUBLE_EQ(strip->x, m.contentCenterX);
        // The strip's position is its centre, so half the height is taken off to get the top edge.
        // In the third case that edge lies 40 below the top of the screen and the centre at 40 +
        // 49 / 2 = 64.5.
        EXPECT_DOUBLE_EQ(strip->y - c.height / 2, m.screenOriginY + c.y) << c.text;
        auto bg = run.item("bg");
        ASSERT_NE(bg, nullptr);
        EXPECT_DOUBLE_EQ(bg->width(), m.viewableContentWidth);
        EXPECT_DOUBLE_EQ(bg->height(), c.height) << c.text;
        EXPECT_DOUBLE_EQ(bg->fill.a, 0.6);
        auto close = run.item("close_button");
        ASSERT_NE(close, nullptr);
        // Item positions count from the strip's centre. The button lies 13 in from the right edge
        // and 13 down from the top, whatever the height.
        EXPECT_DOUBLE_EQ(close->x, m.viewableContentWidth / 2 - 13);
        EXPECT_DOUBLE_EQ(close->y, -c.height / 2 + 13);
        for (size_t i = 0; i < c.line_y.size(); ++i) {
            auto line = std::dynamic_pointer_cast<platform::Text>(run.item("text_" + std::to_string(i + 1)));
            ASSERT_NE(line, nullptr) << c.text << " line " << i + 1;
            EXPECT_DOUBLE_EQ(line->y, c.line_y[i]) << c.text << " line " << i + 1;
            EXPECT_DOUBLE_EQ(line->xScale, 1);
        }
        // The item after the last expected line must be missing, or a strip with extra lines would
        // pass the loop above.
        EXPECT_EQ(run.item("text_" + std::to_string(c.line_y.size() + 1)), nullptr);
    }
}

TEST(ConsentStrip, AWideLineShrinksEveryLineByOneFactor) {
    NoticeRun run;
    std::string wide(120, 'W');
    run.answer({{"t", "short\\n" + wide}});
    run.start();
    run->wait(100);
    auto first = std::dynamic_pointer_cast<platform::Text>(run.item("text_1"));
    auto second = std::dynamic_pointer_cast<platform::Text>(run.item("text_2"));
    ASSERT_TRUE(first && second);
    // The text may use the viewable width less 30. width() is the width before scaling, so
    // multiplying it by xScale gives what is drawn, and the widest line has to fill the room
    // exactly.
    const double room = platform::display::metrics().viewableContentWidth - 30;
    EXPECT_LT(second->xScale, 1);
    EXPECT_NEAR(second->width() * second->xScale, room, 1e-6);
    // The short line would fit at full size, yet it takes the wide line's factor on both axes, so
    // all the text keeps one letter size.
    EXPECT_DOUBLE_EQ(first->xScale, second->xScale);
    EXPECT_DOUBLE_EQ(first->yScale, second->xScale);
}

TEST(ConsentStrip, FadesInHidingTheBannerAndIsMarkedSeenWhenTheFadeEnds) {
    NoticeRun run;
    run.answer({{"t", "Hello"}});
    run.start();
    // Long enough for the answer to arrive and the strip to be built, but short of the end of the
    // fade. The banner is hidden at the start of the fade, while the seen mark waits for its end.
    run->wait(17);
    auto strip = lib_gdpr_notice::notice();
    ASSERT_NE(strip, nullptr);
    EXPECT_LT(strip->alpha, 1);
    EXPECT_FALSE(run.seen());
    EXPECT_EQ(run.banners(), std::vector<std::string>{"hide"});
    run->wait(100);
    EXPECT_DOUBLE_EQ(strip->alpha, 1);
    // This configuration has no "n", so no reports are sent and the end of the fade writes the
    // mark. With "n" set to 1 the mark waits for the answer to the open report instead.
    EXPECT_TRUE(run.seen());
    // It lies above the scenes, on top of the stage.
    EXPECT_EQ(platform::display::stage()->children().back(), strip);
    run->wait(10000);
    EXPECT_EQ(lib_gdpr_notice::notice(), strip);  // without a closing time it stays
}

TEST(ConsentStrip, TheClosingTimeFadesItOutAndBringsTheBannerBack) {
    NoticeRun run;
    run.answer({{"t", "Hello"}, {"ttc", 5000}});
    run.start();
    run->wait(100);
    // 4900 ms have been played after this wait, still under the closing time of 5000, so nothing
    // may have changed yet. The next 300 ms reach 5200, which covers the closing time and the
    // fade-out.
    run->wait(4800);
    ASSERT_NE(lib_gdpr_notice::notice(), nullptr);
    EXPECT_EQ(run.banners(), std::vector<std::string>{"hide"});
    run->wait(300);
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
    EXPECT_EQ(run.banners(), (std::vector<std::string>{"hide", "show"}));
}

TEST(ConsentStrip, TheCloseButtonClosesItOnceWithOneCloseReport) {
    NoticeRun run;
    // Setting "n" to 1 turns on the open and close reports that are counted below.
    run.answer({{"t", "Hello"}, {"n", 1}});
    run.start();
    run->wait(200);
    auto close = run.item("close_button");
    ASSERT_NE(close, nullptr);
    auto b = close->contentBounds();
    // The middle is worked out once, before the first tap, so the second tap lands on the same
    // spot while the strip is fading.
    double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    run->tap(x, y);
    run->tap(x, y);  // during the fade-out
    run->wait(200);
    run->wait(200);
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
    EXPECT_EQ(run.banners(), (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(run.actions(), (std::vector<std::string>{"", "open", "close"}));
    // The close button is not the link.
    EXPECT_TRUE(run->events("alert").empty());
}

TEST(ConsentReports, TheOpenReportsAnswerMarksTheNoticeSeen) {
    struct Case {
        std::string name;
        // The route that answers the open report. An answer of whatever status counts as
        // delivered; a dropped connection leaves the notice unseen, so a later run can ask again.
        fake::Route open_report;
        bool seen;
    } cases[] = {
        {"answered", {.body = "ok"}, true},
        {"an error page still answers", {.status = 500}, true},
        {"dropped", {.drop = true}, false},
    };
    for (const Case& c : cases) {
        NoticeRun run;
        run.answer({{"t", "Hello"}, {"n", 1}});
        run.start();
        run->wait(17);
        EXPECT_FALSE(run.seen()) << c.name;
        // The swap has to fall between the arrival of the configuration and the open report. Done
        // earlier, the game would get no configuration; done later, the report would be answered
        // with the configuration.
        run.server.route(kPath, c.open_report);  // the reports share the configuration's path
        run->wait(200);
        run->wait(200);
        // The dropped report is not sent again during the 400 ms, so the list ends with a single
        // "open" in that case too.
        EXPECT_EQ(run.actions(), (std::vector<std::string>{"", "open"})) << c.name;
        EXPECT_EQ(run.seen(), c.seen) << c.name;
    }
}

TEST(ConsentScene, LeavingTheTitleSceneTakesTheStripForTheRestOfTheRun) {
    NoticeRun run;
    run.answer({{"t", "Hello"}, {"n", 1}});
    run.start();
    run->wait(500);
    ASSERT_NE(lib_gdpr_notice::notice(), nullptr);
    run->tap_image("menu/button_start.png");
    // Leaving the scene does the work of the close button: the strip goes, the banner comes back
    // and the close report is sent.
    run->wait(700);
    run->wait(20);  // lets the close report arrive
    ASSERT_EQ(platform::composer::getSceneName(), "game");
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
    EXPECT_EQ(run.actions(), (std::vector<std::string>{"", "open", "close"}));
    run->key("back");
    run->wait(800);
    ASSERT_EQ(platform::composer::getSceneName(), "menu");
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
    EXPECT_EQ(run.actions().size(), 3u);  // no second configuration request in this run
    EXPECT_EQ(run.banners().front(), "hide");
    EXPECT_EQ(run.banners()[1], "show");
}

TEST(ConsentScene, AnAnswerAfterTheNoticeWentIsIgnored) {
    NoticeRun run;
    run.answer({{"t", "Hello"}});
    run.start();
    // Destroying the notice also makes the answer still on its way count for nothing. As the
    // player saw no strip, no seen mark is written and the next run can ask again.
    lib_gdpr_notice::destroy();  // before the first frame delivers the answer
    run->wait(300);
    EXPECT_EQ(lib_gdpr_notice::notice(), nullptr);
    EXPECT_FALSE(run.seen());
    EXPECT_TRUE(run.banners().empty());
}

TEST(ConsentLink, TheStripLeadsToThePrivacyPageThroughTheGateAndAConfirmation) {
    struct Case {
        std::string name;
        Json config;
        bool gate;
        int confirm_answer;  // 2 is "Yes"
        std::string opened;  // empty: nothing opens
    } cases[] = {
        {"the host's page",
         {{"t", "Hello"}, {"pp", "https://example.test/pp"}},
         false,
         2,
         "https://example.test/pp"},
        {"No", {{"t", "Hello"}, {"pp", "https://example.test/pp"}}, false, 1, ""},
        {"the default page", {{"t", "Hello"}}, false, 2, "https://www.tavrello.example/privacy-policy.shtml"},
        {"through the gate",
         {{"t", "Hello"}, {"pp", "https://example.test/pp"}},
         true,
         2,
         "https://example.test/pp"},
    };
    for (const Case& c : cases) {
        NoticeRun run;
        run.answer(c.config);
        run.start({"--set", std::string("parental_gate=") + (c.gate ? "true" : "false")});
        run->wait(200);
        ASSERT_NE(lib_gdpr_notice::notice(), nullptr) << c.name;
        const auto& m = platform::display::metrics();
        // 60 left of the centre keeps the tap on the strip but well away from the close button
        // near the right edge.
        run->tap(m.contentCenterX - 60, lib_gdpr_notice::notice()->y);
        if (c.gate) harness::pass_adult_check(*run);
        auto alerts = run->events("alert");
        ASSERT_FALSE(alerts.empty()) << c.name;
        // The confirmation is taken as the last alert, so alerts logged before it, such as during
        // the adult check, do not matter.
        EXPECT_EQ(alerts.back()["title"], "Confirm") << c.name;
        EXPECT_EQ(alerts.back()["message"], "Would you like to visit our Privacy Policy webpage?");
        EXPECT_EQ(alerts.back()["buttons"], Json({"No", "Yes"}));
        // Answers count from 1 in the order of the buttons, so 1 is "No" and 2 is "Yes".
        run->alert(c.confirm_answer);
        auto opened = run->events("open_url");
        if (c.opened.empty()) {
            EXPECT_TRUE(opened.empty()) << c.name;
        } else {
            ASSERT_EQ(opened.size(), 1u) << c.name;
            EXPECT_EQ(opened[0]["url"], c.opened) << c.name;
        }
        EXPECT_NE(lib_gdpr_notice::notice(), nullptr) << "the link does not close the strip";
    }
}

TEST(ConsentBadInput, AnswersThatAreNotAConfigurationShowAndWriteNothing) {
    struct Case {
        std::string name;
        fake::Route route;
        // The body of the "too large" case is well-formed and has a text "t". Its 409 bytes are
        // refused only because the limit is set to 100.
        size_t answer_limit = 0;  // 0 keeps the platform's
    } cases[] = {
        {"not JSON", {.body = "<html>hello</html>"}},
        {"a JSON list", {.body = R"(["t", "Hello"])"}},
        {"no t", {.body = R"({"ttc": 5})"}},
        {"t not a text", {.body = R"({"t": 5})"}},
        {"t null", {.body = R"({"t": null})"}},
        {"an error page", {.status = 500, .body = "oops"}},
        {"dropped", {.drop = true}},
        {"cut short", {.body = R"({"t": "Hello there"})", .cut_after = 5}},
        {"too large", {.body = R"({"t": ")" + std::string(400, 'x') + "\"}"}, 100},
    };
    for (const Case& c : cases) {
        NoticeRun run;
        run.server.route(kPath, c.route);
        size_t limit = c.answer_limit;
        run.start({}, [limit] {
            if (limit) platform::network::settings().max_answer_bytes = limit;
        });
        run->wait(300);
        // Exactly one request shows that the answer was really asked for, and that a failed one is
        // not tried again.
        EXPECT_EQ(run.server.requests().size(), 1u) << c.name;
        EXPECT_EQ(lib_gdpr_notice::notice(), nullptr) << c.name;
        EXPECT_TRUE(run.banners().empty()) << c.name;
        std::vector<std::string> files = files_in(run->documents());
        EXPECT_EQ(std::count(files.begin(), files.end(), lib_gdpr_notice::kSeenFile), 0) << c.name;
    }
}

TEST(ConsentBadInput, FieldsOfTheWrongTypeTakeTheirDefaults) {
    NoticeRun run;
    run.answer({{"t", "Hello"}, {"ttc", "300"}, {"y", "40"}, {"n", "1"}, {"pp", 5}});
    run.start();
    // Had the text "300" been taken as a closing time, the strip would be gone long before 1000
    // ms.
    run->wait(1000);
    auto strip = lib_gdpr_notice::notice();
    ASSERT_NE(strip, nullptr);
    // One line makes the strip 23 high. Its top edge at the very top of the screen shows that "y"
    // fell back to 0 and was not read as 40.
    EXPECT_DOUBLE_EQ(strip->y - 23.0 / 2, platform::display::metrics().screenOriginY);
    EXPECT_EQ(run.actions(), std::vector<std::string>{""});  // no reports
    EXPECT_TRUE(run.seen());
    run->tap(platform::display::metrics().contentCenterX - 60, strip->y);
    run->alert(2);
    ASSERT_EQ(run->events("open_url").size(), 1u);
    EXPECT_EQ(run->events("open_url")[0]["url"], "https://www.tavrello.example/privacy-policy.shtml");
}

// The title scene with the notice, as a player sees it; TAVRELLO_SCREENSHOT_DIR keeps the picture.
TEST(ConsentPicture, TheStripDarkensTheTopOfTheTitleScene) {
    NoticeRun run;
    run.answer({{"t", "We use cookies only in the oven.\\nTap here to read our privacy policy."}});
    run.start();
    run->wait(500);
    ASSERT_NE(lib_gdpr_notice::notice(), nullptr);
    auto with_notice = run->screenshot("title_with_consent_notice.png");
    if (const char* keep = std::getenv("TAVRELLO_SCREENSHOT_DIR"))
        std::filesystem::copy_file(with_notice, std::filesystem::path(keep) / with_notice.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    // Both pictures come from the same run, so the strip is the one intended difference between
    // them.
    lib_gdpr_notice::destroy();
    auto without = run->screenshot("title_without_consent_notice.png");
    picture::Picture a(with_notice), b(without);
    ASSERT_TRUE(a.ok() && b.ok());
    const auto& m = platform::display::metrics();
    // Inside the strip, left of the text: the scene at 40 % of its light.
    double y = m.screenOriginY + 4;
    picture::Rgb dark = a.at(m.screenOriginX + 3, y), plain = b.at(m.screenOriginX + 3, y);
    // The strip's fill has an alpha of 0.6, so 0.4 of the scene's light comes through. The
    // products are worked out from left to right, 200 * 4 / 10 = 80; 4 / 10 taken by itself would
    // be an integer zero.
    EXPECT_TRUE(picture::near(dark, {plain.r * 4 / 10, plain.g * 4 / 10, plain.b * 4 / 10}, 6))
        << dark << plain;
    // Below the strip the scene is untouched.
    EXPECT_EQ(a.at(m.contentCenterX, m.contentCenterY), b.at(m.contentCenterX, m.contentCenterY));
}

}  // namespace
