// The headless channel model: sounds measured from their samples, reserving, the free channel, loops, fades,
// stops, pauses and the completions, all on the virtual clock.
#include <gtest/gtest.h>

#include "platform/audio.hpp"
#include "support/service_fixture.hpp"
#include "support/sound_files.hpp"

namespace audio = platform::audio;
using platform::runtime;

namespace {

// Every test gets two generated tones, 4410 and 44100 frames long at kRate, so each expected end
// time follows from a frame count. A test calls the audio functions, moves the clock with
// runtime().advance, then checks channel state, the completions that the play helper collects, and
// the traced events. A call that ends a play leaves its completion for a later advance, so the
// checks have to come after one.
constexpr int kRate = 44100;

class AudioTest : public test_support::ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        make("short.caf", test_support::caf_tone(kRate / 10));  // 100 ms
        make("long.caf", test_support::caf_tone(kRate));        // 1 s
        tone = audio::load_sound("short.caf");
        long_tone = audio::load_sound("long.caf");
        ASSERT_TRUE(tone && long_tone);
    }
    // ASSERT_TRUE in a helper returns only from the helper: the test is marked failed, but its
    // caller runs on.
    void make(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(test_support::write_file(resources_ + "/" + name, bytes));
    }
    // Plays and records every completion of that play.
    int play(const audio::SoundPtr& s, int channel, int loops = 0) {
        // Only plays made through this helper reach completions. A direct audio::play passes no
        // callback, so tests use one where a play's end must not be counted.
        return audio::play(s, channel, loops,
                           [this](const audio::Completion& c) { completions.push_back(c); });
    }
    audio::SoundPtr tone, long_tone;
    std::vector<audio::Completion> completions;
};

TEST_F(AudioTest, SoundsAreMeasuredFromTheirDecodedSamples) {
    struct Case {
        const char* file;
        std::string bytes;
        double ms;
    } cases[] = {
        {"mono.caf", test_support::caf_tone(kRate / 4), 250},
        {"stereo.caf", test_support::caf_tone(kRate / 2, 2), 500},
        {"mono.ogg", test_support::ogg_tone(kRate * 3 / 4), 750},
        {"stereo.ogg", test_support::ogg_tone(kRate / 5, 2), 200},
    };
    for (auto& c : cases) {
        make(c.file, c.bytes);
        auto sound = audio::load_sound(c.file);
        ASSERT_TRUE(sound) << c.file;
        // One frame at 44.1 kHz lasts about 0.023 ms, so the tolerance is roughly two frames. The
        // stereo cases show that length counts frames, not the samples of both channels: kRate / 2
        // stereo frames are 500 ms, not 1000.
        EXPECT_NEAR(sound->length_ms, c.ms, 0.05) << c.file;
        EXPECT_EQ(sound->file, c.file);
    }
    EXPECT_FALSE(audio::has_device());
}

TEST_F(AudioTest, AFileThatIsNotWhatItsNameSaysIsLoggedAndNeverPlays) {
    std::string wrong_rate = test_support::caf_tone(kRate / 10);
    // In a CAF file the 8-byte file header and a 12-byte chunk header come before this big-endian
    // double. The flip turns 0x40 into 0x41, which raises the exponent by 16 and so multiplies the
    // rate by 65536.
    wrong_rate[20] ^= 0x01;  // the sample rate's leading byte: no longer 44.1 kHz
    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"text.ogg", "this is not a sound"},
        {"ogg_inside.caf", test_support::ogg_tone(kRate / 10)},
        {"caf_inside.ogg", test_support::caf_tone(kRate / 10)},
        {"cut.ogg", test_support::ogg_tone(kRate).substr(0, 60)},
        {"cut.caf", test_support::caf_tone(kRate / 10).substr(0, 60)},
        {"wrong_rate.caf", wrong_rate},
        {"tone.mp3", test_support::caf_tone(100)},
    };
    for (auto& c : cases) {
        make(c.file, c.bytes);
        // The name and the contents must agree. Even tone.mp3, whose bytes are a CAF tone, gives
        // null.
        EXPECT_EQ(audio::load_sound(c.file), nullptr) << c.file;
        EXPECT_TRUE(logged(c.file)) << c.file;
    }
    EXPECT_EQ(audio::load_sound("missing.ogg"), nullptr);
    // 0 is the answer for "no channel", and a refused play leaves no trace event either.
    EXPECT_EQ(audio::play(nullptr, 3), 0);
    EXPECT_TRUE(events("sound").empty());
}

