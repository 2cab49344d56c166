// What every extension adapter shares, on a probe adapter of its own over a provided component: taking the
// extension by target, the debug switch, the one listener, the mapping from native words to answers, and
// the id helpers.
#include "lib_ads/lib_ads_extension.hpp"

#include <gtest/gtest.h>

#include "platform/native_components.hpp"
#include "support/adapter_fixture.hpp"

namespace {

using lib_ads_extension::Cache;
using lib_ads_extension::Mapping;
using lib_ads_extension::Mappings;
using lib_ads_extension::Targets;
using platform::Json;
namespace native = platform::native;

// The adapter isn't given this string. It finds the component from the network name `probe` below,
// which is also the last part here, so the two must change together.
constexpr const char* kComponent = "zorbil.lib_ads.probe";

lib_ads_extension::Network probe_network(Targets targets = Targets::Stores) {
    return {"probe", "ProbeEvent", Mappings::standard(), {"init", "load_interstitial"}, targets};
}

// Shows the tests what the base class keeps: the rewarded flag that events set and clear, and
// whether an extension was taken.
class Probe : public lib_ads_extension::Extension {
  public:
    using Extension::Extension;
    void init(const Json&) override { listen(); }
    bool ready() const { return rewarded_video_preloaded_; }
    bool has_extension() const { return extension() != nullptr; }
};

class ExtensionTest : public adapter_fixture::AdapterTest {
  protected:
    native::ComponentHandle component;
    std::unique_ptr<Probe> probe;

    // Starts a fresh run, and the order matters. The old probe goes first, so two adapters don't
    // listen at once. The component and its `SetDebugMode` must be in place before the new probe,
    // which may call it before make() returns. The closing init() turns the listener on.
    void make(lib_ads_extension::Network network = probe_network(), std::vector<std::string> args = {}) {
        probe.reset();
        start(std::move(args));
        component = native::provide(kComponent);
        component->define("SetDebugMode", [](const Json&, const native::Reply&) { return Json(); });
        probe = std::make_unique<Probe>(context(), std::move(network));
        probe->init({});
    }
    // Fills in the name and provider that pass the origin check. Rows that need another provider,
    // or none, write the whole object out instead.
    static Json event(Json fields) {
        Json e = {{"name", "ProbeEvent"}, {"provider", "probe"}};
        e.update(fields);
        return e;
    }
};

// Two conditions must hold together: native extensions are on, and the target belongs to the
// network's set. With extensions on, `itunes` is taken under Stores but not under Android, and
// `windows` isn't taken under Stores.
TEST_F(ExtensionTest, TheExtensionIsTakenOnTheTargetsOfTheNetworkWhileNativeExtensionsAreOn) {
    struct Case {
        const char* target;
        bool native_extensions;
        Targets targets;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"play", true, Targets::Stores, true},     {"amazon", true, Targets::Stores, true},
        {"itunes", true, Targets::Stores, true},   {"windows", true, Targets::Stores, false},
        {"play", false, Targets::Stores, false},   {"itunes", false, Targets::Stores, false},
        {"itunes", true, Targets::Android, false}, {"amazon", true, Targets::Android, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.native_extensions ? " with" : " without") + " extensions");
        make(probe_network(c.targets),
             {"--set", std::string("targetPlatform=") + c.target, "--set",
              std::string("nativeExtensions=") + (c.native_extensions ? "true" : "false"), "--set",
              "debug=true"});
        EXPECT_EQ(probe->has_extension(), c.taken);
        // Debug is on in each row, so a taken extension shows exactly one call and an untaken one
        // none. Whole lists can be compared because make() starts each row with no calls recorded.
        std::vector<Json> expected;
        if (c.taken) expected.push_back(Json{"SetDebugMode", {true}});
        EXPECT_EQ(calls("probe"), expected);
    }
}

