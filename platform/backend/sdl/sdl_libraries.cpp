#include "platform/backend/sdl/sdl_libraries.hpp"

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/internal/library_symbols.hpp"
#include "platform/internal/render.hpp"

namespace platform::sdl {

namespace {

// dlopen rather than SDL_LoadObject: SDL would keep an error text for the helper thread.
void* open_library(const char* soname) {
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

std::optional<ImageLibrary> load_image_library() {
    void* library = open_library(TAVRELLO_IMAGE_LIBRARY);
    if (!library) return std::nullopt;
    ImageLibrary l{};
    decltype(&::IMG_Init) init = nullptr;
    if (find_symbol(library, "IMG_Init", init) && find_symbol(library, "IMG_Load", l.Load) &&
        find_symbol(library, "IMG_SaveJPG", l.SaveJPG)) {
        // Done here, once: each decoder would otherwise start its codec on first use, unguarded, on
        // whichever worker got there first.
        init(IMG_INIT_PNG | IMG_INIT_JPG);
        return l;
    }
    dlclose(library);
    return std::nullopt;
}

std::optional<TtfLibrary> load_ttf_library() {
    void* library = open_library(TAVRELLO_TTF_LIBRARY);
    if (!library) return std::nullopt;
    TtfLibrary l{};
    if (find_symbol(library, "TTF_Init", l.Init) && find_symbol(library, "TTF_Quit", l.Quit) &&
        find_symbol(library, "TTF_OpenFont", l.OpenFont) &&
        find_symbol(library, "TTF_CloseFont", l.CloseFont) &&
        find_symbol(library, "TTF_FontLineSkip", l.FontLineSkip) &&
        find_symbol(library, "TTF_SetFontWrappedAlign", l.SetFontWrappedAlign) &&
        find_symbol(library, "TTF_RenderUTF8_Blended_Wrapped", l.RenderUTF8_Blended_Wrapped))
        return l;
    dlclose(library);
    return std::nullopt;
}

template <class Library>
struct Loaded {
    std::once_flag once;
    std::optional<Library> library;

    template <class Load>
    const Library* get(Load load) {
        std::call_once(once, [&] { library = load(); });
        return library ? &*library : nullptr;
    }
};

// For the process: libraries stay loaded once loaded.
struct State {
    Loaded<ImageLibrary> image;
    Loaded<TtfLibrary> ttf;
    std::future<void> preload;  // waited for at exit when nothing used what it loaded
};

State& state() {
    static State s;
    return s;
}

}  // namespace

const ImageLibrary* image_library() {
    return state().image.get(load_image_library);
}

const TtfLibrary* ttf_library() {
    return state().ttf.get(load_ttf_library);
}

void preload_libraries(bool audio_device) {
    State& s = state();
    if (s.preload.valid()) return;
    try {
        s.preload = std::async(std::launch::async, [audio_device] {
            ttf_library();
            // Kept loaded for the process, as the mixer keeps it once it opens it by the same name.
            if (audio_device) open_library(TAVRELLO_MIXER_LIBRARY);
        });
    } catch (const std::system_error&) {
        // No thread to be had: each loads with its first use.
    }
}

}  // namespace platform::sdl

namespace platform::render {

void preload_libraries(bool audio_device) {
    sdl::preload_libraries(audio_device);
}

}  // namespace platform::render
