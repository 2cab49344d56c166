// The verbs that drive a run as a player would: the script runner and the test harness share them.
#pragma once

#include <string>
#include <vector>

#include "platform/display.hpp"

namespace platform::driver {

// Each verb returns an empty string on success, else what went wrong.
std::string wait(double ms);
std::string tap(double x, double y);
// Taps the centre of the topmost visible object drawn from the image `file` (its "-hd" twin counts; a bare
// file name serves when the images on screen hold only one of that name).
std::string tap_image(const std::string& file);
std::string drag(double x1, double y1, double x2, double y2, double ms);
std::string key(const std::string& name, const std::string& phase);  // phase "" sends down and up
std::string alert(int index);                                        // 0 cancels
std::string suspend();
std::string resume(double seconds_away);
std::string screenshot(const std::string& path);
std::string expect_scene(const std::string& name);

// The topmost visible object drawn from `file`, or null (with the reason in `why`).
ObjectPtr find_image(const std::string& file, std::string* why = nullptr);

// Hooks the services layer fills in (alerts), so the core needs no knowledge of them.
struct Hooks {
    std::function<bool(int)> answer_alert;  // 1-based index
    std::function<bool()> cancel_alert;
    std::function<void()> before_time_moves;  // e.g. wait for loopback answers
};
Hooks& hooks();

// Runs a script file line by line; returns an empty string on success, else "line N: reason".
// A line that cannot be done: its number (0 for the script file itself) and why.
struct ScriptError {
    int line = 0;
    std::string message;
};
std::string run_script(const std::string& path, ScriptError* failure = nullptr);
std::string run_line(const std::string& line);
// Checks a line's form, as the runner does before anything runs, without doing it.
std::string check_line(const std::string& line);

}  // namespace platform::driver