// An event can have three separate effects: an answer, an analytics word and a change of the
// readiness flag. `noads` becomes `preload` with success false for an interstitial but `show` with
// success false for a banner, and an interstitial's `clicked` gives analytics without an answer.
TEST_F(ExtensionTest, NativeWordsMapToAnswersAnalyticsAndTheCache) {
    struct Case {
        Json event;
        Json answer;  // the answer without `_event`; null for none
        std::vector<std::string> analytics;
        bool ready_after;
    };
    const Json loaded = event({{"type", "rewardedVideo"}, {"status", "loaded"}});
    const std::vector<Case> cases = {
        {event({{"type", "interstitial"}, {"status", "noads"}, {"info", {{"code", 3}}}}),
         {{"name", "interstitial_event"},
          {"provider", "probe"},
          {"action", "preload"},
          {"success", false},
          {"info", {{"code", 3}}}},
         {"interstitial_noads"},
         false},
        {event({{"type", "interstitial"}, {"status", "noads"}}),
         {{"name", "interstitial_event"}, {"provider", "probe"}, {"action", "preload"}, {"success", false}},
         {"interstitial_noads"},
         false},
        {event({{"type", "banner"}, {"status", "noads"}, {"info", "x"}}),
         {{"name", "banner_event"}, {"provider", "probe"}, {"action", "show"}, {"success", false}},
         {"banner_noads"},
         false},
        {event({{"type", "interstitial"}, {"status", "opened"}}),
         {{"name", "interstitial_event"}, {"provider", "probe"}, {"action", "displayed"}},
         {"interstitial_displayed"},
         false},
        {event({{"type", "interstitial"}, {"status", "clicked"}}), nullptr, {"interstitial_clicked"}, false},
        {loaded,
         {{"name", "video_event"}, {"provider", "probe"}, {"action", "preload"}, {"success", true}},
         {"rewarded_loaded"},
         true},
        {event({{"type", "rewardedVideo"}, {"status", "noads"}}),
         {{"name", "video_event"}, {"provider", "probe"}, {"action", "preload"}, {"success", false}},
         {"rewarded_noads"},
         false},
        // Other networks' events, and malformed ones, give nothing and change nothing.
        {{{"name", "ProbeEvent"}, {"provider", "admob"}, {"type", "rewardedVideo"}, {"status", "loaded"}},
         nullptr,
         {},
         false},
        {{{"name", "ProbeEvent"}, {"type", "rewardedVideo"}, {"status", "loaded"}}, nullptr, {}, false},
        {{{"name", "AdmobEvent"}, {"provider", "probe"}, {"type", "rewardedVideo"}, {"status", "loaded"}},
         nullptr,
         {},
         false},
        {event({{"status", "loaded"}}), nullptr, {}, false},
        {event({{"type", "rewardedVideo"}}), nullptr, {}, false},
        {event({{"type", "rewardedVideo"}, {"status", 1}}), nullptr, {}, false},
        {event({{"type", Json::array({"rewardedVideo"})}, {"status", "loaded"}}), nullptr, {}, false},
        {event({{"type", "panelView"}, {"status", "loaded"}}), nullptr, {}, false},
        {event({{"type", "rewardedVideo"}, {"status", "left_app"}}), nullptr, {}, false},
        {"a text", nullptr, {}, false},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.dump());
        // Answers and analytics pile up over the loop, so the mark limits the checks to this row
        // and leaves out the closing `noads` of the row before.
        size_t from = mark();
        deliver("ProbeEvent", c.event);
        std::vector<Json> got = answers_since(from);
        if (c.answer.is_null()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            Json expected = c.answer;
            expected["_event"] = c.event;
            EXPECT_EQ(got[0], expected);
        }
        EXPECT_EQ(analytics_since(from, "ads_probe"), c.analytics);
        // Each row begins not ready, so a false after a `loaded` from another provider, or under
        // another name, proves that the event didn't set the flag.
        EXPECT_EQ(probe->ready(), c.ready_after);
        // Back to not ready for the next row.
        deliver("ProbeEvent", event({{"type", "rewardedVideo"}, {"status", "noads"}}));
    }
}

TEST_F(ExtensionTest, ANetworkThatChecksNoOriginAnswersEveryEventOfItsNameByItsOwnField) {
    lib_ads_extension::Network n = probe_network();
    // With the check off, the provider `other` is accepted. The second event below gives nothing
    // for a different reason: its word sits in `status` while this network reads `phase`. Hence
    // exactly one answer.
    n.check_origin = false;
    n.status_field = "phase";
    // One row replaces the whole standard table. After type and native word come answer name,
    // action, success, info, analytics word and cache effect; the last true lets `data` through,
    // so 5 turns up in the answer.
    n.mappings = Mappings({{"rewardedVideo", "ended", "video_event", "playback_ended", true, false,
                            "rewarded_finished", Cache::Keep, true}});
    make(n);
    deliver("ProbeEvent",
            {{"provider", "other"}, {"type", "rewardedVideo"}, {"phase", "ended"}, {"data", 5}});
    deliver("ProbeEvent", {{"type", "rewardedVideo"}, {"status", "ended"}});
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0]["data"], 5);
    EXPECT_EQ(answers()[0]["success"], true);
}

