// What the AdColony, Kidoz, Mobvista, Vungle, Avocarrot, Onemobile, Smaato, StartApp and Appodeal adapters
// keep of the contract, over the table of networks: one start and one listener however often the library
// starts them, and silence without native extensions, where only Appodeal's plug-in still serves.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_adapter.hpp"
#include "support/adapter_fixture.hpp"

namespace {

using platform::Json;

// Runs one set of checks over eight ad networks by making each adapter from its name, so a rule
// the networks share is tested once and another network needs just another row. Each round starts
// the program afresh with make(), drives the adapter through init and its operations, and compares
// what reached the native side, the analytics and the answers. Appodeal stands outside the table
// because it still calls and answers when native extensions are off.
struct Network {
    const char* key;
    const char* event;
    const char* target;  // one on which the network takes its extension
};

const std::vector<Network> kNetworks = {
    {"adcolony", "AdColonyEvent", "amazon"}, {"kidoz", "KidozEvent", "itunes"},
    {"mobvista", "MobvistaEvent", "itunes"}, {"vungle", "VungleEvent", "itunes"},
    {"avocarrot", "AvocarrotEvent", "play"}, {"onemobile", "OnemobileEvent", "play"},
    {"smaato", "SmaatoEvent", "play"},       {"startapp", "StartAppEvent", "amazon"},
};

// The start takes sid as a list, while the operations take it as one string, hence the two hooks.
const Json kParams = {{"pid", "p"}, {"sid", {"s"}}, {"tid", "t"}};
const Json kHook = {{"pid", "p"}, {"sid", "s"}, {"tid", "t"}, {"yAlign", "bottom"}};

void run_every_operation(lib_ads_adapter::Adapter& a) {
    for (auto op :
         {&lib_ads_adapter::Adapter::load_interstitial, &lib_ads_adapter::Adapter::show_interstitial,
          &lib_ads_adapter::Adapter::load_video, &lib_ads_adapter::Adapter::show_video,
          &lib_ads_adapter::Adapter::load_rewarded_video, &lib_ads_adapter::Adapter::show_rewarded_video,
          &lib_ads_adapter::Adapter::load_banner, &lib_ads_adapter::Adapter::hide_banner})
        (a.*op)(kHook);
    for (const char* type : {"applicationSuspend", "applicationResume", "applicationExit"})
        a.onSystemEvent({{"type", type}});
}

class AdaptersStartOnce : public adapter_fixture::AdapterTest {
  protected:
    std::unique_ptr<lib_ads_adapter::Adapter> adapter;

    // The old adapter is destroyed before start() runs again, and the new one is built from the
    // context() that follows it.
    void make(const char* key, std::vector<std::string> args) {
        adapter.reset();
        start(std::move(args));
        lib_ads_adapter::Factory factory = lib_ads_adapter::factory_of(key);
        ASSERT_NE(factory, nullptr) << key;
        adapter = factory(context());
    }
    void TearDown() override { adapter.reset(); }
};

TEST_F(AdaptersStartOnce, ASecondInitStartsNothingAndAnEventAnswersOnce) {
    for (const Network& n : kNetworks) {
        SCOPED_TRACE(n.key);
        make(n.key, {"--set", std::string("targetPlatform=") + n.target});
        ASSERT_TRUE(adapter->offers("init"));
        adapter->init(kParams);
        EXPECT_FALSE(calls(n.key).empty()) << "started";
        // The mark comes after the first init, so its calls and analytics are left out and both
        // lists must be empty after two more starts.
        size_t from = mark();
        adapter->init(kParams);
        adapter->init(kParams);
        EXPECT_EQ(calls_since(from, n.key), std::vector<Json>{});
        EXPECT_EQ(analytics_since(from, std::string("ads_") + n.key), std::vector<std::string>{});
        deliver(n.event,
                {{"name", n.event}, {"provider", n.key}, {"type", "interstitial"}, {"status", "loaded"}});
        // Three starts have run by now; a listener added by each would give three answers here.
        EXPECT_EQ(answers_since(from).size(), 1u);
    }
}

TEST_F(AdaptersStartOnce, WithoutNativeExtensionsNothingIsCalledOrAnswered) {
    for (const Network& n : kNetworks) {
        SCOPED_TRACE(n.key);
        make(n.key, {"--set", std::string("targetPlatform=") + n.target, "--set", "nativeExtensions=false"});
        adapter->init(kParams);
        run_every_operation(*adapter);
        EXPECT_EQ(calls(n.key), std::vector<Json>{});
        EXPECT_EQ(answers(), std::vector<Json>{});
        EXPECT_FALSE(adapter->is_rewarded_video_ready(kHook));
    }
}

TEST_F(AdaptersStartOnce, AppodealServesWithoutNativeExtensions) {
    make("appodeal", {"--set", "nativeExtensions=false", "--set", "ads_provider_mode=appodeal"});
    adapter->init({{"pid", "key"}, {"interstitial", true}});
    adapter->load_interstitial(kHook);
    // Two calls: the start, then the question the load puts to the plug-in. The one answer is the
    // load's own preload, as no event is sent.
    ASSERT_EQ(calls("appodeal").size(), 2u);
    EXPECT_EQ(calls("appodeal")[0][0], "init");
    std::vector<Json> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["name"], "interstitial_event");
    EXPECT_EQ(got[0]["action"], "preload");
}

}  // namespace
