// The Appodeal adapter over the plug-in's stand-in: its start and options, preloads answered from the
// plug-in's cache inside the load call, shows and the banner, the plug-in's events, and the plug-in absent.
#include "lib_ads/lib_ads_appodeal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/native_stand_ins.hpp"
#include "support/network_fixture.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

// Checks the Appodeal adapter against the plug-in: the options of the start, the answers drawn
// from the plug-in's cache and the answers made from its events. The cached map plays that cache
// and isLoaded reads it at the moment of each call, so a test sets the map, calls an operation and
// compares calls(), answers() and actions(). Preloads and the banner are answered within the load
// call, while shown, closed and finished ads are answered when send() delivers the plug-in's
// event. started() makes and starts the adapter and leaves the records empty.
class AppodealTest : public network_fixture::NetworkTest {
  protected:
    std::shared_ptr<native::StandIn> plugin = native::stand_in("appodeal");
    std::unique_ptr<lib_ads_appodeal::Appodeal> appodeal;
    std::map<std::string, bool> cached;  // the plug-in's cache by kind

    AppodealTest() : NetworkTest("appodeal") {}

    void SetUp() override {
        native::Plan plan;
        // Only the kind, the first argument, counts: for "banner" with {"yAlign": "bottom"} the
        // reply is cached["banner"]. A kind not in the map is added as false by operator[], and a
        // call without a string in front gives false without touching the map.
        plan.compute_result = [this](const Json& args) {
            return Json(args.size() > 0 && args[0].is_string() && cached[args[0].get<std::string>()]);
        };
        ASSERT_EQ(plugin->plan("isLoaded", {plan}), "");
    }
    // Builds on the running program without a restart. The new adapter exists before the
    // assignment destroys the old one.
    void make() { appodeal = std::make_unique<lib_ads_appodeal::Appodeal>(context()); }
    // clear() removes what the start recorded, its native call and its "init" action, so the tests
    // count from nothing.
    void started() {
        make();
        appodeal->init({{"pid", "key"}});
        clear();
    }
};

