// The ad library's start-up driven through the real game against a loopback ad-settings server: the
// request, the answers, the cache, the data file, the download schedule and the advertising id.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/settings.hpp"
#include "platform/native_components.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

// The device clock at the start of a run, in seconds. The library starts itself 5 s later, which
// is why a stamped last_update reads kEpoch + 5 in these tests.
constexpr int64_t kEpoch = 1'800'000'000;
constexpr const char* kPath = "/ads/get_settings_v3.php";

// Sets the clock and leaves the other fields at their defaults; a test that needs another platform
// or environment changes its own copy.
platform::Device android() {
    platform::Device d;
    d.epoch = kEpoch;
    return d;
}

// `pr` is Json and not a number so that a test can also send it as text, as in "2". The entry has
// the p, pid, pr and ty that a valid answer needs, and the invalid cases take them away one at a
// time.
Json admob_entry(Json pr, const char* ty = "interstitial") {
    return Json{{"p", "admob"}, {"pid", "unit/1"}, {"sid", "app~1"}, {"pr", pr}, {"ty", ty}, {"v", "12"}};
}

// "a" has to name this app, "uh" is the number of hours between downloads, and "s" maps a store to
// its list of entries. With another `store` the document has no list for a "play" run.
Json document(Json list, const char* store = "play") {
    return Json{{"a", "tavrello"}, {"uh", "6"}, {"h", "step_2"}, {"s", {{store, list}}}};
}

// One run of the game with its ad-settings host on the loopback server; `before` runs after the platform
// starts and before the game's start-up (files, native components).
class AdsRun {
  public:
    // Built before the game because start() needs its port, and declared before `h`, so the game
    // is destroyed first and the server outlives it.
    fake::FakeServer server;

    void start(std::vector<std::string> args = {}, platform::Device device = android(),
               std::function<void()> before = {}) {
        std::vector<std::string> all = {"--set",
                                        "ads_settings_host=127.0.0.1:" + std::to_string(server.port()),
                                        "--set", "network_mode=http://"};
        // The test's own arguments go last, which lets them replace the defaults; the
        // refused-connection test swaps the host this way.
        all.insert(all.end(), args.begin(), args.end());
        harness::Options o = harness::app(all, device);
        bool planned = std::find(args.begin(), args.end(), "--natives") != args.end();
        // Captures copies, so the callback does not depend on the locals of start().
        o.start = [before, planned] {
            // Without the publisher's utilities the start does not wait for an id; tests of the poll
            // provide them or plan them in a natives file.
            if (!planned) native::withdraw("zorbil.nativeutils");
            // The order matters: after the withdrawal, so that utilities provided by `before` stay
            // in place, and ahead of start_game(), so that its files exist when the game looks for
            // them.
            if (before) before();
            root::start_game();
        };
        h = std::make_unique<harness::Harness>(o);
    }
    // Past the self-start, then a second wait, which first lets the answers in flight arrive.
    void until_answered(double start_ms = 5100) {
        // The self-start is at 5000 ms, so the default stops 100 ms after it, and the 900 ms that
        // follow bring the clock to 6000. Tests that wait for a later moment count from there.
        h->wait(start_ms);
        h->wait(900);
    }
    // The settings requests as the trace shows them, when they started.
    std::vector<Json> requests() const {
        // The trace holds the game's other HTTP traffic too, so the path picks out the settings
        // requests. A request to a closed port has no entry in the server's log, which queries()
        // reads instead.
        std::vector<Json> out;
        for (const Json& e : h->events("http"))
            if (e["url"].get<std::string>().find(kPath) != std::string::npos) out.push_back(e);
        return out;
    }
    harness::Harness& operator*() { return *h; }
    harness::Harness* operator->() { return h.get(); }

    std::optional<Json> file(const std::string& name) const {
        // A missing file and a text that does not decode both come back empty. Tests that call
        // value() on the result therefore fail with an exception in either case.
        auto text = platform::storage::read(name, platform::Dir::Documents);
        return text ? platform::storage::decode(*text) : std::nullopt;
    }
    std::vector<Json> calls(const std::string& network, const std::string& call) const {
        std::vector<Json> out;
        for (const Json& e : h->events("native_ad"))
            if (e["network"] == network && e["call"] == call) out.push_back(e);
        return out;
    }
    // The query values of the settings requests, decoded by the server's log as sent.
    std::vector<std::string> queries() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            if (r.path == kPath) out.push_back(r.query);
        return out;
    }

  private:
    // Null until start() has run, so the operators must not be used before that.
    std::unique_ptr<harness::Harness> h;
};

