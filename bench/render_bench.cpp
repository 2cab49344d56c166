// The renderer's cost, headless at 640 x 960: one frame of a scene of 300 rotated 100 x 100 images, 50 texts
// and 100 running tweens, beside the same images drawn straight through SDL (the floor); one frame's update;
// and the time from process start to the first drawn frame of an empty scene.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/internal/render.hpp"
#include "platform/program.hpp"
#include "platform/transition.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kImages = 300, kTexts = 50, kTweens = 100;
constexpr double kImageSize = 100;
constexpr const char* kFirstFrameChild = "TAVRELLO_BENCH_FIRST_FRAME";

// The art: a 100 x 100 image with its "-hd" twin at twice the pixels, as the game ships it.
void write_art(const fs::path& documents) {
    for (auto [name, px] : {std::pair{"tile.png", 100}, std::pair{"tile-hd.png", 200}}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, px, px, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 240, 160, 60, 255));
        SDL_Rect inner{px / 4, px / 4, px / 2, px / 2};
        SDL_FillRect(s, &inner, SDL_MapRGBA(s->format, 90, 50, 20, 128));
        IMG_SavePNG(s, (documents / name).string().c_str());
        SDL_FreeSurface(s);
    }
}

bool start_headless(const fs::path& dir) {
    Config c;
    c.headless = true;
    c.documents_dir = (dir / "documents").string();
    c.temporary_dir = (dir / "tmp").string();
    // The built resources (the default), whose font map sets the texts in the game's faces.
    c.device.screen_w = 640;
    c.device.screen_h = 960;
    return start_platform(c);
}

struct Placement {
    double x, y, rotation;
};

std::vector<Placement> placements() {
    std::vector<Placement> out;
    for (int i = 0; i < kImages; ++i)
        out.push_back({20.0 + (i * 37) % 280, 20.0 + (i * 53) % 440, static_cast<double>((i * 29) % 360)});
    return out;
}

// Waits until the frame is really drawn: reading a pixel back finishes the rasteriser's work.
void finish_drawing(SDL_Renderer* r) {
    uint32_t px = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
    benchmark::DoNotOptimize(px);
}

// The renderer's SDL renderer: its GL context is the current one.
SDL_Renderer* current_renderer() {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    return w ? SDL_GetRenderer(w) : nullptr;
}

void build_scene(int texts) {
    auto layer = display::newGroup();
    int n = 0;
    for (const Placement& p : placements()) {
        auto img = display::newImageRect(layer, "tile.png", Dir::Documents, kImageSize, kImageSize);
        img->x = p.x;
        img->y = p.y;
        img->rotation = p.rotation;
        if (n++ < kTweens) {
            transition::Params spin;
            spin.to = {{"rotation", p.rotation + 360}};
            spin.time = 1e9;
            transition::to(img, spin);
        }
    }
    for (int i = 0; i < texts; ++i) {
        display::TextOptions t;
        t.text = "Score " + std::to_string(i * 17);
        t.x = 40 + (i % 5) * 60;
        t.y = 20 + (i / 5) * 45;
        t.fontSize = 14 + i % 3 * 4;
        display::newText(layer, t)->setFillColor(0.1, 0.1, 0.4);
    }
}

class Scene {
  public:
    explicit Scene(benchmark::State& state, int texts) {
        fs::create_directories(dir_ / "documents");
        write_art(dir_ / "documents");
        if (!start_headless(dir_.path())) {
            state.SkipWithError("the headless renderer did not open");
            return;
        }
        display::setDefault_background(1, 1, 1);
        build_scene(texts);
        renderer_ = current_renderer();
    }
    ~Scene() { stop_platform(); }
    SDL_Renderer* renderer() const { return renderer_; }
    const fs::path& dir() const { return dir_.path(); }

  private:
    harness::TempDir dir_{"tavrello-render-bench"};
    SDL_Renderer* renderer_ = nullptr;
};

// One frame of the scene drawn through the display tree.
void BM_RenderFrame(benchmark::State& state) {
    Scene scene(state, static_cast<int>(state.range(0)));
    if (!scene.renderer()) return;
    for (auto _ : state) {
        render::draw_frame();
        finish_drawing(scene.renderer());
    }
    state.SetLabel(std::to_string(kImages) + " images, " + std::to_string(state.range(0)) + " texts");
}
BENCHMARK(BM_RenderFrame)->Arg(kTexts)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same images straight through SDL, with the renderer's own texture and placements.
void BM_DirectSdlFloor(benchmark::State& state) {
    Scene scene(state, 0);
    SDL_Renderer* r = scene.renderer();
    if (!r) return;
    SDL_Texture* tex = IMG_LoadTexture(r, (scene.dir() / "documents" / "tile-hd.png").string().c_str());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);  // filtered like the renderer's rotated images
    const float half = static_cast<float>(kImageSize);  // half the size in pixels at 2 per unit
    const bool geometry = state.range(0) == 0;
    std::vector<Placement> places = placements();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_RenderClear(r);
        for (const Placement& p : places) {
            float cx = static_cast<float>(p.x * 2), cy = static_cast<float>(p.y * 2);
            if (geometry) {
                float rad = static_cast<float>(p.rotation * M_PI / 180), cs = std::cos(rad),
                      sn = std::sin(rad);
                const float corner[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
                const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                SDL_Vertex v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = {{cx + corner[k][0] * cs - corner[k][1] * sn,
                             cy + corner[k][0] * sn + corner[k][1] * cs},
                            {255, 255, 255, 255},
                            {uv[k][0], uv[k][1]}};
                const int idx[6] = {0, 1, 2, 0, 2, 3};
                SDL_RenderGeometry(r, tex, v, 4, idx, 6);
            } else {
                SDL_FRect dst{cx - half, cy - half, 2 * half, 2 * half};
                SDL_RenderCopyExF(r, tex, nullptr, &dst, p.rotation, nullptr, SDL_FLIP_NONE);
            }
        }
        SDL_RenderPresent(r);
        finish_drawing(r);
    }
    SDL_DestroyTexture(tex);
    state.SetLabel(geometry ? "SDL_RenderGeometry" : "SDL_RenderCopyExF");
}
BENCHMARK(BM_DirectSdlFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame's update of the same scene headless (timers, tweens, input; nothing drawn).
void BM_UpdateFrame(benchmark::State& state) {
    Scene scene(state, kTexts);
    if (!scene.renderer()) return;
    for (auto _ : state) runtime().run_frame();
    state.SetLabel(std::to_string(transition::running()) + " tweens running");
}
BENCHMARK(BM_UpdateFrame)->Unit(benchmark::kMicrosecond);

// The child: starts the platform headless and draws the empty scene once, then leaves at once.
[[maybe_unused]] const bool first_frame_child = [] {
    const char* dir = std::getenv(kFirstFrameChild);
    if (!dir) return false;
    bool ok = start_headless(dir);
    if (ok) render::draw_frame();
    if (SDL_Renderer* r = current_renderer()) finish_drawing(r);
    std::_Exit(ok ? 0 : 1);
}();

// Process start to the first drawn frame of an empty scene: this program run again as the child above.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    harness::TempDir dir("tavrello-render-bench");
    fs::create_directories(dir / "documents");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const harness::RunOptions child{.env = {std::string(kFirstFrameChild) + "=" + dir.path().string()}};
    for (auto _ : state) {
        if (harness::run_command({self}, child).status != 0) {
            state.SkipWithError("the child did not draw its first frame");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