TEST_F(AppodealTest, StartPassesTheKeyTheTestModeAndTheSupportedKinds) {
    Json mode = settings_value("ads_test_mode", false);
    struct Case {
        const char* what;
        Json init_params;
        Json options;  // of the plug-in's start; null for no start
    };
    // supportedAdTypes follows a fixed order, banner, interstitial, rewardedVideo, whatever the
    // order in the hook. interstitial_video adds no kind, and with no kind left the option is
    // missing altogether instead of being an empty list. An empty key starts the plug-in; a
    // missing, null or false one does not, and then the "init" action is not sent either.
    const std::vector<Case> cases = {
        {"banner and rewarded, in the plug-in's order",
         {{"pid", "key"}, {"rewarded_video", true}, {"banner", true}},
         {{"appKey", "key"},
          {"testMode", mode},
          {"autoCacheAds", true},
          {"supportedAdTypes", {"banner", "rewardedVideo"}}}},
        {"every kind",
         {{"pid", "key"}, {"interstitial", true}, {"banner", true}, {"rewarded_video", true}},
         {{"appKey", "key"},
          {"testMode", mode},
          {"autoCacheAds", true},
          {"supportedAdTypes", {"banner", "interstitial", "rewardedVideo"}}}},
        {"only a skippable video: no kinds at all",
         {{"pid", "key"}, {"interstitial_video", true}},
         {{"appKey", "key"}, {"testMode", mode}, {"autoCacheAds", true}}},
        {"an empty key is a key",
         {{"pid", ""}},
         {{"appKey", ""}, {"testMode", mode}, {"autoCacheAds", true}}},
        {"no key", {{"sid", "s"}, {"interstitial", true}}, nullptr},
        {"a null key", {{"pid", nullptr}}, nullptr},
        {"a false key", {{"pid", false}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        clear();
        appodeal->init(c.init_params);
        // A second start with a good key follows every row. It must add nothing, even after a row
        // without a key: the first init uses up the start.
        appodeal->init({{"pid", "second"}, {"banner", true}});
        if (c.options.is_null()) {
            EXPECT_EQ(calls(), std::vector<Json>{});
            EXPECT_EQ(actions(), std::vector<std::string>{});
        } else {
            // The first argument is the callback the adapter hands to the plug-in, which the
            // record shows as the text "<function>".
            EXPECT_EQ(calls(), (std::vector<Json>{{"init", {"<function>", c.options}}}));
            EXPECT_EQ(actions(), std::vector<std::string>{"init"});
        }
    }
}

TEST_F(AppodealTest, OperationsAskTheCacheAndAnswerPreloadsInsideTheCall) {
    struct Case {
        const char* what;
        std::map<std::string, bool> cached;
        void (lib_ads_appodeal::Appodeal::*op)(const Json&);
        Json hook;
        std::vector<Json> calls;
        std::vector<Json> answers;
        std::vector<std::string> actions;
    };
    using A = lib_ads_appodeal::Appodeal;
    // The whole answer is compared, so one given from the cache has just these four keys and no
    // "_event", which the answers to plug-in events carry.
    auto self_made = [](const char* name, const char* action, bool success) {
        return Json{{"name", name}, {"provider", "appodeal"}, {"action", action}, {"success", success}};
    };
    // Each load asks isLoaded and answers with the result, so an ad that is not there gives
    // success false. The two full-screen shows ask too, and call show only if the ad is there;
    // they give no answer, as that comes with the "displayed" or "playbackBegan" event. The banner
    // goes further: isLoaded with the edge, isLoaded with the kind alone, then show with the edge,
    // which is "top" when the hook names none. If the first question gets false, the other two
    // calls are left out.
    const std::vector<Case> cases = {
        {"an interstitial cached",
         {{"interstitial", true}},
         &A::load_interstitial,
         {{"pid", "p"}},
         {{"isLoaded", {"interstitial"}}},
         {self_made("interstitial_event", "preload", true)},
         {"interstitial_load"}},
        {"no interstitial cached",
         {},
         &A::load_interstitial,
         Json::object(),
         {{"isLoaded", {"interstitial"}}},
         {self_made("interstitial_event", "preload", false)},
         {"interstitial_load"}},
        {"a rewarded video cached",
         {{"rewardedVideo", true}},
         &A::load_rewarded_video,
         Json::object(),
         {{"isLoaded", {"rewardedVideo"}}},
         {self_made("video_event", "preload", true)},
         {"rewarded_load"}},
        {"no rewarded video cached",
         {{"interstitial", true}},
         &A::load_rewarded_video,
         Json::object(),
         {{"isLoaded", {"rewardedVideo"}}},
         {self_made("video_event", "preload", false)},
         {"rewarded_load"}},
        {"showing a cached interstitial",
         {{"interstitial", true}},
         &A::show_interstitial,
         Json::object(),
         {{"isLoaded", {"interstitial"}}, {"show", {"interstitial"}}},
         {},
         {"interstitial_show"}},
        {"showing an interstitial not cached",
         {},
         &A::show_interstitial,
         Json::object(),
         {{"isLoaded", {"interstitial"}}},
         {},
         {"interstitial_show"}},
        {"showing a cached rewarded video",
         {{"rewardedVideo", true}},
         &A::show_rewarded_video,
         Json::object(),
         {{"isLoaded", {"rewardedVideo"}}, {"show", {"rewardedVideo"}}},
         {},
         {"rewarded_show"}},
        {"showing a rewarded video not cached",
         {},
         &A::show_rewarded_video,
         Json::object(),
         {{"isLoaded", {"rewardedVideo"}}},
         {},
         {"rewarded_show"}},
        {"a cached banner at the bottom",
         {{"banner", true}},
         &A::load_banner,
         {{"yAlign", "bottom"}},
         {{"isLoaded", {"banner", {{"yAlign", "bottom"}}}},
          {"isLoaded", {"banner"}},
          {"show", {"banner", {{"yAlign", "bottom"}}}}},
         {self_made("banner_event", "show", true)},
         {"banner_load"}},
        {"a cached banner without an edge goes to the top",
         {{"banner", true}},
         &A::load_banner,
         Json::object(),
         {{"isLoaded", {"banner", {{"yAlign", "top"}}}},
          {"isLoaded", {"banner"}},
          {"show", {"banner", {{"yAlign", "top"}}}}},
         {self_made("banner_event", "show", true)},
         {"banner_load"}},
        {"no banner cached",
         {{"interstitial", true}},
         &A::load_banner,
         {{"yAlign", "bottom"}},
         {{"isLoaded", {"banner", {{"yAlign", "bottom"}}}}},
         {self_made("banner_event", "show", false)},
         {"banner_load"}},
        {"hiding with no banner shown", {}, &A::hide_banner, Json::object(), {{"hide", {"banner"}}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        started();
        // Assigned after started() and as a whole, so nothing cached for the previous row is left.
        cached = c.cached;
        // The answer is in before the call returns.
        (appodeal.get()->*c.op)(c.hook);
        EXPECT_EQ(answers(), c.answers);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(actions(), c.actions);
    }
}

TEST_F(AppodealTest, ReadinessIsThePluginsAnswerEachTime) {
    started();
    // Three questions give three isLoaded calls: the adapter keeps no copy, and a change in the
    // plug-in's cache shows at once. Readiness sends no analytics.
    EXPECT_FALSE(appodeal->is_rewarded_video_ready({}));
    cached["rewardedVideo"] = true;
    EXPECT_TRUE(appodeal->is_rewarded_video_ready({}));
    cached["rewardedVideo"] = false;
    EXPECT_FALSE(appodeal->is_rewarded_video_ready({}));
    EXPECT_EQ(calls().size(), 3u);
    EXPECT_EQ(actions(), std::vector<std::string>{});
}

TEST_F(AppodealTest, PluginEventsMapToAnswersAndAnalytics) {
    struct Case {
        Json event;
        Json answer;  // name, action, success (null: none); null for no answer
        const char* action;
    };
    // "loaded" and "failed" give analytics only, since the load call has already answered from the
    // cache. The analytics word can differ from the answer's action: "playbackEnded" answers
    // "playback_ended" with success true and is counted as "rewarded_finished".
    const std::vector<Case> cases = {
        {{{"type", "interstitial"}, {"phase", "loaded"}}, nullptr, "interstitial_loaded"},
        {{{"type", "interstitial"}, {"phase", "failed"}}, nullptr, "interstitial_noads"},
        {{{"type", "interstitial"}, {"phase", "displayed"}},
         {"interstitial_event", "displayed", nullptr},
         "interstitial_displayed"},
        {{{"type", "interstitial"}, {"phase", "closed"}},
         {"interstitial_event", "closed", nullptr},
         "interstitial_closed"},
        {{{"type", "interstitial"}, {"phase", "clicked"}}, nullptr, "interstitial_clicked"},
        {{{"type", "rewardedVideo"}, {"phase", "loaded"}}, nullptr, "rewarded_loaded"},
        {{{"type", "rewardedVideo"}, {"phase", "failed"}}, nullptr, "rewarded_noads"},
        {{{"type", "rewardedVideo"}, {"phase", "playbackBegan"}},
         {"video_event", "displayed", nullptr},
         "rewarded_displayed"},
        {{{"type", "rewardedVideo"}, {"phase", "playbackEnded"}},
         {"video_event", "playback_ended", true},
         "rewarded_finished"},
        {{{"type", "rewardedVideo"}, {"phase", "clicked"}}, nullptr, "rewarded_clicked"},
        {{{"type", "banner"}, {"phase", "loaded"}}, nullptr, "banner_loaded"},
        {{{"type", "banner"}, {"phase", "failed"}}, nullptr, "banner_noads"},
        {{{"type", "banner"}, {"phase", "clicked"}}, nullptr, "banner_clicked"},
        // Phases of other kinds, other networks' words, the start and malformed events give nothing.
        {{{"type", "banner"}, {"phase", "displayed"}}, nullptr, nullptr},
        {{{"type", "rewardedVideo"}, {"phase", "closed"}}, nullptr, nullptr},
        {{{"type", "interstitial"}, {"phase", "init"}}, nullptr, nullptr},
        {{{"type", "interstitial"}, {"status", "loaded"}}, nullptr, nullptr},
        {{{"type", "interstitial"}, {"phase", "opened"}}, nullptr, nullptr},
        {{{"type", "rewardedVideo"}, {"phase", "show_video_finished"}}, nullptr, nullptr},
        {{{"phase", "displayed"}}, nullptr, nullptr},
        {{{"type", 1}, {"phase", "displayed"}}, nullptr, nullptr},
        {{{"type", "interstitial"}, {"phase", true}}, nullptr, nullptr},
        {"displayed", nullptr, nullptr},
    };
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.dump());
        clear();
        plugin->send(c.event);
        if (c.answer.is_null()) {
            EXPECT_EQ(answers(), std::vector<Json>{});
        } else {
            ASSERT_EQ(answers().size(), 1u);
            Json a = answers()[0];
            EXPECT_EQ(a["name"], c.answer[0]);
            EXPECT_EQ(a["provider"], "appodeal");
            EXPECT_EQ(a["action"], c.answer[1]);
            // A missing success reads as null here and so matches the null in the row; a row with
            // true needs the key.
            EXPECT_EQ(a.value("success", Json()), c.answer[2]);
            EXPECT_EQ(a["_event"]["type"], c.event["type"]);
            EXPECT_FALSE(a.contains("info"));
        }
        EXPECT_EQ(actions(), c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{});
    }
}

TEST_F(AppodealTest, AFinishedRewardedVideoPassesItsRewardDataOn) {
    started();
    Json reward = {{"amount", 3}, {"currency", "coins"}};
    // The reward object comes back unchanged under "data", next to the success that the end of
    // playback gives by itself.
    plugin->send({{"type", "rewardedVideo"}, {"phase", "playbackEnded"}, {"data", reward}});
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0]["data"], reward);
    EXPECT_EQ(answers()[0]["success"], true);
}

