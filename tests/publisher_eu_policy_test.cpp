// The one-time EU policy notice, shown by a host on the running game: its texts, the two answers, the
// policy link behind the adult check, and what the stored file may hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/storage.hpp"
#include "publisher/eu_policy.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;

constexpr const char* kDefaultMessage =
    "We use device identifiers to personalise content and ads, to provide social media features and to "
    "analyse "
    "our traffic. We also share such identifiers and other information from your device with our social "
    "media, "
    "advertising and analytics partners.";
// The COPPA wording names ad delivery and advertising partners alone; personalised content, social
// media and traffic analysis appear in the default text only.
constexpr const char* kCoppaMessage =
    "We use device identifiers to deliver ads. We also share such identifiers and other information from "
    "your "
    "device with our advertising partners.";
constexpr const char* kPolicyPage = "https://www.tavrello.example/eu-policy.shtml";

// Filters the harness's file_write events by name, so files the running game writes for other
// reasons do not disturb the counts below.
std::vector<Json> eu_writes(const harness::Harness& h) {
    std::vector<Json> out;
    for (const Json& e : h.events("file_write"))
        if (e["name"] == eu_policy::kFile) out.push_back(e);
    return out;
}

TEST(EuPolicy, TheMessageFollowsTheCoppaSetting) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, kDefaultMessage},
        {{"--set", "coppa=false"}, kDefaultMessage},
        {{"--set", "coppa=true"}, kCoppaMessage},
    };
    for (const Case& c : cases) {
        harness::Harness h{harness::app(c.args)};
        h.wait(100);
        // Nothing is stored yet at this point, and a missing file reads as 1, meaning the notice
        // is still due.
        EXPECT_EQ(eu_policy::load_eu_privacy(), 1);
        eu_policy::show();
        auto alerts = h.events("alert");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]["title"], "Notice");
        EXPECT_EQ(alerts[0]["message"], c.message);
        // The order matters to the other tests: alert(1) answers with "Close message" and alert(2)
        // with "See details".
        EXPECT_EQ(alerts[0]["buttons"], Json({"Close message", "See details"}));
    }
}

TEST(EuPolicy, CloseMessageDismissesItForGood) {
    harness::Harness h{harness::app()};
    h.wait(100);
    eu_policy::show();
    h.alert(1);
    EXPECT_EQ(eu_policy::load_eu_privacy(), 0);
    ASSERT_EQ(eu_writes(h).size(), 1u);
    EXPECT_EQ(eu_writes(h)[0]["dir"], "documents");
    // The stored table is plain text: key, "<=>", value, and a closing "~". The dismissed state is
    // a value of 0.
    EXPECT_EQ(platform::storage::read(eu_policy::kFile, platform::Dir::Documents), "is_first_run<=>0~");
    // The second call must find the stored 0 and stay silent, so the alert count remains at the
    // one already answered.
    eu_policy::show();
    EXPECT_EQ(h.events("alert").size(), 1u);
    EXPECT_TRUE(h.events("open_url").empty());
}

TEST(EuPolicy, SeeDetailsOpensThePolicyPageThroughTheGateAndKeepsTheNotice) {
    // With the gate off, the page opens straight from the button. With it on, the adult check must
    // be passed first.
    for (bool gate : {false, true}) {
        harness::Harness h{
            harness::app({"--set", std::string("parental_gate=") + (gate ? "true" : "false")})};
        h.wait(100);
        eu_policy::show();
        h.alert(2);
        if (gate) {
            EXPECT_TRUE(h.events("open_url").empty()) << "before the adult check";
            harness::pass_adult_check(h);
        }
        auto opened = h.events("open_url");
        ASSERT_EQ(opened.size(), 1u) << gate;
        EXPECT_EQ(opened[0]["url"], kPolicyPage);
        EXPECT_TRUE(eu_writes(h).empty());
        EXPECT_EQ(eu_policy::load_eu_privacy(), 1);
        // The adult check raises alerts of its own, so the total differs between the two rounds.
        // Comparing with the count taken just before show() works for both.
        size_t before = h.events("alert").size();
        eu_policy::show();
        EXPECT_EQ(h.events("alert").size(), before + 1) << "the notice comes again";
    }
}

TEST(EuPolicy, AFailedAdultCheckOrACancelOpensNothing) {
    harness::Harness h{harness::app({"--set", "parental_gate=true"})};
    h.wait(100);
    eu_policy::show();
    h.alert(2);
    h.alert(3);  // the gate's "Cancel"
    // The notice can be raised again here because leaving the gate stored nothing. Answer 0 then
    // stands for closing the alert without picking a button.
    eu_policy::show();
    h.alert(0);
    EXPECT_TRUE(h.events("open_url").empty());
    EXPECT_TRUE(eu_writes(h).empty());
    EXPECT_EQ(eu_policy::load_eu_privacy(), 1);
}

TEST(EuPolicy, OnlyAStoredZeroCountsAsDismissed) {
    struct Case {
        std::string file;
        int expected;
    } cases[] = {
        {"is_first_run<=>0~", 0}, {"is_first_run<=>1~", 1},    {"is_first_run<=>no~", 1},
        {"other<=>0~", 1},        {"\x01\x02 not a table", 1}, {"", 1},
    };
    // A value of 1, a value that is no number, a foreign key, unreadable bytes and an empty file
    // all give 1, so a damaged file brings the notice back instead of hiding it.
    for (const Case& c : cases) {
        harness::Harness h{harness::app()};
        h.wait(50);
        // The file is put in place after the start and before the first load, so both
        // load_eu_privacy() and show() have to judge this content.
        platform::storage::write(eu_policy::kFile, platform::Dir::Documents, c.file);
        EXPECT_EQ(eu_policy::load_eu_privacy(), c.expected) << c.file;
        eu_policy::show();
        EXPECT_EQ(h.events("alert").size(), c.expected == 1 ? 1u : 0u) << c.file;
    }
}

}  // namespace
