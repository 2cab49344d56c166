// HTTP through the loop against loopback servers: answers, transport errors, cancel, downloads and TLS; and
// the percent-encoding of query values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/network.hpp"
#include "support/fake_server.hpp"
#include "support/temp_dir.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sends real requests to loopback servers and checks when and how their answers reach the
// listeners. Each test starts the runtime on its own folders, and a request only collects its
// answer in the background: waiting for answers calls no listener, and the next frame delivers
// what has arrived. Tests therefore wait first and run a frame after, which the helpers do in one
// step for single requests and downloads. The trace is the second witness, with lines for starts,
// ends, cancels and file writes. The encoding test at the end needs neither runtime nor server.
class NetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The documents folder lies one level below the root, so a name starting with "../" would
        // land in the root, where the download test looks for it.
        fs::create_directories(root_ / "documents");
        fs::create_directories(root_ / "tmp");
        Config c;
        c.headless = true;
        c.documents_dir = (root_ / "documents").string();
        c.temporary_dir = (root_ / "tmp").string();
        runtime().start(c);
    }
    // The runtime is reset while the folders still exist, because the fixture's members are
    // destroyed only after this call.
    void TearDown() override { runtime().reset(); }

    // Waits for the answers in flight, then runs the one frame that delivers them.
    static void settle() {
        // A failed ASSERT leaves only this helper: the frame is skipped, but the calling test goes
        // on and meets its own checks with no answer.
        ASSERT_TRUE(network::wait_for_answers(10000));
        runtime().run_frame();
    }

    // One request, settled; fails the test unless its listener ran exactly once.
    static network::Response fetch(const std::string& url, const network::RequestParams& params = {}) {
        std::optional<network::Response> got;
        // The count catches a listener that ran twice, which the stored answer alone would hide,
        // as well as one that never ran.
        int calls = 0;
        network::request(
            url,
            [&](const network::Response& r) {
                got = r;
                calls++;
            },
            params);
        settle();
        EXPECT_EQ(calls, 1) << url;
        // Without an answer a default response is returned, so the caller's checks fail in the
        // ordinary way instead of reading an empty optional.
        return got.value_or(network::Response{});
    }

    static std::vector<Json> events(const std::string& ev) {
        std::vector<Json> out;
        for (auto& e : trace().events())
            if (e["ev"] == ev) out.push_back(e);
        return out;
    }

    // Binary mode keeps the bytes as they are for an exact comparison. A file that is missing
    // reads as an empty string.
    static std::string read_file(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    harness::TempDir root_{"tavrello-net"};
};

