// The cost of one frame's update of 200 live particles, and an HTTP round trip on loopback as the loop sees
// it: the wall time from the request to its listener, and how many frames the loop runs after the answer
// has arrived before the listener runs (it must be one: the next frame delivers it).
// Images come from the built resources beside the binary, or from the directory in TAVRELLO_RESOURCES.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/network.hpp"
#include "platform/particles.hpp"
#include "support/fake_server.hpp"

namespace {

std::string resources() {
    if (const char* dir = getenv("TAVRELLO_RESOURCES")) return dir;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "resources").string();
}

void start_headless() {
    platform::Config config;
    config.headless = true;
    config.resources_dir = resources();
    config.seed = 1;
    platform::runtime().start(config);
    platform::display::set_screen(640, 960);
}

void stop() {
    platform::runtime().reset();
    platform::display::reset();
}

void BM_Particles200LiveOneFrame(benchmark::State& state) {
    start_headless();
    auto& lib = platform::particles();
    // The coin counter's stars, living long enough to stay 200 for the whole run.
    platform::ParticleType star;
    star.imagePath = {"effect_star_1.png", "effect_star_2.png"};
    star.imageWidth = star.imageHeight = 25;
    star.velocityStart = 100;
    star.velocityVariation = 25;
    star.directionVariation = 180;
    star.fadeInSpeed = 1;
    star.scaleStart = 0.5;
    star.scaleVariation = 0.25;
    star.scaleInSpeed = 0.25;
    star.weight = 0.5;
    star.rotationVariation = 360;
    star.rotationChange = 360;
    star.emissionShape = 2;
    star.emissionRadius = 30;
    star.lifeTime = 0;
    lib.CreateParticleType("star", star);
    lib.CreateEmitter("stars", 160, 240, 0, false, false);
    lib.AttachParticleType("stars", "star", 200 * 60, platform::frame_ms, 0);  // 200 in one frame
    lib.StartEmitter("stars");
    lib.Update(platform::frame_ms);
    if (lib.CountParticles() != 200) state.SkipWithError("expected 200 live particles");
    for (auto _ : state) lib.Update(platform::frame_ms);
    state.counters["particles"] = lib.CountParticles();
    stop();
}

void BM_HttpRoundTripSeenFromTheLoop(benchmark::State& state) {
    start_headless();
    fake::FakeServer server;
    server.route("/config", {.body = std::string(2000, 'x'), .content_type = "application/json"});
    int most_frames_after_arrival = 0;
    double frames_total = 0;
    for (auto _ : state) {
        bool answered = false;
        platform::network::request(server.url("/config"), [&](const platform::network::Response& r) {
            answered = !r.isError && r.status == 200;
        });
        // The loop runs frames as fast as it can; each frame pumps curl without blocking. Before each frame,
        // a non-blocking look tells whether the answer has already arrived and waits for the frame.
        int after_arrival = 0;
        bool arrived = false;
        for (int frames = 0; !answered && frames < 1000000; ++frames) {
            arrived = arrived || platform::network::wait_for_answers(0);
            platform::runtime().run_frame();
            frames_total++;
            if (arrived) after_arrival++;
        }
        if (!answered) {
            state.SkipWithError("no answer");
            break;
        }
        most_frames_after_arrival = std::max(most_frames_after_arrival, after_arrival);
    }
    state.counters["frames_per_round_trip"] =
        benchmark::Counter(frames_total, benchmark::Counter::kAvgIterations);
    state.counters["most_frames_after_arrival"] = most_frames_after_arrival;
    stop();
}

}  // namespace

BENCHMARK(BM_Particles200LiveOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpRoundTripSeenFromTheLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