void write_document_file(const char* name, const std::string& text) {
    platform::storage::write(name, platform::Dir::Documents, text);
}

TEST(LibAdsRequest, SendsTheKeysInOrderWithEveryValueEncoded) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string platform;
        std::string query;
    };
    // The version comes from the document in force, here the built-in one: 11 for play, 2 for
    // itunes, 0 where it has no valid list. In the last row the space becomes %20, & becomes %26,
    // + becomes %2B and # becomes %23; a bare & would begin a new key and a bare # would cut the
    // query short.
    const std::vector<Case> cases = {
        {"play on Android",
         {},
         "Android",
         "app=tavrello&store=play&version=11&app_version=1.24&app_version_string=1.24&build=1&api=30"},
        {"itunes on iOS, no api",
         {"--set", "targetPlatform=itunes"},
         "iPhone OS",
         "app=tavrello&store=itunes&version=2&app_version=1.24&app_version_string=1.24&build=1"},
        {"amazon: the built-in document is not valid there, so version 0",
         {"--set", "targetPlatform=amazon"},
         "Android",
         "app=tavrello&store=amazon&version=0&app_version=1.24&app_version_string=1.24&build=1&api=30"},
        {"odd version texts are percent-encoded",
         {"--set", "app_version=1.2 beta&x+y#z"},
         "Android",
         "app=tavrello&store=play&version=11&app_version=1.2%20beta%26x%2By%23z&app_version_string=1.2%"
         "20beta%"
         "26x%2By%23z&build=1&api=30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsRun run;
        platform::Device d = android();
        d.platform = c.platform;
        run.start(c.args, d);
        // Stops 100 ms short of the self-start to show that nothing is sent early; the next wait
        // of 200 ms then crosses it.
        run->wait(4900);
        EXPECT_TRUE(run.requests().empty());
        run.until_answered(200);
        // The whole query is compared as one text, so the order of the keys is checked along with
        // their values.
        ASSERT_EQ(run.queries(), std::vector<std::string>{c.query});
    }
}

TEST(LibAdsAnswer, AValidAnswerIsCachedWithNumericPriorities) {
    AdsRun run;
    Json list = Json::array({admob_entry("2"), admob_entry(1, "rewarded_video")});
    // A cap sent as text has to stay text in the cache. The expected document is built after this
    // line and changes nothing but the two priorities, so a conversion of another field would
    // show.
    list[0]["cap"] = "1";
    run.server.route(kPath, {.body = document(list).dump()});
    run.start();
    run.until_answered();
    std::optional<Json> cached = run.file("lib_ads_settings.json");
    ASSERT_TRUE(cached);
    Json expected = document(list);
    expected["s"]["play"][0]["pr"] = 2.0;
    expected["s"]["play"][1]["pr"] = 1.0;
    EXPECT_EQ(*cached, expected);
    EXPECT_EQ(run.file("lib_ads_data.json").value(), (Json{{"last_update", kEpoch + 5}}));
}

