// The ad library's parts on their own inside a started game: the built-in tables, the road maps and
// `init_params`, the shared ad helpers, the AdMob adapter on its extension and on the bridge, and the
// Windows bridge.
#include <gtest/gtest.h>

#include "app/settings.hpp"
#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_settings.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "lib_ads/lib_zorbil_win.hpp"
#include "platform/native_components.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

// Each call decodes the text afresh, so a test that lets the library take its copy and remove
// entries from it leaves the next test's copy untouched.
Json built_in() {
    return platform::storage::decode_lenient(lib_ads_settings::text()).value();
}

// Reads `p` as parsing left it, so a remapped entry counts under its new provider; the former one
// has to be read from `p_orig`. Repeats and order are kept, which lets one comparison check
// sorting and removals together.
std::vector<std::string> providers(const lib_ads_v2::RoadMap& map) {
    std::vector<std::string> out;
    for (const Json& h : map.hooks) out.push_back(h["p"]);
    return out;
}

// Follows the library's own order: the document has to be taken before `parse_settings` can work
// on it. What parsing keeps depends on settings such as `targetPlatform`, so callers create their
// harness, with its arguments, before calling this.
std::shared_ptr<lib_ads_v2::LibAdsV2> parsed(Json doc) {
    auto lib = std::make_shared<lib_ads_v2::LibAdsV2>();
    EXPECT_TRUE(lib->take_document(std::move(doc)));
    lib->parse_settings();
    return lib;
}

// The ids derive from the provider: "admob" gives `pid` "admob-pid" and `sid` "admob-sid". `extra`
// is merged last, so a key in it replaces the default of the same name. `pr` is a Json, not a
// number, so that a priority written as a string can be tried too.
Json entry(const char* p, const char* ty, Json pr, Json extra = Json::object()) {
    Json e = {
        {"p", p}, {"pid", std::string(p) + "-pid"}, {"sid", std::string(p) + "-sid"}, {"pr", pr}, {"ty", ty}};
    e.update(extra);
    return e;
}

// Holds a list for a single store, so `store` has to be the harness's `targetPlatform` for parsing
// to find any entries. `h` is the raw comma-separated hook text, whose spaces and empty parts are
// left for the library to deal with.
Json document(const std::string& store, Json list, const char* h = "a,b") {
    return Json{{"a", "tavrello"}, {"h", h}, {"s", {{store, list}}}};
}

// The strict decoder must refuse the text, which is what makes the lenient one necessary for
// reading this table. A provider that is switched off (`false`) and one that is not listed are
// separate cases, and both occur here.
TEST(LibAdsTables, TheSwitchTableDecodesLenientlyWithItsTrailingComma) {
    EXPECT_FALSE(platform::storage::decode(lib_ads_config::text()));
    Json table = platform::storage::decode_lenient(lib_ads_config::text()).value();
    EXPECT_EQ(table["play"]["admob"], true);
    EXPECT_EQ(table["play"]["chartboost"], false);
    EXPECT_FALSE(table["itunes"].contains("fyber"));
    EXPECT_FALSE(table.contains("windows"));
}

TEST(LibAdsTables, TheBuiltInDocumentIsValidOnlyForPlayAndItunes) {
    // Naming `std::pair` on the first element gives the list its element type; the plain braces
    // after it then convert to that type.
    for (auto [store, valid] :
         {std::pair{"play", true}, {"itunes", true}, {"amazon", false}, {"windows", false}}) {
        SCOPED_TRACE(store);
        Json doc = built_in();
        EXPECT_EQ(lib_ads_v2::is_valid(doc, store, "tavrello"), valid);
    }
    // The app name must match as well: the same document that passes for "play" under "tavrello"
    // fails under another name.
    Json doc = built_in();
    EXPECT_FALSE(lib_ads_v2::is_valid(doc, "play", "another"));
}

