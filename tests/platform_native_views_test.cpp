// What a person sees of the stand-ins' ads: a labelled placeholder over everything while a full-screen ad
// is open, from its network's start word to its end word, and a strip at its edge while a loaded banner is
// shown. They are drawn into screenshots only, never into the live headless frame or the game's own
// captures, and an open full-screen ad takes the touches that begin on it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/internal/native_views.hpp"
#include "platform/native_stand_ins.hpp"
#include "platform/natives_file.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"

namespace {

using namespace platform;
namespace views = platform::native_views;
using picture::Picture;
using picture::Rgb;

const Rgb kBackground{255, 255, 255};
const Rgb kAdScreen{33, 38, 48};  // the full-screen placeholder's ground
const Rgb kBannerStrip{41, 107, 204};
// The same white as kBackground, so counting it means something only where the placeholder's dark
// ground hides the game's background.
const Rgb kLabel{255, 255, 255};

// Allows a difference of 6, enough for screenshots. The JPEG capture further down is compared with
// a wider 24, as that format loses detail.
bool same(const Rgb& a, const Rgb& b) {
    return picture::near(a, b, 6);
}

// How many pixels of a row band show `colour`: the labels are drawn in white on the placeholder.
int count_in_band(const Picture& p, int y0, int y1, const Rgb& colour) {
    // Row y1 itself is not counted. The caller keeps the band inside the picture.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width(); ++x) n += same(p.pixel(x, y), colour);
    return n;
}

class NativeViews : public ::testing::Test {
  protected:
    // The harness is made by the member's initializer, before SetUp runs, so there is already a
    // run whose background can be set. White is far from both the ad's ground and the strip's
    // blue.
    void SetUp() override { display::setDefault_background(1, 1, 1); }

    // Installs `document` as this run's natives plan.
    void plan(const Json& document) {
        std::string path = (h->dir() / "natives.json").string();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when it is loaded on the next line. Loading returns an error text, empty on
        // success.
        std::ofstream(path) << document.dump();
        ASSERT_EQ(native::load_natives_file(path), "");
    }
    // Calls an operation as the adapters do.
    Json call(const std::string& component, const std::string& op, const Json& args) {
        return native::call(native::require_component(component), op, args);
    }
    // The same for a call written as [op, args].
    Json call(const std::string& component, const Json& op_and_args) {
        // For a plain component the first element is the operation itself, as in ["hide_banner",
        // []]. For the bridge it is the network and the operation moves into the arguments, as in
        // ["Fyber", ["hide_banner"]].
        return call(component, op_and_args[0].get<std::string>(), op_and_args[1]);
    }

    // A fresh run; the last one stops first, as only one runs at a time.
    void restart(harness::Options options = {}) {
        h.reset();
        h = std::make_unique<harness::Harness>(options);
        // SetUp ran for the first harness only, so the background is set again for the new one.
        display::setDefault_background(1, 1, 1);
    }

