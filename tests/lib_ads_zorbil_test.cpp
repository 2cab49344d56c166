// The house-ads provider against a loopback house-ads server: its identity, the creative request through
// the real ad core, the referrer check, the cache, failing answers, showing, closing and the reports.
#include "lib_ads/lib_ads_zorbil.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/settings.hpp"
#include "app/startup.hpp"
#include "lib_ads/lib_ads_adapter.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/native_stand_ins.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/house_server.hpp"
#include "support/picture.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/toolkit.hpp"

namespace {

using platform::Json;
namespace fs = std::filesystem;
namespace native = platform::native;
namespace storage = platform::storage;

// The settings server of CoreRun answers the game's request for its ad settings under this path.
constexpr const char* kSettingsPath = "/ads/get_settings_v3.php";
// An advertising id whose enciphered forms hold "+", which a server would read as a blank unencoded.
constexpr const char* kPlusId = "38400000-8cf0-11bd-b23e-10b96e4ef00d";

using house_server::decoded;
using house_server::HouseServer;
using house_server::keys_of;
using house_server::layout;
using house_server::openssl_vector;
using house_server::Query;
using house_server::value_of;

// ---- identity -------------------------------------------------------------------------------------------

TEST(ZorbilIdentity, AaidAndAskuMatchTheOpensslVectors) {
    // Both ids are checked against the openssl command line, so the expected values do not come
    // from the code under test. The aaid passes the id as both arguments; the asku passes the id
    // followed by a package name, with the id again as the second argument.
    for (const std::string id : {lib_ads_zorbil::kZeroId, kPlusId}) {
        SCOPED_TRACE(id);
        std::string aaid = openssl_vector(id, id);
        ASSERT_FALSE(aaid.empty()) << "the openssl command line is needed";
        EXPECT_EQ(lib_ads_zorbil::encipher(id, id), aaid);
        EXPECT_EQ(lib_ads_zorbil::encipher(id + "com.zorbil.tavrello", id),
                  openssl_vector(id + "com.zorbil.tavrello", id));
    }
    // Guards the premise of kPlusId. If its enciphered form held no "+", the encoding check in the
    // tall screen test would pass without testing anything.
    EXPECT_NE(openssl_vector(kPlusId, kPlusId).find('+'), std::string::npos);
}

// The text is limited to 1250 characters and is cut between ids, never inside one. Ten characters
// and a ";" make 11, so 113 ids give 1243 and one more would give 1254. The two known package
// prefixes are replaced by the given tags, while other ids stay whole.
TEST(ZorbilIdentity, InstalledAppsAreTaggedAndCappedAtWholeIds) {
    std::vector<std::string> ids(200, "0123456789");
    std::string capped = lib_ads_zorbil::installed_apps_text(ids, "z", "t");
    EXPECT_EQ(capped.size(), 113u * 11);
    EXPECT_EQ(capped.substr(0, 22), "0123456789;0123456789;");
    EXPECT_EQ(lib_ads_zorbil::installed_apps_text({"com.zorbil.cookies", "si.tesmor.apps.bake", "org.other"},
                                                  "z", "t"),
              "z.cookies;t.bake;org.other;");
    EXPECT_EQ(lib_ads_zorbil::installed_apps_text({}, "z", "t"), "");
    EXPECT_EQ(lib_ads_zorbil::installed_apps_text({std::string(1250, 'x')}, "z", "t"), "")
        << "1251 with its ';'";
}

// ---- through the real ad core ---------------------------------------------------------------------------

class CoreRun : public testing::Test {
  protected:
    // The order of these members counts. The directory exists before the house server that uses
    // it, and the harness comes last so that it is destroyed first, while both servers still
    // stand.
    harness::TempDir dir{"tavrello-house"};
    HouseServer house{dir.path()};
    fake::FakeServer settings_server;
    std::unique_ptr<harness::Harness> h;