TEST_F(NetworkTest, AnswersAndTransportErrorsArriveTogetherInTheNextFrameWithTheirTraceLines) {
    fake::FakeServer server;
    server.route("/ok",
                 {.body = "hello", .content_type = "application/json", .headers = {{"X-Tag", "seven"}}});
    server.route("/fail", {.status = 500, .body = "boom"});
    server.route("/moved", {.status = 302, .headers = {{"Location", "/ok"}}});
    server.route("/circle", {.status = 302, .headers = {{"Location", "/circle"}}});
    server.route("/drop", {.drop = true});
    server.route("/slow", {.body = "late", .delay_ms = 8000});
    server.route("/cut", {.body = std::string(4000, 'c'), .cut_after = 1000});
    server.route("/big", {.body = std::string(3000, 'b')});
    // The /big body of 3000 bytes is over this bound. Of the redirects, /moved needs one and stays
    // inside the bound of 3, while /circle points at itself and passes it.
    network::settings().max_answer_bytes = 2000;
    network::settings().max_redirects = 3;

    // The error flag is about transport, not about the status: 404 and 500 are plain answers with
    // a body. An error keeps the status if one was received, so /big gives 200 with an error, and
    // /drop, which sent none, gives 0.
    struct Case {
        std::string url;
        long status;
        bool error;
        std::string body;
    };
    std::string refused = "http://127.0.0.1:" + std::to_string(fake::FakeServer::closed_port()) + "/ok";
    const std::vector<Case> cases = {
        {server.url("/ok?b=2&a=1"), 200, false, "hello"},
        {server.url("/missing"), 404, false, "not found"},
        {server.url("/fail"), 500, false, "boom"},
        {server.url("/moved"), 200, false, "hello"},  // a redirect is followed
        {server.url("/circle"), 302, true, ""},       // past the redirect bound
        {server.url("/drop"), 0, true, ""},
        {refused, 0, true, ""},
        {server.url("/slow"), 0, true, ""},  // past the total timeout
        {server.url("/cut"), 200, true, ""},
        {server.url("/big"), 200, true, ""},  // past the size bound
    };
    // Sized in full before the first request, because each listener writes to its own slot by
    // index. The index is captured by value, since the loop variable has moved on by the time the
    // listeners run.
    std::vector<std::optional<network::Response>> got(cases.size());
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        // A short total timeout for the slow answer only; settings are read when a request starts.
        network::settings().timeout_ms = cases[i].url == server.url("/slow") ? 250 : 10000;
        ids.push_back(
            network::request(cases[i].url, [&, i](const network::Response& r) { got[i] = r; }).id());
    }
    // Even the refused connection still counts as pending here, since no request is finished off
    // before a frame delivers it.
    EXPECT_EQ(network::pending(), static_cast<int>(cases.size()));

    ASSERT_TRUE(network::wait_for_answers(10000));
    for (auto& g : got) EXPECT_FALSE(g) << "a listener ran outside the loop";
    runtime().run_frame();
    EXPECT_EQ(network::pending(), 0);

    auto starts = events("http"), dones = events("http_done");
    ASSERT_EQ(starts.size(), cases.size());
    ASSERT_EQ(dones.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        ASSERT_TRUE(got[i]);
        const network::Response& r = *got[i];
        EXPECT_EQ(r.status, cases[i].status);
        EXPECT_EQ(r.isError, cases[i].error) << r.error;
        EXPECT_EQ(r.error.empty(), !cases[i].error);
        if (!cases[i].error) {
            EXPECT_EQ(r.body, cases[i].body);
        }
        // Start lines come in the order of the calls and can be read by index. End lines may come
        // in another order, as the requests run side by side, so they are found by id.
        EXPECT_EQ(starts[i]["url"], cases[i].url);
        EXPECT_EQ(starts[i]["id"], ids[i]);
        auto done =
            std::find_if(dones.begin(), dones.end(), [&](const Json& d) { return d["id"] == ids[i]; });
        ASSERT_NE(done, dones.end());
        EXPECT_EQ((*done)["status"], cases[i].status);
        EXPECT_EQ((*done)["error"], cases[i].error);
    }
    EXPECT_EQ(got[0]->content_type(), "application/json");
    // Header names are matched without regard to case: the server sent "X-Tag".
    EXPECT_EQ(got[0]->header("x-TAG"), "seven");
    EXPECT_NE(got[9]->error.find("larger than 2000"), std::string::npos) << got[9]->error;
    // The query has to reach the server in the order it was written, neither sorted nor encoded
    // again.
    auto log = server.requests();
    bool raw_query_kept = std::any_of(log.begin(), log.end(), [](auto& r) { return r.query == "b=2&a=1"; });
    EXPECT_TRUE(raw_query_kept);
}

