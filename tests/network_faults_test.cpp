// Every way a server answer can go wrong, on every endpoint the game asks, through the loopback fake server
// and the real game, with the platform's timeout and answer limit lowered so that the table runs in
// seconds: the game plays on, nothing stored is lost, a failed download leaves nothing, and the next start
// asks again where the game's rules say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/composer.hpp"
#include "platform/native_components.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/monkey.hpp"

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

std::vector<Fault> faults(const std::string& good_body) {
    fake::Route cut{200, good_body, "application/json"};
    cut.cut_after = static_cast<long>(good_body.size() / 2);
    fake::Route slow{200, good_body, "application/json"};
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
        {"PartialContent", {206, good_body.substr(0, good_body.size() / 2), "application/json"}, false},
        {"NotModified", {304, "", "application/json"}, false},
        {"WrongContentType", {200, "\x89PNG\r\n\x1a\n", "image/png"}, false},
    };
}

// One endpoint: where it is, what is stored before, how the player makes the game ask, and which files
// a failed answer must leave as they were.
struct Endpoint {
    const char* name;
    const char* path;
    std::string good_body;
    std::vector<std::string> args;  // the settings that point the game at the loopback server
    std::vector<std::pair<std::string, std::string>> stored;
    // Whether the game will ask again at its next start, read from what it stored; and whether it should
    // after this fault.
    std::function<bool()> asks_again;
    std::function<bool(const Fault&)> should_ask_again;
};

const std::string kSettingsDoc =
    R"({"a": "tavrello", "uh": "6", "h": "step_2", "s": {"play": [{"p": "admob", "pid": "u/1", "sid": "a~1",)"
    R"( "pr": 1, "ty": "interstitial", "v": "12"}]}})";

std::optional<Json> data_file() {
    return platform::storage::read_json("lib_ads_data.json", platform::Dir::Documents);
}

std::vector<Endpoint> endpoints() {
    return {
        {"AdSettings",
         "/ads/get_settings_v3.php",
         kSettingsDoc,
         {"--set", "ads_settings_host=ads.example", "--set", "network_mode=http://"},
         {{"lib_ads_settings.json",
           R"({"a": "tavrello", "uh": "6", "h": "step_3", "s": {"play": [{"p": "admob", "pid": "u/2",)"
           R"( "sid": "a~2", "pr": 1, "ty": "interstitial", "v": "9"}]}})"},
          {"lib_ads_data.json", R"({"last_update": 1000})"}},
         // The schedule's stamp moves only with an answer: a stamp left as it was means the next start is
         // due to ask. A transport error leaves it; any answer from the server counts as a download.
         [] {
             auto data = data_file();
             return data && data->value("last_update", Json()) == Json(1000);
         },
         [](const Fault& f) { return f.transport; }},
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
        for (const Fault& f : faults(e.good_body)) out.push_back({e, f});
    return out;
}

std::optional<std::string> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NetworkFaults : public testing::TestWithParam<Row> {};

TEST_P(NetworkFaults, TheGamePlaysOnKeepsWhatWasStoredAndAsksAgainWhereItShould) {
    const Endpoint& ep = GetParam().endpoint;
    const Fault& fault = GetParam().fault;
    fake::FakeServer server;
    int port = server.port();
    if (std::string(fault.name) == "Refused") {
        port = 1;  // nothing listens there: the connection is refused at once
    } else {
        server.route(ep.path, fault.route);
    }
    std::vector<std::string> args = ep.args;
    for (const char* host : {"ads.example"}) {
        args.push_back("--connect-to");
        args.push_back(std::string(host) + "=127.0.0.1:" + std::to_string(port));
    }
    harness::Options o = harness::app(args);
    o.start = [&] {
        platform::native::withdraw("zorbil.nativeutils");
        platform::network::settings().timeout_ms = kTimeoutMs;
        platform::network::settings().max_answer_bytes = kAnswerLimit;
        for (const auto& [name, text] : ep.stored)
            platform::storage::write(name, platform::Dir::Documents, text);
        root::start_game();
    };
    harness::Harness h(o);
    h.wait(5100);
    h.wait(3 * kTimeoutMs + 900);
    // The game plays on: the title scene takes Play.
    h.tap_image("menu/button_start.png");
    h.wait(1500);
    EXPECT_EQ(platform::composer::getSceneName(), "game");
    EXPECT_TRUE(h.events("error").empty()) << h.events("error")[0].dump();
    // The answer came, or failed, once.
    EXPECT_FALSE(h.events("http_done").empty());
    // Stored files stay as they were (the schedule's own stamp aside), and nothing half-fetched is left.
    for (const auto& [name, text] : ep.stored) {
        if (name == "lib_ads_data.json") continue;
        EXPECT_EQ(read_bytes(h.documents() / name), text) << name;
    }
    EXPECT_EQ(monkey::check_documents(h.documents()), "");
    EXPECT_EQ(ep.asks_again(), ep.should_ask_again(fault));
}

INSTANTIATE_TEST_SUITE_P(Endpoints, NetworkFaults, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.endpoint.name) + "_" + info.param.fault.name;
                         });

}  // namespace
