// Every way a server answer can go wrong, on every endpoint the game asks, through the loopback fake server
// and the real game, with the platform's timeout and answer limit lowered so that the table runs in
// seconds: the game plays on, nothing stored is lost, a failed download leaves nothing, and the next start
// asks again where the game's rules say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/composer.hpp"
#include "platform/native_components.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "publisher/more_games.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/monkey.hpp"
#include "support/promo_run.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using platform::Json;

constexpr long kTimeoutMs = 200;
constexpr size_t kAnswerLimit = 64 * 1024;

// One way an answer goes wrong. `transport` faults end as transport errors in the platform; the others
// are answers the game must judge by their status and body.
struct Fault {
    const char* name;
    fake::Route route;
    bool transport;
};

// `good_type` is the content type of a good answer: a picture's faults send JSON, the others a picture.
std::vector<Fault> faults(const std::string& good_body, const std::string& good_type) {
    fake::Route cut{200, good_body, good_type};
    cut.cut_after = static_cast<long>(good_body.size() / 2);
    fake::Route slow{200, good_body, good_type};
    slow.delay_ms = 3 * kTimeoutMs;
    fake::Route dropped;
    dropped.drop = true;
    fake::Route over{200, "[" + std::string(kAnswerLimit + 10, ' ') + "]", "application/json"};
    fake::Route redirect{302, "", "text/plain", {{"Location", "file:///etc/passwd"}}};
    return {
        {"Refused", {}, true},
        {"Dropped", dropped, true},
        {"CutShort", cut, true},
        {"SlowerThanTheTimeout", slow, true},
        {"OverTheAnswerLimit", over, true},
        {"RedirectToAnotherScheme", redirect, true},
        {"NotJson", {200, "<html>Service Unavailable</html>", "text/html"}, false},
        {"JsonOfAnotherShape", {200, R"([{"s": 1}, "x"])", "application/json"}, false},
        {"NotFound", {404, "<html>Not Found</html>", "text/html"}, false},
        {"ServerError", {500, R"({"error": "internal"})", "application/json"}, false},
        {"PartialContent", {206, good_body.substr(0, good_body.size() / 2), good_type}, false},
        {"NotModified", {304, "", good_type}, false},
        {"WrongContentType",
         good_type == "image/png" ? fake::Route{200, good_body, "text/html"}
                                  : fake::Route{200, "\x89PNG\r\n\x1a\n", "image/png"},
         false},
    };
}

// The loopback server stands for every host; each host name is sent there (or, refused, to a closed port).
constexpr const char* kAdsHost = "ads.example";
constexpr const char* kHouseHost = "house.example";
constexpr const char* kImageHost = "img.example";
constexpr const char* kGamesHost = "games.example";
constexpr const char* kConsentHost = "consent.example";
constexpr const char* kIconHost = "icons.example";
constexpr const char* kHosts[] = {kAdsHost, kHouseHost, kImageHost, kGamesHost, kConsentHost, kIconHost};

constexpr const char* kSettingsPath = "/ads/get_settings_v3.php";
constexpr const char* kHousePath = "/zorbil_xp.php";
constexpr const char* kConsentPath = "/get_gdpr_config.php";
constexpr const char* kListV2Path = "/cooking_games/crosspromo.php";
constexpr const char* kListV1Path = "/cooking_games/list.php";

using Serve = std::function<void(fake::FakeServer&, const fake::Route& fault)>;

