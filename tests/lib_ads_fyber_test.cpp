// The Fyber adapter over its extension's stand-in on "play" and over the bridge's `Fyber` entry on
// "itunes": the start, calls without ids, the banner and its teardown at exit, shows without a readiness
// test, the readiness cache, and native words (a failed show closes).
#include "lib_ads/lib_ads_fyber.hpp"

#include <gtest/gtest.h>

#include "lib_ads/lib_zorbil_win.hpp"
#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using adapter_fixture::OperationCase;
using platform::Json;
namespace native = platform::native;

// Runs one adapter at a time over two recorded components, `fyber` for the extension and
// `zorbilLib` for the bridge, so a test can check that one was called and the other left alone.
// make() leaves init() to the tests, because an adapter starts once.
class FyberTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_fyber::Fyber> fyber;

    void make(std::vector<std::string> args = {}) {
        fyber.reset();
        start(std::move(args));
        fyber = std::make_unique<lib_ads_fyber::Fyber>(context(native::stand_in("zorbilLib")));
    }
    // The operations of one path, each with the operation name the component is called with.
    std::vector<OperationCase> operations(const std::function<Json(const char*, Json)>& call) {
        // Shared by both paths: `call` turns an operation and its arguments into the call as that
        // path records it. It runs while the table is built, whereas the steps run later, on the
        // adapter that `fyber` holds by then.
        return {
            {"init",
             [&] {
                 fyber->init({{"pid", "app"}, {"sid", "token"}});
             },
             {call("init", {"app", "token"})},
             {"init"}},
            {"load interstitial",
             [&] {
                 // The ids given here don't reach the component: `init` has already carried them,
                 // and the expected arguments are empty.
                 fyber->load_interstitial({{"pid", "app"}, {"sid", "token"}});
             },
             {call("load_interstitial", Json::array())},
             {"interstitial_load"}},
            {"show interstitial",
             [&] { fyber->show_interstitial({}); },
             {call("show_interstitial", Json::array())},
             {"interstitial_show"}},
            {"load rewarded",
             [&] {
                 fyber->load_rewarded_video({{"pid", "app"}});
             },
             {call("load_video", Json::array())},
             {"rewarded_load"}},
            {"show rewarded twice, nothing loaded",
             [&] {
                 // Both shows must reach the component though no `loaded` came, so the adapter may
                 // not hold a show back on its own flag.
                 fyber->show_rewarded_video({});
                 fyber->show_rewarded_video({});
             },
             {call("show_video", Json::array()), call("show_video", Json::array())},
             {"rewarded_show", "rewarded_show"}},
            {"hide banner", [&] { fyber->hide_banner({}); }, {call("hide_banner", Json::array())}, {}},
            {"show banner", [&] { fyber->show_banner(); }, {call("show_banner", Json::array())}, {}},
            {"destroy banner",
             [&] { fyber->destroy_banner({}); },
             {call("destroy_banner", Json::array())},
             {}},
            {"exit",
             [&] {
                 // An exit sends the teardown even though this table loads no banner, while the
                 // suspend below sends nothing.
                 fyber->onSystemEvent({{"type", "applicationExit"}});
             },
             {call("destroy_banner", Json::array())},
             {}},
            {"suspend",
             [&] {
                 fyber->onSystemEvent({{"type", "applicationSuspend"}});
             },
             {},
             {}},
        };
    }
};

TEST_F(FyberTest, OnPlayTheExtensionIsCalledWithoutIds) {
    make({"--set", "debug=true"});
    // The debug switch goes out while the adapter is being built, before any init().
    EXPECT_EQ(calls("fyber"), (std::vector<Json>{{"SetDebugMode", {true}}}));
    expect_operations("fyber", "ads_fyber", operations([](const char* op, Json args) {
                          return Json{op, args};
                      }));
    // Without `yAlign` the banner goes to `top`. `portrait` comes from the settings of the run,
    // not from the parameters.
    expect_operations("fyber", "ads_fyber",
                      {
                          {"banner at the top",
                           [&] { fyber->load_banner({}); },
                           {{"load_banner", {"top", "portrait"}}},
                           {"banner_load"}},
                          {"banner at the bottom",
                           [&] {
                               fyber->load_banner({{"yAlign", "bottom"}});
                           },
                           {{"load_banner", {"bottom", "portrait"}}},
                           {"banner_load"}},
                      });
    EXPECT_TRUE(calls("zorbilLib").empty());
}

TEST_F(FyberTest, OnItunesTheBridgeEntryIsCalledWithTheOperationFirst) {
    make({"--set", "targetPlatform=itunes", "--set", "orientation=landscape"});
    EXPECT_TRUE(calls("fyber").empty());
    expect_operations("zorbilLib", "ads_fyber", operations([](const char* op, Json args) {
                          // The bridge has one entry for the whole network, so the operation moves
                          // into the arguments: `init` with `app` and `token` becomes `Fyber` with
                          // `init`, `app`, `token`.
                          args.insert(args.begin(), op);
                          return Json{"Fyber", args};
                      }));
    // Kept out of the shared table because loading a banner has another name here, `create_banner`
    // instead of `load_banner`. `landscape` is the orientation option given to make().
    expect_operations("zorbilLib", "ads_fyber",
                      {
                          {"banner",
                           [&] {
                               fyber->load_banner({{"yAlign", "bottom"}});
                           },
                           {{"Fyber", {"create_banner", "bottom", "landscape"}}},
                           {"banner_load"}},
                      });
}

