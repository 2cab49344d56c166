// The on-screen debug console: lines of text at the bottom of the visible area, newest at the bottom.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace console {

struct Options {
    std::optional<double> height;
    std::optional<platform::Color> font_color;
    std::optional<double> font_size;
    std::optional<bool> terminal;
};

// Reads the visible area and sets the defaults (the console loads after the origin is clamped).
void load();
bool loaded();
// Forgets the console and its lines (a fresh start-up).
void unload();
void start(const Options& options = {});
void stop();
void print(const std::string& text, std::optional<platform::Color> colour = std::nullopt);
void info();

bool enabled();
double font_size();
const std::vector<std::string>& lines();
platform::GroupPtr group();

}  // namespace console