    // The game with one house-ads entry in its downloaded settings, its first preload a second later.
    void start(std::vector<std::string> args, platform::Device device, const std::string& adid,
               const Json& natives) {
        // "par" is itself JSON text inside the entry, as the settings carry it. Its url_params
        // hold a raw "+" and two keys, which lets the tests see that the string is appended
        // unchanged.
        Json entry = {{"p", "zorbil"},        {"pid", "11"}, {"pr", 1},
                      {"ty", "interstitial"}, {"v", "12"},   {"par", R"({"url_params":"&up=a+b&z=1"})"}};
        // The same entry stands under both stores, so a test can switch the target platform
        // without another document.
        Json doc = {
            {"a", "tavrello"}, {"uh", "6"}, {"h", "step_2"}, {"s", {{"play", {entry}}, {"itunes", {entry}}}}};
        settings_server.route(kSettingsPath, {.body = doc.dump()});
        fs::path natives_file = dir.path() / "natives.json";
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before the harness is given its path.
        std::ofstream(natives_file) << natives.dump();
        std::vector<std::string> all = {
            "--set",      "ads_settings_host=127.0.0.1:" + std::to_string(settings_server.port()),
            "--set",      "house_ads_host=" + house.host(),
            "--set",      "network_mode=http://",
            "--set-json", "preload_time_interstitial=1",
            "--natives",  natives_file.string()};
        all.insert(all.end(), args.begin(), args.end());
        harness::Options o = harness::app(all, device);
        // The id file has to exist before the game starts and reads it. With an empty `adid` no
        // file is written, and the requests are then expected to carry the zero id.
        o.start = [adid] {
            if (!adid.empty())
                storage::write_json("adid.json", platform::Dir::Documents,
                                    Json{{"adid", adid}, {"uuid", false}});
            root::start_game();
        };
        h = std::make_unique<harness::Harness>(o);
    }
    std::vector<Json> answers() const {
        std::vector<Json> out;
        // The core can hear from other providers in the same run. value() with a default also
        // accepts an answer that has no "provider" key.
        for (const Json& e : h->events("ad_answer"))
            if (e["event"].value("provider", "") == "zorbil") out.push_back(e["event"]);
        return out;
    }
    void until_answered() {
        // Gives up after 200 steps of 100 ms, about 20 s of the run, without failing by itself;
        // the caller's assertions must notice that no answer came.
        for (int i = 0; i < 200 && answers().empty(); ++i) h->wait(100);
    }
};

TEST_F(CoreRun, TheCreativeRequestSendsItsKeysInOrderAndTheCoreHearsLoaded) {
    platform::Device d;
    d.epoch = 1'800'000'000;
    start({}, d, "", {{"zorbil.nativeutils", false}});
    until_answered();
    ASSERT_EQ(house.script("creative").size(), 1u);
    Query q = decoded(house.script("creative")[0]);
    // Comparing the whole list fixes the order as well as the presence of the keys. "up" and "z"
    // come last because they are the entry's url_params. There is no "ia" here, as this run is
    // given no list of installed apps.
    EXPECT_EQ(keys_of(q), (std::vector<std::string>{"o", "s", "aaid", "w", "h", "a", "q", "app_version",
                                                    "app_version_string", "build", "api", "up", "z"}));
    std::string zero = lib_ads_zorbil::kZeroId;
    EXPECT_EQ(value_of(q, "o"), "portrait");
    EXPECT_EQ(value_of(q, "s"), "play");
    EXPECT_EQ(value_of(q, "aaid"), openssl_vector(zero, zero));
    EXPECT_EQ(value_of(q, "w"), "320");
    EXPECT_EQ(value_of(q, "h"), "480");
    EXPECT_EQ(value_of(q, "a"), "11");
    EXPECT_EQ(value_of(q, "q"), "-hd");
    EXPECT_EQ(value_of(q, "api"), "30");
    EXPECT_EQ(value_of(q, "up"), "a b") << "url_params go raw, so its '+' reads as a blank";
    // The referrer check ran once, with ASKU, and its success is kept.
    ASSERT_EQ(house.script("referrer").size(), 1u);
    // The asku is made from the id followed by the game's own package name. A click report uses
    // the advertised app's name instead.
    EXPECT_EQ(value_of(decoded(house.script("referrer")[0]), "asku"),
              openssl_vector(zero + "com.zorbil.tavrello", zero));
    // This file is what stops the check from being sent again at the next start.
    EXPECT_EQ(storage::read_json("lab_ref.json", platform::Dir::Documents), Json({{"checked", true}}));
    std::vector<Json> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["action"], "preload");
    EXPECT_EQ(got[0]["success"], true);
    EXPECT_EQ(got[0]["_event"]["status"], "loaded");
    EXPECT_EQ(got[0]["_event"]["request_id"], "r-7");
}