TEST(LibAdsAnswer, AnInvalidAnswerLeavesTheCacheAndStampsTheTime) {
    Json good = document(Json::array({admob_entry(1)}));
    // Both helpers edit a fresh copy of the valid document, so a case differs from it in a single
    // field of its one entry.
    auto without = [&](const char* key) {
        Json d = good;
        d["s"]["play"][0].erase(key);
        return d.dump();
    };
    auto with = [&](const char* key, Json value) {
        Json d = good;
        d["s"]["play"][0][key] = value;
        return d.dump();
    };
    Json other_app = good;
    other_app["a"] = "another";
    Json no_store = good;
    // The list itself is valid but sits under "itunes", while the run is for "play".
    no_store["s"] = {{"itunes", good["s"]["play"]}};
    Json not_a_list = good;
    not_a_list["s"]["play"] = Json::object();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"another app", other_app.dump()},
        {"no list for the store", no_store.dump()},
        {"a store value that is not a list", not_a_list.dump()},
        {"an entry without p", without("p")},
        {"an entry without pid", without("pid")},
        {"an entry without pr", without("pr")},
        {"an entry without ty", without("ty")},
        {"a false p", with("p", false)},
        {"a pr that is not a number", with("pr", "first")},
        {"an entry that is not an object", Json{{"a", "tavrello"}, {"s", {{"play", {1}}}}}.dump()},
        {"a list", "[1, 2]"},
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"empty", ""},
        {"cut", good.dump().substr(0, 20)},
    };
    // Not a usable settings document, just a recognisable text: the comparison below is on the raw
    // file, so even a rewrite with equal content but other spacing would fail.
    const std::string cache = "{\"previous\": true}";
    for (const auto& [what, body] : cases) {
        SCOPED_TRACE(what);
        AdsRun run;
        run.server.route(kPath, {.body = body});
        run.start({}, android(), [&] { write_document_file("lib_ads_settings.json", cache); });
        run.until_answered();
        EXPECT_EQ(platform::storage::read("lib_ads_settings.json", platform::Dir::Documents), cache);
        // An answer that cannot be used still counts as a download, so the next one waits its full
        // number of hours.
        EXPECT_EQ(run.file("lib_ads_data.json").value(), (Json{{"last_update", kEpoch + 5}}));
    }
}

TEST(LibAdsAnswer, AnErrorStatusStillStampsTheTime) {
    AdsRun run;
    run.server.route(kPath, {.status = 500, .body = "oops"});
    run.start();
    run.until_answered();
    EXPECT_FALSE(run.file("lib_ads_settings.json"));
    EXPECT_EQ(run.file("lib_ads_data.json").value(), (Json{{"last_update", kEpoch + 5}}));
}

TEST(LibAdsAnswer, RefusedAndDroppedConnectionsChangeNothing) {
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "dropped");
        AdsRun run;
        // Set in both rounds, but it takes effect in the dropped one; the refused round goes to a
        // port where nobody listens and does not reach this server.
        run.server.route(kPath, {.drop = true});
        std::vector<std::string> args;
        if (refused)
            args = {"--set",
                    "ads_settings_host=127.0.0.1:" + std::to_string(fake::FakeServer::closed_port())};
        run.start(args);
        run.until_answered();
        EXPECT_FALSE(run.file("lib_ads_settings.json"));
        // Without an answer no time is stamped, and as the schedule test shows, a data file
        // without last_update leads to a download at the next start.
        EXPECT_EQ(run.file("lib_ads_data.json").value(), Json::object());
    }
}