// One endpoint: its host, a good answer, what is stored before, how the game is set up to ask it, and what
// a failed answer must leave as it was.
struct Endpoint {
    const char* name;
    // The host refused for the "Refused" row; null where the endpoint shares its host with the requests
    // that lead to it, so that refusing it would refuse those instead.
    const char* host;
    // Whether a request's URL is this endpoint's.
    std::function<bool(const std::string& url)> asked;
    std::string good_body;
    std::string good_type;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> stored;
    // Stored files the endpoint's own schedule may rewrite after any answer.
    std::vector<std::string> rewritten;
    // Lays the other endpoints' good answers and this endpoint's answer (`fault`).
    Serve serve;
    // Whether the documents directory holds anything of a failed download.
    std::function<bool(const fs::path& documents)> left_behind;
    // Whether the game will ask again at its next start, read from what it stored; and whether it should
    // after this fault.
    std::function<bool(const fs::path& documents)> asks_again;
    std::function<bool(const Fault&)> should_ask_again;
    // Over HTTPS with a test authority (a host the game asks only that way).
    bool https = false;
    // What a host does once the game started, to make it ask; nothing for the title scene's own requests.
    std::function<void(harness::Harness&)> open{};
};

// A URL that holds `text` and none of `without`.
std::function<bool(const std::string&)> holds(std::string text, std::vector<std::string> without = {}) {
    return [=](const std::string& url) {
        if (url.find(text) == std::string::npos) return false;
        for (const std::string& w : without)
            if (url.find(w) != std::string::npos) return false;
        return true;
    };
}

bool always(const Fault&) {
    return true;
}
bool on_transport_errors(const Fault& f) {
    return f.transport;
}
bool nothing_left(const fs::path&) {
    return false;
}

const std::string kSettingsDoc =
    R"({"a": "tavrello", "uh": "6", "h": "step_2", "s": {"play": [{"p": "admob", "pid": "u/1", "sid": "a~1",)"
    R"( "pr": 1, "ty": "interstitial", "v": "12"}]}})";

std::optional<Json> data_file() {
    return platform::storage::read_json("lib_ads_data.json", platform::Dir::Documents);
}

