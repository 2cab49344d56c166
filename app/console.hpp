// The on-screen debug console: lines of text at the bottom of the visible area, newest at the bottom. It
// lives for a run, in the app's frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace console {

// The console's part of the frame.
struct State {
    bool loaded = false;
    double console_height = 480;
    bool enabled = false;
    platform::Color font_color{0, 1, 0, 1};
    double font_size = 8;
    bool terminal = false;
    platform::GroupPtr group;
    std::vector<platform::TextPtr> texts;
    std::vector<std::string> lines;
};

struct Options {
    std::optional<double> height;
    std::optional<platform::Color> font_color;
    std::optional<double> font_size;
    std::optional<bool> terminal;
};

// Reads the visible area and sets the defaults (the console loads after the origin is clamped).
void load();
bool loaded();
void start(const Options& options = {});
void stop();
void print(const std::string& text, std::optional<platform::Color> colour = std::nullopt);
void info();

bool enabled();
double font_size();
const std::vector<std::string>& lines();
platform::GroupPtr group();

}  // namespace console