TEST_F(NetworkTest, PostSendsItsBodyAndHeaders) {
    fake::FakeServer server;
    server.route("/form", {.status = 201, .body = "made"});
    network::RequestParams post{
        "POST", "a=1&b=2", {{"Content-Type", "application/x-www-form-urlencoded"}}, ""};
    auto r = fetch(server.url("/form"), post);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "made");
    auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "a=1&b=2");
    // A header that would smuggle another line is refused before anything is sent.
    network::RequestParams smuggled{"GET", "", {{"X-A", "1\r\nX-B: 2"}}, ""};
    auto refused = fetch(server.url("/form"), smuggled);
    EXPECT_TRUE(refused.isError);
    // The count is still the one from the POST. The refusal nevertheless went through the same
    // helper, so it reached its listener once, in a frame, like any other answer.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(NetworkTest, CancelledRequestsNeverCallBack) {
    fake::FakeServer server;
    server.route("/slow", {.body = "late", .delay_ms = 300});
    server.route("/ok", {.body = "hello"});
    int calls = 0;
    // Shared by the three requests that get cancelled, so one count of zero covers them all. The
    // refused request has a listener of its own.
    auto count = [&](const network::Response&) { calls++; };

    // Cancelled while in flight.
    auto in_flight = network::request(server.url("/slow"), count);
    in_flight.cancel();
    EXPECT_FALSE(in_flight.active());
    // Cancelled after its answer arrived, before the frame that would deliver it.
    auto arrived = network::request(server.url("/ok"), count);
    ASSERT_TRUE(network::wait_for_answers(10000));
    // An answer that has arrived but is not yet delivered leaves the handle active, so it can
    // still be cancelled.
    EXPECT_TRUE(arrived.active());
    arrived.cancel();
    arrived.cancel();  // harmless twice
    // Cancelled by a listener that runs before it in the same frame (a refused request fails at once, so its
    // listener comes first).
    network::Handle survivor;
    network::request(server.url("/ok"), [&](const network::Response&) { survivor.cancel(); },
                     {"GET", "", {{"Bad\nName", "1"}}, ""});
    survivor = network::request(server.url("/ok"), count);
    ASSERT_TRUE(network::wait_for_answers(10000));
    runtime().advance(500);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(network::pending(), 0);
    // One line each for the request in flight, the arrived one and the survivor. The repeated
    // cancel adds none.
    EXPECT_EQ(events("http_cancel").size(), 3u);
}

TEST_F(NetworkTest, DownloadLeavesAFileOnlyForACompleteSuccessfulAnswer) {
    fake::FakeServer server;
    std::string whole(50000, '\0');
    // The values run from 0 to 250 and repeat every 251 bytes (0, 7, 14 and so on), so a block
    // lost or shifted by a power of two changes the content. They include zero and line-end bytes.
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i * 7 % 251);
    server.route("/good", {.body = whole, .content_type = "application/octet-stream"});
    server.route("/gone", {.status = 404, .body = "no such file"});
    server.route("/cut", {.body = whole, .cut_after = 20000});
    server.route("/huge", {.body = std::string(300000, 'h')});
    server.route("/drop", {.drop = true});
    server.route("/partial", {.status = 206, .body = whole.substr(0, 20000)});
    server.route("/created", {.status = 201, .body = whole});
    server.route("/page", {.body = "<html>Sign in to the network</html>", .content_type = "text/html"});
    server.route("/picture", {.body = whole, .content_type = "image/png"});
    network::settings().max_answer_bytes = 100000;
    fs::create_directories(root_ / "documents" / "cache");

    // No file does not mean an error: 404, 206 and 201 are valid answers, but only a 200 is kept.
    // A non-empty keep_type must also begin the content type, so "image/" lets image/png through
    // and turns text/html away, again without an error.
    struct Case {
        std::string path;
        bool file_made;
        bool error;
        std::string keep_type = "";
    };
    const std::vector<Case> cases = {
        {"/good", true, false},
        {"/gone", false, false},
        {"/cut", false, true},
        {"/huge", false, true},
        {"/drop", false, true},
        {"/partial", false, false},
        {"/created", false, false},
        {"/page", false, false, "image/"},
        {"/picture", true, false, "image/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        fs::path target = root_ / "documents" / "cache" / "item.bin";
        { std::ofstream(target) << "old"; }
        std::optional<network::Response> got;
        network::download(server.url(c.path), "cache/item.bin", Dir::Documents,
                          [&](const network::Response& r) { got = r; }, {"GET", "", {}, c.keep_type});
        settle();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->isError, c.error) << got->error;
        // The file starts out as "old" in each case. A download that is not kept must leave those
        // three bytes alone, and one that is kept must replace them entirely.
        EXPECT_EQ(read_file(target), c.file_made ? whole : "old");
        EXPECT_EQ(got->file, c.file_made ? target.string() : "");
        EXPECT_TRUE(got->body.empty());
        // Nothing is left beside the file: no temporary name survives.
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator{}), 1);
    }
    // The two are /good and /picture; an answer that is not kept writes no such line.
    EXPECT_EQ(events("file_write").size(), 2u);

    // A name that would leave its directory, or a folder that is not there, fails without touching the disk.
    for (std::string name : {"../escaped.bin", "nowhere/item.bin"}) {
        std::optional<network::Response> got;
        network::download(server.url("/good"), name, Dir::Documents,
                          [&](const network::Response& r) { got = r; });
        EXPECT_FALSE(got);  // never inside the call
        settle();
        ASSERT_TRUE(got) << name;
        EXPECT_TRUE(got->isError) << name;
    }
    EXPECT_FALSE(fs::exists(root_ / "escaped.bin"));
    EXPECT_FALSE(fs::exists(root_ / "documents" / "nowhere"));
}