std::optional<std::string> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool any_file(const fs::path& dir, const std::string& prefix, const std::string& ending) {
    if (!fs::is_directory(dir)) return false;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

std::string png() {
    return promo::resource_bytes("cross_v2/v2_donut_dash-hd.png");
}

// ---- the house ads ------------------------------------------------------------------------------------

// The downloaded ad settings hold one house-ads entry, preloaded a second after start.
const std::string kHouseSettingsDoc =
    R"({"a": "tavrello", "uh": "6", "h": "step_2", "s": {"play": [{"p": "zorbil", "pid": "11", "pr": 1,)"
    R"( "ty": "interstitial", "v": "12"}]}})";

std::string creative_body() {
    std::string images = std::string(kImageHost) + "/img/";
    return Json{{"success", true},
                {"request_id", "r-7"},
                {"assets",
                 {{"template", "tpl/full_v1"},
                  {"tpl_version", 3},
                  {"assets", {{"close", images + "close.png"}, {"bg", images + "bg.png"}}},
                  {"url", "https://store.example/app"},
                  {"sku", "com.zorbil.other"}}}}
        .dump();
}

Json house_layout() {
    return Json{{"items",
                 {{{"asset", "bg"}, {"z", 0}, {"touch_id", "block"}},
                  {{"asset", "close"}, {"w", 40}, {"h", 40}, {"touch_id", "close"}}}}};
}

std::string template_body() {
    return Json{{"success", true}, {"template", {{"version", 3}, {"layout", house_layout()}}}}.dump();
}

// A template kept from an earlier run, older than the creative asks for.
const std::string kOldTemplate = Json{{"version", 1}, {"layout", house_layout()}}.dump();

enum class HousePart { Creative, Template, Images, Report, Referrer };

// The house-ads script answers by what the query asks; the images by path. One part answers `fault`.
Serve house_server(HousePart part) {
    return [part](fake::FakeServer& server, const fake::Route& fault) {
        server.route(kSettingsPath, {200, kHouseSettingsDoc, "application/json"});
        auto pick = [part, fault](HousePart p, fake::Route good) { return part == p ? fault : good; };
        server.respond(kHousePath, [pick](const fake::LoggedRequest& r) {
            if (r.query.rfind("ref=", 0) == 0)
                return pick(HousePart::Referrer, {200, R"({"success": true})", "application/json"});
            if (r.query.find("&cn=") != std::string::npos)
                return pick(HousePart::Report, {200, "{}", "application/json"});
            if (r.query.find("&tpl=") != std::string::npos)
                return pick(HousePart::Template, {200, template_body(), "application/json"});
            return pick(HousePart::Creative, {200, creative_body(), "text/html"});
        });
        for (const char* name : {"/img/close.png", "/img/bg.png", "/img/close-hd.png", "/img/bg-hd.png"})
            server.route(name, pick(HousePart::Images, {200, png(), "image/png"}));
    };
}

const std::vector<std::string> kHouseArgs = {"--set-json", "preload_time_interstitial=1"};

bool template_cached(const fs::path& docs) {
    auto tpl = read_bytes(docs / "xpcache" / "full_v1");
    return tpl && tpl != kOldTemplate;
}
bool images_cached(const fs::path& docs) {
    return any_file(docs / "xpcache", "", ".png");
}

// ---- the publisher's services -------------------------------------------------------------------------

std::string game_list(const std::string& id) {
    std::string icons = std::string(kGamesHost) + "/icons/";
    Json game = {{"app_id", id},
                 {"app_name", "Game " + id},
                 {"url_store", "play.google.com/store/apps/details?id=com.other." + id},
                 {"url_icon", icons + id + ".png"},
                 {"url_icon_hd", icons + id + "-hd.png"},
                 {"url_icon_xhd", icons + id + "-xhd.png"}};
    return Json{{"version", 7}, {"rotate_time", 10}, {"games", Json::array({game})}}.dump();
}

// Every picture path a game's record can lead to under a folder.
std::vector<std::string> picture_paths(const std::string& folder, const std::string& id) {
    return {folder + id + ".png", folder + id + "-hd.png", folder + id + "-xhd.png"};
}

Serve list_server(const char* list_path, const std::string& picture_folder, bool list_fails) {
    return [=](fake::FakeServer& server, const fake::Route& fault) {
        server.route(list_path, list_fails ? fault : fake::Route{200, game_list("zz"), "application/json"});
        for (const std::string& path : picture_paths(picture_folder, "zz"))
            server.route(path, list_fails ? fake::Route{200, png(), "image/png"} : fault);
    };
}

const char* kStoredListV2 = R"([{"app_id": "kept", "url_icon": "games.example/icons/kept.png"}])";
const char* kStoredVersionV2 = R"({"version": 3, "last_update": 0, "rotate_time": 10})";
const char* kStoredListV1 = "1:app_id<=>kept~1:url_icon<=>games.example/icons/kept.png~";
const char* kStoredVersionV1 = "version<=>3~last_update<=>0~";

// The list's schedule moves only with a list: a version file still dated 0 means the next start asks.
std::function<bool(const fs::path&)> version_dated_zero(const char* file, bool key_value) {
    return [=](const fs::path& docs) {
        auto text = read_bytes(docs / file);
        if (!text) return true;
        if (key_value) return text->find("last_update<=>0~") != std::string::npos;
        auto doc = platform::storage::decode(*text);
        return doc && doc->is_object() && doc->value("last_update", Json()) == Json(0);
    };
}

Serve consent_server(bool config_fails) {
    return [=](fake::FakeServer& server, const fake::Route& fault) {
        server.respond(kConsentPath, [=](const fake::LoggedRequest& r) {
            bool report = r.query.find("&action=") != std::string::npos;
            if (report) return config_fails ? fake::Route{200, "{}", "application/json"} : fault;
            return config_fails ? fault : fake::Route{200, R"({"t": "Hello", "n": 1})", "application/json"};
        });
    };
}

bool not_seen(const fs::path& docs) {
    return !fs::exists(docs / "gdpr_notice.json");
}

// The present pop-up: opened by its host after start, it polls for its icons for ten seconds and closes
// with an "Error" alert when they do not all come.
Serve present_server(bool list_fails) {
    return [=](fake::FakeServer& server, const fake::Route& fault) {
        Json game = {{"app_id", "zz"},
                     {"app_name", "Game zz"},
                     {"url_store", "store.example/app?id=zz"},
                     {"url_icon", std::string(kIconHost) + "/icons/zz.png"}};
        std::string list = Json{{"version", 7}, {"games", Json::array({game})}}.dump();
        server.route(kListV1Path, list_fails ? fault : fake::Route{200, list, "application/json"});
        server.route("/icons/zz.png", list_fails ? fake::Route{200, png(), "image/png"} : fault);
    };
}

void open_present(harness::Harness& h) {
    ASSERT_TRUE(more_games::generateMoreGamesMenu(""));
    for (int i = 0; i < 110; ++i) h.wait(100);
    if (!h.events("alert").empty()) h.alert(1);
    h.wait(500);
}

const char* kStoredPresentList = "1:app_id<=>kept~1:url_icon<=>icons.example/icons/kept.png~";

std::vector<Endpoint> endpoints() {
    const std::string creative = creative_body(), tpl = template_body(), picture = png();
    return {
        {"AdSettings",
         kAdsHost,
         holds(kSettingsPath),
         kSettingsDoc,
         "application/json",
         {},
         {{"lib_ads_settings.json",
           R"({"a": "tavrello", "uh": "6", "h": "step_3", "s": {"play": [{"p": "admob", "pid": "u/2",)"
           R"( "sid": "a~2", "pr": 1, "ty": "interstitial", "v": "9"}]}})"},
          {"lib_ads_data.json", R"({"last_update": 1000})"}},
         {"lib_ads_data.json"},
         [](fake::FakeServer& server, const fake::Route& fault) { server.route(kSettingsPath, fault); },
         nothing_left,
         // The schedule's stamp moves only with an answer: a stamp left as it was means the next start is
         // due to ask. A transport error leaves it; any answer from the server counts as a download.
         [](const fs::path&) {
             auto data = data_file();
             return data && data->value("last_update", Json()) == Json(1000);
         },
         on_transport_errors},
        // The creative is asked at every load: a failed one caches nothing.
        {"HouseAdCreative",
         nullptr,
         holds("/zorbil_xp.php?o=", {"&tpl=", "&cn="}),
         creative,
         "text/html",
         kHouseArgs,
         {},
         {},
         house_server(HousePart::Creative),
         [](const fs::path& docs) { return template_cached(docs) || images_cached(docs); },
         [](const fs::path& docs) { return !template_cached(docs); },
         always},
        // A failed template leaves the older one kept as it was, and the next load asks again.
        {"HouseAdTemplate",
         nullptr,
         holds("&tpl="),
         tpl,
         "application/json",
         kHouseArgs,
         {{"xpcache/full_v1", kOldTemplate}},
         {},
         house_server(HousePart::Template),
         images_cached,
         [](const fs::path& docs) { return !template_cached(docs); },
         always},
        // Only a whole PNG answered 200 is kept; anything else is removed, and fetched again next time.
        {"HouseAdImages",
         kImageHost,
         holds("/img/"),
         picture,
         "image/png",
         kHouseArgs,
         {},
         {},
         house_server(HousePart::Images),
         images_cached,
         [](const fs::path& docs) { return !images_cached(docs); },
         always},
        // A report's answer is not read: a failed one loses nothing of the cached creative.
        {"HouseAdReport",
         nullptr,
         holds("&cn="),
         "{}",
         "application/json",
         kHouseArgs,
         {},
         {},
         house_server(HousePart::Report),
         nothing_left,
         [](const fs::path& docs) { return template_cached(docs) && images_cached(docs); },
         always},
        // The referrer is marked checked only by a successful answer.
        {"HouseAdReferrer",
         nullptr,
         holds("?ref=ref"),
         R"({"success": true})",
         "application/json",
         kHouseArgs,
         {},
         {},
         house_server(HousePart::Referrer),
         nothing_left,
         [](const fs::path& docs) { return !fs::exists(docs / "lab_ref.json"); },
         always},
        {"GameListV2",
         kGamesHost,
         holds(kListV2Path),
         game_list("zz"),
         "application/json",
         {"--set", "targetPlatform=play"},
         {{"crosspromo.json", kStoredListV2}, {"crosspromo_version.json", kStoredVersionV2}},
         {},
         list_server(kListV2Path, "/crosspromo/v2_", true),
         nothing_left,
         version_dated_zero("crosspromo_version.json", false),
         always},
        // A picture that did not come leaves no file, and the next start asks for the list again. Pictures
        // share the list's host: no row refuses them alone.
        {"GamePicturesV2",
         nullptr,
         holds("/crosspromo/v2_zz"),
         picture,
         "image/png",
         {"--set", "targetPlatform=play"},
         {},
         {},
         list_server(kListV2Path, "/crosspromo/v2_", false),
         [](const fs::path& docs) { return any_file(docs, "v2_", ""); },
         [](const fs::path& docs) { return !any_file(docs, "v2_", ""); },
         always},
        {"GameListV1",
         kGamesHost,
         holds(kListV1Path),
         game_list("zz"),
         "application/json",
         {"--set", "targetPlatform=amazon"},
         {{"crossPromo.data", kStoredListV1}, {"crossPromoVersion.data", kStoredVersionV1}},
         {},
         list_server(kListV1Path, "/new_icons/", true),
         nothing_left,
         version_dated_zero("crossPromoVersion.data", true),
         always},
        // Likewise for the icon strip's icons.
        {"GameIconsV1",
         nullptr,
         holds("/new_icons/zz"),
         picture,
         "image/png",
         {"--set", "targetPlatform=amazon"},
         {},
         {},
         list_server(kListV1Path, "/new_icons/", false),
         [](const fs::path& docs) { return any_file(docs, "zz", ".png"); },
         [](const fs::path& docs) { return !any_file(docs, "zz", ".png"); },
         always},
        // Without an answer that says what to show the notice is not marked seen: the next start asks.
        {"ConsentConfiguration",
         kConsentHost,
         holds(kConsentPath, {"&action="}),
         R"({"t": "Hello", "n": 1})",
         "application/json",
         {},
         {},
         {},
         consent_server(true),
         nothing_left,
         not_seen,
         always},
        // The notice counts as seen once its "open" report reached the host, whatever the host answered.
        {"ConsentReports",
         nullptr,
         holds("&action=open"),
         "{}",
         "application/json",
         {},
         {},
         {},
         consent_server(false),
         nothing_left,
         not_seen,
         on_transport_errors},
        // A failed list keeps the stored one; the opening marked the version 0, so the next asks for it
        // whole.
        {"PresentList",
         kGamesHost,
         holds(std::string("https://") + kGamesHost + kListV1Path),
         "{}",
         "application/json",
         {},
         {{more_games::kGamesFile, kStoredPresentList}},
         {more_games::kVersionFile},
         present_server(true),
         [](const fs::path& docs) { return any_file(docs, "zz", ""); },
         [](const fs::path& docs) {
             return read_bytes(docs / more_games::kVersionFile).value_or("").find("version<=>0~") !=
                    std::string::npos;
         },
         always,
         true,
         open_present},
        // An icon that did not come leaves no file, and the next opening fetches it again.
        {"PresentIcons",
         kIconHost,
         holds("/icons/zz.png"),
         picture,
         "image/png",
         {},
         {},
         {},
         present_server(false),
         [](const fs::path& docs) { return any_file(docs, "zz", ""); },
         [](const fs::path& docs) { return !any_file(docs, "zz", ""); },
         always,
         true,
         open_present},
    };
}

struct Row {
    Endpoint endpoint;
    Fault fault;
};
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.endpoint.name << " " << r.fault.name;
}

