// Starts the platform (or the whole app) headless on a fresh temporary documents directory and offers the
// script's verbs as calls, with the trace to assert on.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "platform/internal/driver.hpp"
#include "support/temp_dir.hpp"

namespace harness {

struct Options {
    platform::Device device;
    std::vector<std::string> args;  // extra command-line options (--set ...), as the program takes them
    uint64_t seed = 1;
    std::function<void()> start;  // the game's start-up, when a test runs the app
};

class Harness {
  public:
    // A bare platform: runtime, headless backend, display and scenes, nothing of the game.
    explicit Harness(Options options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The verbs; each fails the test with the driver's message when it cannot be done.
    void wait(double ms);
    void tap(double x, double y);
    void tap_image(const std::string& file);
    void drag(double x1, double y1, double x2, double y2, double ms);
    void key(const std::string& name, const std::string& phase = "");
    void alert(int index);  // 0 cancels
    void suspend();
    void resume(double seconds_away);
    std::filesystem::path screenshot(const std::string& name);  // into the temporary test directory

    const std::vector<platform::Json>& trace() const;
    // Events of one kind, optionally with a field equal to a value.
    std::vector<platform::Json> events(const std::string& ev) const;
    std::vector<std::string> logs() const;

    const std::filesystem::path& documents() const { return documents_; }
    const std::filesystem::path& dir() const { return root_.path(); }

  private:
    TempDir root_;  // removed after the platform stops
    std::filesystem::path documents_;
};

// Options that run the whole game's start-up, with extra command-line options and device facts.
Options app(std::vector<std::string> args = {}, platform::Device device = {});

// Answers the adult check on screen (the latest alert) with the right sum.
void pass_adult_check(Harness& h);

// Checks a driver result inside a test.
void expect_ok(const std::string& result, const char* what);

}  // namespace harness