// Runs the shipped list through the whole parse. The expected order pins the outcome of remapping,
// removal and sorting at once, so a change to the built-in table will normally need a change here.
TEST(LibAdsRoadMaps, TheBuiltInPlayListRemapsRemovesAndOrders) {
    harness::Harness h{harness::app()};
    auto lib = parsed(built_in());
    ASSERT_EQ(lib->road_map().count("banner"), 0u);
    const auto& inter = lib->road_map().at("interstitial");
    EXPECT_EQ(providers(inter),
              (std::vector<std::string>{"zorbil", "applovin", "zorbil", "unityads", "superawesome",
                                        "superawesome", "admob", "ironsource"}));
    // The first hook was listed for chartboost and now runs as zorbil. Remapping keeps the old
    // provider in `p_orig` and overwrites both `pid` and `sid` with the entry's `tid`.
    const Json& house = inter.hooks[0];
    EXPECT_EQ(house["p_orig"], "chartboost");
    EXPECT_EQ(house["pid"], house["tid"]);
    EXPECT_EQ(house["sid"], house["tid"]);
    EXPECT_EQ(house["fpe"], 1);
    // Two hooks run as superawesome; the first of them was listed as "superawesome2", so both end
    // up sharing one adapter record below.
    EXPECT_EQ(inter.hooks[4]["p_orig"], "superawesome2");
    EXPECT_EQ(lib->hook_names(), (std::vector<std::string>{"end_cookiecrush", "minigame_puzzle", "step_10"}));
    // There is one record per provider, in order of first appearance: the eight hooks above name
    // zorbil and superawesome twice each, which leaves six records.
    std::vector<std::string> records;
    for (const auto& r : lib->providers_data()) records.push_back(r.provider);
    EXPECT_EQ(records, (std::vector<std::string>{"zorbil", "applovin", "unityads", "superawesome", "admob",
                                                 "ironsource"}));
    // Every provider of the list has its adapter, the house ads included.
    for (const auto& r : lib->providers_data()) EXPECT_NE(r.lib, nullptr) << r.provider;
}

// Both the device and `targetPlatform` are set to the Apple side, since the setting picks the
// store's list. Unlike the play list above, this one yields a banner road map.
TEST(LibAdsRoadMaps, TheBuiltInItunesListHasABannerUnit) {
    platform::Device iphone;
    iphone.platform = "iPhone OS";
    harness::Harness h{harness::app({"--set", "targetPlatform=itunes"}, iphone)};
    auto lib = parsed(built_in());
    EXPECT_EQ(providers(lib->road_map().at("interstitial")),
              (std::vector<std::string>{"zorbil", "admob", "zorbil", "applovin", "unityads"}));
    EXPECT_EQ(providers(lib->road_map().at("banner")), (std::vector<std::string>{"admob"}));
    // AdMob starts with its interstitial entry's ids.
    const auto& records = lib->providers_data();
    auto admob = std::find_if(records.begin(), records.end(), [](auto& r) { return r.provider == "admob"; });
    // Has to be an ASSERT: going on with `end()` would dereference an iterator that points at no
    // record.
    ASSERT_NE(admob, records.end());
    // Index 1 is the admob hook in the interstitial order checked above, so the two places must
    // change together if the list is reordered.
    EXPECT_EQ(admob->init_params["pid"], lib->road_map().at("interstitial").hooks[1]["pid"]);
}

// Seven entries go in and three stay, those with priorities 4, 5 and 6. The admob banner goes
// although admob itself stays, so removal looks at the ad type as well as the provider.
TEST(LibAdsRoadMaps, RemovalsFollowTheProviderSetTheUnitsAndTheHooks) {
    harness::Harness h{harness::app()};
    Json list = Json::array({entry("mobvista", "interstitial", 1), entry("chartboost", "interstitial", 2),
                             entry("admob", "banner", 3), entry("admob", "interstitial", 4),
                             entry("admob", "rewarded_video", 5), entry("admob", "native", 6),
                             entry("unknown", "interstitial", 7)});
    auto lib = parsed(document("play", list));
    // Left: the AdMob interstitial, its rewarded video and an entry of a type that feeds no unit.
    EXPECT_EQ(lib->road_map().size(), 2u);
    EXPECT_EQ(providers(lib->road_map().at("interstitial")), (std::vector<std::string>{"admob"}));
    EXPECT_EQ(providers(lib->road_map().at("video")), (std::vector<std::string>{"admob"}));
    // The removals are made to the document in force: parsing it again changes nothing.
    EXPECT_EQ(lib->settings_in_force()["s"]["play"].size(), 3u);
    lib->parse_settings();
    EXPECT_EQ(lib->settings_in_force()["s"]["play"].size(), 3u);

    // The hook text " , " holds a separator but no name once spaces are dropped. With no hook left
    // to show at, the interstitial road map is not built, although its entry is the same as
    // before.
    auto no_hooks = parsed(document("play", list, " , "));
    EXPECT_EQ(no_hooks->road_map().count("interstitial"), 0u);
    EXPECT_TRUE(no_hooks->hook_names().empty());
}

