// The window backend: a resizable, letterboxed portrait window; the mouse is the finger.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core.hpp"

union SDL_Event;

namespace platform {

class WindowBackend : public Backend {
  public:
    explicit WindowBackend(bool unload_video) : unload_video_(unload_video) {}
    ~WindowBackend() override;
    bool headless() const override { return false; }
    void poll() override;
    void present() override;
    bool save_png(const std::string& path) override;

    // Set by the services layer: true when an Escape press was taken (a native alert cancelled), so it is
    // not a back key.
    std::function<bool()> escape_override;

  private:
    void handle(const SDL_Event& e);
    void touch(const char* phase, uint32_t window_id, int x, int y);
    void key(const SDL_Event& e);
    bool unload_video_;
    bool mouse_down_ = false;
    bool escape_taken_ = false;  // the Escape press went to the override, so its release does too
    uint64_t last_present_ms_ = 0;
};

// Null, with a message, when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const Config& config);

}  // namespace platform