std::vector<Row> rows() {
    std::vector<Row> out;
    for (const Endpoint& e : endpoints())
        for (const Fault& f : faults(e.good_body, e.good_type))
            if (e.host || std::string(f.name) != "Refused") out.push_back({e, f});
    return out;
}

std::vector<std::string> service_args() {
    std::vector<std::string> args = {"--set", std::string("ads_settings_host=") + kAdsHost,
                                     "--set", std::string("house_ads_host=") + kHouseHost,
                                     "--set", std::string("games_host=") + kGamesHost,
                                     "--set", std::string("consent_host=") + kConsentHost,
                                     "--set", "network_mode=http://",
                                     "--set", "parental_gate=false"};
    return args;
}

class NetworkFaults : public testing::TestWithParam<Row> {};

TEST_P(NetworkFaults, TheGamePlaysOnKeepsWhatWasStoredAndAsksAgainWhereItShould) {
    const Endpoint& ep = GetParam().endpoint;
    const Fault& fault = GetParam().fault;
    std::unique_ptr<harness::TempDir> pki;
    std::unique_ptr<fake::TestCertificates> certificates;
    if (ep.https) {
        pki = std::make_unique<harness::TempDir>("tavrello-faults-pki");
        certificates = std::make_unique<fake::TestCertificates>(
            pki->path().string(), std::vector<std::string>(std::begin(kHosts), std::end(kHosts)));
    }
    fake::FakeServer server(ep.https ? fake::FakeServer::Scheme::Https : fake::FakeServer::Scheme::Http,
                            certificates.get());
    const bool refused = std::string(fault.name) == "Refused";
    // Refused: the endpoint's host goes to a port nothing listens on, and the others answer well.
    ep.serve(server, refused ? fake::Route{200, ep.good_body, ep.good_type} : fault.route);
    std::vector<std::string> args = service_args();
    args.insert(args.end(), ep.args.begin(), ep.args.end());
    for (const char* host : kHosts) {
        int port = refused && ep.host && std::string(host) == ep.host ? fake::FakeServer::closed_port()
                                                                      : server.port();
        args.push_back("--connect-to");
        args.push_back(std::string(host) + "=127.0.0.1:" + std::to_string(port));
    }
    platform::Device device;
    device.epoch = 1'800'000'000;
    harness::Options o = harness::app(args, device);
    o.start = [&] {
        if (certificates) platform::network::settings().ca_file = certificates->ca_file;
        platform::native::withdraw("zorbil.nativeutils");
        platform::network::settings().timeout_ms = kTimeoutMs;
        platform::network::settings().max_answer_bytes = kAnswerLimit;
        for (const auto& [name, text] : ep.stored) {
            if (fs::path(name).has_parent_path())
                platform::storage::make_directory(fs::path(name).parent_path().string(),
                                                  platform::Dir::Documents);
            platform::storage::write(name, platform::Dir::Documents, text);
        }
        root::start_game();
    };
    harness::Harness h(o);
    // Short steps let each answer in flight arrive before the clock moves on.
    for (int i = 0; i < 80; ++i) h.wait(100);
    if (ep.open) ep.open(h);
    // The game plays on: the title scene takes Play.
    h.tap_image("menu/button_start.png");
    h.wait(1500);
    EXPECT_EQ(platform::composer::getSceneName(), "game");
    EXPECT_TRUE(h.events("error").empty()) << h.events("error")[0].dump();
    // The game asked the endpoint.
    const std::vector<Json> requests = h.events("http");
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [&](const Json& e) { return ep.asked(e.value("url", std::string())); }));
    // Stored files stay as they were (the schedule's own aside), and nothing half-fetched is left.
    for (const auto& [name, text] : ep.stored) {
        if (std::find(ep.rewritten.begin(), ep.rewritten.end(), name) != ep.rewritten.end()) continue;
        EXPECT_EQ(read_bytes(h.documents() / name), text) << name;
    }
    EXPECT_FALSE(ep.left_behind(h.documents()));
    EXPECT_EQ(monkey::check_documents(h.documents()), "");
    EXPECT_EQ(ep.asks_again(h.documents()), ep.should_ask_again(fault));
}

INSTANTIATE_TEST_SUITE_P(Endpoints, NetworkFaults, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.endpoint.name) + "_" + info.param.fault.name;
                         });

}  // namespace
