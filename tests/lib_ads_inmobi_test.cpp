// The InMobi adapter over its extension's stand-in: the start with the account setting and the request
// flag as a number, the placement each operation needs, banners on an extension without them, and native
// words.
#include "lib_ads/lib_ads_inmobi.hpp"

#include <gtest/gtest.h>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using adapter_fixture::NativeCase;
using adapter_fixture::OperationCase;
using platform::Json;
namespace native = platform::native;

constexpr const char* kComponent = "zorbil.lib_ads.inmobi";

class InmobiTest : public adapter_fixture::AdapterTest {
  protected:
    // Null until make has run, so a test calls make before it touches the adapter.
    std::unique_ptr<lib_ads_inmobi::Inmobi> inmobi;

    // A test may call this more than once. The old adapter goes first, then start sets up the new
    // run, and only then is the next adapter built on the context of that run.
    void make(std::vector<std::string> args = {}) {
        inmobi.reset();
        start(std::move(args));
        inmobi = std::make_unique<lib_ads_inmobi::Inmobi>(context());
    }
    void video_loaded(bool loaded) {
        native::Plan p;
        p.result = loaded;
        native::stand_in(kComponent)->plan("is_video_loaded", {p});
    }
};

TEST_F(InmobiTest, InitPassesTheAccountSettingAndTheRequestFlagAsANumber) {
    struct Case {
        bool eu;
        int request;
    };
    // Both values of the flag are run because the extension takes a number: false has to arrive as
    // 0 and true as 1.
    for (const Case& c : std::vector<Case>{{false, 0}, {true, 1}}) {
        SCOPED_TRACE(c.request);
        // The account comes from this setting, while the pid and sid handed to init below are
        // ignored. The debug setting is there for the log lines checked at the end.
        make({"--set", "inmobi_account_id=acc-7", "--set", "debug=true"});
        // Set after make and before init, because init is the call that hands the flag to the
        // extension.
        utils->set_gdpr_request(c.eu);
        expect_operations("inmobi", "ads_inmobi",
                          {
                              {"first init",
                               [&] {
                                   inmobi->init({{"pid", "ignored"}, {"sid", "ignored"}});
                               },
                               {{"init", {"acc-7", false, c.request}}},
                               {"init"}},
                              {"second init",
                               [&] {
                                   // A second init makes no call, even with a new pid, so the call
                                   // found by back() below is still the first one.
                                   inmobi->init({{"pid", "p"}});
                               },
                               {},
                               {}},
                          });
        // A JSON comparison takes 1 and 1.0 as equal, so the table alone would let a
        // floating-point flag through. The type of the third argument is checked by itself.
        ASSERT_TRUE(calls("inmobi").back()[1][2].is_number_integer());
        // The debug lines name the request flag and never the account id.
        bool flag_line = false;
        // Every line is searched, with no early exit: one line naming the flag is enough, but the
        // account id must be absent from all of them.
        for (const std::string& line : h->logs()) {
            EXPECT_EQ(line.find("acc-7"), std::string::npos) << line;
            flag_line = flag_line || line.find("): gdpr: " + std::to_string(c.request)) != std::string::npos;
        }
        EXPECT_TRUE(flag_line);
    }
}

TEST_F(InmobiTest, TheAccountIdDefaultsToTheDeploymentValue) {
    make();
    inmobi->init({});
    Json account = calls("inmobi").back()[1][0];
    // Checked before the conversion, since get<std::string>() throws on any other type.
    ASSERT_TRUE(account.is_string());
    // Only the length is held to 32 characters, so another account of the same form needs no
    // change here.
    EXPECT_EQ(account.get<std::string>().size(), 32u);
}