TEST_F(NetworkTest, TlsAcceptsOnlyAServerTheTrustedAuthoritySignedForThatName) {
    // Each authority gets its own folder, so the files of the second cannot overwrite those of the
    // first.
    fs::create_directories(root_ / "pki-a");
    fs::create_directories(root_ / "pki-b");
    fake::TestCertificates trusted((root_ / "pki-a").string(), {"api.tavrello.test"});
    fake::TestCertificates stranger((root_ / "pki-b").string());
    fake::FakeServer server(fake::FakeServer::Scheme::Https, &trusted);
    server.route("/ok", {.body = "secret"});
    std::string port = std::to_string(server.port());
    // Each entry reads host, port, address, port, with 443 as the port an https URL has by
    // default. Both names lead to the same server, so the certificate alone decides between them.
    network::settings().connect_to = {"api.tavrello.test:443:127.0.0.1:" + port,
                                      "other.tavrello.test:443:127.0.0.1:" + port};

    struct Case {
        std::string url;
        std::string ca_file;
        bool ok;
    };
    const std::vector<Case> cases = {
        {server.url("/ok"), trusted.ca_file, true},
        {"https://api.tavrello.test/ok", trusted.ca_file, true},     // through the connect-to mapping
        {server.url("/ok"), stranger.ca_file, false},                // signed by an authority not trusted
        {"https://other.tavrello.test/ok", trusted.ca_file, false},  // not a name of the certificate
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url + " trusting " + c.ca_file);
        // Changed before each request, which reads it on starting. The stranger's case asks for
        // the same URL as the first one, so a connection reused from that success would show up
        // here as an unwanted answer.
        network::settings().ca_file = c.ca_file;
        auto r = fetch(c.url);
        EXPECT_EQ(!r.isError, c.ok) << r.error;
        EXPECT_EQ(r.body, c.ok ? "secret" : "");
    }
    // Only the two trusted handshakes reached the point of asking.
    EXPECT_EQ(server.requests().size(), 2u);
}

// A space becomes %20 and never a plus sign, while a real plus becomes %2B, so the two stay apart.
// The zero byte is given with an explicit length because a plain literal would end there, and 0xFF
// must come out as two digits although char may be signed.
TEST(UrlEncode, KeepsOnlyUnreservedCharactersAndEncodesEveryOtherByteInUpperCaseHex) {
    struct Case {
        std::string text, encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"https://x.example/?q=1#f", "https%3A%2F%2Fx.example%2F%3Fq%3D1%23f"},
        {"100%", "100%25"},
        {"\"'<>", "%22%27%3C%3E"},
        {"caf\xc3\xa9", "caf%C3%A9"},  // UTF-8 bytes one by one
        {std::string("a\0b", 3), "a%00b"},
        {"\x7f\xff", "%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(network::url_encode(c.text), c.encoded) << c.text;
}

}  // namespace
