// The channel model with an audio device (SDL's dummy driver): a play begun while its sound is still being
// decoded is started on the device, as the channel stands then, when the decode lands.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/audio.hpp"
#include "platform/internal/mixer.hpp"
#include "support/service_fixture.hpp"
#include "support/sound_files.hpp"

namespace audio = platform::audio;
using platform::runtime;

namespace {

constexpr int kRate = 44100;
constexpr int kFullVolume = 128;  // SDL_mixer's MIX_MAX_VOLUME

// What SDL_mixer itself says of one channel.
struct DeviceChannel {
    bool playing = false, paused = false;
    int volume = 0;
};

class DeviceAudioTest : public test_support::ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        platform::Config config = runtime().config();
        config.headless = false;
        runtime().start(config);
        // Long enough that its decode is still running right after it loads.
        ASSERT_TRUE(
            test_support::write_file(resources_ + "/music.ogg", test_support::ogg_tone(kRate * 10, 2)));
        // The game's own handle on the library is the same library: its channels are the ones asked here.
        library_ = SDL_LoadObject(TAVRELLO_MIXER_LIBRARY);
        ASSERT_NE(library_, nullptr) << SDL_GetError();
        playing_ = reinterpret_cast<int (*)(int)>(SDL_LoadFunction(library_, "Mix_Playing"));
        paused_ = reinterpret_cast<int (*)(int)>(SDL_LoadFunction(library_, "Mix_Paused"));
        volume_ = reinterpret_cast<int (*)(int, int)>(SDL_LoadFunction(library_, "Mix_Volume"));
        ASSERT_TRUE(playing_ && paused_ && volume_);
        ASSERT_TRUE(audio::has_device()) << "the dummy audio driver did not open";
    }
    void TearDown() override {
        ServiceTest::TearDown();
        if (library_) SDL_UnloadObject(library_);
    }
    DeviceChannel device(int channel) const {
        return {playing_(channel - 1) != 0, paused_(channel - 1) != 0, volume_(channel - 1, -1)};
    }
    // Waits for the worker decoding the sound, then runs the frame that takes what it made.
    static void land(const audio::SoundPtr& sound) {
        if (sound->data && sound->data->decoding.valid()) sound->data->decoding.wait();
        runtime().run_frame();
    }

  private:
    void* library_ = nullptr;
    int (*playing_)(int) = nullptr;
    int (*paused_)(int) = nullptr;
    int (*volume_)(int, int) = nullptr;
};

TEST_F(DeviceAudioTest, WhatIsDoneBeforeTheDecodeLandsHoldsWhenItStartsOnTheDevice) {
    using Meanwhile = std::function<void(int channel, const audio::SoundPtr& music)>;
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        bool playing, paused;
        int volume;
        bool ended;  // the play ended, not completed
    } cases[] = {
        {"nothing", [](int, auto&) {}, true, false, kFullVolume, false},
        {"a volume", [](int ch, auto&) { audio::set_volume(ch, 0.5); }, true, false, 64, false},
        {"a pause", [](int ch, auto&) { audio::pause(ch); }, true, true, kFullVolume, false},
        {"a pause at a volume",
         [](int ch, auto&) {
             audio::set_volume(ch, 0.25);
             audio::pause(ch);
         },
         true, true, 32, false},
        {"a pause and a resume",
         [](int ch, auto&) {
             audio::pause(ch);
             audio::resume(ch);
         },
         true, false, kFullVolume, false},
        {"pause_all", [](int, auto&) { audio::pause_all(); }, true, true, kFullVolume, false},
        {"a stop", [](int ch, auto&) { audio::stop(ch); }, false, false, kFullVolume, true},
        {"a second play", [](int ch, auto& music) { audio::play(music, ch, -1); }, true, false, kFullVolume,
         true},
        {"a long fade", [](int ch, auto&) { audio::fade_out(ch, 60000); }, true, false, kFullVolume, false},
        {"a fade that runs out",
         [](int ch, auto&) {
             audio::fade_out(ch, 1);
             std::this_thread::sleep_for(std::chrono::milliseconds(3));
         },
         false, false, kFullVolume, true},
    };
    int channel = 0;
    for (auto& c : cases) {
        ++channel;
        std::vector<audio::Completion> completions;
        auto music = audio::load_sound("music.ogg");
        ASSERT_TRUE(music) << c.what;
        ASSERT_EQ(audio::play(music, channel, -1,
                              [&](const audio::Completion& done) { completions.push_back(done); }),
                  channel)
            << c.what;
        EXPECT_FALSE(device(channel).playing) << c.what << ": the play did not wait for its decode";
        c.meanwhile(channel, music);
        land(music);
        runtime().run_frame();
        DeviceChannel now = device(channel);
        EXPECT_EQ(now.playing, c.playing) << c.what;
        EXPECT_EQ(now.paused, c.paused) << c.what;
        EXPECT_EQ(now.volume, c.volume) << c.what;
        EXPECT_EQ(audio::is_playing(channel), c.playing && !c.paused) << c.what;
        ASSERT_EQ(completions.size(), c.ended ? 1u : 0u) << c.what;
        if (c.ended) {
            EXPECT_FALSE(completions[0].completed) << c.what;
        }
        audio::stop(channel);
        runtime().run_frame();  // the stopped play's completion, while `completions` lives
    }
    // Every play is traced as it is asked for, whether or not its decode had landed.
    auto plays = events("sound");
    ASSERT_EQ(plays.size(), std::size(cases) + 1);
    EXPECT_EQ(plays[0]["file"], "music.ogg");
    EXPECT_EQ(plays[0]["loops"], -1);
}

TEST_F(DeviceAudioTest, ASoundDecodedBeforeItPlaysStartsAtOnce) {
    auto music = audio::load_sound("music.ogg");
    ASSERT_TRUE(music);
    land(music);
    ASSERT_EQ(audio::play(music, 3), 3);
    EXPECT_TRUE(device(3).playing);
    audio::pause(3);
    EXPECT_TRUE(device(3).paused);
}

}  // namespace