// The cases run in order on one adapter that has been started once. A placement is missing when
// pid is absent, null or false; an empty text still counts as one and is passed on.
TEST_F(InmobiTest, OperationsNeedThePlacement) {
    make();
    inmobi->init({});
    // Ready from the start, for the first rewarded show; the case that is not ready changes the
    // answer itself.
    video_loaded(true);
    expect_operations(
        "inmobi", "ads_inmobi",
        {
            {"interstitial",
             [&] {
                 inmobi->load_interstitial({{"pid", "pl"}});
             },
             {{"load_interstitial", {"pl"}}},
             {"interstitial_load"}},
            {"interstitial, empty placement",
             [&] {
                 inmobi->load_interstitial({{"pid", ""}});
             },
             {{"load_interstitial", {""}}},
             {"interstitial_load"}},
            {"interstitial without placement",
             [&] {
                 // A sid does not stand in for the pid, so the extension hears nothing.
                 inmobi->load_interstitial({{"sid", "s"}});
             },
             {},
             {}},
            {"interstitial, null placement",
             [&] {
                 inmobi->load_interstitial({{"pid", nullptr}});
             },
             {},
             {}},
            {"banner at the top",
             [&] {
                 // Without yAlign the banner goes to the top.
                 inmobi->load_banner({{"pid", "b"}});
             },
             {{"load_banner", {"b", "top"}}},
             {"banner_load"}},
            {"banner at the bottom",
             [&] {
                 inmobi->load_banner({{"pid", "b"}, {"yAlign", "bottom"}});
             },
             {{"load_banner", {"b", "bottom"}}},
             {"banner_load"}},
            {"banner without placement",
             [&] {
                 inmobi->load_banner({{"yAlign", "bottom"}});
             },
             {},
             {}},
            {"rewarded",
             [&] {
                 inmobi->load_rewarded_video({{"pid", "r"}});
             },
             {{"load_video", {"r"}}},
             {"rewarded_load"}},
            {"rewarded without placement",
             [&] {
                 // False is refused like null, unlike the empty text above.
                 inmobi->load_rewarded_video({{"pid", false}});
             },
             {},
             {}},
            {"show interstitial",
             [&] { inmobi->show_interstitial({}); },
             {{"show_interstitial", Json::array()}},
             {"interstitial_show"}},
            {"show rewarded, ready",
             [&] { inmobi->show_rewarded_video({}); },
             {{"is_video_loaded", Json::array()}, {"show_video", Json::array()}},
             {"rewarded_show"}},
            {"show rewarded, not ready",
             [&] {
                 // Set inside the operation, so the answer changes only when this case runs. Set
                 // while the table is being built, it would spoil the ready case before it.
                 video_loaded(false);
                 // The extension is asked once and no show_video follows, yet rewarded_show is
                 // still expected in the last column.
                 inmobi->show_rewarded_video({});
             },
             {{"is_video_loaded", Json::array()}},
             {"rewarded_show"}},
            {"hide banner", [&] { inmobi->hide_banner({}); }, {{"hide_banner", Json::array()}}, {}},
            {"show banner", [&] { inmobi->show_banner(); }, {{"show_banner", Json::array()}}, {}},
            {"system event",
             [&] {
                 inmobi->onSystemEvent({{"type", "applicationSuspend"}});
             },
             {},
             {}},
        });
}

TEST_F(InmobiTest, AnExtensionWithoutBannersIsNeverAskedForOne) {
    make({"--set", "debug=true"});
    // Taken away after the adapter is built and before the first banner operation, so the adapter
    // has to notice the lack when it is used.
    for (const char* op : {"load_banner", "show_banner", "hide_banner"})
        EXPECT_EQ(native::stand_in(kComponent)->leave_out(op), "");
    expect_operations("inmobi", "ads_inmobi",
                      {
                          {"load",
                           [&] {
                               // A load with a good placement still gives banner_load in the last
                               // column, though no call goes out.
                               inmobi->load_banner({{"pid", "b"}});
                           },
                           {},
                           {"banner_load"}},
                          {"show", [&] { inmobi->show_banner(); }, {}, {}},
                          {"hide", [&] { inmobi->hide_banner({}); }, {}, {}},
                      });
    // The debug setting above makes the adapter say why nothing happened, and each of the three
    // operations has to name itself.
    for (const char* line :
         {"load_banner not implemented", "show_banner not implemented", "hide_banner not implemented"}) {
        bool found = false;
        for (const std::string& l : h->logs()) found = found || l.find(line) != std::string::npos;
        EXPECT_TRUE(found) << line;
    }
}

TEST_F(InmobiTest, NativeWordsFollowTheStandardMapping) {
    make();
    inmobi->init({});
    // The shared cases are joined with one for "displayed" on an interstitial, so a single run
    // checks them all against the same adapter.
    auto cases = native_cases::standard();
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    cases.push_back({"interstitial", "displayed", nullptr, false, nullptr});
    expect_native_answers("InMobiEvent", "inmobi", cases);
}

TEST_F(InmobiTest, WithoutTheExtensionNothingIsCalledAndNothingIsReady) {
    // With extensions switched off there is no component to call, so the call lists below stay
    // empty while the last column is filled as usual.
    make({"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"});
    expect_operations("inmobi", "ads_inmobi",
                      {
                          {"init", [&] { inmobi->init({}); }, {}, {"init"}},
                          {"load",
                           [&] {
                               inmobi->load_interstitial({{"pid", "p"}});
                           },
                           {},
                           {"interstitial_load"}},
                          {"banner",
                           [&] {
                               inmobi->load_banner({{"pid", "p"}});
                           },
                           {},
                           {"banner_load"}},
                      });
    // The answer has to be a plain false, with no extension there to ask.
    EXPECT_FALSE(inmobi->is_rewarded_video_ready({}));
}

}  // namespace
