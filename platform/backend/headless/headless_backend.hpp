// The headless backend: no window and no audio device; frames are drawn only when a picture is needed.
#pragma once

#include <memory>

#include "platform/core.hpp"

namespace platform {

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(bool unload_video) : unload_video_(unload_video) {}
    ~HeadlessBackend() override;
    bool headless() const override { return true; }
    // The script runner and the test harness inject input themselves.
    void poll() override {}
    // Nothing is shown; a screenshot or capture draws the frame it needs.
    void present() override {}
    bool save_png(const std::string& path) override;

  private:
    bool unload_video_;
};

// Null, with a message, when the offscreen renderer cannot be opened.
std::unique_ptr<Backend> make_headless_backend(const Config& config);

}  // namespace platform