// A 720 by 1280 screen is 320 units wide at a scale of 2.25, so its height is 1280 / 2.25 =
// 568.888..., sent with 14 significant digits. On "itunes" the "api" key is left out, and the list
// returned by the bridge adds "ia".
TEST_F(CoreRun, AnIdWithPlusATallScreenAndTheBridgesInstalledApps) {
    platform::Device d;
    d.platform = "iPhone OS";
    d.screen_w = 720;
    d.screen_h = 1280;
    std::string list;
    for (int i = 0; i < 200; ++i) list += "com.zorbil." + std::to_string(1000 + i) + ";";
    start({"--set", "targetPlatform=itunes"}, d, kPlusId,
          {{"zorbil.nativeutils", false}, {"zorbilLib", {{"Packages", {{"return", list}}}}}});
    until_answered();
    ASSERT_EQ(house.script("creative").size(), 1u);
    std::string raw = house.script("creative")[0];
    Query q = decoded(raw);
    EXPECT_EQ(value_of(q, "s"), "itunes");
    EXPECT_EQ(value_of(q, "aaid"), openssl_vector(kPlusId, kPlusId));
    // Only the part before "&w=" is searched, because the url_params at the end carry a "+" of
    // their own on purpose.
    EXPECT_EQ(raw.substr(0, raw.find("&w=")).find('+'), std::string::npos) << "every '+' of AAID is encoded";
    EXPECT_EQ(value_of(q, "w"), "320");
    EXPECT_EQ(value_of(q, "h"), "568.88888888889");
    EXPECT_EQ(value_of(q, "q"), "-hd");
    EXPECT_EQ(value_of(q, "api"), "<absent>");
    // "com.zorbil.1000" becomes "z.1000": 7 characters with its ';', so 178 of the 200 fit in 1250.
    std::string ia = value_of(q, "ia");
    // 178 * 7 = 1246 characters; one more id would make 1253 and pass the limit.
    EXPECT_EQ(ia.size(), 178u * 7);
    EXPECT_EQ(ia.substr(0, 14), "z.1000;z.1001;");
    std::vector<std::string> keys = keys_of(q);
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"ia", "up", "z"}));
}

// ---- through the contract -------------------------------------------------------------------------------

// The provider made with its factory on a bare platform with the game's settings installed.
class Contract : public testing::Test {
  protected:
    // The settings go in before any adapter is built, since they name the house server and the
    // plain http mode. The back key flag is app-wide state, so it is set to a known value for each
    // test.
    void SetUp() override {
        toolkit::set_up({});
        settings::install(settings::build(platform::Device{},
                                          {{"house_ads_host", house.host()}, {"network_mode", "http://"}}));
        utils = std::make_unique<lib_ads_utils::Utils>();
        startup::set_key_event_blocked(false);
    }
    // Builds the provider as the core would, through the factory registry. init starts the
    // referrer check, and settling lets that request finish before the test goes on. The adapter
    // keeps the pointer to `utils`, so it must not outlive the fixture.
    std::unique_ptr<lib_ads_adapter::Adapter> make(native::ComponentHandle bridge = nullptr) {
        auto adapter = lib_ads_adapter::factory_of("zorbil")({utils.get(), std::move(bridge)});
        adapter->init(Json{{"pid", "11"}});
        settle();
        return adapter;
    }
    Json hook(const std::string& params = "") const {
        return Json{{"p", "zorbil"}, {"pid", "11"}, {"ty", "interstitial"}, {"url_params", params}};
    }
    // Waits until the house ads have answered `count` times in all.
    void until(size_t count) {
        // `count` is a total since the harness started, so a test that loops passes its earlier
        // count plus one. The wait ends after about 5 s at the latest, and settling afterwards
        // gives a surplus answer time to appear before the caller counts.
        for (int i = 0; i < 100 && answers().size() < count; ++i) h.wait(50);
        settle();
    }
    void settle() {
        // About 100 ms in short steps, enough here for a loopback request and the work that
        // follows it.
        for (int i = 0; i < 5; ++i) h.wait(20);
    }
    std::vector<Json> answers() const {
        std::vector<Json> out;
        for (const Json& e : h.events("ad_answer")) out.push_back(e["event"]);
        return out;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const Json& a : answers()) out.push_back(a.value("action", ""));
        return out;
    }
    std::vector<std::string> cache() const {
        std::vector<std::string> names;
        // A missing folder and an empty one both give an empty list. Sorting is needed because a
        // directory is read in no fixed order.
        if (fs::exists(h.documents() / "xpcache"))
            for (const auto& e : fs::directory_iterator(h.documents() / "xpcache"))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> reports() const { return house.reports(); }

    // The harness is built first because the house server takes its directory. `utils` is declared
    // last and so is destroyed before both.
    harness::Harness h;
    HouseServer house{h.dir()};
    std::unique_ptr<lib_ads_utils::Utils> utils;
};