TEST_F(FyberTest, TheStartListensFirstAndNeedsBothIds) {
    // The first entry lacks `sid`; the second has a `pid` of false, which counts as missing.
    for (const Json& params : {Json{{"pid", "app"}}, Json{{"sid", "token"}, {"pid", false}}}) {
        SCOPED_TRACE(params.dump());
        make();
        size_t from = mark();
        fyber->init(params);
        // The incomplete start has used up the only one: even this call with both ids sends
        // nothing and counts nothing.
        fyber->init({{"pid", "app"}, {"sid", "token"}});
        EXPECT_TRUE(calls_since(from, "fyber").empty());
        EXPECT_TRUE(analytics_since(from, "ads_fyber").empty());
        deliver("FyberEvent",
                {{"name", "FyberEvent"}, {"provider", "fyber"}, {"type", "banner"}, {"status", "loaded"}});
        // The listener is set up before the ids are looked at, so the event is answered, and just
        // once although init() ran twice.
        EXPECT_EQ(answers_since(from).size(), 1u);
    }
}

TEST_F(FyberTest, WhereNoComponentServesNothingIsCalled) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool windows_bridge;
    };
    const std::vector<Case> cases = {
        {"play without extensions", {"--set", "nativeExtensions=false"}, false},
        {"itunes without extensions",
         {"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"},
         false},
        {"windows", {"--set", "targetPlatform=windows", "--set", "showAds=true"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fyber.reset();
        start(c.args);
        native::ComponentHandle bridge =
            c.windows_bridge ? lib_zorbil_win::make() : native::stand_in("zorbilLib");
        fyber = std::make_unique<lib_ads_fyber::Fyber>(context(bridge));
        // Both ids are given, so the silence that follows comes from having no component to call
        // and not from a refused start. The exit is included because its banner teardown must cope
        // with that too.
        fyber->init({{"pid", "app"}, {"sid", "token"}});
        fyber->load_interstitial({});
        fyber->load_banner({});
        fyber->show_rewarded_video({});
        fyber->onSystemEvent({{"type", "applicationExit"}});
        EXPECT_TRUE(calls("fyber").empty());
        EXPECT_TRUE(calls("zorbilLib").empty());
        EXPECT_FALSE(fyber->is_rewarded_video_ready({}));
    }
}

TEST_F(FyberTest, ReadinessIsTheCacheOfTheRewardedWords) {
    make();
    fyber->init({});
    auto rewarded = [](const char* status) {
        deliver(
            "FyberEvent",
            {{"name", "FyberEvent"}, {"provider", "fyber"}, {"type", "rewardedVideo"}, {"status", status}});
    };
    EXPECT_FALSE(fyber->is_rewarded_video_ready({}));
    rewarded("loaded");
    EXPECT_TRUE(fyber->is_rewarded_video_ready({}));
    // Showing spends the loaded video at once, without waiting for a native word.
    fyber->show_rewarded_video({});
    EXPECT_FALSE(fyber->is_rewarded_video_ready({}));
    // Loaded again first, so that `noads` has a true flag to clear.
    rewarded("loaded");
    rewarded("noads");
    EXPECT_FALSE(fyber->is_rewarded_video_ready({}));
}

TEST_F(FyberTest, TheBridgeEntryAnswersAsTheExtension) {
    make({"--set", "targetPlatform=itunes"});
    fyber->init({{"pid", "app"}, {"sid", "token"}});
    // The event carries no provider, yet the answer names `fyber`, and the word maps as it does on
    // the extension. init() has to come first, as it sets up the listening.
    native::stand_in("zorbilLib")
        ->send({{"type", "interstitial"}, {"status", "show_interstitial_error"}}, "Fyber");
    std::vector<Json> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["name"], "interstitial_event");
    EXPECT_EQ(got[0]["provider"], "fyber");
    EXPECT_EQ(got[0]["action"], "closed");
}

TEST_F(FyberTest, NativeWordsCloseAnInterstitialThatFailsToShow) {
    make();
    fyber->init({});
    // These rows replace or extend the standard ones. Two nulls expect silence, neither answer nor
    // analytics; a null answer with a word, as for `show_interstitial_clicked`, expects analytics
    // alone. A failed show is answered `closed`, like one that was shown and left, but is counted
    // as `interstitial_error`, so analytics can still tell them apart.
    auto cases = native_cases::with(
        native_cases::standard(),
        {
            {"interstitial", "opened", nullptr, false, nullptr},
            {"interstitial", "closed", nullptr, false, nullptr},
            {"interstitial", "clicked", nullptr, false, nullptr},
            {"interstitial",
             "displayed",
             {"interstitial_event", "displayed", nullptr},
             false,
             "interstitial_displayed"},
            {"interstitial",
             "show_interstitial_closed",
             {"interstitial_event", "closed", nullptr},
             false,
             "interstitial_closed"},
            {"interstitial",
             "show_interstitial_error",
             {"interstitial_event", "closed", nullptr},
             false,
             "interstitial_error"},
            {"interstitial", "show_interstitial_clicked", nullptr, false, "interstitial_clicked"},
            {"rewardedVideo", "clicked", nullptr, false, nullptr},
        });
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    expect_native_answers("FyberEvent", "fyber", cases);
}

}  // namespace
