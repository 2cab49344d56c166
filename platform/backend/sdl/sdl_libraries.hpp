// SDL_image and SDL_ttf, loaded by their sonames rather than linked: with their decoders and font engine
// (libjpeg, libtiff, libwebp, FreeType, HarfBuzz, GLib...) they are some twenty libraries whose loading
// would delay every start. Each loads once for the process, when first used (from any thread: image
// workers use SDL_image) or, for SDL_ttf, on a helper thread that start-up begins while the GL context
// starts. A library that does not load stays unloaded for the process: its users get null, and fail as
// they would with a file that does not decode. The same helper loads SDL_mixer's library for a run with an
// audio device, which sdl_mixer.cpp then finds loaded.
#pragma once

#include <SDL_image.h>
#include <SDL_ttf.h>

namespace platform::sdl {

struct ImageLibrary {
    decltype(&::IMG_Load) Load;
    decltype(&::IMG_SaveJPG) SaveJPG;
};

struct TtfLibrary {
    decltype(&::TTF_Init) Init;
    decltype(&::TTF_Quit) Quit;
    decltype(&::TTF_OpenFont) OpenFont;
    decltype(&::TTF_CloseFont) CloseFont;
    decltype(&::TTF_FontLineSkip) FontLineSkip;
    decltype(&::TTF_SetFontWrappedAlign) SetFontWrappedAlign;
    decltype(&::TTF_RenderUTF8_Blended_Wrapped) RenderUTF8_Blended_Wrapped;
};

// The loaded library, or null when it cannot be loaded; waits while another thread loads it.
const ImageLibrary* image_library();
const TtfLibrary* ttf_library();

// Starts loading SDL_ttf, and SDL_mixer when `audio_device`, on a helper thread (once for the process); the
// first user of SDL_ttf waits for it. Best begun once the OpenGL library is loaded, so that neither waits
// for the other at the dynamic loader.
void preload_libraries(bool audio_device);

}  // namespace platform::sdl
