// What every extension adapter keeps of the contract, over every network that has its module: one start and
// one listener however often the library starts it, and silence without components.
#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "lib_ads/lib_ads_adapter.hpp"
#include "support/adapter_fixture.hpp"

namespace {

using platform::Json;

// The key does several jobs: it picks the adapter's factory, selects the traced calls, ends the
// analytics name "ads_" + key and is the provider in a delivered event. The event member is the
// name under which the test delivers that event.
struct Network {
    const char* key;
    const char* event;
};

const std::vector<Network> kNetworks = {
    {"admob", "AdmobEvent"},           {"applovin", "ApplovinEvent"},
    {"chartboost", "ChartboostEvent"}, {"fyber", "FyberEvent"},
    {"inmobi", "InMobiEvent"},         {"ironsource", "IronsourceEvent"},
    {"mytarget", "MyTargetEvent"},     {"superawesome", "SuperawesomeEvent"},
    {"unityads", "UnityAdsEvent"},
};

const Json kParams = {{"pid", "p"}, {"sid", "s"}, {"tid", "t"}};
// One hook serves each operation, so it carries the same ids as the start and adds an alignment.
const Json kHook = {{"pid", "p"}, {"sid", "s"}, {"tid", "t"}, {"yAlign", "bottom"}};

// Every operation of the contract that the adapter offers, `init` apart.
void run_every_operation(lib_ads_adapter::Adapter& a) {
    // Adapters differ in what they offer, so each call is guarded by its own name. Readiness of a
    // rewarded video is not asked here; the test that needs it asks for itself.
    if (a.offers("load_interstitial")) a.load_interstitial(kHook);
    if (a.offers("show_interstitial")) a.show_interstitial(kHook);
    if (a.offers("load_video")) a.load_video(kHook);
    if (a.offers("show_video")) a.show_video(kHook);
    if (a.offers("load_rewarded_video")) a.load_rewarded_video(kHook);
    if (a.offers("show_rewarded_video")) a.show_rewarded_video(kHook);
    if (a.offers("load_banner")) a.load_banner(kHook);
    if (a.offers("hide_banner")) a.hide_banner(kHook);
    if (a.offers("destroy_banner")) a.destroy_banner(kHook);
    if (a.offers("onSystemEvent"))
        for (const char* type : {"applicationSuspend", "applicationResume", "applicationExit"})
            a.onSystemEvent({{"type", type}});
}

class AdaptersContract : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_adapter::Adapter> adapter;

    void make(const char* key, std::vector<std::string> args = {}) {
        // The tests call this once per network in a loop, so the previous network's adapter is
        // destroyed before the fixture starts again.
        adapter.reset();
        start(std::move(args));
        lib_ads_adapter::Factory factory = lib_ads_adapter::factory_of(key);
        ASSERT_NE(factory, nullptr);
        // The bridge as start-up left it for this target.
        adapter = factory(context(startup::zorbilLib()));
    }
};

TEST_F(AdaptersContract, ASecondInitStartsNothingAndAnEventAnswersOnce) {
    for (const Network& n : kNetworks) {
        SCOPED_TRACE(n.key);
        make(n.key);
        ASSERT_TRUE(adapter->offers("init"));
        adapter->init(kParams);
        // Marked after the first init, so the calls of the real start are left out and whatever
        // the two repeats add is counted.
        size_t from = mark();
        adapter->init(kParams);
        adapter->init(kParams);
        EXPECT_TRUE(calls_since(from, n.key).empty());
        EXPECT_TRUE(analytics_since(from, std::string("ads_") + n.key).empty());
        // Init has run three times by now. Had each run added a listener, this one event would
        // bring three answers instead of one.
        deliver(n.event, {{"name", n.event},
                          {"provider", n.key},
                          {"type", "rewardedVideo"},
                          {"status", "show_video_finished"}});
        EXPECT_EQ(answers_since(from).size(), 1u);
    }
}

TEST_F(AdaptersContract,
       WithoutNativeExtensionsNothingIsCalledAndNothingAnswersButChartboostsRewardedPreload) {
    for (const Network& n : kNetworks) {
        SCOPED_TRACE(n.key);
        make(n.key, {"--set", "targetPlatform=itunes", "--set", "nativeExtensions=false"});
        adapter->init(kParams);
        run_every_operation(*adapter);
        EXPECT_TRUE(calls(n.key).empty());
        // An adapter may also reach its network through the bridge, which is traced under its own
        // name, so silence under the network's key alone would not prove enough.
        EXPECT_TRUE(calls("zorbilLib").empty());
        std::vector<Json> got = answers();
        // Chartboost answers its rewarded preload as failed even without components, so exactly
        // one answer is expected from it and none from the others.
        if (std::string(n.key) == "chartboost") {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0]["name"], "video_event");
            EXPECT_EQ(got[0]["success"], false);
        } else {
            EXPECT_TRUE(got.empty());
        }
        // An adapter that does not offer the question passes through the short circuit; one that
        // offers it has to say no.
        EXPECT_FALSE(adapter->offers("is_rewarded_video_ready") && adapter->is_rewarded_video_ready(kHook));
    }
}

}  // namespace