TEST_F(ExtensionTest, ListeningAgainKeepsOneListenerAndAGoneAdapterHearsNothing) {
    make();
    // make() has already called init() once, so this is the second of three calls. Three listeners
    // would give three answers to the one event.
    probe->init({});
    probe->init({});
    deliver("ProbeEvent", event({{"type", "interstitial"}, {"status", "closed"}}));
    EXPECT_EQ(answers().size(), 1u);
    // Destroying the adapter must take its listener away, otherwise the next event would call into
    // a dead object. The count of 1 is the answer from before.
    probe.reset();
    deliver("ProbeEvent", event({{"type", "interstitial"}, {"status", "closed"}}));
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(ExtensionTest, DebugBuildsDumpEachEventUnderTheNetworksHeading) {
    struct Case {
        const char* heading;  // the network's own, or empty for the default
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"", "PROBE ADS EVENT:"},
                                           {"PROBE NATIVE ADS EVENT:", "PROBE NATIVE ADS EVENT:"}}) {
        SCOPED_TRACE(c.expected);
        lib_ads_extension::Network n = probe_network();
        n.dump_heading = c.heading;
        make(n, {"--set", "debug=true"});
        deliver("ProbeEvent", event({{"type", "interstitial"}, {"status", "loaded"}}));
        bool dumped = false;
        // `rfind` with position 0 tests for a prefix: heading, four spaces and field must open the
        // log line. Neither expected heading begins the other, so one can't pass for the other.
        for (const std::string& line : h->logs())
            dumped = dumped || line.rfind(std::string(c.expected) + "    [type] => interstitial", 0) == 0;
        EXPECT_TRUE(dumped);
    }
}

// The result follows the order of the key list and closes up gaps: without `pid`, `s` moves to the
// first place, so a missing id shows in the length, not the position. Empty text counts as an id,
// and a null entry gives an empty array.
TEST(LibAdsExtensionIds, AnIdIsMissingOnlyWhenAbsentNullOrFalse) {
    struct Case {
        Json entry;
        Json expected;
    };
    const std::vector<Case> cases = {
        {{{"pid", "p"}, {"sid", "s"}}, {"p", "s"}},
        {{{"pid", ""}, {"sid", "s"}}, {"", "s"}},
        {{{"pid", nullptr}, {"sid", "s"}}, {"s"}},
        {{{"pid", false}, {"sid", "s"}}, {"s"}},
        {{{"pid", 7}, {"sid", true}}, {7, true}},
        {{{"sid", "s"}}, {"s"}},
        {Json::object(), Json::array()},
        {nullptr, Json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.dump());
        EXPECT_EQ(lib_ads_extension::ids(c.entry, {"pid", "sid"}), c.expected);
    }
}

TEST(LibAdsExtensionMappings, VariantsReplaceDropAndAddRows) {
    Mappings m = Mappings::standard();
    ASSERT_EQ(m.rows().size(), 15u);
    // Interstitial `noads` is already in the standard table with its info passed on, so put() must
    // replace that row. A second copy would make the total 13, and find() could still return the
    // old one.
    m.put({"interstitial",
           "displayed",
           "interstitial_event",
           "displayed",
           {},
           false,
           "interstitial_displayed"})
        .drop("interstitial", "opened")
        .put({"interstitial", "noads", "interstitial_event", "preload", false, false, "interstitial_noads"})
        .drop_type("banner");
    EXPECT_EQ(m.rows().size(), 12u);
    EXPECT_EQ(m.find("interstitial", "opened"), nullptr);
    ASSERT_NE(m.find("interstitial", "displayed"), nullptr);
    EXPECT_FALSE(m.find("interstitial", "noads")->info);
    EXPECT_EQ(m.find("banner", "loaded"), nullptr);
}

}  // namespace