// `showAds=false` drops the interstitial, while `force_show_rewarded` spares the rewarded entry.
// An entry of type "rewarded_video" is filed under the unit "video", so that is the key to look
// up.
TEST(LibAdsRoadMaps, WithAdsOffOnlyForcedRewardedEntriesStay) {
    harness::Harness h{harness::app({"--set", "showAds=false", "--set", "force_show_rewarded=true", "--set",
                                     "ads_provider_mode=config"})};
    auto lib = parsed(document(
        "play", Json::array({entry("admob", "interstitial", 1), entry("admob", "rewarded_video", 2)})));
    EXPECT_EQ(lib->road_map().count("interstitial"), 0u);
    EXPECT_EQ(providers(lib->road_map().at("video")), (std::vector<std::string>{"admob"}));
}

// The priorities are "3", 1, 2, 2.0 and 2. The string counts as a number, so the first entry moves
// to the end; the three equal to 2 tie and keep their document order, which needs a stable sort.
TEST(LibAdsRoadMaps, HooksSortByPriorityKeepingDocumentOrderAndTakeTheirParKeys) {
    harness::Harness h{harness::app()};
    Json list = Json::array({
        entry("admob", "interstitial", "3", {{"sid", "third"}}),
        entry("admob", "interstitial", 1,
              {{"sid", "first"}, {"par", R"({"yAlign": "bottom", "pid": "no"})"}}),
        entry("admob", "interstitial", 2,
              {{"sid", "second a"}, {"yAlign", false}, {"par", R"({"yAlign": "top"})"}}),
        entry("admob", "interstitial", 2.0, {{"sid", "second b"}, {"par", "[1]"}}),
        entry("applovin", "interstitial", 2, {{"sid", "second c"}, {"par", "{broken"}}),
    });
    auto lib = parsed(document("play", list, "  a b ,c,, "));
    const auto& hooks = lib->road_map().at("interstitial").hooks;
    std::vector<std::string> sids;
    for (const Json& hook : hooks) sids.push_back(hook["sid"]);
    EXPECT_EQ(sids, (std::vector<std::string>{"first", "second a", "second b", "second c", "third"}));
    // `par` is Json text inside the entry. Its `yAlign` is copied to the hook, but its `pid` is
    // not: the first hook keeps "admob-pid" rather than "no".
    EXPECT_EQ(hooks[0]["yAlign"], "bottom");
    EXPECT_EQ(hooks[0]["pid"], "admob-pid");
    // The entry's own `yAlign` is `false` and the value from `par` takes its place.
    EXPECT_EQ(hooks[1]["yAlign"], "top");
    // A `par` that decodes to something other than an object, here "[1]", adds nothing and does
    // not cost the entry its place. The same holds for the undecodable "{broken" of "second c".
    EXPECT_FALSE(hooks[2].contains("yAlign"));
    // Checks that the stored priority was converted too: a Json string "3" would not equal the
    // number 3.0.
    EXPECT_EQ(hooks[4]["pr"], 3.0);
    for (const Json& hook : hooks) EXPECT_EQ(hook["displayed"], 0);
    // From "  a b ,c,, " spaces go even inside a name, so "a b" becomes "ab", and the empty parts
    // between commas are dropped.
    EXPECT_EQ(lib->hook_names(), (std::vector<std::string>{"ab", "c"}));
}

