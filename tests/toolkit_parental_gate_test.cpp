/*
 * Drives the parental gate from both sides: switched off, it calls the success callback within the
 * call itself, and switched on, it raises an alert with a sum, two answers and Cancel. The
 * fixture's helper opens the dialog and reads the question back out of the recorded alert, and the
 * tests then press buttons through the harness. The two counters belong to the fixture and add up
 * over all rounds of a test.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/native_alerts.hpp"
#include "support/harness.hpp"
#include "toolkit/parental_gate.hpp"
#include "toolkit/toolkit.hpp"

namespace {

TEST(ParentalGate, OffItPassesAtOnceWithoutAnAlert) {
    harness::Harness h;
    toolkit::set_up({.parental_gate = false});
    int passed = 0;
    parental_gate::show_dialog({.success_callback = [&] { ++passed; }, .fail_callback = nullptr});
    EXPECT_EQ(passed, 1);
    EXPECT_TRUE(h.events("alert").empty());
}

class GateOn : public testing::Test {
  protected:
    void SetUp() override { toolkit::set_up({.parental_gate = true}); }
    struct Question {
        int a, b, first, second;
    };
    // Opens a dialog and parses its newest alert, leaving it open for the caller to answer. The
    // regex must match the whole message, so any change of wording fails here before the numbers
    // are used.
    Question ask() {
        parental_gate::show_dialog(
            {.success_callback = [this] { ++passed; }, .fail_callback = [this] { ++failed; }});
        auto alert = h.events("alert").back();
        static const std::regex sum(R"((\d+) \+ (\d+) = \?)");
        std::smatch m;
        std::string message = alert["message"];
        EXPECT_TRUE(std::regex_match(message, m, sum)) << message;
        EXPECT_EQ(alert["title"], "Adult Verification");
        EXPECT_EQ(alert["buttons"][2], "Cancel");
        return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(alert["buttons"][0].get<std::string>()),
                std::stoi(alert["buttons"][1].get<std::string>())};
    }
    harness::Harness h;
    int passed = 0, failed = 0;
};

TEST_F(GateOn, AsksASumAndPassesOnTheRightAnswerOnly) {
    int above = 0, below = 0, smaller_passes = 0;
    const int rounds = 400;
    for (int i = 0; i < rounds; ++i) {
        Question q = ask();
        int right = q.a + q.b;
        EXPECT_TRUE(q.a >= 1 && q.a <= 10 && q.b >= 1 && q.b <= 10);
        // Whichever button lacks the right sum holds the wrong answer; if both held it, the next
        // check would fail.
        int wrong = q.first == right ? q.second : q.first;
        EXPECT_NE(wrong, right);
        EXPECT_TRUE(wrong >= 1 && wrong <= 30) << wrong;
        EXPECT_LE(std::abs(wrong - right), 10);
        (wrong > right ? above : below) += 1;
        // Alert buttons are pressed by number from 1, while the recorded button list counts from
        // 0.
        int smaller_button = q.first < q.second ? 1 : 2;
        int before = passed;
        h.alert(smaller_button);
        if (passed > before) ++smaller_passes;
    }
    // The questions vary at random, so the limits are wide: of 400 rounds, more than 100 wrong
    // answers must lie on each side. Always pressing the smaller number must pass more than 100
    // but fewer than 300 times, so that habit gives no reliable way through.
    EXPECT_GT(above, rounds / 4);
    EXPECT_GT(below, rounds / 4);
    EXPECT_GT(smaller_passes, rounds / 4);
    EXPECT_LT(smaller_passes, rounds * 3 / 4);
    EXPECT_EQ(passed + failed, rounds);
}

TEST_F(GateOn, CancelFailsAndWithoutCallbacksNothingHappens) {
    ask();
    h.alert(3);
    EXPECT_EQ(failed, 1);
    // Both dialogs stay open together, and closing them without callbacks must leave the counters
    // at the one failure from Cancel.
    parental_gate::show_dialog();
    parental_gate::show_dialog();
    EXPECT_EQ(platform::native::open_alerts().size(), 2u);
    h.alert(1);
    h.alert(0);
    EXPECT_FALSE(platform::native::alert_open());
    EXPECT_EQ(passed + failed, 1);
}

}  // namespace
