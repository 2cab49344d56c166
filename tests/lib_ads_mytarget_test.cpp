// The MyTarget adapter over its extension's stand-in: the slot each operation needs, the rewarded
// readiness cache that one "loaded" opens for one show, banners, and native words.
#include "lib_ads/lib_ads_mytarget.hpp"

#include <gtest/gtest.h>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"
#include "support/native_cases.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

// Tests start an adapter with make(), feed it rewarded events through rewarded(), and compare its
// extension calls and reports. The event helper matters because this adapter decides on rewarded
// shows from the events it has seen, not by asking the extension.
class MytargetTest : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_mytarget::Mytarget> mytarget;

    // The old adapter is released before start() replaces the context it was built on. The new one
    // is made afterwards, so it sees the given settings.
    void make(std::vector<std::string> args = {}) {
        mytarget.reset();
        start(std::move(args));
        mytarget = std::make_unique<lib_ads_mytarget::Mytarget>(context());
    }
    // Sends a complete event with the matching name and provider, so the status is the only thing
    // that varies between calls.
    void rewarded(const char* status) {
        deliver("MyTargetEvent", {{"name", "MyTargetEvent"},
                                  {"provider", "mytarget"},
                                  {"type", "rewardedVideo"},
                                  {"status", status}});
    }
};

TEST_F(MytargetTest, OperationsNeedTheSlot) {
    make();
    // Shows up as the true in the expected init arguments {false, true}.
    utils->set_gdpr_request(true);
    expect_operations(
        "mytarget", "ads_mytarget",
        {
            {"init",
             [&] {
                 // The "pid" is not passed on, and other tests start with an empty hook, so the
                 // start needs no id.
                 mytarget->init({{"pid", "p"}});
             },
             {{"init", {false, true}}},
             {"init"}},
            {"init again",
             [&] {
                 // Latched by the first init: no call and no report.
                 mytarget->init({{"pid", "p"}});
             },
             {},
             {}},
            {"interstitial",
             [&] {
                 mytarget->load_interstitial({{"pid", "p"}, {"sid", "12"}});
             },
             {{"load_interstitial", {"12"}}},
             {"interstitial_load"}},
            {"interstitial without slot",
             [&] {
                 // The slot is read from "sid" alone. Without it the load is dropped before both
                 // the call and the report.
                 mytarget->load_interstitial({{"pid", "p"}});
             },
             {},
             {}},
            {"banner",
             [&] {
                 // No "yAlign" is given, so the banner goes to "top".
                 mytarget->load_banner({{"sid", "b"}});
             },
             {{"load_banner", {"b", "top"}}},
             {"banner_load"}},
            {"banner at the bottom",
             [&] {
                 mytarget->load_banner({{"sid", "b"}, {"yAlign", "bottom"}});
             },
             {{"load_banner", {"b", "bottom"}}},
             {"banner_load"}},
            {"banner without slot",
             [&] {
                 mytarget->load_banner({{"pid", "b"}});
             },
             {},
             {}},
            {"rewarded",
             [&] {
                 // A numeric slot is accepted and stays a number: 34 arrives as 34, not as "34".
                 mytarget->load_rewarded_video({{"sid", 34}});
             },
             {{"load_video", {34}}},
             {"rewarded_load"}},
            {"rewarded without slot",
             [&] {
                 // False counts as no slot, just like a missing "sid".
                 mytarget->load_rewarded_video({{"sid", false}});
             },
             {},
             {}},
            {"show interstitial",
             [&] { mytarget->show_interstitial({}); },
             {{"show_interstitial", Json::array()}},
             {"interstitial_show"}},
            {"hide banner", [&] { mytarget->hide_banner({}); }, {{"hide_banner", Json::array()}}, {}},
            {"system event",
             [&] {
                 mytarget->onSystemEvent({{"type", "applicationResume"}});
             },
             {},
             {}},
        });
}

// The steps share one adapter, so the readiness left by one is what the next begins with. No step
// expects a readiness query, because the answer comes from the adapter's own record of events.
TEST_F(MytargetTest, OneLoadedOpensOneShowWithoutAskingTheExtension) {
    make();
    mytarget->init({});
    EXPECT_FALSE(mytarget->is_rewarded_video_ready({}));
    expect_operations(
        "mytarget", "ads_mytarget",
        {
            {"show before any load", [&] { mytarget->show_rewarded_video({}); }, {}, {"rewarded_show"}},
            {"show after loaded",
             [&] {
                 // "loaded" opens readiness and the show closes it again, so the next step's show
                 // is reported but makes no call.
                 rewarded("loaded");
                 EXPECT_TRUE(mytarget->is_rewarded_video_ready({}));
                 mytarget->show_rewarded_video({});
                 EXPECT_FALSE(mytarget->is_rewarded_video_ready({}));
             },
             {{"show_video", Json::array()}},
             {"rewarded_loaded", "rewarded_show"}},
            {"a second show", [&] { mytarget->show_rewarded_video({}); }, {}, {"rewarded_show"}},
            {"after noads",
             [&] {
                 rewarded("loaded");
                 // Withdraws the readiness opened just before. The show is then only reported, as
                 // it is before any load.
                 rewarded("noads");
                 mytarget->show_rewarded_video({});
             },
             {},
             {"rewarded_loaded", "rewarded_noads", "rewarded_show"}},
        });
}

TEST_F(MytargetTest, AnExtensionWithoutBannersIsNeverAskedForOne) {
    make();
    // Done after the adapter has been built, so it has to find out whether the extension offers
    // these functions when the operation runs, not at construction.
    for (const char* op : {"load_banner", "hide_banner"})
        EXPECT_EQ(native::stand_in("zorbil.lib_ads.mytarget")->leave_out(op), "");
    // The banner load is still reported although nothing is called. Hiding reports nothing, just
    // as it does when the extension has the function.
    expect_operations("mytarget", "ads_mytarget",
                      {
                          {"load",
                           [&] {
                               mytarget->load_banner({{"sid", "b"}});
                           },
                           {},
                           {"banner_load"}},
                          {"hide", [&] { mytarget->hide_banner({}); }, {}, {}},
                      });
}

TEST_F(MytargetTest, NativeWordsFollowTheStandardMappingAndListenWithoutTheExtension) {
    make();
    mytarget->init({});
    auto cases = native_cases::standard();
    auto others = native_cases::foreign();
    cases.insert(cases.end(), others.begin(), others.end());
    expect_native_answers("MyTargetEvent", "mytarget", cases);

    // Starts again without the extension. This also begins a new trace, since the answers from the
    // cases above are not in the count at the end.
    make({"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"});
    mytarget->init({});
    // Has a valid slot, so only the missing extension explains the empty call list.
    mytarget->load_interstitial({{"sid", "s"}});
    EXPECT_TRUE(calls("mytarget").empty());
    rewarded("show_video_finished");
    // The event is answered although the extension is absent: init registers the listener either
    // way, unlike in the Ironsource adapter, which listens only once it has started.
    EXPECT_EQ(answers().size(), 1u);
}

}  // namespace