// Several entries of one provider fold into a single set of start parameters, and how they fold
// depends on the provider: one entry's ids, a list of sids, or a flag per ad kind. A `tid` that no
// entry gives is still present, as null.
TEST(LibAdsRoadMaps, InitParamsGatherPerProvider) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Json list;
        const char* provider;
        Json expected;
    };
    const std::vector<Case> cases = {
        {"AdMob takes its interstitial entry's ids",
         {},
         Json::array({entry("admob", "banner", 1, {{"pid", "banner"}}),
                      entry("admob", "interstitial", 2, {{"pid", "inter"}, {"tid", "t"}}),
                      entry("admob", "rewarded_video", 3, {{"pid", "video"}})}),
         "admob",
         {{"pid", "inter"}, {"sid", "admob-sid"}, {"tid", "t"}}},
        {"AdColony gathers its sids in a list",
         {"--set", "targetPlatform=itunes"},
         Json::array({entry("adcolony", "interstitial", 1, {{"sid", "z1"}}),
                      entry("adcolony", "rewarded_video", 2, {{"sid", "z2"}})}),
         "adcolony",
         {{"pid", "adcolony-pid"}, {"sid", {"z1", "z2"}}, {"tid", nullptr}}},
        {"Vungle too, even for an entry feeding no unit",
         {"--set", "targetPlatform=itunes"},
         Json::array({entry("vungle", "native", 1, {{"sid", "v1"}}),
                      entry("vungle", "interstitial", 2, {{"sid", "v2"}})}),
         "vungle",
         {{"pid", "vungle-pid"}, {"sid", {"v1", "v2"}}, {"tid", nullptr}}},
        {"Appodeal flags each ad kind",
         {"--set", "ads_provider_mode=appodeal"},
         Json::array({entry("appodeal", "interstitial", 1), entry("appodeal", "rewarded_video", 2)}),
         "appodeal",
         {{"pid", "appodeal-pid"},
          {"sid", "appodeal-sid"},
          {"tid", nullptr},
          {"interstitial", true},
          {"rewarded_video", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Harness h{harness::app(c.args)};
        // The store key is read back from the running settings, so the document's only list
        // matches whatever `targetPlatform` the case's arguments chose.
        auto lib = parsed(document(settings::text("targetPlatform"), c.list));
        const auto& records = lib->providers_data();
        // Two or three entries must still give one record; the ASSERT also guards the index 0 used
        // next.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].provider, c.provider);
        EXPECT_EQ(records[0].init_params, c.expected);
    }
}

// Numbers are accepted as such or as strings, so "30" gives 30.0. Zero, negative, non-numeric and
// absent values fall back to 60.0 instead of switching the limit off.
TEST(LibAdsRoadMaps, TheMinimumTimeBetweenAdsComesFromTba) {
    harness::Harness h{harness::app()};
    for (auto [tba, expected] : {std::pair{Json("30"), 30.0},
                                 {Json(45), 45.0},
                                 {Json("0"), 60.0},
                                 {Json("-5"), 60.0},
                                 {Json("soon"), 60.0},
                                 {Json(), 60.0}}) {
        SCOPED_TRACE(tba.dump());
        Json doc = document("play", Json::array({entry("admob", "interstitial", 1)}));
        // A null in the table stands for a document with no `tba` key at all, so the key is left
        // out and not set to null.
        if (!tba.is_null()) doc["tba"] = tba;
        auto lib = std::make_shared<lib_ads_v2::LibAdsV2>();
        ASSERT_TRUE(lib->take_document(doc));
        // Goes through `on_settings_updated`, not through the bare `parse_settings` that `parsed`
        // uses, before the interval is read.
        lib->on_settings_updated();
        EXPECT_EQ(lib->MIN_TIME_BETWEEN_ADS(), expected);
    }
}

// Play, amazon and a call without a store share one list of 28 hashes, while itunes has its own 7.
// A store with no list gives null, not an empty array, so callers have to tell the two apart.
TEST(LibAdsUtils, TestDevicesPerStore) {
    harness::Harness h{harness::app()};
    lib_ads_utils::Utils utils;
    Json play = utils.get_test_devices("play");
    ASSERT_EQ(play.size(), 28u);
    EXPECT_EQ(utils.get_test_devices("amazon"), play);
    EXPECT_EQ(utils.get_test_devices(), play);
    Json itunes = utils.get_test_devices("itunes");
    ASSERT_EQ(itunes.size(), 7u);
    // The two lists differ in letter case: upper-case hexadecimal for play, lower-case for itunes,
    // where each hash is also 32 characters long. `npos` means that no character fell outside the
    // allowed set.
    for (const Json& hash : play)
        EXPECT_EQ(hash.get<std::string>().find_first_not_of("0123456789ABCDEF"), std::string::npos);
    for (const Json& hash : itunes) {
        EXPECT_EQ(hash.get<std::string>().size(), 32u);
        EXPECT_EQ(hash.get<std::string>().find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_TRUE(utils.get_test_devices("windows").is_null());
}

// The empty id is tried first, while no file exists yet, so the missing adid.json proves that
// nothing was written. The second save then shows the stored form, in which the `true` argument
// becomes the `uuid` key.
TEST(LibAdsUtils, SaveAdidWithoutAnIdChangesNothing) {
    harness::Harness h{harness::app()};
    lib_ads_utils::Utils utils;
    utils.save_adid("");
    EXPECT_FALSE(platform::storage::exists("adid.json", platform::Dir::Documents));
    EXPECT_FALSE(utils.ADID());
    utils.save_adid("id-1", true);
    EXPECT_EQ(utils.load_adid(), "id-1");
    EXPECT_EQ(platform::storage::read_json("adid.json", platform::Dir::Documents),
              (Json{{"adid", "id-1"}, {"uuid", true}}));
}

TEST(LibAdsUtils, LoggingCanBeTurnedOffAndNeedsCategoryAndAction) {
    // Searches the dumped event for the category text, so the count does not depend on where in
    // the event the category is placed.
    auto count = [](harness::Harness& h) {
        size_t n = 0;
        for (const Json& e : h.events("analytics"))
            if (e.dump().find("ads_test") != std::string::npos) ++n;
        return n;
    };
    {
        // Each harness lives in its own block, so the first game is gone before the second starts
        // and its events cannot be counted there.
        harness::Harness h{harness::app()};
        lib_ads_utils::Utils utils;
        utils.log({{"category", "ads_test"}, {"action", "init"}});
        // Has a category but no action, so it is dropped and the count stays at 1.
        utils.log({{"category", "ads_test"}});
        EXPECT_EQ(count(h), 1u);
    }
    {
        harness::Harness h{harness::app({"--set", "lib_ads_logging_disabled=true"})};
        lib_ads_utils::Utils utils;
        utils.log({{"category", "ads_test"}, {"action", "init"}});
        EXPECT_EQ(count(h), 0u);
    }
}

// An AdMob adapter on a scripted extension (or, with `on_bridge`, on a scripted bridge entry), in a game
// whose own ad library never starts within the test.
class AdmobTest : public testing::Test {
  protected:
    // Declared first on purpose: members are built in this order and destroyed in reverse, so the
    // game is running before the parts below are made and outlives the adapter.
    harness::Harness h{harness::app({"--set", "child_directed=true", "--set", "dff=false"})};
    lib_ads_utils::Utils utils;
    native::ComponentHandle extension = native::provide("zorbil.lib_ads.admob");
    native::ComponentHandle bridge = native::provide("zorbilLib");
    std::unique_ptr<lib_ads_admob::Admob> admob;
    // The scripted answer to readiness queries, on the extension and the bridge alike. The
    // handlers read it through `this` when called, so a test may change it between two calls.
    Json is_loaded = true;

    // Scripts the operations the adapter uses. The two readiness queries answer through the
    // callback and return null like the others, so an adapter that looked at the return value
    // would see nothing.
    void SetUp() override {
        for (const char* op : {"init", "set_test_devices", "load_interstitial", "show_interstitial",
                               "load_banner", "load_video", "show_video", "hide_banner"})
            extension->define(op, [](const Json&, const native::Reply&) { return Json(); });
        for (const char* op : {"is_interstitial_loaded", "is_video_loaded"})
            extension->define(op, [this](const Json&, const native::Reply& reply) {
                reply(is_loaded);
                return Json();
            });
        // One bridge entry serves every command, told apart by its first argument. Commands such
        // as "show_interstitial" come without a callback, hence the check before replying.
        bridge->define("Admob", [this](const Json& args, const native::Reply& reply) {
            if (reply) reply(is_loaded);
            (void)args;
            return Json();
        });
    }
    // For the bridge, the extension is withdrawn before the adapter is built, so that it finds
    // only the bridge to work with.
    void make(bool on_bridge = false) {
        if (on_bridge) native::withdraw("zorbil.lib_ads.admob");
        admob = std::make_unique<lib_ads_admob::Admob>(lib_ads_adapter::Context{&utils, bridge});
    }
    // Gives the recorded calls as [call, args] pairs, oldest first, for one component: "admob" for
    // the extension, "zorbilLib" for the bridge. A callback among the arguments shows up as
    // "<function>".
    std::vector<Json> calls(const std::string& network) const {
        std::vector<Json> out;
        for (const Json& e : h.events("native_ad"))
            if (e["network"] == network) out.push_back(Json{e["call"], e["args"]});
        return out;
    }
    std::vector<Json> answers() const {
        std::vector<Json> out;
        for (const Json& e : h.events("ad_answer")) out.push_back(e["event"]);
        return out;
    }
    // `emplace` adds a key only when it is missing, so an event that brings its own name or
    // provider keeps it.
    void send(Json event) {
        event.emplace("name", "AdmobEvent");
        event.emplace("provider", "admob");
        platform::dispatch(event);
    }
    // Counts since the test began. The quotes are part of the search: without them
    // "interstitial_load" would also match "interstitial_loaded".
    size_t analytics(const std::string& action) const {
        size_t n = 0;
        for (const Json& e : h.events("analytics"))
            if (e.dump().find("\"ads_admob\"") != std::string::npos &&
                e.dump().find("\"" + action + "\"") != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(AdmobTest, ASecondInitStartsNothingAndAnEventAnswersOnce) {
    make();
    admob->init({{"pid", "u"}, {"sid", "app~1"}, {"tid", ""}});
    admob->init({{"pid", "u"}, {"sid", "app~1"}, {"tid", ""}});
    auto c = calls("admob");
    // Two calls in total, not four: the second `init` repeats neither the start nor the test
    // devices.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], (Json{"init", {"app~1", false, false}}));
    EXPECT_EQ(c[1][0], "set_test_devices");
    // Reads the second call, its arguments, then the first of them: the 28 hashes of the play
    // list.
    EXPECT_EQ(c[1][1][0].size(), 28u);
    EXPECT_EQ(analytics("init"), 1u);
    send({{"type", "interstitial"}, {"status", "loaded"}});
    // A second listener would have answered the same event twice. The answer carries the native
    // event whole under `_event`, including the two keys that `send` filled in.
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0], (Json{{"name", "interstitial_event"},
                                  {"provider", "admob"},
                                  {"action", "preload"},
                                  {"success", true},
                                  {"_event",
                                   {{"type", "interstitial"},
                                    {"status", "loaded"},
                                    {"name", "AdmobEvent"},
                                    {"provider", "admob"}}}}));
}

// `sid` is the id the network is started with, so without it the "init" call is left out. The test
// devices are still set and the listener still added, as the one answer to the banner event shows.
TEST_F(AdmobTest, WithoutSidTheNetworkIsNotStartedButListens) {
    make();
    admob->init({{"pid", "u"}});
    EXPECT_TRUE(calls("admob").size() == 1u && calls("admob")[0][0] == "set_test_devices");
    send({{"type", "banner"}, {"status", "noads"}});
    EXPECT_EQ(answers().size(), 1u);
}

// Walks the native words through one adapter. Answers and analytics are independent: a click is
// reported but not answered, and for rewarded video it is "left_app", not "clicked", that counts
// as the click.
TEST_F(AdmobTest, NativeStatusesMapToAnswers) {
    struct Case {
        const char* type;
        const char* status;
        Json answer;  // name, action, success (null: none); null for no answer
        const char* analytics;
    };
    const std::vector<Case> cases = {
        {"interstitial", "noads", {"interstitial_event", "preload", false}, "interstitial_noads"},
        {"interstitial", "opened", {"interstitial_event", "displayed", nullptr}, "interstitial_displayed"},
        {"interstitial", "closed", {"interstitial_event", "closed", nullptr}, "interstitial_closed"},
        {"interstitial", "clicked", nullptr, "interstitial_clicked"},
        {"banner", "loaded", {"banner_event", "show", true}, "banner_loaded"},
        {"banner", "clicked", nullptr, "banner_clicked"},
        {"rewardedVideo", "loaded", {"video_event", "preload", true}, "rewarded_loaded"},
        {"rewardedVideo", "noads", {"video_event", "preload", false}, "rewarded_noads"},
        {"rewardedVideo", "show_video_started", {"video_event", "displayed", nullptr}, "rewarded_displayed"},
        {"rewardedVideo",
         "show_video_finished",
         {"video_event", "playback_ended", true},
         "rewarded_finished"},
        {"rewardedVideo", "show_video_error", {"video_event", "playback_ended", false}, "rewarded_error"},
        {"rewardedVideo", "show_video_aborted", {"video_event", "playback_ended", false}, "rewarded_aborted"},
        {"rewardedVideo", "left_app", nullptr, "rewarded_clicked"},
        {"rewardedVideo", "clicked", nullptr, nullptr},
        {"panelView", "loaded", nullptr, nullptr},
    };
    make();
    admob->init({{"sid", "s"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.status);
        // The adapter is shared by all cases, so each one is judged by how many answers it adds.
        size_t before = answers().size();
        send({{"type", c.type}, {"status", c.status}, {"info", "why"}});
        if (c.answer.is_null()) {
            EXPECT_EQ(answers().size(), before);
        } else {
            ASSERT_EQ(answers().size(), before + 1);
            Json a = answers().back();
            EXPECT_EQ(a["name"], c.answer[0]);
            EXPECT_EQ(a["action"], c.answer[1]);
            // The Json() default turns a missing `success` into null, which is how the table
            // writes "none".
            EXPECT_EQ(a.value("success", Json()), c.answer[2]);
            // Every event sent here carries `info`, but of these cases only the failed
            // interstitial load passes it on to its answer.
            EXPECT_EQ(a.contains("info"),
                      std::string(c.status) == "noads" && std::string(c.type) == "interstitial");
        }
        if (c.analytics) {
            // The count runs over the whole test, so exactly 1 works only while no two rows name
            // the same action.
            EXPECT_EQ(analytics(c.analytics), 1u);
        }
    }
    // Another provider, or another event name, is no answer.
    size_t before = answers().size();
    // Dispatched directly, since `send` would add the admob provider to the second event, which is
    // meant to have none.
    platform::dispatch(
        {{"name", "AdmobEvent"}, {"provider", "other"}, {"type", "interstitial"}, {"status", "loaded"}});
    platform::dispatch({{"name", "AdmobEvent"}, {"type", "interstitial"}, {"status", "loaded"}});
    EXPECT_EQ(answers().size(), before);
}

// Readiness is a flag in the adapter: a "loaded" event sets it and a show clears it. The second
// show therefore makes no native call, and the count of "show_video" stays at 1.
TEST_F(AdmobTest, TheRewardedCacheAllowsOneShowPerLoad) {
    make();
    admob->init({{"sid", "s"}});
    EXPECT_FALSE(admob->is_rewarded_video_ready({}));
    send({{"type", "rewardedVideo"}, {"status", "loaded"}});
    EXPECT_TRUE(admob->is_rewarded_video_ready({}));
    admob->show_rewarded_video({});
    EXPECT_FALSE(admob->is_rewarded_video_ready({}));
    admob->show_rewarded_video({});
    size_t shows = 0;
    for (const Json& c : calls("admob")) shows += c[0] == "show_video";
    EXPECT_EQ(shows, 1u);
    // A resume asks the extension again.
    is_loaded = true;
    admob->onSystemEvent({{"type", "applicationResume"}});
    // No new "loaded" event was sent; the scripted `true` reply to the resume's query is enough to
    // set the flag again.
    EXPECT_TRUE(admob->is_rewarded_video_ready({}));
}

TEST_F(AdmobTest, ExtensionCallsCarryTheRawFlags) {
    make();
    admob->load_interstitial({{"pid", "inter"}});
    admob->load_banner({{"pid", "banner"}});
    admob->load_banner({{"pid", "banner"}, {"yAlign", "bottom"}});
    admob->load_rewarded_video({{"pid", "video"}});
    // Without a `pid` the load is neither passed on nor reported, so the expected calls have no
    // row for it and "interstitial_load" is counted once.
    admob->load_interstitial({{"sid", "no pid"}});
    admob->show_interstitial({{"pid", "inter"}});
    // From here the extension answers that nothing is loaded, so the last show stops after its
    // query: the final expected row has no "show_interstitial" behind it.
    is_loaded = false;
    admob->show_interstitial({{"pid", "inter"}});
    // The setting as it stands, or null when it is absent. The extension gets this value
    // unconverted, where the bridge gets the word "test" or "production".
    Json mode = settings::zorbil_settings().value("ads_test_mode", Json());
    std::vector<Json> expected = {
        {"load_interstitial", {"inter", mode, true, false}},
        {"load_banner", {"banner", mode, true, false, "top", "portrait"}},
        {"load_banner", {"banner", mode, true, false, "bottom", "portrait"}},
        {"load_video", {"video", mode, true, false}},
        {"is_interstitial_loaded", {"<function>"}},
        {"show_interstitial", Json::array()},
        {"is_interstitial_loaded", {"<function>"}},
    };
    EXPECT_EQ(calls("admob"), expected);
    EXPECT_EQ(analytics("interstitial_load"), 1u);
}

// The same operations by way of the bridge, where flags travel as words: the child-directed
// setting becomes the token "child_directed". Arguments count by position, so the loaded query
// fills four places with null to put its callback sixth.
TEST_F(AdmobTest, BridgeCallsCarryTokens) {
    make(true);
    admob->load_interstitial({{"pid", "inter"}});
    admob->load_banner({{"pid", "banner"}});
    admob->load_rewarded_video({{"pid", "video"}});
    admob->show_interstitial({{"pid", "inter"}});
    admob->onSystemEvent({{"type", "applicationSuspend"}});
    admob->onSystemEvent({{"type", "applicationExit"}});
    Json mode = settings::is_true("ads_test_mode") ? "test" : "production";
    std::vector<Json> expected = {
        {"Admob", {"load_interstitial", "inter", mode, "child_directed"}},
        {"Admob", {"load_banner", "banner", mode, "child_directed", nullptr, nullptr, "top"}},
        {"Admob", {"load_video", "video", mode, "child_directed"}},
        {"Admob", {"isLoaded", nullptr, nullptr, nullptr, nullptr, "<function>"}},
        {"Admob", {"show_interstitial"}},
        {"Admob", {"on_pause"}},
        {"Admob", {"on_destroy"}},
    };
    EXPECT_EQ(calls("zorbilLib"), expected);
}

// The adapter gets the Windows bridge in place of the scripted one, and the extension is
// withdrawn, so neither may see a call. The load is still reported, so analytics alone does not
// prove that a request went out.
TEST_F(AdmobTest, OnTheWindowsBridgeAdmobDoesNothing) {
    native::withdraw("zorbil.lib_ads.admob");
    admob = std::make_unique<lib_ads_admob::Admob>(lib_ads_adapter::Context{&utils, lib_zorbil_win::make()});
    admob->init({{"sid", "s"}});
    admob->load_interstitial({{"pid", "inter"}});
    admob->load_banner({{"pid", "banner"}});
    admob->show_interstitial({{"pid", "inter"}});
    admob->onSystemEvent({{"type", "applicationSuspend"}});
    EXPECT_TRUE(calls("admob").empty());
    EXPECT_TRUE(calls("zorbilLib").empty());
    EXPECT_EQ(analytics("interstitial_load"), 1u);
}

TEST(LibZorbilWin, CommandsBecomeHostEvents) {
    harness::Harness h{harness::app()};
    auto bridge = lib_zorbil_win::make();
    std::vector<Json> seen;
    std::vector<std::pair<std::string, platform::ListenerId>> listeners;
    // The listeners hold `seen` by reference, so they have to be removed before this test returns;
    // their ids are kept for that.
    for (const char* name : {"removeAdMobBanner", "unhideAdMobBanner", "hideAdMobBanner", "showAdMobBanner",
                             "showAdMobInterstitial"})
        listeners.emplace_back(name, platform::add_listener(name, [&](const Json& e) {
                                   seen.push_back(e);
                                   return false;
                               }));
    struct Case {
        const char* op;
        Json args;
        Json event;  // null for none
    };
    // The first argument of "loadAdmob" is either a command word or an ad unit id: "destroy",
    // "show" and "hide" act on the banner, "on_pause" and "on_resume" are swallowed, and
    // "ca-unit/1" asks for a new banner.
    const std::vector<Case> cases = {
        {"loadAdmob", {"destroy"}, {{"name", "removeAdMobBanner"}}},
        {"loadAdmob", {"show"}, {{"name", "unhideAdMobBanner"}}},
        {"loadAdmob", {"hide"}, {{"name", "hideAdMobBanner"}}},
        {"loadAdmob", {"on_pause"}, nullptr},
        {"loadAdmob", {"on_resume"}, nullptr},
        {"loadAdmob",
         {"ca-unit/1", "test"},
         {{"name", "showAdMobBanner"}, {"ad_unit_id", "ca-unit/1"}, {"ad_mode", "test"}}},
        {"loadAdmobInterstitial",
         {"ca-unit/2", "production"},
         {{"name", "showAdMobInterstitial"}, {"ad_unit_id", "ca-unit/2"}, {"ad_mode", "production"}}},
        {"loadChartboost", Json::array(), nullptr},
        {"remove_banner", Json::array(), {{"name", "removeAdMobBanner"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.args.dump());
        // Leaves only the current case's events, so the comparison also catches a command that
        // raises two.
        seen.clear();
        EXPECT_TRUE(native::call(bridge, c.op, c.args).is_null());
        if (c.event.is_null())
            EXPECT_TRUE(seen.empty());
        else
            EXPECT_EQ(seen, std::vector<Json>{c.event});
    }
    // The bridge has no "Admob" entry, the one the adapter calls on a bridge.
    EXPECT_FALSE(native::offers(bridge, "Admob"));
    for (auto& [name, id] : listeners) platform::remove_listener(name, id);
}

}  // namespace