TEST(LibAdsSchedule, DownloadsOnlyWhenUhHoursHavePassed) {
    struct Case {
        const char* what;
        Json data;
        bool downloads;
    };
    // The age is taken at the self-start, 5 s into the run. The first refusal is 6 h less 55 s
    // old, while "6 h ago" is exactly 21600 s old, so reaching the limit is enough. A time 6 h
    // ahead downloads too, so a clock that was set back does not block updates. Values of the
    // wrong type count as no time at all.
    const std::vector<Case> cases = {
        {"no data file", nullptr, true},
        {"no last_update", Json::object(), true},
        {"5 h 59 min ago", {{"last_update", kEpoch - 6 * 3600 + 60}}, false},
        {"6 h ago", {{"last_update", kEpoch - 6 * 3600 + 5}}, true},
        {"6 h in the future", {{"last_update", kEpoch + 6 * 3600 + 5}}, true},
        {"1 h ago", {{"last_update", kEpoch - 3600}}, false},
        {"a last_update that is not a number", {{"last_update", "yesterday"}}, true},
        {"a data file that is a list", Json::array({1}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsRun run;
        run.start({}, android(), [&] {
            // A null row writes no file, which is a different case from an empty object.
            if (!c.data.is_null()) write_document_file("lib_ads_data.json", c.data.dump());
        });
        run.until_answered();
        EXPECT_EQ(run.queries().size(), c.downloads ? 1u : 0u);
    }
}

TEST(LibAdsSchedule, AMissingUhDownloadsAtEveryStartAndWritingKeepsOtherKeys) {
    AdsRun run;
    Json cached = document(Json::array({admob_entry(1)}));
    // last_update is 10 s before the start, far inside 6 hours, so the request can only come from
    // the missing "uh".
    cached.erase("uh");
    run.start({}, android(), [&] {
        write_document_file("lib_ads_settings.json", cached.dump());
        write_document_file("lib_ads_data.json",
                            Json{{"last_update", kEpoch - 10}, {"step_2", {1, 2}}}.dump());
    });
    run.until_answered();
    EXPECT_EQ(run.queries().size(), 1u);
    // The stamp replaces last_update in place; the "step_2" list beside it must survive the
    // rewrite.
    EXPECT_EQ(run.file("lib_ads_data.json").value(), (Json{{"last_update", kEpoch + 5}, {"step_2", {1, 2}}}));
}

TEST(LibAdsSchedule, ACachedDocumentForAnotherStoreGivesWayToTheBuiltInOne) {
    AdsRun run;
    run.start({}, android(), [&] {
        write_document_file("lib_ads_settings.json", document(Json::array(), "itunes").dump());
    });
    run.until_answered();
    // The built-in "play" list's version is sent, and the file stays.
    ASSERT_EQ(run.queries().size(), 1u);
    // The separators on both sides make the match cover the whole value, so 110 would not pass for
    // 11.
    EXPECT_NE(run.queries()[0].find("&version=11&"), std::string::npos);
    EXPECT_TRUE(run.file("lib_ads_settings.json"));
}

// The native utilities answer the id poll with an id from poll `at` on (never when 0).
native::ComponentHandle provide_nativeutils(int at, Json random_id = "random-uuid") {
    auto utils = native::provide("zorbil.nativeutils");
    // Shared with the lambda below, which keeps counting after this function has returned.
    auto polls = std::make_shared<int>(0);
    utils->define("SetDebugMode", [](const Json&, const native::Reply&) { return Json(); });
    utils->define("requestAdvertisingId_async", [](const Json&, const native::Reply&) { return Json(); });
    // Until poll `at` the answers are values that do not count as an id, among them the number 7,
    // so the library has to keep asking. With `at` = 3 the first two polls are refused and the
    // third gives "aaid-1".
    utils->define("getStoredAdvertisingId", [polls, at](const Json&, const native::Reply&) {
        ++*polls;
        return at != 0 && *polls >= at ? Json("aaid-1") : Json(*polls == 1 ? Json("") : Json(7));
    });
    utils->define("get_random_UUID", [random_id](const Json&, const native::Reply&) { return random_id; });
    return utils;
}

TEST(LibAdsAdid, ThePollSettlesTheIdBeforeTheRequest) {
    struct Case {
        const char* what;
        int at;                 // the poll that finds an id, 0 for never
        const char* adid_file;  // "adid.json" before the run, null for none
        Json expected;          // "adid.json" after
        double request_at;      // ms after the self-start
        int polls;
    };
    // Polls are a second apart, so an id at the third one puts the request at 3000 ms. After the
    // tenth the library gives up, takes the random id and marks it with "uuid" true. A usable
    // saved id skips the poll, and the request leaves at once; a number or a damaged file is
    // treated as no id and is overwritten.
    const std::vector<Case> cases = {
        {"an id at the third poll", 3, nullptr, {{"adid", "aaid-1"}, {"uuid", false}}, 3000, 3},
        {"an id at the tenth poll", 10, nullptr, {{"adid", "aaid-1"}, {"uuid", false}}, 10000, 10},
        {"never: a random id", 0, nullptr, {{"adid", "random-uuid"}, {"uuid", true}}, 10000, 10},
        {"a saved id", 1, R"({"adid": "saved", "uuid": true})", {{"adid", "saved"}, {"uuid", true}}, 0, 0},
        {"a saved id that is a number", 2, R"({"adid": 5})", {{"adid", "aaid-1"}, {"uuid", false}}, 2000, 2},
        {"a saved empty id", 2, R"({"adid": ""})", {{"adid", "aaid-1"}, {"uuid", false}}, 2000, 2},
        {"a damaged file", 1, "{adid", {{"adid", "aaid-1"}, {"uuid", false}}, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsRun run;
        run.start({}, android(), [&] {
            provide_nativeutils(c.at);
            if (c.adid_file) write_document_file("adid.json", c.adid_file);
        });
        // Ends 100 ms after the expected request, so a poll that took one round longer would leave
        // the request list empty or its time off by a second.
        run.until_answered(5000 + c.request_at + 100);
        ASSERT_EQ(run.requests().size(), 1u);
        EXPECT_NEAR(run.requests()[0]["t"].get<double>(), 5000 + c.request_at, 0.01);
        EXPECT_EQ(run.file("adid.json").value(), c.expected);
        EXPECT_EQ(run.calls("nativeutils", "getStoredAdvertisingId").size(), size_t(c.polls));
        // The system is asked for the id once, however many polls follow, and not at all when a
        // saved id is used.
        EXPECT_EQ(run.calls("nativeutils", "requestAdvertisingId_async").size(), c.polls ? 1u : 0u);
    }
}

TEST(LibAdsAdid, WithoutTheNativeUtilitiesTheStartDoesNotWait) {
    AdsRun run;
    run.start();
    run->wait(5100);
    ASSERT_EQ(run.requests().size(), 1u);
    // start() has withdrawn the utilities, so the request leaves exactly at the self-start and no
    // id file is written, not even one with a random id.
    EXPECT_EQ(run.requests()[0]["t"], 5000);
    EXPECT_FALSE(run.file("adid.json"));
}

TEST(LibAdsStart, SimulatorAndAdsOffStartNothing) {
    for (auto [what, args, environment] :
         {std::tuple{"simulator", std::vector<std::string>{}, "simulator"},
          std::tuple{"ads off", std::vector<std::string>{"--set", "showAds=false"}, "device"}}) {
        SCOPED_TRACE(what);
        AdsRun run;
        platform::Device d = android();
        d.environment = environment;
        run.start(args, d);
        // Far beyond the self-start at 5 s and ten polls of a second, so a start that was merely
        // late would still be seen. Even the data file must be missing, whereas a failed download
        // leaves an empty one.
        run->wait(30000);
        EXPECT_TRUE(run.queries().empty());
        EXPECT_FALSE(run.file("lib_ads_data.json"));
    }
}

// The issue's end-to-end path: AdMob is started at the answer, and its first preloads follow 17 and 20 s
// later.
TEST(LibAdsStart, AdmobStartsAtTheAnswerAndPreloadsAfterTheFirstDelays) {
    AdsRun run;
    Json list = Json::array({admob_entry(1), admob_entry(2, "rewarded_video")});
    // A pid of its own tells the video load apart from the interstitial's.
    list[1]["pid"] = "unit/video";
    run.server.route(kPath, {.body = document(list).dump()});
    run.start({}, android(), [] {
        auto admob = native::provide("zorbil.lib_ads.admob");
        // The operations return null and send no events, so the loads stay unanswered and no
        // follow-up load can blur the counts.
        for (const char* op : {"init", "set_test_devices", "load_interstitial", "load_video"})
            admob->define(op, [](const Json&, const native::Reply&) { return Json(); });
    });
    run.until_answered();
    auto inits = run.calls("admob", "init");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]["args"], (Json{"app~1", false, false}));
    double answered = inits[0]["t"];
    // The clock stands at 6000 here. If the answer came at 5020, this waits 15920 and stops at
    // 21920, 100 ms before the interstitial is due at 22020; the 200 ms after it then pass that
    // moment.
    run->wait(answered + 17000 - 6000 - 100);
    EXPECT_TRUE(run.calls("admob", "load_interstitial").empty());
    run->wait(200);
    auto loads = run.calls("admob", "load_interstitial");
    ASSERT_EQ(loads.size(), 1u);
    // The expected arguments are read from the game's own settings, with null for a missing key,
    // so the test follows a change of those values.
    const Json& table = settings::zorbil_settings();
    EXPECT_EQ(loads[0]["args"], (Json{"unit/1", table.value("ads_test_mode", Json()),
                                      table.value("child_directed", Json()), table.value("dff", Json())}));
    // Reaches 20.1 s after the answer, just past the video's first preload.
    run->wait(3000);
    auto videos = run.calls("admob", "load_video");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_NEAR(videos[0]["t"].get<double>(), answered + 20000, 1);
    EXPECT_EQ(videos[0]["args"][0], "unit/video");
}

// The same path planned by a natives file: the id arrives at the third poll, and AdMob's stand-in answers
// its preload, which AdMob passes on as an answer event.
TEST(LibAdsStart, ANativesFilePlansTheIdAndAdmobsAnswers) {
    harness::TempDir dir{"tavrello-natives"};
    {
        // The inner block closes the stream, so the file is complete on disk before the game reads
        // it.
        std::ofstream out(dir / "natives.json");
        // The two empty steps give the first two polls no id and the third returns one, and an
        // interstitial load is answered 300 ms after the call.
        out << R"({"zorbil.nativeutils": {"getStoredAdvertisingId": [{}, {}, {"return": "aaid-3"}]},
                   "zorbil.lib_ads.admob": {"load_interstitial": {"events": [{"after": 300, "event":
                       {"type": "interstitial", "status": "loaded"}}]}}})";
    }
    AdsRun run;
    run.server.route(kPath, {.body = document(Json::array({admob_entry(1)})).dump()});
    run.start({"--natives", (dir / "natives.json").string()});
    // The third poll is 3 s after the self-start, at 8000 ms, so the wait is 8100 and not the
    // default 5100; the clock then stands at 9000.
    run.until_answered(8100);
    ASSERT_EQ(run.requests().size(), 1u);
    EXPECT_EQ(run.file("adid.json").value(), (Json{{"adid", "aaid-3"}, {"uuid", false}}));
    ASSERT_EQ(run.calls("admob", "init").size(), 1u);
    // Counted from 9000 this ends at 26400, after the load at about 25000 and its answer 300 ms
    // later.
    run->wait(17000 + 400);
    ASSERT_EQ(run.calls("admob", "load_interstitial").size(), 1u);
    std::vector<Json> answers = run->events("ad_answer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["event"]["name"], "interstitial_event");
    EXPECT_EQ(answers[0]["event"]["success"], true);
}