TEST_F(AudioTest, ReservingIsNotAdditiveAndTheFreeChannelSkipsReservedAndBusyOnes) {
    EXPECT_EQ(audio::find_free_channel(), 1);
    audio::reserve(1);
    // The second call replaces the first: 2 channels are reserved, not 1 + 2 = 3. The search
    // therefore starts at 3 although 1 and 2 are idle.
    audio::reserve(2);
    EXPECT_EQ(audio::reserved(), 2);
    EXPECT_EQ(audio::find_free_channel(), 3);
    EXPECT_EQ(audio::play(tone, 0), 3);  // channel 0 takes the free one
    EXPECT_EQ(audio::find_free_channel(), 4);
    EXPECT_EQ(audio::play(tone, 1), 1);  // a reserved channel plays when asked for by number
    // With 1 and 3 already busy, this fills all the rest except 2, which is idle but reserved, so
    // the search finds nothing and returns 0.
    for (int ch = 4; ch <= audio::kChannels; ++ch) audio::play(long_tone, ch);
    EXPECT_EQ(audio::find_free_channel(), 0);
    EXPECT_EQ(audio::play(tone, 0), 0);
    EXPECT_EQ(audio::play(tone, audio::kChannels + 1), 0);
    audio::pause(7);
    EXPECT_EQ(audio::find_free_channel(), 0);  // a paused channel is still busy
    // The long tones still have 850 ms to go. Channel 1 has ended too, but it is reserved, so 3 is
    // the answer.
    runtime().advance(150);                    // channel 3 (100 ms) has ended
    EXPECT_EQ(audio::find_free_channel(), 3);
}

TEST_F(AudioTest, APlayCompletesOnceAfterItsLengthTimesItsPasses) {
    struct Case {
        int loops;
        double end_ms;
    } cases[] = {{0, 100}, {1, 200}, {3, 400}};
    // The end is length * (loops + 1): 3 loops of the 100 ms tone make 4 passes, 400 ms. The
    // checks fall 20 ms either side, at 380 and 420, more than a frame away from the end. The
    // further 500 ms would expose a second completion.
    for (auto& c : cases) {
        completions.clear();
        ASSERT_EQ(play(tone, 5, c.loops), 5);
        runtime().advance(c.end_ms - 20);
        EXPECT_TRUE(audio::is_playing(5)) << c.loops;
        EXPECT_TRUE(completions.empty()) << c.loops;
        runtime().advance(40);
        EXPECT_FALSE(audio::is_playing(5)) << c.loops;
        ASSERT_EQ(completions.size(), 1u) << c.loops;
        EXPECT_TRUE(completions[0].completed);
        EXPECT_EQ(completions[0].channel, 5);
        runtime().advance(500);
        EXPECT_EQ(completions.size(), 1u) << c.loops;
    }
    completions.clear();
    ASSERT_EQ(play(tone, 6, -1), 6);
    runtime().advance(10000);
    EXPECT_TRUE(audio::is_playing(6));
    EXPECT_TRUE(completions.empty()) << "an endless play never ends by itself";
}

