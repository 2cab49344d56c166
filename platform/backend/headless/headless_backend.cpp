/*
 * Opens the offscreen renderer before building the backend, whose destructor closes it; a failed
 * open leaves the display's screen size untouched.
 */
#include "platform/backend/headless/headless_backend.hpp"

#include "platform/display.hpp"
#include "platform/internal/render.hpp"

namespace platform {

HeadlessBackend::~HeadlessBackend() {
    render::close(unload_video_);
}

bool HeadlessBackend::save_png(const std::string& path) {
    return render::save_screen_png(path);
}

std::unique_ptr<Backend> make_headless_backend(const Config& config) {
    const Device& d = config.device;
    if (!render::open(true, d.screen_w, d.screen_h)) {
        log("ERROR: cannot draw headless: the offscreen OpenGL renderer did not open");
        return nullptr;
    }
    display::set_screen(d.screen_w, d.screen_h);
    // The setting is inverted: keep_video_loaded true stores false, which the destructor later
    // passes to render::close.
    return std::make_unique<HeadlessBackend>(!config.keep_video_loaded);
}

}  // namespace platform