    std::unique_ptr<harness::Harness> h = std::make_unique<harness::Harness>();
    // Not reset by restart(), so the names go on counting through a test: shot1.png, shot2.png and
    // so on.
    int shots = 0;
    std::filesystem::path screenshot() { return h->screenshot("shot" + std::to_string(++shots) + ".png"); }
};

// Plans `key` to open at once with `start` and close 3 s later with `end`.
Json show_plan(const Json& start, const Json& end) {
    return {{"events", {{{"after", 0}, {"event", start}}, {{"after", 3000}, {"event", end}}}}};
}

TEST_F(NativeViews, AFullScreenAdIsCoveredByItsPlaceholderFromItsStartWordToItsEndWord) {
    struct Case {
        const char* component;
        // Equal to op where the operation names the ad by itself. Where the first argument is
        // needed to tell calls apart it is joined on: "Fyber" called with "show_interstitial" is
        // planned as "Fyber.show_interstitial", and "show" with "rewardedVideo" as
        // "show:rewardedVideo".
        const char* key;  // the plan's key
        const char* op;
        Json args;
        // The words differ by network: an interstitial starts with "opened" on AdMob and with
        // "displayed" on AppLovin. End words include failures, such as "show_video_aborted" and
        // "show_interstitial_error", since the screen has to be given back then too.
        Json start, end;
        const char* network;
        const char* kind;
    };
    // Builds the common form with a status. Appodeal's row writes its events out because they
    // carry a phase instead.
    auto ev = [](const char* type, const char* status) { return Json{{"type", type}, {"status", status}}; };
    const std::vector<Case> cases = {
        {"zorbil.lib_ads.admob", "show_interstitial", "show_interstitial", Json::array(),
         ev("interstitial", "opened"), ev("interstitial", "closed"), "Admob", "interstitial"},
        {"zorbil.lib_ads.admob", "show_video", "show_video", Json::array(),
         ev("rewardedVideo", "show_video_started"), ev("rewardedVideo", "show_video_aborted"), "Admob",
         "rewarded video"},
        {"zorbil.lib_ads.applovin", "show_interstitial", "show_interstitial", Json::array(),
         ev("interstitial", "displayed"), ev("interstitial", "closed"), "Applovin", "interstitial"},
        {"zorbil.lib_ads.ironsource", "show_video", "show_video", Json::array(),
         ev("rewardedVideo", "opened"), ev("rewardedVideo", "show_video_finished"), "Ironsource",
         "rewarded video"},
        {"zorbil.lib_ads.unityads",
         "show_skippable_video",
         "show_skippable_video",
         {"placement"},
         ev("interstitial", "displayed"),
         ev("interstitial", "finished"),
         "UnityAds",
         "skippable video"},
        {"zorbil.lib_ads.kidoz", "show_video", "show_video", Json::array(), ev("rewardedVideo", "displayed"),
         ev("rewardedVideo", "closed"), "Kidoz", "rewarded video"},
        {"zorbilLib",
         "Fyber.show_interstitial",
         "Fyber",
         {"show_interstitial"},
         ev("interstitial", "displayed"),
         ev("interstitial", "show_interstitial_error"),
         "Fyber",
         "interstitial"},
        {"zorbilLib",
         "Chartboost.show",
         "Chartboost",
         {"show"},
         ev("interstitial", "opened"),
         ev("interstitial", "closed"),
         "Chartboost",
         "interstitial"},
        {"appodeal",
         "show:rewardedVideo",
         "show",
         {"rewardedVideo"},
         {{"type", "rewardedVideo"}, {"phase", "playbackBegan"}},
         {{"type", "rewardedVideo"}, {"phase", "playbackEnded"}, {"data", {{"amount", 1}}}},
         "Appodeal",
         "rewarded video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " " + c.key);
        // Drops the former row's plan and ads, so the count of one below can only be this row's.
        restart();
        // The plan nests component, then key, then the timed events.
        plan({{c.component, {{c.key, show_plan(c.start, c.end)}}}});
        // The start event is planned at 0 and is delivered before this returns, so the placeholder
        // can be checked without waiting.
        call(c.component, c.op, c.args);
        ASSERT_EQ(views::full_screen().size(), 1u) << "open during the show call";
        EXPECT_EQ(views::full_screen()[0].network, c.network);
        EXPECT_EQ(views::full_screen()[0].kind, c.kind);

        Picture open(screenshot());
        ASSERT_TRUE(open.ok());
        EXPECT_PRED2(same, open.pixel(2, 2), kAdScreen) << "over the whole screen";
        // Together with the corner above, two points near opposite corners stand for the full
        // area.
        EXPECT_PRED2(same, open.pixel(open.width() - 3, open.height() - 3), kAdScreen);
        // The band runs from 120 rows above the middle to 40 below it, 160 rows in all. The ground
        // there is dark, so white pixels are lettering; 400 is a low bound that does not tie the
        // test to a font.
        int labelled = count_in_band(open, open.height() / 2 - 120, open.height() / 2 + 40, kLabel);
        EXPECT_GT(labelled, 400) << "the network and the kind are written in its middle";

        // The end event is due at 3000. Waiting 2900 stops just short of it, and the 200 after
        // that lead to 3100, just past it.
        h->wait(2900);
        EXPECT_EQ(views::full_screen().size(), 1u) << "still open before its end word";
        h->wait(200);
        EXPECT_TRUE(views::full_screen().empty()) << "gone at its end word";
        Picture closed(screenshot());
        EXPECT_PRED2(same, closed.pixel(2, 2), kBackground);
        // The whole picture is searched, so a leftover piece of the placeholder away from the
        // corner would be found as well.
        EXPECT_EQ(count_in_band(closed, 0, closed.height(), kAdScreen), 0);
    }
}

TEST_F(NativeViews, OtherNetworksWordsAndMalformedEventsOpenAndCloseNothing) {
    struct Case {
        const char* component;
        // Empty for components that send for themselves. The bridge speaks for several networks,
        // so its row has to say which one, here "Fyber".
        const char* entry;  // the bridge's sending entry
        Json event;
    };
    // The rows miss an opening in different ways: a start word used by another network, a kind
    // that is not full-screen (banner, panelView), a status that is a number, a missing type, or a
    // status where Appodeal's events carry a phase.
    const std::vector<Case> cases = {
        {"zorbil.lib_ads.admob", "", {{"type", "interstitial"}, {"status", "displayed"}}},
        {"zorbil.lib_ads.applovin", "", {{"type", "interstitial"}, {"status", "opened"}}},
        {"zorbil.lib_ads.vungle", "", {{"type", "rewardedVideo"}, {"status", "opened"}}},
        {"zorbil.lib_ads.admob", "", {{"type", "banner"}, {"status", "opened"}}},
        {"zorbil.lib_ads.admob", "", {{"type", "interstitial"}, {"status", 5}}},
        {"zorbil.lib_ads.admob", "", {{"status", "opened"}}},
        {"zorbil.lib_ads.kidoz", "", {{"type", "panelView"}, {"status", "displayed"}}},
        {"appodeal", "", {{"type", "interstitial"}, {"status", "displayed"}}},
        {"zorbilLib", "Fyber", {{"type", "interstitial"}, {"status", "opened"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " " + c.event.dump());
        // Sent directly, without a plan. The rows share one run, so an ad opened by mistake would
        // also fail the rows after it.
        native::stand_in(c.component)->send(c.event, c.entry);
        EXPECT_TRUE(views::full_screen().empty());
    }

    // Unity Ads ends its skippable video with "finished": its "closed" leaves it open.
    auto unity = native::stand_in("zorbil.lib_ads.unityads");
    unity->send({{"type", "interstitial"}, {"status", "displayed"}});
    unity->send({{"type", "interstitial"}, {"status", "closed"}});
    EXPECT_EQ(views::full_screen().size(), 1u);
    // To close an ad, an event must match in network, in kind and in end word. The sends from here
    // on get one of these wrong at a time, until the last one has all three right.
    unity->send({{"type", "rewardedVideo"}, {"status", "show_video_finished"}});
    EXPECT_EQ(views::full_screen().size(), 1u) << "another kind's end";
    native::stand_in("zorbil.lib_ads.admob")->send({{"type", "interstitial"}, {"status", "closed"}});
    EXPECT_EQ(views::full_screen().size(), 1u) << "another network's end";
    unity->send({{"type", "interstitial"}, {"status", "finished"}});
    EXPECT_TRUE(views::full_screen().empty());
}

// Where a banner strip is on a screenshot: its rows in pixels.
struct Strip {
    // Both false means no strip was found.
    bool top = false, bottom = false;
};

// Looks for a strip 50 content units high. At 2 pixels per unit that is 100 pixels: rows 2 and 97
// are tested for the top and, on a screen 960 high, rows 957 and 862 for the bottom. The scale is
// read from the current run, so the picture must come from that run.
Strip strip_on(const Picture& p) {
    const display::Metrics& m = display::metrics();
    int band = static_cast<int>(50 * m.pixelsPerUnit);
    // Looks near the left and the right end of the row, so a strip that does not reach across the
    // screen is not accepted.
    auto is_strip = [&](int y) {
        return same(p.pixel(3, y), kBannerStrip) && same(p.pixel(p.width() - 4, y), kBannerStrip);
    };
    return {is_strip(2) && is_strip(band - 3), is_strip(p.height() - 3) && is_strip(p.height() - band + 2)};
}

TEST_F(NativeViews, ALoadedBannerIsAStripAtItsEdgeUntilHiddenAndAgainWhenShown) {
    struct Case {
        const char* what;
        // In pixels. The taller 640 by 1136 screen checks that the strip sits at the edge of the
        // screen itself, since strip_on counts its rows from the picture's edge.
        int screen_w, screen_h;
        const char* component;
        // Null for the plug-in's row, where no loaded event is waited for and the show call itself
        // brings the banner up.
        const char* key;  // the load's plan key
        const char* op;
        Json load_args;
        // The expected edge. Rows whose load_args name none expect false, that is, the top.
        bool bottom;
        Json hide, show;  // {op, args}; null for none
        // Destroys the banner, {op, args} again; null ends the row after the banner was shown
        // again.
        Json drop;
    };
    const Json none;
    const std::vector<Case> cases = {
        {"AdMob at the bottom",
         640,
         960,
         "zorbil.lib_ads.admob",
         "load_banner",
         "load_banner",
         {"pid", false, false, false, "bottom", "portrait"},
         true,
         {"hide_banner", Json::array()},
         {"show_banner", Json::array()},
         none},
        {"AdMob without an edge, on a taller screen: at the screen's top",
         640,
         1136,
         "zorbil.lib_ads.admob",
         "load_banner",
         "load_banner",
         {"pid", false, false, false},
         false,
         {"hide_banner", Json::array()},
         {"show_banner", Json::array()},
         none},
        {"the bridge's AdMob on itunes names no edge",
         640,
         960,
         "zorbilLib",
         "Admob.load_banner",
         "Admob",
         {"load_banner", "pid", "test", nullptr, "smart_p", 0, 0},
         false,
         {"Admob", {"hide_banner"}},
         {"Admob", {"show_banner"}},
         none},
        {"the bridge's Fyber, destroyed",
         640,
         960,
         "zorbilLib",
         "Fyber.create_banner",
         "Fyber",
         {"create_banner", "bottom", "portrait"},
         true,
         {"Fyber", {"hide_banner"}},
         {"Fyber", {"show_banner"}},
         {"Fyber", {"destroy_banner"}}},
        {"Fyber's extension, destroyed",
         640,
         960,
         "zorbil.lib_ads.fyber",
         "load_banner",
         "load_banner",
         {"top", "portrait"},
         false,
         {"hide_banner", Json::array()},
         {"show_banner", Json::array()},
         {"destroy_banner", Json::array()}},
        {"StartApp",
         640,
         960,
         "zorbil.lib_ads.startapp",
         "load_banner",
         "load_banner",
         {"bottom"},
         true,
         {"hide_banner", Json::array()},
         {"show_banner", Json::array()},
         none},
        {"the plug-in shows its ready banner at once",
         640,
         960,
         "appodeal",
         nullptr,
         "show",
         {"banner", {{"yAlign", "bottom"}}},
         true,
         {"hide", {"banner"}},
         none,
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Options o;
        o.device.screen_w = c.screen_w;
        o.device.screen_h = c.screen_h;
        // The screen size goes in with the options of a new run, so each row gets its own.
        restart(o);
        bool at_once = c.key == nullptr;
        Json loaded = {{"type", "banner"}, {"status", "loaded"}};
        // Answers the load with "loaded" after 1000, which leaves time to look at the screen while
        // the banner is still loading.
        if (!at_once) plan({{c.component, {{c.key, {{"events", {{{"after", 1000}, {"event", loaded}}}}}}}}});
        call(c.component, c.op, c.load_args);
        // Takes a new screenshot at each use and checks both edges, so a strip at the wrong edge
        // fails as surely as a missing one. The list must agree with the picture: hidden banners
        // are not in it.
        auto expect_strip = [&](bool shown, const char* when) {
            Strip s = strip_on(Picture(screenshot()));
            EXPECT_EQ(s.top, shown && !c.bottom) << when;
            EXPECT_EQ(s.bottom, shown && c.bottom) << when;
            EXPECT_EQ(views::banners().size(), shown ? 1u : 0u) << when;
        };
        if (!at_once) {
            expect_strip(false, "while loading");
            // Goes past the 1000 of the plan, so the loaded event has arrived.
            h->wait(1100);
        }
        expect_strip(true, "loaded");
        // Hiding keeps the loaded banner: the show below brings it back without another load.
        // Destroying it further down does not.
        call(c.component, c.hide);
        expect_strip(false, "hidden");
        // Leaves the row here when it has no show operation; the plug-in's row has nothing to
        // destroy either.
        if (c.show.is_null()) continue;
        call(c.component, c.show);
        expect_strip(true, "shown again");
        if (c.drop.is_null()) continue;
        call(c.component, c.drop);
        expect_strip(false, "destroyed");
        call(c.component, c.show);
        expect_strip(false, "a destroyed banner does not come back on a show");
    }
}

// A banner needs two things, a load that was asked for and the status "loaded" in answer. Each row
// leaves out one of them.
TEST_F(NativeViews, OnlyALoadAnsweredWithItsLoadedStatusShowsABanner) {
    struct Case {
        const char* what;
        bool load_first;
        const char* status;
    } cases[] = {{"noads", true, "noads"}, {"loaded, never asked for", false, "loaded"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto admob = native::stand_in("zorbil.lib_ads.admob");
        if (c.load_first) call("zorbil.lib_ads.admob", "load_banner", {"pid", false, false, false, "top"});
        admob->send({{"type", "banner"}, {"status", c.status}});
        EXPECT_TRUE(views::banners().empty());
        // An explicit show must not bring up what was not loaded, so neither row may leave a
        // hidden banner waiting.
        call("zorbil.lib_ads.admob", "show_banner", Json::array());
        EXPECT_TRUE(views::banners().empty()) << "nothing loaded to show";
    }
}

TEST_F(NativeViews, TheLiveHeadlessFrameAndTheGamesOwnCaptureHoldOnlyTheGame) {
    auto game = display::newRect(nullptr, 160, 240, 320, 480);
    game->setFillColor(1, 0, 0);
    // Counted after the game's rectangle was added and before the ads appear, so a difference
    // later can only come from them.
    int children = display::stage()->numChildren();
    auto admob = native::stand_in("zorbil.lib_ads.admob");
    call("zorbil.lib_ads.admob", "load_banner", {"pid", false, false, false, "top"});
    admob->send({{"type", "banner"}, {"status", "loaded"}});
    admob->send({{"type", "interstitial"}, {"status", "opened"}});
    ASSERT_EQ(views::full_screen().size(), 1u);
    // Lets frames pass with both views open, so that anything they would add to the display tree
    // is there to be counted.
    h->wait(100);

    EXPECT_EQ(display::stage()->numChildren(), children) << "nothing joins the display tree";
    // The point lies under both the banner and the full-screen ad, yet the game's rectangle comes
    // first: hit testing looks at the display tree, and the views are not in it.
    auto hits = input::hit_test(160, 10);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), game);
    ASSERT_TRUE(display::capture_screen_to_file("capture.jpg", Dir::Documents));
    Picture capture(h->documents() / "capture.jpg");
    ASSERT_TRUE(capture.ok());
    EXPECT_TRUE(picture::near(capture.at(160, 240), Rgb{255, 0, 0}, 24)) << "the game's capture";
    // Ten units down is inside the 50 units of the top banner, where the strip would show if the
    // capture included it.
    EXPECT_TRUE(picture::near(capture.at(160, 10), Rgb{255, 0, 0}, 24)) << "without the banner";
    Picture shot(screenshot());
    // The same moment seen from outside: here the placeholder covers the game's red.
    EXPECT_PRED2(same, shot.at(4, 240), kAdScreen) << "while a screenshot shows the ad";
}

TEST_F(NativeViews, AnOpenFullScreenAdTakesTheTouchesThatBeginOnItAndABannerTakesNone) {
    auto game = display::newRect(nullptr, 160, 240, 320, 480);
    std::vector<std::string> phases;
    // Records each phase that reaches the game. An empty list after a gesture therefore means the
    // ad took all of it.
    game->addTouchListener([&](const TouchEvent& e) {
        phases.push_back(e.phase);
        return true;
    });
    auto admob = native::stand_in("zorbil.lib_ads.admob");
    call("zorbil.lib_ads.admob", "load_banner", {"pid", false, false, false, "top"});
    admob->send({{"type", "banner"}, {"status", "loaded"}});
    // Hits the strip at the top, which the game's rectangle lies beneath.
    h->tap(160, 10);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"})) << "through the banner";

    phases.clear();
    // The touch starts before the ad opens and ends after it. Who gets it is settled when it
    // begins, so the game receives its "ended" too and is not left with a touch that does not
    // finish.
    input::inject_touch("began", 100, 100);
    admob->send({{"type", "interstitial"}, {"status", "opened"}});
    input::inject_touch("ended", 100, 100);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}))
        << "a touch begun before stays the game's";

    phases.clear();
    h->tap(160, 240);
    h->drag(100, 100, 200, 300, 200);
    EXPECT_TRUE(phases.empty()) << "taken by the ad";
    bool logged = false;
    for (const std::string& line : h->logs())
        logged |= line == "the touch went to the full-screen Admob interstitial (a test ad)";
    EXPECT_TRUE(logged);

    // The reverse order: the touch begins on the ad, which closes before it ends. The game must
    // not get an "ended" without its "began".
    input::inject_touch("began", 100, 100);
    admob->send({{"type", "interstitial"}, {"status", "closed"}});
    input::inject_touch("ended", 100, 100);
    EXPECT_TRUE(phases.empty()) << "a touch begun on the ad stays the ad's after it closed";
    h->tap(160, 240);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"})) << "the game's again once closed";
}

TEST_F(NativeViews, ARunsResetTakesEveryViewAway) {
    native::stand_in("zorbil.lib_ads.admob")->send({{"type", "interstitial"}, {"status", "opened"}});
    // Appodeal names its start in phase, and its interstitial starts with "displayed".
    native::stand_in("appodeal")->send({{"type", "interstitial"}, {"phase", "displayed"}});
    call("appodeal", "show", {"banner"});
    // Ads of two networks can be open at once and are listed separately. The banner is kept in a
    // list of its own.
    EXPECT_EQ(views::full_screen().size(), 2u);
    EXPECT_EQ(views::banners().size(), 1u);
    // The views are read through free functions and not through the harness, so replacing the
    // harness clears them only if the run's reset does so.
    restart();
    EXPECT_TRUE(views::full_screen().empty());
    EXPECT_TRUE(views::banners().empty());
    // With no view left there is no overlay object either, not an empty one.
    EXPECT_EQ(views::overlay(), nullptr);
}

}  // namespace
