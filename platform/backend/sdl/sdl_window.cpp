/*
 * Keeps one window and one OpenGL renderer in a single static state, which `open` fills and
 * `close_renderer` empties. `open` starts video through `load_video`, makes the window, then the
 * renderer, and last reports the graphics limits. A step that fails goes through
 * `renderer_failed`, so no window is left without its renderer. Video outlives the renderer: it
 * stops only when `close` is asked to unload it.
 */
#include "platform/backend/sdl/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/backend/sdl/sdl_draw.hpp"
#include "platform/backend/sdl/sdl_textures.hpp"
#include "platform/internal/render.hpp"
#include "platform/native_device.hpp"

namespace platform::sdl {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Set only once both SDL video and the GL library are loaded, so `close` undoes the two
    // together.
    bool video_started = false;
};

State& state() {
    static State s;
    return s;
}

// Textures belong to the renderer, so the caches are emptied before it is destroyed. The null
// checks let this run after an `open` that stopped halfway.
void close_renderer() {
    render::clear_cache();
    close_drawing();
    auto& s = state();
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
}

// Halves the asked size until the window fits on the desktop, keeping the device's shape.
void fit_to_desktop(SDL_Window* w, int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(w), &usable) != 0) return;
    // A 1536x2048 window on a 1920x1040 desktop becomes 768x1024. At a width of 160 or less the
    // halving stops, even if the window still does not fit.
    while ((width > usable.w || height > usable.h) && width > 160) {
        width /= 2;
        height /= 2;
    }
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

}  // namespace

SDL_Renderer* renderer() {
    return state().renderer;
}

bool renderer_failed(const std::string& what) {
    // The error is read before closing, since the SDL calls made there may replace it.
    log(what + ": " + SDL_GetError());
    close_renderer();
    return false;
}

}  // namespace platform::sdl

namespace platform::render {

std::string load_video(bool headless) {
    auto& s = sdl::state();
    // The driver chosen by the first call stays until video is unloaded, whatever `headless` says
    // later.
    if (s.video_started) return {};
    // Headless always draws offscreen; SDL's software renderer would refuse the custom blends.
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return "could not start SDL video";
    // Destroying the last GL window would unload the GL driver; holding it keeps it for every reopen.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "could not load OpenGL";
    }
    s.video_started = true;
    return {};
}

bool open(bool headless, int pixel_w, int pixel_h) {
    if (is_open()) sdl::close_renderer();
    auto& s = sdl::state();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    std::string failed = load_video(headless);
    if (!failed.empty()) return sdl::renderer_failed(failed);
    Uint32 flags =
        SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    s.window =
        SDL_CreateWindow("Tavrello", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixel_w, pixel_h, flags);
    if (!s.window) return sdl::renderer_failed("could not open a window");
    if (!headless) sdl::fit_to_desktop(s.window, pixel_w, pixel_h);
    Uint32 rflags =
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (headless ? 0 : SDL_RENDERER_PRESENTVSYNC);
    s.renderer = SDL_CreateRenderer(s.window, -1, rflags);
    if (!s.renderer) return sdl::renderer_failed("could not open the OpenGL renderer");
    SDL_RendererInfo info;
    SDL_GetRendererInfo(s.renderer, &info);
    // The driver hint is only a preference and SDL may pick another renderer, so the name is
    // checked.
    if (std::string(info.name) != "opengl") {
        SDL_SetError("got the \"%s\" renderer", info.name);
        return sdl::renderer_failed("the OpenGL renderer is not available");
    }
    native::GraphicsFacts graphics;
    // SDL gives 0 for an unknown limit, and then the default stays. Limits of 16384 by 8192 give
    // 8192.
    if (info.max_texture_width > 0)
        graphics.max_texture_size = std::min(info.max_texture_width, info.max_texture_height);
    graphics.texture_memory_used = sdl::texture_bytes;
    native::set_graphics_facts(graphics);
    return true;
}

void close(bool unload_video) {
#ifdef TAVRELLO_SANITIZE
    // Mesa's GL driver leaks when it is unloaded; sanitizer runs keep it loaded so only our leaks show.
    unload_video = false;
#endif
    sdl::close_renderer();
    sdl::close_fonts();
    auto& s = sdl::state();
    if (unload_video && s.video_started) {
        SDL_GL_UnloadLibrary();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.video_started = false;
    }
}

bool is_open() {
    return sdl::renderer() != nullptr;
}

std::pair<int, int> output_size() {
    int w = 0, h = 0;
    // A closed renderer gives 0 by 0.
    if (is_open()) SDL_GetRendererOutputSize(sdl::renderer(), &w, &h);
    return {w, h};
}

}  // namespace platform::render
