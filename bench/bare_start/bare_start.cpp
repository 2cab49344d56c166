// The floor under the game's start-up: SDL's offscreen video with the OpenGL renderer at 640 x 960, one
// cleared frame drawn and read back, then exit. The start-up benchmark runs it beside the game, and its peak
// resident memory is what the platform alone costs. With --window it opens a shown window on the display
// instead, as the game's window does.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool window_mode = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (!window_mode) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "could not start SDL video: %s\n", SDL_GetError());
        return 1;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | (window_mode ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 640, 960, flags);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "could not open the OpenGL renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    uint32_t pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    int read = SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return read == 0 ? 0 : 1;
}
