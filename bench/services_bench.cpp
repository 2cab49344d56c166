// The time to load the start-up sounds (bg_music, button, camera, eat), headless and through SDL_mixer.
// The built sounds come from the directory in TAVRELLO_RESOURCES; without it that benchmark is skipped and
// only the stand-in set runs: Ogg files made here with the lengths of the start-up sounds (20 s of music,
// three effects of half a second).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/audio.hpp"
#include "support/sound_files.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr const char* kStartupSounds[] = {"bg_music.ogg", "button.ogg", "camera.ogg", "eat.ogg"};

void load_all(benchmark::State& state, const std::string& resources) {
    platform::Config config;
    config.headless = state.range(0) == 0;
    config.resources_dir = resources;
    platform::runtime().start(config);
    if (!config.headless && !platform::audio::has_device()) state.SkipWithError("no audio device");
    for (auto _ : state) {
        for (const char* file : kStartupSounds) {
            auto sound = platform::audio::load_sound(file);
            if (!sound) state.SkipWithError(("could not load " + std::string(file)).c_str());
            benchmark::DoNotOptimize(sound);
        }
    }
    platform::runtime().reset();
    state.SetLabel(config.headless ? "headless" : "SDL_mixer");
}

void BM_LoadStartupSounds(benchmark::State& state) {
    const char* dir = getenv("TAVRELLO_RESOURCES");
    if (!dir || !std::filesystem::exists(std::string(dir) + "/bg_music.ogg")) {
        state.SkipWithError("set TAVRELLO_RESOURCES to the built resources directory");
        return;
    }
    load_all(state, dir);
}

// Written once, in a folder removed when the benchmarks end.
struct StandInSounds {
    harness::TempDir dir{"tavrello-bench-sounds"};
    StandInSounds() {
        for (const char* file : kStartupSounds) {
            int frames = std::string(file) == "bg_music.ogg" ? 20 * 44100 : 44100 / 2;
            test_support::write_file((dir / file).string(), test_support::ogg_tone(frames, 2));
        }
    }
};

void BM_LoadStandInStartupSounds(benchmark::State& state) {
    static const StandInSounds sounds;
    load_all(state, sounds.dir.path().string());
}

}  // namespace

BENCHMARK(BM_LoadStartupSounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStandInStartupSounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
