// The --natives file as the program and the harness take it: its faults stop the run before start-up, and
// a sound file plans the run's components. The harness also takes --connect-to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/native_components.hpp"
#include "platform/natives_file.hpp"
#include "platform/network.hpp"
#include "support/fake_server.hpp"
#include "support/harness.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace native = platform::native;
using platform::Json;

namespace {

// Writes small natives files into temporary directories and checks what comes of them in two ways.
// The first two tests run the whole program on a file and judge it by its exit status, its output
// and the files it leaves; the third builds a harness inside the test process and asks the native
// layer directly. The last two cover address mappings, once end to end against a TLS server and
// once as a plain text conversion. In the tests that use a harness, it is built before any native
// or network call is made.
TEST(NativesFile, EachFaultStopsTheRunBeforeStartUpWithAMessageNamingIt) {
    // The part of a key before a colon picks the operation and the rest only qualifies it, so
    // "fly:banner" is reported as "fly". Under "zorbilLib" the separator is a dot: "Admob.fly" is
    // the operation "fly" in the entry "Admob", while "Admob:isLoaded" is looked up whole as an
    // entry and not found.
    struct Case {
        const char* file;  // the file's text; null for no file at all
        const char* message;
    } cases[] = {
        {nullptr, "cannot read the natives file natives.json"},
        {"{\"zorbil.lib_ads.admob\": {", "the natives file natives.json is not JSON"},
        {"[{\"zorbil.lib_ads.admob\": {}}]", "natives.json: not a JSON object"},
        {"{\"zorbil.lib_ads.nowhere\": {}}", "unknown component \"zorbil.lib_ads.nowhere\""},
        {"{\"zorbil.lib_ads.admob\": true}",
         "\"zorbil.lib_ads.admob\" is false or an object of plans, not true"},
        {"{\"zorbil.lib_ads.admob\": {\"fly\": {}}}", "\"zorbil.lib_ads.admob\" has no operation \"fly\""},
        {"{\"zorbil.lib_ads.admob\": {\"fly:banner\": {}}}",
         "\"zorbil.lib_ads.admob\" has no operation \"fly\""},
        {"{\"zorbil.lib_ads.admob\": {\"isLoaded\": {}}}", "has no operation \"isLoaded\""},
        {"{\"zorbilLib\": {\"Vungle\": {}}}", "\"zorbilLib\" has no entry \"Vungle\""},
        {"{\"zorbilLib\": {\"Admob.fly\": {}}}", "has no operation \"fly\" in its entry \"Admob\""},
        {"{\"zorbilLib\": {\"Admob:isLoaded\": {}}}", "has no entry \"Admob:isLoaded\""},
        {"{\"zorbil.lib_ads.admob\": {\"init\": {\"retrun\": true}}}", "a plan has the key \"retrun\""},
        {"{\"zorbil.lib_ads.admob\": {\"init\": 5}}", "a plan is an object or a list of objects, not 5"},
        {"{\"zorbil.lib_ads.admob\": {\"init\": [{}, \"again\"]}}",
         "a plan is an object or a list of objects"},
        {"{\"zorbil.lib_ads.admob\": {\"init\": []}}", "a plan list holds at least one plan"},
        {"{\"zorbil.lib_ads.admob\": {\"init\": {\"events\": {\"after\": 0}}}}", "\"events\" is a list"},
        {"{\"zorbil.lib_ads.admob\": {\"init\": {\"events\": [{\"after\": 1, \"evnt\": {}}]}}}",
         "an event has the key \"evnt\""},
        {"{\"zorbil.lib_ads.admob\": {\"init\": {\"events\": [{\"after\": -1, \"event\": {}}]}}}",
         "\"after\" is a number of milliseconds"},
        {"{\"zorbil.lib_ads.admob\": {\"init\": {\"events\": [{\"after\": 0, \"event\": \"loaded\"}]}}}",
         "an event needs an \"event\" object"},
        {"{\"zorbil.lib_ads.admob\": {\"init\": {\"events\": [5]}}}", "an event is an object"},
        {"{\"appodeal\": {\"isLoaded:banner\": null}}", "only a whole operation can be left out"},
        {"{\"zorbilLib\": {\"Admob.isLoaded\": null}}", "only a whole entry can be left out"},
        {"{\"zorbil.nativeutils\": {\"get_random_UUID\": {\"events\": [{\"event\": {}}]}}}",
         "sends no native events"},
        {"{\"zorbilLib\": {\"Packages\": {\"events\": [{\"event\": {}}]}}}", "sends no native events"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // A new directory for each row keeps the trace of one run from being taken for that of the
        // next, and leaves the first row without a natives.json.
        harness::TempDir dir{"tavrello-natives"};
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // program opens it.
        if (c.file) std::ofstream(dir / "natives.json") << c.file;
        std::ofstream(dir / "s.script") << "wait 10\n";
        harness::Outcome r =
            harness::run_program({"--headless", "--documents", "docs", "--trace", "trace.jsonl", "--natives",
                                  "natives.json", "--script", "s.script"},
                                 {.dir = dir.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // The arguments ask for a trace, so its absence shows, beyond the exit status, that the
        // fault was found before anything was recorded.
        EXPECT_FALSE(fs::exists(dir / "trace.jsonl")) << "the run never started";
        EXPECT_FALSE(fs::exists(dir / "docs" / "session.dat"));
    }
}

TEST(NativesFile, ASoundFileLetsTheRunPlayOn) {
    harness::TempDir dir{"tavrello-natives"};
    // Several forms here lie next to ones refused above. "show_banner": null leaves out a whole
    // operation, where "isLoaded:banner": null is refused, and "Fyber": null leaves out a whole
    // entry. A list may hold an empty plan, although the list itself may not be empty.
    std::ofstream(dir / "natives.json") << R"({
        "zorbil.lib_ads.admob": {"load_interstitial": {"events": [{"after": 300, "event":
            {"type": "interstitial", "status": "loaded"}}]}, "show_banner": null},
        "zorbil.lib_ads.vungle": false,
        "zorbilLib": {"Admob.isLoaded": {"reply": true}, "Packages": {"return": "com.a;"}, "Fyber": null},
        "appodeal": {"isLoaded:banner": [{"return": true}, {}], "init": {}},
        "zorbil.nativeutils": {}})";
    std::ofstream(dir / "s.script") << "wait 100\nexpect_scene menu\n";
    harness::Outcome r = harness::run_program(
        {"--headless", "--documents", "docs", "--natives", "natives.json", "--script", "s.script"},
        {.dir = dir.path()});
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(NativesFile, TheHarnessTakesTheFileFromItsArguments) {
    harness::TempDir dir{"tavrello-natives"};
    std::ofstream(dir / "natives.json") << R"({"zorbilLib": {"Packages": {"return": "com.a;com.b;"}},
        "zorbil.lib_ads.vungle": false})";
    harness::Options options;
    // The harness runs in the test's own process and is given no working directory, so the file is
    // named by its full path.
    options.args = {"--natives", (dir / "natives.json").string()};
    harness::Harness h(options);
    EXPECT_EQ(native::planned("zorbilLib"), native::Planned::Present);
    EXPECT_EQ(native::planned("zorbil.lib_ads.vungle"), native::Planned::Absent);
    EXPECT_EQ(native::planned("zorbil.lib_ads.admob"), native::Planned::Unnamed);
    // A component set to false is withheld and comes back null. One the file does not mention is
    // still handed out, so leaving a name out is not the same as false.
    EXPECT_EQ(native::require_component("zorbil.lib_ads.vungle"), nullptr);
    EXPECT_NE(native::require_component("zorbil.lib_ads.admob"), nullptr);
    EXPECT_EQ(native::call(native::require_component("zorbilLib"), "Packages", {"get"}),
              Json("com.a;com.b;"));
}

TEST(ConnectTo, TheHarnessSendsAHostToTheAddressGivenAndTlsStillChecksTheHostsName) {
    harness::TempDir dir{"tavrello-connect"};
    // The certificate names the ads host but not the www host. Both are mapped to the same server
    // below, so only the name check can tell their answers apart.
    fake::TestCertificates certificates(dir.path().string(), {"ads.tavrello.test"});
    fake::FakeServer server(fake::FakeServer::Scheme::Https, &certificates);
    server.route("/ads/get_settings_v3.php", {.body = "settings"});
    std::string address = "127.0.0.1:" + std::to_string(server.port());
    harness::Options options;
    options.args = {"--connect-to", "ads.tavrello.test=" + address, "--connect-to",
                    "www.tavrello.test=" + address};
    harness::Harness h(options);
    // Requests read the settings as they start, so the authority file has to be in place before
    // the loop.
    platform::network::settings().ca_file = certificates.ca_file;

    struct Case {
        std::string url;
        bool answered;
    } cases[] = {
        {"https://ads.tavrello.test/ads/get_settings_v3.php", true},
        {"https://ads.tavrello.test:8443/ads/get_settings_v3.php", true},  // any port goes to the address
        {"https://www.tavrello.test/ads/get_settings_v3.php", false},      // not a name of the certificate
    };
    for (const Case& c : cases) {
        std::optional<platform::network::Response> got;
        platform::network::request(c.url, [&](const platform::network::Response& r) { got = r; });
        // The listener writes to a local of this pass of the loop, so the answer has to come
        // before the pass ends.
        h.wait(20);
        ASSERT_TRUE(got) << c.url;
        EXPECT_EQ(!got->isError, c.answered) << c.url << ": " << got->error;
        EXPECT_EQ(got->body, c.answered ? "settings" : "") << c.url;
    }
    // The www request fails in the TLS handshake, before any HTTP is sent, so the server logs just
    // the two ads requests.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(ConnectTo, MappingsBecomeConnectToEntriesAndBadOnesAreRefused) {
    struct Case {
        const char* mapping;
        // The empty field between the two colons is the host's port left open, so the entry holds
        // for any port. The port after the address runs from 1 to 65535, hence the refusals of 0
        // and 65536. An IPv6 address needs brackets, since in "::1:443" its end cannot be told
        // from the port.
        const char* entry;  // null: refused
    } cases[] = {
        {"ads.tavrello.test=127.0.0.1:8080", "ads.tavrello.test::127.0.0.1:8080"},
        {"www.tavrello.test=[::1]:443", "www.tavrello.test::[::1]:443"},
        {"a=localhost:1", "a::localhost:1"},
        {"ads.tavrello.test=127.0.0.1", nullptr},
        {"ads.tavrello.test=127.0.0.1:", nullptr},
        {"ads.tavrello.test=127.0.0.1:0", nullptr},
        {"ads.tavrello.test=127.0.0.1:65536", nullptr},
        {"ads.tavrello.test=127.0.0.1:80a", nullptr},
        {"ads.tavrello.test=::1:443", nullptr},
        {"=127.0.0.1:80", nullptr},
        {"ads.tavrello.test:443=127.0.0.1:80", nullptr},
        {"ads.tavrello.test=:80", nullptr},
        {"ads.tavrello.test 127.0.0.1:80", nullptr},
        {"a b=127.0.0.1:80", nullptr},
    };
    for (const Case& c : cases) {
        std::string entry;
        // The result is the error text, empty on success, and the entry comes back through the
        // second argument. After a refusal only the error is checked.
        std::string error = platform::network::connect_to_entry(c.mapping, entry);
        if (c.entry) {
            EXPECT_EQ(error, "") << c.mapping;
            EXPECT_EQ(entry, c.entry) << c.mapping;
        } else {
            EXPECT_NE(error, "") << c.mapping;
        }
    }
}

}  // namespace
