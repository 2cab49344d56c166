// The `tavrello` command line and the run around the game: options, start-up, the script or the window loop.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"

namespace platform {

struct LaunchOptions {
    Config config;
    std::string script;
    // --set and --set-json in the order given; null means unset.
    std::vector<std::pair<std::string, Json>> settings;
    // --connect-to, as the network's connect-to entries, in the order given.
    std::vector<std::string> connect_to;
    std::string natives_file;  // --natives FILE
    bool help = false;
};

// Parses the command line; returns an error text, empty on success.
std::string parse_command_line(const std::vector<std::string>& args, LaunchOptions& out);
// The --set value rule: true, false and null are typed, everything else is text.
Json setting_value(const std::string& text);
const std::vector<std::pair<std::string, Json>>& launch_settings();
void set_launch_settings(std::vector<std::pair<std::string, Json>> settings);
std::string usage();

// Applies what the options ask of the run besides its configuration, before the platform starts: the build
// settings, the host mappings and the natives file. Returns an error text (the run does not start).
std::string apply_launch_options(const LaunchOptions& options);

// Starts the platform (runtime, backend, display), then `start_game`, then runs the script or the loop.
// Returns the process exit status.
int run_program(const std::vector<std::string>& args, const std::function<void()>& start_game);

// Starts the platform for a given configuration without running anything (the test harness).
bool start_platform(const Config& config);
void stop_platform();

}  // namespace platform