// The first preload walks the waterfall past what cannot load: an entry at its cap, a provider without an
// adapter, and stops at the first entry it can ask.
TEST(LibAdsStart, TheFirstPreloadAsksTheFirstEntryThatCanLoad) {
    // Takes the entry by value, so the caller's entry is untouched; `extra` adds keys or replaces
    // those already there.
    auto with = [](Json entry, Json extra) {
        entry.update(extra);
        return entry;
    };
    struct Case {
        const char* what;
        Json list;
        std::vector<std::string> loads;  // pids asked for, in order, over 17 + 50 s
    };
    // The cap blocks an entry both as the text "0" and as the number 0. In the first row "b" is
    // not asked during the whole wait, so the walk stops at the first entry it can ask instead of
    // loading them all.
    const std::vector<Case> cases = {
        {"the first entry",
         Json::array({with(admob_entry(1), {{"pid", "a"}}), with(admob_entry(2), {{"pid", "b"}})}),
         {"a"}},
        {"past an entry at its cap",
         Json::array(
             {with(admob_entry(1), {{"pid", "a"}, {"cap", "0"}}), with(admob_entry(2), {{"pid", "b"}})}),
         {"b"}},
        {"past a provider without an adapter",
         Json::array({with(admob_entry(1), {{"p", "nonesuch"}}), with(admob_entry(2), {{"pid", "b"}})}),
         {"b"}},
        {"nothing to ask: the walk ends and comes back, asking nothing",
         Json::array({with(admob_entry(1), {{"pid", "a"}, {"cap", 0}})}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsRun run;
        run.server.route(kPath, {.body = document(c.list).dump()});
        run.start();
        run.until_answered();
        // 17 s lead to the first preload, and the 50 s after it give a walk that found nothing
        // time to come back, so the last row also proves that the repeat asks for nothing.
        run->wait(17000 + 50000);
        std::vector<std::string> pids;
        for (const Json& call : run.calls("admob", "load_interstitial")) pids.push_back(call["args"][0]);
        EXPECT_EQ(pids, c.loads);
    }
}

}  // namespace