TEST_F(Contract, NotInitializedOrWithoutPidItDoesNotLoad) {
    auto adapter = lib_ads_adapter::factory_of("zorbil")({utils.get(), nullptr});
    adapter->load_interstitial(hook());
    // The refusal comes inside the load call itself, so no waiting is needed before the answer is
    // read.
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0], Json({{"name", "interstitial_event"},
                                  {"provider", "zorbil"},
                                  {"action", "preload"},
                                  {"success", false},
                                  {"info", "not initialized"}}));
    adapter->init(Json{{"pid", "11"}});
    Json no_pid = hook();
    no_pid.erase("pid");
    adapter->load_interstitial(no_pid);
    settle();
    // A load without "pid" after init is dropped silently: no second answer and no creative
    // request, unlike the load before init, which was answered with a reason.
    EXPECT_EQ(answers().size(), 1u);
    EXPECT_TRUE(house.script("creative").empty());
    auto* zorbil = static_cast<lib_ads_zorbil::Zorbil*>(adapter.get());
    EXPECT_FALSE(zorbil->is_interstitial_loaded());
    // Asking whether an interstitial is loaded returns the value and also sends the core an
    // "is_loaded" answer.
    EXPECT_EQ(answers().back()["action"], "is_loaded");
    EXPECT_EQ(answers().back()["success"], false);
    EXPECT_TRUE(adapter->offers("show_interstitial"));
    EXPECT_FALSE(adapter->offers("load_rewarded_video"));
}

