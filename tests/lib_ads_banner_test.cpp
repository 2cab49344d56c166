// The banner unit on "itunes" driven through the game over AdMob's scripted extension: the search over its
// entries, the game's hide and show, the frame behind the banner, and nothing at all on "play".
#include <gtest/gtest.h>

#include "lib_ads/lib_ads.hpp"
#include "platform/display.hpp"
#include "support/ads_game.hpp"

namespace {

using ads_game::AdsGame;
using ads_game::after;
using ads_game::entry;
using platform::Json;

// Every banner load is answered "loaded" after 300 ms unless `per_pid` names its entry. For
// example, {"b1": "noads"} adds the key "load_banner:b1", and only b1 then fails. The default
// empty object adds no such keys.
Json banner_plan(Json per_pid = Json::object()) {
    Json plan = ads_game::admob_plan("loaded", 300, 100);
    plan["load_banner"] = {{"events", {after(300, "banner", "loaded")}}};
    for (auto& [pid, status] : per_pid.items())
        plan["load_banner:" + pid] = {{"events", {after(300, "banner", status.get<std::string>())}}};
    return plan;
}

void start_itunes(AdsGame& game, const Json& list, const Json& plan, std::vector<std::string> args = {}) {
    // The target goes in front of the caller's own settings, so extra ones such as "debug=true"
    // follow it.
    args.insert(args.begin(), {"--set", "targetPlatform=itunes"});
    Json doc = ads_game::document(list, "step_2", "itunes");
    doc["tba"] = "1";
    game.start(doc, {{"zorbil.lib_ads.admob", plan}}, args, ads_game::device("iPhone OS"));
    // Returns only once the library has started, so a caller that must act before the start cannot
    // use this helper.
    game.until_started();
}

// The waits count from the library's start, with one look after 5 s and another after 55 s. In the
// second row both loads fail within the first seconds, so the retry 45 s later falls before the
// second look, while a further one would come after it. The retry resumes at b2, which gives b1,
// b2, b2, b1.
TEST(LibAdsBanner, AFailedNetworkPassesToTheNextAndAFailedSearchRetriesAfter45s) {
    struct Case {
        const char* what;
        Json statuses;
        std::vector<std::string> loads_at_10s;
        std::vector<std::string> loads_at_60s;
    };
    const std::vector<Case> cases = {
        {"the second fills", {{"b1", "noads"}}, {"b1", "b2"}, {"b1", "b2"}},
        {"none fills: 45 s later, past the back-off of 10 s, again from where the search stopped",
         {{"b1", "noads"}, {"b2", "noads"}},
         {"b1", "b2"},
         {"b1", "b2", "b2", "b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        start_itunes(game, Json::array({entry("b1", 1, "banner"), entry("b2", 2, "banner")}),
                     banner_plan(c.statuses), {"--set", "debug=true"});
        game->wait(5000);
        EXPECT_EQ(game.first_args("load_banner"), c.loads_at_10s);
        game->wait(50000);
        EXPECT_EQ(game.first_args("load_banner"), c.loads_at_60s);
    }
}

TEST(LibAdsBanner, TheGamesHideAndShow) {
    AdsGame game;
    // The interstitial entry is there to supply the ad that hides the banner in the later steps.
    // Both banner entries belong to AdMob, so one hide makes two "hide_banner" calls.
    start_itunes(game,
                 Json::array({entry("a", 1, "interstitial", {{"s", 1}}), entry("b1", 1, "banner"),
                              entry("b2", 2, "banner")}),
                 banner_plan());
    game->wait(1000);
    // Stops the test if the first load is missing, since the counts further down all build on it.
    ASSERT_EQ(game.first_args("load_banner"), (std::vector<std::string>{"b1"}));
    // Hide then show loads the same entry again.
    // Each banner entry's network is told to hide.
    lib_ads::hide_banner();
    EXPECT_EQ(game.calls("admob", "hide_banner").size(), 2u);
    EXPECT_FALSE(game.lib().banner().frame()->isVisible);
    lib_ads::show_banner();
    EXPECT_TRUE(game.lib().banner().frame()->isVisible);
    game->wait(500);
    EXPECT_EQ(game.first_args("load_banner"), (std::vector<std::string>{"b1", "b1"}));

    // An ad hides the banner and brings it back 1 s after it closed.
    ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
    // Two calls came from the game's hide and two more come from the opening ad, one for each
    // banner entry.
    EXPECT_EQ(game.calls("admob", "hide_banner").size(), 4u);
    EXPECT_FALSE(game.lib().banner().frame()->isVisible);
    // The 1.3 s has to cover both the ad's closing and the 1 s pause before the banner returns.
    game->wait(1300);
    EXPECT_EQ(game.first_args("load_banner").size(), 3u);
    EXPECT_TRUE(game.lib().banner().frame()->isVisible);

    // The game's hide survives that re-show; its next show brings the banner back.
    game->wait(11000);
    lib_ads::hide_banner();
    ASSERT_TRUE(game.lib().show_interstitial("step_2", false, false));
    game->wait(1300);
    // The count stays at three because the ad's end must not undo a hide that the game asked for.
    EXPECT_EQ(game.first_args("load_banner").size(), 3u);
    EXPECT_FALSE(game.lib().banner().frame()->isVisible);
    lib_ads::show_banner();
    game->wait(100);
    EXPECT_EQ(game.first_args("load_banner").size(), 4u);
}

TEST(LibAdsBanner, TheGamesLastCallBeforeTheLibraryStartsHolds) {
    struct Case {
        const char* what;
        std::vector<std::string> calls;  // the game's, before the self-start
        bool loads;
    };
    const std::vector<Case> cases = {
        {"a hide", {"hide"}, false},
        {"a hide then a show, as steps 2 and 3 make them", {"hide", "show"}, true},
        {"a show then a hide", {"show", "hide"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame game;
        Json doc = ads_game::document(Json::array({entry("b1", 1, "banner")}), "step_2", "itunes");
        // The game is started directly, without start_itunes, because that helper waits for the
        // library's start and would leave no time for the early calls.
        game.start(doc, {{"zorbil.lib_ads.admob", banner_plan()}}, {"--set", "targetPlatform=itunes"},
                   ads_game::device("iPhone OS"));
        game->wait(1000);
        for (const std::string& call : c.calls)
            call == "hide" ? lib_ads::hide_banner() : lib_ads::show_banner();
        game.until_started();
        game->wait(2000);
        EXPECT_EQ(game.first_args("load_banner").size(), c.loads ? 1u : 0u);
        // The frame may not exist at all when the banner was hidden before the start, so the
        // pointer is tested before its visibility. A missing frame and a hidden one both count as
        // no banner.
        const auto& frame = game.lib().banner().frame();
        EXPECT_EQ(frame && frame->isVisible, c.loads) << "the frame stands for the banner";
    }
}

TEST(LibAdsBanner, TheFrameSitsAtTheEdgeOfTheFirstEntry) {
    struct Case {
        Json y_align;
        double rotation;
        bool at_bottom;
    };
    // The edge is matched exactly, so "Bottom" with a capital counts as the top, just like no edge
    // at all.
    for (const Case& c : {Case{nullptr, 0, false}, Case{"top", 0, false}, Case{"bottom", 180, true},
                          Case{"Bottom", 0, false}}) {
        SCOPED_TRACE(c.y_align.dump());
        AdsGame game;
        // `par` holds its settings as JSON text inside a string, which is why the object is dumped
        // and then wrapped again.
        Json par = c.y_align.is_null() ? Json("") : Json(Json{{"yAlign", c.y_align}}.dump());
        start_itunes(game, Json::array({entry("b1", 1, "banner", {{"par", par}})}), banner_plan());
        // The frame is drawn as soon as the document is in force, before any banner loads.
        ASSERT_TRUE(game.lib().banner().frame());
        EXPECT_TRUE(game.first_args("load_banner").empty());
        const auto& frame = *game.lib().banner().frame();
        const auto& m = platform::display::metrics();
        EXPECT_EQ(frame.rotation, c.rotation);
        // With anchorY 0 the frame extends from its y position. At the bottom, y is the lower edge
        // of the view, and the half turn makes the frame reach upward into the screen instead of
        // out of it.
        EXPECT_EQ(frame.y, m.screenOriginY + (c.at_bottom ? m.viewableContentHeight : 0));
        EXPECT_EQ(frame.x, m.contentCenterX);
        EXPECT_EQ(frame.width(), 570);
        EXPECT_EQ(frame.height(), 60);
        EXPECT_EQ(frame.anchorY, 0);
        EXPECT_TRUE(frame.isVisible);
        // It lies above the scene and takes the touches that land on it.
        EXPECT_EQ(frame.parent(), platform::display::stage().get());
        game->wait(1000);
        game.lib().show_banner(false, false);
        // Compares addresses: a second show must keep the same frame object, not draw another over
        // it.
        EXPECT_EQ(game.lib().banner().frame().get(), &frame);
    }
}

TEST(LibAdsBanner, NothingAtAllOnPlay) {
    AdsGame game;
    Json doc = ads_game::document(Json::array({entry("b1", 1, "banner"), entry("a", 2)}));
    // No target is set here, so the game runs on the default one. The document does list a banner
    // entry, yet no road map for "banner" may come of it.
    game.start(doc, {{"zorbil.lib_ads.admob", banner_plan()}});
    game.until_started();
    game->wait(2000);
    EXPECT_FALSE(game.lib().show_banner(false, false));
    lib_ads::hide_banner();
    lib_ads::show_banner();
    game->wait(1000);
    EXPECT_TRUE(game.first_args("load_banner").empty());
    EXPECT_TRUE(game.calls("admob", "hide_banner").empty());
    EXPECT_FALSE(game.lib().banner().frame());
    EXPECT_EQ(game.lib().road_map().count("banner"), 0u);
}

TEST(LibAdsPanel, StaysHiddenFromLoadAndNeverServesWithoutAPanelNetwork) {
    AdsGame game;
    start_itunes(game, Json::array({entry("p1", 1, "panel"), entry("b1", 1, "banner")}), banner_plan());
    game->wait(5000);
    // The panel entry is in the road map, so the refusals below come from the network and not from
    // an empty list.
    ASSERT_EQ(game.lib().road_map().count("panel"), 1u);
    EXPECT_TRUE(game.lib().banner().keep_panel_hidden());
    // AdMob offers no panel operations: a show lifts the hidden state yet loads and shows nothing.
    EXPECT_FALSE(game.lib().show_panel(false, false));
    EXPECT_FALSE(game.lib().banner().keep_panel_hidden());
    game.lib().hide_panel(false);
    EXPECT_TRUE(game.lib().banner().keep_panel_hidden());
    // With the first argument true the show leaves the hidden state as it was, whereas the earlier
    // call with false lifted it. Both return false, so the return value does not tell the two
    // apart.
    EXPECT_FALSE(game.lib().show_panel(true, false));
    EXPECT_TRUE(game.lib().banner().keep_panel_hidden());
    // The banner unit beside it serves as usual.
    EXPECT_EQ(game.first_args("load_banner"), (std::vector<std::string>{"b1"}));
}

}  // namespace
