/*
 * Opens the SDL window, feeds its events into the platform and paces the presented frames. The
 * factory opens the renderer and lays out the display before it builds a backend, and the
 * destructor closes the renderer again. Each poll drains the SDL queue through handle, which sends
 * left-button mouse events on as touches and the back keys on as key events. Button and Escape
 * state is kept between polls, because a press and its release may arrive in different frames.
 */
#include "platform/backend/sdl/window_backend.hpp"

#include <SDL.h>

#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/internal/render.hpp"

namespace platform {

namespace {

void relayout() {
    // A zero side leaves the previous metrics in place instead of laying out an empty screen.
    auto [pw, ph] = render::output_size();
    if (pw > 0 && ph > 0) display::set_screen(pw, ph);
}

}  // namespace

WindowBackend::~WindowBackend() {
    render::close(unload_video_);
}

void WindowBackend::poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void WindowBackend::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            runtime().request_quit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) relayout();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            mouse_down_ = true;
            touch("began", e.button.windowID, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (mouse_down_) touch("moved", e.motion.windowID, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            // Without a press seen first there is no touch to end.
            if (e.button.button != SDL_BUTTON_LEFT || !mouse_down_) break;
            mouse_down_ = false;
            touch("ended", e.button.windowID, e.button.x, e.button.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e);
            break;
        default:
            break;
    }
}

// Window coordinates to pixels to content units.
void WindowBackend::touch(const char* phase, uint32_t window_id, int x, int y) {
    // If the window is gone, the sizes stay 0 and the coordinates pass through unscaled.
    SDL_Window* w = SDL_GetWindowFromID(window_id);
    int ww = 0, wh = 0;
    if (w) SDL_GetWindowSize(w, &ww, &wh);
    auto [pw, ph] = render::output_size();
    // On a high-density screen, x = 100 in a window 400 wide with 800 pixels of output gives 200.
    double px = ww > 0 ? static_cast<double>(x) * pw / ww : x;
    double py = wh > 0 ? static_cast<double>(y) * ph / wh : y;
    const display::Metrics& m = display::metrics();
    input::inject_touch(phase, px * m.contentScale + m.realOriginX, py * m.contentScale + m.realOriginY);
}

void WindowBackend::key(const SDL_Event& e) {
    SDL_Keycode sym = e.key.keysym.sym;
    if (e.key.repeat || (sym != SDLK_ESCAPE && sym != SDLK_BACKSPACE && sym != SDLK_AC_BACK)) return;
    bool down = e.type == SDL_KEYDOWN;
    if (sym == SDLK_ESCAPE) {
        // Asked on the press alone; the answer is kept so that the matching release is swallowed
        // as well.
        if (down) escape_taken_ = escape_override && escape_override();
        if (escape_taken_) {
            if (!down) escape_taken_ = false;
            return;
        }
    }
    dispatch_key("back", down ? "down" : "up");
}

void WindowBackend::present() {
    render::draw_frame();
    // Vsync paces the loop; where the driver gives none, wait out the rest of the frame.
    uint64_t now = SDL_GetTicks64();
    uint64_t frame = static_cast<uint64_t>(frame_ms);
    // Zero means nothing was presented yet, so the first frame does not wait.
    if (last_present_ms_ && now - last_present_ms_ < frame)
        SDL_Delay(static_cast<uint32_t>(frame - (now - last_present_ms_)));
    // Read after the delay, so the next interval starts when this wait ended.
    last_present_ms_ = SDL_GetTicks64();
}

bool WindowBackend::save_png(const std::string& path) {
    return render::save_screen_png(path);
}

std::unique_ptr<Backend> make_window_backend(const Config& config) {
    const Device& d = config.device;
    if (!render::open(false, d.screen_w, d.screen_h)) {
        log(std::string("ERROR: cannot open the game window: ") + SDL_GetError());
        return nullptr;
    }
    relayout();
    return std::make_unique<WindowBackend>(!config.keep_video_loaded);
}

}  // namespace platform