TEST_F(Contract, TheReferrerCheckRunsUntilItSucceeds) {
    struct Case {
        const char* what;
        fake::Route route;
        bool kept;
    };
    // Only a good status together with a boolean true counts as success. A 500 with the right body
    // fails, and so does the string "yes", while the text/html content type does no harm.
    const std::vector<Case> cases = {
        {"success", {.body = R"({"success":true})", .content_type = "text/html"}, true},
        {"server error", {.status = 500, .body = R"({"success":true})"}, false},
        {"not JSON", {.body = "ok"}, false},
        {"no success", {.body = R"({"success":"yes"})"}, false},
        {"dropped", {.drop = true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kept file and the recorded requests would otherwise carry over from the case before
        // and upset the counts.
        fs::remove(h.documents() / "lab_ref.json");
        house.server.clear_requests();
        house.set_referrer(c.route);
        make();
        ASSERT_EQ(house.script("referrer").size(), 1u);
        EXPECT_EQ(house.script("referrer")[0].substr(0, 13), "ref=ref&asku=");
        EXPECT_EQ(fs::exists(h.documents() / "lab_ref.json"), c.kept);
        make();  // the next start
        // The total covers both starts: one request if the first success was kept, two if the
        // check had to run again.
        EXPECT_EQ(house.script("referrer").size(), c.kept ? 1u : 2u);
    }
}

TEST_F(Contract, LoadedOnlyAfterTheLastFileThenCachedAndNotFetchedAgain) {
    auto adapter = make();
    adapter->load_interstitial(hook("&k=v"));
    until(1);
    ASSERT_EQ(actions(), std::vector<std::string>{"preload"});
    EXPECT_EQ(answers()[0]["success"], true);
    // Files are cached under the last part of their path, so "tpl/full_v1" is kept as "full_v1".
    // The images are the "-hd" ones, matching the suffix that the creative request sends.
    EXPECT_EQ(cache(), (std::vector<std::string>{"bg-hd.png", "close-hd.png", "full_v1"}));
    EXPECT_EQ(value_of(decoded(house.script("template").at(0)), "tpl"), "tpl/full_v1");
    EXPECT_EQ(house.script("template")[0].find("&k=v"), std::string::npos) << "no url_params on the template";
    // Both images were asked for before the answer.
    size_t last_image = 0, answer_at = 0;
    for (size_t i = 0; i < h.trace().size(); ++i) {
        const Json& e = h.trace()[i];
        // Freezes at the last request finished before the answer. Requests that finish later, such
        // as the "loaded" report, do not move it.
        if (e["ev"] == "http_done" && answer_at == 0) last_image = i;
        if (e["ev"] == "ad_answer") answer_at = i;
    }
    EXPECT_LT(last_image, answer_at);
    EXPECT_EQ(reports(), std::vector<std::string>{"loaded"});

    // A creative that is loaded but not yet shown blocks another load. The answer comes at once,
    // and the creative request count stays at one.
    adapter->load_interstitial(hook());
    EXPECT_EQ(answers().back()["info"], "already loaded");
    settle();
    EXPECT_EQ(house.script("creative").size(), 1u);

    // Showing uses up the loaded creative, which is what allows the next load to ask the server
    // again.
    adapter->show_interstitial(hook());
    auto* zorbil = static_cast<lib_ads_zorbil::Zorbil*>(adapter.get());
    ASSERT_TRUE(zorbil->interstitial()->view());
    zorbil->interstitial()->view()->close(false);
    Json other = hook("&second=2");
    other["pid"] = "99";
    adapter->load_interstitial(other);
    // The five are the first preload, the refused one, "displayed", "closed" and the preload now
    // awaited.
    until(5);
    Query second = decoded(house.script("creative").at(1));
    EXPECT_EQ(value_of(second, "a"), "11") << "the first entry's pid stays the app id";
    EXPECT_EQ(value_of(second, "second"), "2");
    // The url_params belong to a single load: "k" from the first one is gone from the second
    // request, while the app id set at the start remains.
    EXPECT_EQ(value_of(second, "k"), "<absent>");
    EXPECT_EQ(actions(), (std::vector<std::string>{"preload", "preload", "displayed", "closed", "preload"}));
    EXPECT_EQ(house.script("creative").size(), 2u);
    EXPECT_EQ(house.script("template").size(), 1u) << "version 3 is enough for tpl_version 3";
    EXPECT_EQ(house.image_requests("/img/close-hd.png"), 1);
    EXPECT_EQ(house.image_requests("/img/bg-hd.png"), 1);
}

TEST_F(Contract, TheTemplateIsFetchedAgainOnlyWhenItsVersionIsLow) {
    struct Case {
        const char* what;
        Json cached;  // the cache file's content; null for none
        Json tpl_version;
        size_t template_requests;
    };
    Json good = {{"version", 3}, {"layout", layout()}};
    // A cached template is used when it has a layout and its version is at least the number
    // wanted. Version 3 serves a wanted 3 but not 4; the string "3" is no number, and a file with
    // version 9 but no layout is useless, so those cases fetch.
    const std::vector<Case> cases = {
        {"equal versions", good, 3, 0},
        {"a higher version wanted", good, 4, 1},
        {"a version that is not a number", good, "3", 1},
        {"a cached file without a layout", Json{{"version", 9}}, 3, 1},
        {"nothing cached", Json(), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(h.documents() / "xpcache");
        house.server.clear_requests();
        auto adapter = make();
        // Written after the adapter has started and before the load, which is when the cache file
        // is looked at.
        if (!c.cached.is_null()) storage::write_json("xpcache/full_v1", platform::Dir::Documents, c.cached);
        Json creative = house.creative_json();
        creative["assets"]["tpl_version"] = c.tpl_version;
        house.set_creative(creative);
        size_t before = answers().size();
        adapter->load_interstitial(hook());
        until(before + 1);
        EXPECT_EQ(house.script("template").size(), c.template_requests);
        EXPECT_EQ(answers().back()["success"], true);
    }
}

TEST_F(Contract, EachFailingImageAnswerLeavesNoFileAndTheNextLoadAsksAgain) {
    struct Case {
        const char* what;
        fake::Route route;
        std::string info;  // how the answer's info begins
    };
    // Only a complete PNG answer with status 200 may be kept, so 206 and 304 fail although neither
    // is an error status. The JPEG case sends a real PNG and is refused for its declared type
    // alone. The last two end in the transport, so their wording is not fixed and an empty `info`
    // only requires some text.
    const std::vector<Case> cases = {
        {"not found", {.status = 404, .body = "no"}, "asset status: 404"},
        {"server error", {.status = 500, .body = "no"}, "asset status: 500"},
        {"partial content",
         {.status = 206, .body = house.png, .content_type = "image/png"},
         "asset status: 206"},
        {"not modified", {.status = 304}, "asset status: 304"},
        {"a JPEG type",
         {.body = house.png, .content_type = "image/jpeg"},
         "asset content_type error: image/jpeg"},
        {"cut short", {.body = house.png, .content_type = "image/png", .cut_after = 10}, ""},
        {"dropped", {.drop = true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(h.documents() / "xpcache");
        house.server.clear_requests();
        // Only the close image is made to fail. The backdrop still loads, so these cases show that
        // a single bad file is enough to fail the whole creative.
        house.server.route("/img/close-hd.png", c.route);
        auto adapter = make();
        size_t before = answers().size();
        adapter->load_interstitial(hook());
        until(before + 1);
        ASSERT_EQ(answers().size(), before + 1) << "one answer";
        Json a = answers().back();
        EXPECT_EQ(a["success"], false);
        EXPECT_EQ(a["_event"]["status"], "noads");
        std::string info = a.value("info", "");
        EXPECT_EQ(info.substr(0, c.info.size()), c.info) << info;
        EXPECT_FALSE(info.empty());
        std::vector<std::string> files = cache();
        // The other files may have been cached by then, so only the failed image is looked for.
        EXPECT_EQ(std::count(files.begin(), files.end(), "close-hd.png"), 0);
        adapter->load_interstitial(hook());
        until(before + 2);
        // One request from each load: a failed image is not remembered, neither as present nor as
        // missing.
        EXPECT_EQ(house.image_requests("/img/close-hd.png"), 2) << "fetched again";
        EXPECT_TRUE(reports().empty());
    }
}

TEST_F(Contract, BadCreativeAndTemplateAnswersGiveOneNoadsAndWriteNothing) {
    struct Case {
        const char* what;
        bool creative;  // which answer is bad
        fake::Route route;
        std::string info;
    };
    // The layout here is a string where a usable template has a structure, so the presence of the
    // key alone must not be accepted.
    Json no_layout = {{"success", true}, {"template", {{"version", 3}, {"layout", "portrait"}}}};
    const std::vector<Case> cases = {
        {"creative not JSON", true, {.body = "<html>"}, "Creative request failed"},
        {"creative of another shape", true, {.body = "[1,2]"}, "Creative request failed"},
        {"creative without success",
         true,
         {.body = R"({"success":false,"info":"none"})"},
         "Creative request failed"},
        {"creative status", true, {.status = 500, .body = "{}"}, "creative status: 500"},
        {"creative cut short", true, {.body = house.creative_json().dump(), .cut_after = 20}, ""},
        {"creative dropped", true, {.drop = true}, ""},
        {"creative too large", true, {.body = house.creative_json().dump()}, ""},
        {"template not JSON", false, {.body = "oops"}, "Error: layout template failed"},
        {"template without a layout", false, {.body = no_layout.dump()}, "Error: layout template failed"},
        {"template status", false, {.status = 404}, "template status: 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(h.documents() / "xpcache");
        // Above the platform's answer cap, an answer is a transport error.
        platform::network::settings().max_answer_bytes =
            std::string(c.what) == "creative too large" ? 100 : 1 << 20;
        // Both answers are put back to good ones first, because the previous case replaced one of
        // them. Each case then has a single fault.
        house.set_creative(house.creative_json());
        house.set_template(Json{{"success", true}, {"template", {{"version", 3}, {"layout", layout()}}}});
        if (c.creative)
            house.set_creative(c.route);
        else
            house.set_template(c.route);
        auto adapter = make();
        size_t before = answers().size();
        adapter->load_interstitial(hook());
        until(before + 1);
        ASSERT_EQ(answers().size(), before + 1);
        std::string info = answers().back().value("info", "");
        EXPECT_EQ(info.substr(0, c.info.size()), c.info) << info;
        EXPECT_FALSE(info.empty());
        // This covers the template cases too: the images are not stored before the template has
        // been accepted.
        EXPECT_TRUE(cache().empty());
        EXPECT_TRUE(h.events("error").empty());
    }
}

TEST_F(Contract, ServerNamesAreReducedOrRefusedAndNothingIsWrittenOutsideTheCache) {
    struct Case {
        const char* what;
        std::string tpl;
        std::string asset;  // the close image's address after the host
        std::string info;   // empty: loaded
        std::vector<std::string> files;
    };
    // Only what follows the last "/" is used as a file name, so "../../evil" becomes "evil" and
    // "/etc/tpl" becomes "tpl". A name that holds a backslash or comes down to ".." is refused. In
    // the last row the template is already cached when the bad image address is met, hence its one
    // file.
    const std::vector<Case> cases = {
        {"folders in the template name",
         "../../evil",
         "/img/close.png",
         "",
         {"bg-hd.png", "close-hd.png", "evil"}},
        {"a leading slash", "/etc/tpl", "/img/close.png", "", {"bg-hd.png", "close-hd.png", "tpl"}},
        {"a backslash", "a\\..\\tpl", "/img/close.png", "Error: template failed", {}},
        {"a template name of dots", "x/..", "/img/close.png", "Error: template failed", {}},
        {"an asset address of dots", "tpl", "/img/..", "Error: bad asset data", {"tpl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(h.documents() / "xpcache");
        Json creative = house.creative_json();
        creative["assets"]["template"] = c.tpl;
        creative["assets"]["assets"]["close"] = house.host() + c.asset;
        house.set_creative(creative);
        auto adapter = make();
        size_t before = answers().size();
        adapter->load_interstitial(hook());
        until(before + 1);
        Json a = answers().back();
        if (c.info.empty())
            EXPECT_EQ(a["success"], true);
        else
            EXPECT_EQ(a.value("info", "").substr(0, c.info.size()), c.info);
        EXPECT_EQ(cache(), c.files);
        // The two folders above the cache are the places where a name with ".." would have landed
        // if it had been used as a path.
        EXPECT_FALSE(fs::exists(h.documents() / "evil"));
        EXPECT_FALSE(fs::exists(h.documents().parent_path() / "evil"));
    }
}

TEST_F(Contract, TheActionReportsClickedWithAskuAndTheCoreHearsClickedThenClosed) {
    auto adapter = make();
    adapter->load_interstitial(hook());
    until(1);
    EXPECT_FALSE(startup::key_event_blocked().value_or(false));
    adapter->show_interstitial(hook());
    // The flag changes inside the show call, so it is checked before the clock moves on.
    EXPECT_TRUE(startup::key_event_blocked().value_or(false)) << "the app-wide back key steps aside";
    h.wait(100);
    auto* zorbil = static_cast<lib_ads_zorbil::Zorbil*>(adapter.get());
    ASSERT_TRUE(zorbil->interstitial()->view());
    // Drawn from the cached "-hd" images: the backdrop, the action rect in the lower block, the stars.
    picture::Picture shot(h.screenshot("house_ad.png"));
    ASSERT_TRUE(shot.ok());
    // The colours are compared within 8 per channel, to allow for scaling and blending when the
    // images are drawn.
    EXPECT_TRUE(picture::near(shot.at(20, 200), {0, 128, 255}, 8)) << shot.at(20, 200);
    EXPECT_TRUE(picture::near(shot.at(160, 396), {26, 179, 51}, 8)) << shot.at(160, 396);
    // The point is x = 160 - 102.5 + 7 + 5.56 = 70.06 and y = 280 - 5.56 = 274.44. Any colour
    // other than the backdrop's shows that a star was drawn there.
    EXPECT_FALSE(picture::near(shot.at(160 - 102.5 + 7 + 5.56, 280 - 5.56), {0, 128, 255}, 8)) << "a star";
    h.tap(160, 396);  // the action rect
    settle();
    EXPECT_EQ(actions(), (std::vector<std::string>{"preload", "displayed", "clicked", "closed"}));
    EXPECT_EQ(h.events("open_url").at(0)["url"], "https://store.example/app");
    EXPECT_FALSE(startup::key_event_blocked().value_or(true));
    EXPECT_EQ(reports(), (std::vector<std::string>{"loaded", "displayed", "clicked"}));
    // Reports are sent in the order loaded, displayed, clicked, so index 2 is the click. It is the
    // one that names the advertised app; the loaded report at index 0 has no asku.
    Query clicked = decoded(house.script("report").at(2));
    EXPECT_EQ(value_of(clicked, "rid"), "r-7");
    std::string zero = lib_ads_zorbil::kZeroId;
    EXPECT_EQ(value_of(clicked, "asku"), openssl_vector(zero + "com.zorbil.other", zero));
    EXPECT_EQ(value_of(decoded(house.script("report").at(0)), "asku"), "<absent>");
}

TEST_F(Contract, TheClickReportTakesTheSkuAndRequestIdTheServerGave) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::string rid, sku;  // "" sku: no "&asku=" at all
    };
    // The sku is taken from "assets" or, when that has none, from the top level. Without either,
    // the asku key is left out entirely. A missing request id is handled differently: "rid" is
    // still sent, but empty.
    const std::vector<Case> cases = {
        {"the creative's sku", [](Json&) {}, "r-7", "com.zorbil.other"},
        {"a top-level sku",
         [](Json& c) {
             c["assets"].erase("sku");
             c["sku"] = "com.zorbil.top";
         },
         "r-7", "com.zorbil.top"},
        {"no sku", [](Json& c) { c["assets"].erase("sku"); }, "r-7", ""},
        {"no request id", [](Json& c) { c.erase("request_id"); }, "", "com.zorbil.other"},
    };
    std::string zero = lib_ads_zorbil::kZeroId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the reports of earlier cases too, so index 2 below is this case's click.
        house.server.clear_requests();
        // A fresh copy each time, so a key erased by one case is back for the next.
        Json creative = house.creative_json();
        c.change(creative);
        house.set_creative(creative);
        auto adapter = make();
        size_t before = answers().size();
        adapter->load_interstitial(hook());
        until(before + 1);
        adapter->show_interstitial(hook());
        h.tap(160, 396);
        settle();
        ASSERT_EQ(reports(), (std::vector<std::string>{"loaded", "displayed", "clicked"}));
        Query clicked = decoded(house.script("report")[2]);
        EXPECT_EQ(value_of(clicked, "rid"), c.rid);
        EXPECT_EQ(value_of(clicked, "asku"), c.sku.empty() ? "<absent>" : openssl_vector(zero + c.sku, zero));
    }
}

TEST_F(Contract, TheBackKeyIsFreedByEveryWayTheViewGoesAFailedBuildIncluded) {
    auto adapter = make();
    auto* zorbil = static_cast<lib_ads_zorbil::Zorbil*>(adapter.get());
    adapter->load_interstitial(hook());
    until(1);
    adapter->show_interstitial(hook());
    ASSERT_TRUE(startup::key_event_blocked().value_or(false));
    // The view does not react to the back key right after it opens. The game test below shows a
    // press that has no effect in that early time, so this waits 1.1 s.
    h.wait(1100);
    EXPECT_TRUE(platform::dispatch_key("back", "down")) << "the view closes on the back key";
    EXPECT_FALSE(zorbil->interstitial()->view());
    EXPECT_FALSE(startup::key_event_blocked().value_or(true));

    // A view left open while a new creative loads, whose template then no longer builds.
    adapter->load_interstitial(hook());
    // Four in all: preload, displayed and closed from the first round, then this preload. The
    // second show adds a fifth answer and the load made under the open view the sixth.
    until(4);
    adapter->show_interstitial(hook());
    ASSERT_TRUE(zorbil->interstitial()->view());
    adapter->load_interstitial(hook());
    until(6);
    // Replaces the cached template with one that has no layout. The creative counts as loaded by
    // now, so the fault is met only when the show tries to build the view.
    storage::write_json("xpcache/full_v1", platform::Dir::Documents, Json{{"version", 3}});
    adapter->show_interstitial(hook());
    // The old view is removed before the new one is built, so a failed build must still release
    // the back key that the old view held.
    EXPECT_FALSE(zorbil->interstitial()->view()) << "the leftover view is gone and no new one built";
    EXPECT_FALSE(startup::key_event_blocked().value_or(true));
    EXPECT_EQ(actions().back(), "preload") << "a failed show sends the core nothing";
}

TEST(ZorbilHttps, ACreativeLoadsOverHttpsFromATrustedServer) {
    harness::Harness h;
    // The certificates are made first because the server is built with them, and the client is
    // then told to accept their authority. Without that setting the https request would not pass
    // the certificate check.
    fake::TestCertificates certificates(h.dir().string());
    HouseServer house(h.dir(), &certificates);
    platform::network::settings().ca_file = certificates.ca_file;
    settings::install(settings::build(platform::Device{},
                                      {{"house_ads_host", house.host()}, {"network_mode", "https://"}}));
    lib_ads_utils::Utils utils;
    auto adapter = lib_ads_adapter::factory_of("zorbil")({&utils, nullptr});
    adapter->init(Json{{"pid", "11"}});
    // A "pid" alone is enough for a load; the type and the url_params may be absent.
    adapter->load_interstitial(Json{{"pid", "11"}});
    for (int i = 0; i < 100 && h.events("ad_answer").empty(); ++i) h.wait(50);
    ASSERT_EQ(h.events("ad_answer").size(), 1u);
    EXPECT_EQ(h.events("ad_answer")[0]["event"]["success"], true);
    EXPECT_EQ(house.image_requests("/img/close-hd.png"), 1);
    EXPECT_TRUE(fs::exists(h.documents() / "xpcache/close-hd.png"));
}

TEST_F(CoreRun, TheAppWideBackKeyStepsAsideWhileTheViewIsOpenAndComesBackAfter) {
    platform::Device d;
    d.epoch = 1'800'000'000;
    start({}, d, "", {{"zorbil.nativeutils", false}});
    // Lets the menu appear before its start button is tapped; the later waits give the scene
    // change the same time.
    h->wait(600);
    h->tap_image("menu/button_start.png");
    h->wait(600);
    ASSERT_EQ(platform::composer::getSceneName(), "game");
    // A second provider beside the core's, on the game's own settings, shown over the workshop.
    lib_ads_utils::Utils utils;
    auto adapter = lib_ads_adapter::factory_of("zorbil")({&utils, nullptr});
    adapter->init(Json{{"pid", "11"}});
    size_t before = answers().size();
    adapter->load_interstitial(Json{{"pid", "11"}});
    for (int i = 0; i < 100 && answers().size() == before; ++i) h->wait(50);
    adapter->show_interstitial(Json{{"pid", "11"}});
    ASSERT_TRUE(static_cast<lib_ads_zorbil::Zorbil*>(adapter.get())->interstitial()->view());
    // This press comes right after the view opened. The view takes it without closing, so neither
    // the view nor the scene behind it changes.
    h->key("back");
    h->wait(600);
    EXPECT_EQ(platform::composer::getSceneName(), "game") << "the view holds the back key";
    // With the 600 ms before, the view has now been open for about 1.1 s, so the next press closes
    // it.
    h->wait(500);
    h->key("back");
    h->wait(100);
    EXPECT_FALSE(static_cast<lib_ads_zorbil::Zorbil*>(adapter.get())->interstitial()->view());
    EXPECT_EQ(platform::composer::getSceneName(), "game") << "the key that closed the view went no further";
    // With the view gone the same key leaves the game scene for the menu, which shows that the
    // app-wide handler was only suspended.
    h->key("back");
    h->wait(600);
    EXPECT_EQ(platform::composer::getSceneName(), "menu") << "the app-wide back key again";
}

}  // namespace
