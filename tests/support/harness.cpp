/*
 * Runs a headless platform on a temporary directory for as long as a Harness object lives, and
 * turns the driver's result texts into test expectations. The constructor does the whole set-up,
 * ending with the start function if the options carry one, and the destructor stops the platform.
 * An empty text means success; expect_ok records anything else as a failure and lets the test go
 * on. What happened is read back from the platform's trace, which events and logs filter into
 * copies.
 */
#include "support/harness.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "platform/program.hpp"
#include "root/root.hpp"

namespace harness {

Options app(std::vector<std::string> args, platform::Device device) {
    Options o;
    o.args = std::move(args);
    o.device = device;
    o.start = root::start_game;
    return o;
}

// Needs an alert in the trace already. For "3 + 4 = ?" the right text is "7"; if buttons[0] shows
// it, alert(1) is pressed, because the driver keeps 0 for cancel, and otherwise alert(2). A failed
// ASSERT leaves only this function, not the calling test.
void pass_adult_check(Harness& h) {
    platform::Json gate = h.events("alert").back();
    ASSERT_EQ(gate["title"], "Adult Verification");
    std::smatch sum;
    std::string question = gate["message"];
    ASSERT_TRUE(std::regex_match(question, sum, std::regex(R"((\d+) \+ (\d+) = \?)")));
    std::string right = std::to_string(std::stoi(sum[1]) + std::stoi(sum[2]));
    h.alert(gate["buttons"][0] == right ? 1 : 2);
}

void expect_ok(const std::string& result, const char* what) {
    EXPECT_EQ(result, "") << what;
}

Harness::Harness(Options options) : root_("tavrello-test") {
    documents_ = root_ / "documents";
    platform::LaunchOptions launch;
    launch.config.device = options.device;
    std::string err = platform::parse_command_line(options.args, launch);
    EXPECT_EQ(err, "");
    EXPECT_EQ(platform::apply_launch_options(launch), "");
    // Set after parsing, so these values win over whatever the arguments put in the same fields.
    platform::Config& c = launch.config;
    c.headless = true;
    c.documents_dir = documents_.string();
    c.temporary_dir = (root_ / "tmp").string();
    c.resources_dir = TAVRELLO_TEST_RESOURCES;
    c.seed = options.seed;
    if (!platform::start_platform(c)) ADD_FAILURE() << "the headless platform did not start";
    if (options.start) platform::guarded("start-up", options.start);
}

// The body runs before the members are destroyed, so the platform stops while its directories
// still exist.
Harness::~Harness() {
    platform::stop_platform();
}

void Harness::wait(double ms) {
    expect_ok(platform::driver::wait(ms), "wait");
}
void Harness::tap(double x, double y) {
    expect_ok(platform::driver::tap(x, y), "tap");
}
void Harness::tap_image(const std::string& f) {
    expect_ok(platform::driver::tap_image(f), f.c_str());
}
void Harness::drag(double x1, double y1, double x2, double y2, double ms) {
    expect_ok(platform::driver::drag(x1, y1, x2, y2, ms), "drag");
}
void Harness::key(const std::string& n, const std::string& p) {
    expect_ok(platform::driver::key(n, p), "key");
}
void Harness::alert(int i) {
    expect_ok(platform::driver::alert(i), "alert");
}
void Harness::suspend() {
    expect_ok(platform::driver::suspend(), "suspend");
}
void Harness::resume(double s) {
    expect_ok(platform::driver::resume(s), "resume");
}

std::filesystem::path Harness::screenshot(const std::string& name) {
    auto p = root_ / name;
    expect_ok(platform::driver::screenshot(p.string()), "screenshot");
    return p;
}

const std::vector<platform::Json>& Harness::trace() const {
    return platform::trace().events();
}

std::vector<platform::Json> Harness::events(const std::string& ev) const {
    std::vector<platform::Json> out;
    for (auto& e : trace())
        if (e["ev"] == ev) out.push_back(e);
    return out;
}

std::vector<std::string> Harness::logs() const {
    std::vector<std::string> out;
    for (auto& e : events("log")) out.push_back(e["text"].get<std::string>());
    return out;
}

}  // namespace harness