TEST_F(AppodealTest, WithoutThePluginNothingIsCalledOrAnswered) {
    // Withdrawn before make(), so the adapter is built without a plug-in. Six of the eight
    // operations still send their action; hide_banner and the readiness question send none, as
    // they do with the plug-in.
    native::withdraw("appodeal");
    make();
    Json hook = {{"pid", "p"}, {"yAlign", "bottom"}};
    appodeal->init({{"pid", "key"}, {"interstitial", true}});
    appodeal->load_interstitial(hook);
    appodeal->show_interstitial(hook);
    appodeal->load_rewarded_video(hook);
    appodeal->show_rewarded_video(hook);
    appodeal->load_banner(hook);
    appodeal->hide_banner(hook);
    EXPECT_FALSE(appodeal->is_rewarded_video_ready(hook));
    EXPECT_EQ(all_calls(), std::vector<Json>{});
    EXPECT_EQ(answers(), std::vector<Json>{});
    EXPECT_EQ(actions(), (std::vector<std::string>{"init", "interstitial_load", "interstitial_show",
                                                   "rewarded_load", "rewarded_show", "banner_load"}));
}

TEST_F(AppodealTest, DebugLinesNameWhatIsNotCachedAndDumpEachEvent) {
    restart({"--set", "debug=true"});
    // The plug-in is looked up again after the restart, so that send() goes to the one the new
    // adapter uses.
    plugin = native::stand_in("appodeal");
    started();
    appodeal->show_interstitial({});
    appodeal->load_banner({});
    plugin->send({{"type", "banner"}, {"phase", "clicked"}});
    std::vector<std::string> logs = h->logs();
    // Looks for a piece of a line, so the text between "(" and "): " is left unchecked. The dashes
    // below are tested differently: std::count compares whole lines, and the one event sent must
    // give exactly two lines of 38 dashes.
    auto logged = [&](const std::string& text) {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("LIB_ADS_APPODEAL ("));
    EXPECT_TRUE(logged("): interstitial not available"));
    EXPECT_TRUE(logged("): banner not available - load"));
    EXPECT_TRUE(logged("APPODEAL ADS EVENT:"));
    EXPECT_EQ(std::count(logs.begin(), logs.end(), std::string(38, '-')), 2);
}

TEST_F(AppodealTest, AnEventAfterTheAdapterIsGoneDoesNothing) {
    started();
    // The plug-in was handed a callback at the start, so the adapter's end must cut that link, or
    // the event would reach a destroyed object.
    appodeal.reset();
    plugin->send({{"type", "interstitial"}, {"phase", "displayed"}});
    EXPECT_EQ(answers(), std::vector<Json>{});
}

TEST_F(AppodealTest, TheTableMakesTheAdapterAndItOffersItsOperations) {
    auto made = lib_ads_adapter::factory_of("appodeal")(context());
    for (const char* op : {"init", "load_interstitial", "show_interstitial", "load_rewarded_video",
                           "show_rewarded_video", "is_rewarded_video_ready", "load_banner", "hide_banner"})
        EXPECT_TRUE(made->offers(op)) << op;
    for (const char* op : {"load_video", "show_video", "destroy_banner", "onSystemEvent", "load_panel"})
        EXPECT_FALSE(made->offers(op)) << op;
}

}  // namespace