TEST_F(AudioTest, StopFadeAndReplacingEndThePlayAsNotCompletedInTheNextSoundPhase) {
    struct Case {
        const char* how;
        std::function<void()> end;
        // Both are in ms and add up: the 200 ms fade is still sounding at 150 and is checked as
        // over at 150 + 100 + 20 = 270. The cases with zeros get just the 20 ms, enough for one
        // frame to deliver the completion.
        double still_playing_after, stopped_after;
    } cases[] = {
        {"stop", [] { audio::stop(4); }, 0, 0},
        {"fade", [] { audio::fade_out(4, 200); }, 150, 100},
        {"replace", [this] { audio::play(tone, 4); }, 0, 0},
        {"free", [this] { audio::free_sound(long_tone); }, 0, 0},
    };
    for (auto& c : cases) {
        completions.clear();
        // Loaded again on each pass, so every case has its own sound to end, including the one
        // that frees it.
        long_tone = audio::load_sound("long.caf");
        ASSERT_EQ(play(long_tone, 4), 4) << c.how;
        runtime().advance(100);
        c.end();
        EXPECT_TRUE(completions.empty()) << c.how << ": never inside the call";
        if (c.still_playing_after > 0) {
            runtime().advance(c.still_playing_after);
            EXPECT_TRUE(completions.empty()) << c.how;
        }
        runtime().advance(c.stopped_after + 20);
        ASSERT_EQ(completions.size(), 1u) << c.how;
        EXPECT_FALSE(completions[0].completed) << c.how;
        // The replace case leaves its new tone playing on channel 4. It is stopped here so the
        // next pass starts on an idle channel.
        audio::stop(4);
    }
    auto stops = events("sound_stop");
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(),
                            [](auto& e) { return e["channel"] == 4 && e["fade"] == 200; }));
    // Stopping an idle channel is harmless and calls nothing.
    completions.clear();
    audio::stop(9);
    runtime().advance(50);
    EXPECT_TRUE(completions.empty());
}

TEST_F(AudioTest, PausedTimeDoesNotCountAndResumeAllStartsOnlyPausedChannels) {
    ASSERT_EQ(play(tone, 2), 2);
    // Only unpaused time counts towards the 100 ms: 50 before the pause, then 25 makes 75, still
    // playing, and 40 more makes 115, ended.
    runtime().advance(50);
    audio::pause(2);
    EXPECT_TRUE(audio::is_paused(2));
    EXPECT_FALSE(audio::is_playing(2));
    runtime().advance(1000);
    EXPECT_TRUE(completions.empty());
    audio::resume(2);
    runtime().advance(25);
    EXPECT_TRUE(completions.empty());
    runtime().advance(40);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_TRUE(completions[0].completed);

    ASSERT_EQ(play(long_tone, 3), 3);
    audio::pause_all();
    EXPECT_TRUE(audio::is_paused(3));
    audio::resume_all();
    EXPECT_TRUE(audio::is_playing(3));
    // Channel 2 was paused earlier but has since ended, so resume_all must not bring it back.
    EXPECT_FALSE(audio::is_playing(2));
    EXPECT_FALSE(audio::is_paused(2));
    // pause_all is traced once with channel 0, standing for all channels. The first resume event
    // is the single-channel one for 2.
    EXPECT_EQ(events("sound_pause").back()["channel"], 0);
    EXPECT_EQ(events("sound_resume").front()["channel"], 2);
}

TEST_F(AudioTest, TheVolumeStaysOnTheChannelAcrossPlaysAndEachPlayIsTraced) {
    audio::set_volume(8, 0.4);
    audio::set_volume(9, 7);  // clamped
    play(tone, 8, 2);
    // Two loops make three passes, 300 ms, so the channel is idle when fade_out is called. The
    // second play must still report 0.4, which shows that neither the ended play nor that fade
    // changed the channel's volume.
    runtime().advance(400);
    audio::fade_out(8, 10);
    play(tone, 8, -1);
    auto plays = events("sound");
    ASSERT_EQ(plays.size(), 2u);
    for (auto& p : plays) {
        EXPECT_EQ(p["file"], "short.caf");
        EXPECT_EQ(p["channel"], 8);
        EXPECT_DOUBLE_EQ(p["volume"].get<double>(), 0.4);
    }
    EXPECT_EQ(plays[0]["loops"], 2);
    EXPECT_EQ(plays[1]["loops"], -1);
    EXPECT_DOUBLE_EQ(audio::volume(9), 1.0);
}

}  // namespace
