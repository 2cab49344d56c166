/*
 * Asks for the sum of two numbers from 1 to 10 in a native alert and reports the outcome through
 * one of two optional callbacks. The right and wrong answers take the first two buttons in random
 * order; anything but the right one, cancelling included, counts as failure.
 */
#include "toolkit/parental_gate.hpp"

#include <algorithm>
#include <string>

#include "platform/native_alerts.hpp"
#include "toolkit/toolkit.hpp"

namespace parental_gate {

namespace {

// The wrong answer lies above or below the right one with equal chance, so guessing the smaller number
// passes only half the time.
int wrong_answer(int sum) {
    if (platform::random().range(0, 1) == 0) return sum + platform::random().range(1, 10);
    // The limit keeps the wrong answer at 1 or more: a sum of 2 can only drop to 1.
    return sum - platform::random().range(1, std::min(10, sum - 1));
}

}  // namespace

void show_dialog(const Options& options) {
    if (!toolkit::flags().parental_gate) {
        if (options.success_callback) options.success_callback();
        return;
    }
    int a = platform::random().range(1, 10);
    int b = platform::random().range(1, 10);
    int right = a + b;
    int wrong = wrong_answer(right);
    int right_button = platform::random().range(1, 2);
    std::vector<std::string> buttons = {std::to_string(right_button == 1 ? right : wrong),
                                        std::to_string(right_button == 1 ? wrong : right), "Cancel"};
    std::string question = std::to_string(a) + " + " + std::to_string(b) + " = ?";
    platform::native::show_alert("Adult Verification", question, buttons,
                                 [options, right_button](const platform::native::AlertAnswer& answer) {
                                     if (!answer.cancelled && answer.index == right_button) {
                                         if (options.success_callback) options.success_callback();
                                     } else if (options.fail_callback) {
                                         options.fail_callback();
                                     }
                                 });
}

}  // namespace parental_gate
