// The recipes of every sound of the game.
#include <cmath>
#include <string>
#include <vector>

#include "tools/synth.hpp"

namespace synth {
namespace {

using V = Track::Voice;

// Semitones from A4 of the notes the tunes use.
enum : int {
    // Twelve steps make an octave, so A2 = -24 comes out of note() as 110 Hz.
    A2 = -24,
    C3 = -21,
    F2 = -28,
    G2 = -26,
    A3 = -12,
    C4 = -9,
    E4 = -5,
    G4 = -2,
    A4 = 0,
    B4 = 2,
    C5 = 3,
    D5 = 5,
    E5 = 7,
    F5 = 8,
    G5 = 10,
    A5 = 12,
    C6 = 15,
    E6 = 19,
    G6 = 22
};

// A hit of filtered noise that dies away as exp(-decay * t): a decay of 200 brings it to about 37%
// after 5 ms. The short release takes it to zero where dur cuts it off.
void noise_burst(Track& t, double t0, double dur, double gain, double lowpass, double decay) {
    t.add(V{.t0 = t0,
            .dur = dur,
            .wave = Wave::noise,
            .gain = gain,
            .attack = 0.001,
            .decay = decay,
            .release = 0.005,
            .lowpass = lowpass});
}

// A drum-like hit made by a falling pitch. The glide goes by equal ratios, so halfway, at 0.06 s,
// it has reached about 94 Hz.
void thump(Track& t, double t0, double gain) {
    t.add(V{.t0 = t0, .dur = 0.12, .f0 = 160, .f1 = 55, .gain = gain, .attack = 0.002, .decay = 25});
}

std::vector<float> click() {
    Track t(0.12);
    t.add(V{.dur = 0.07, .f0 = 1400, .f1 = 700, .gain = 0.6, .attack = 0.001, .decay = 55});
    noise_burst(t, 0, 0.012, 0.3, 5000, 200);
    // Scales the loudest sample to 0.8, so the gains above set only the balance between tone and
    // noise, not the final volume.
    return t.finish(0.8);
}

std::vector<float> camera() {
    Track t(0.3);
    noise_burst(t, 0, 0.04, 0.7, 7000, 60);
    thump(t, 0, 0.4);
    noise_burst(t, 0.09, 0.05, 0.6, 5000, 60);
    return t.finish();
}

std::vector<float> bite() {
    Track t(0.38);
    thump(t, 0, 0.5);
    const double at[] = {0, 0.05, 0.11, 0.18};
    // Each crunch is weaker and duller than the one before: gains 0.8, 0.65, 0.5, 0.35 and filters
    // from 2200 down to 1300 Hz. At 0.08 s long, each runs into the next.
    for (int i = 0; i < 4; ++i) noise_burst(t, at[i], 0.08, 0.8 - i * 0.15, 2200 - i * 300, 40);
    return t.finish();
}

// wobble is the number of swells a second, so 0.55 s at 9 gives about five. Keep seconds above
// 0.18, the attack plus the release, or the two fades overlap.
std::vector<float> roll(double seconds, double wobble, double lowpass) {
    Track t(seconds);
    t.add(V{.dur = seconds,
            .wave = Wave::noise,
            .gain = 0.9,
            .attack = 0.06,
            .release = 0.12,
            .tremolo_hz = wobble,
            .tremolo_depth = 0.6,
            .lowpass = lowpass});
    // The hum has the same tremolo rate and start as the noise, so both layers swell together.
    t.add(V{.dur = seconds,
            .f0 = 85,
            .gain = 0.12,
            .attack = 0.06,
            .release = 0.12,
            .tremolo_hz = wobble,
            .tremolo_depth = 0.5});
    return t.finish(0.7);
}

std::vector<float> success() {
    Track t(1.2);
    const int run[] = {C5, E5, G5, C6, E6};
    for (int i = 0; i < 5; ++i) t.bell(i * 0.07, note(run[i]), 0.35, 0.6);
    // The chord enters just after the fifth bell (0.28 s) and ends at 1.15 s, inside the 1.2 s
    // track, which would cut off anything longer.
    for (const int n : {C5, E5, G5}) {
        t.add(V{.t0 = 0.35,
                .dur = 0.8,
                .f0 = note(n),
                .wave = Wave::triangle,
                .gain = 0.2,
                .attack = 0.02,
                .decay = 3,
                .release = 0.2,
                .vibrato_hz = 6,
                .vibrato_depth = 0.004});
    }
    return t.finish();
}

std::vector<float> oven_slide() {
    Track t(0.7);
    t.add(V{.dur = 0.55,
            .wave = Wave::noise,
            .gain = 0.6,
            .attack = 0.03,
            .release = 0.1,
            .tremolo_hz = 28,
            .tremolo_depth = 0.3,
            .lowpass = 2600});
    t.add(V{.dur = 0.55,
            .f0 = 320,
            .f1 = 210,
            .wave = Wave::saw,
            .gain = 0.12,
            .attack = 0.03,
            .release = 0.1,
            .lowpass = 1200});
    // The hit lands during the scrape's 0.1 s release, so the slide runs into the knock without a
    // gap.
    thump(t, 0.52, 0.6);
    noise_burst(t, 0.52, 0.05, 0.3, 4000, 60);
    return t.finish(0.75);
}

std::vector<float> oven_ventilation() {
    Track t(4.6);
    // Noise and hum both span the whole track, so a new length has to be set in three places.
    t.add(V{.dur = 4.6, .wave = Wave::noise, .gain = 0.6, .attack = 0.4, .release = 0.4, .lowpass = 650});
    t.add(V{.dur = 4.6,
            .f0 = 100,
            .gain = 0.12,
            .attack = 0.4,
            .release = 0.4,
            .tremolo_hz = 4,
            .tremolo_depth = 0.3});
    return t.finish(0.5);
}

std::vector<float> oven_timer() {
    Track t(2.3);
    for (int i = 0; i < 9; ++i) {
        const double at = i * 0.25;
        t.add(V{.t0 = at,
                .dur = 0.03,
                .f0 = i % 2 ? 2400.0 : 3000.0,
                .gain = 0.5,
                .attack = 0.0005,
                .decay = 180});
        noise_burst(t, at, 0.01, 0.2, 6000, 300);
    }
    return t.finish(0.6);
}

std::vector<float> oven_ring() {
    Track t(2.2);
    // Strikes come every 0.07 s but ring for 1 s, so they pile up and blur into one long ring. The
    // last ends at 1.98 s.
    for (int i = 0; i < 15; ++i) t.bell(i * 0.07, i % 2 ? 1760 : 1568, 0.3, 1.0);
    return t.finish(0.8);
}

std::vector<float> ladybug_buzz() {
    // One second of wing buzz in whole cycles, so the loop joins without a click.
    Track t(1.0, true);
    // The pitch, vibrato and tremolo rates are whole numbers so that each completes its cycles in
    // the one second; 5.5 would leave a jump at the join. Attack and release are 0 because a fade
    // would dip on every repeat.
    t.add(V{.dur = 1.0,
            .f0 = 180,
            .wave = Wave::saw,
            .gain = 0.5,
            .attack = 0,
            .release = 0,
            .vibrato_hz = 5,
            .vibrato_depth = 0.04,
            .tremolo_hz = 25,
            .tremolo_depth = 0.7,
            .lowpass = 1400});
    t.add(V{.dur = 1.0,
            .f0 = 360,
            .gain = 0.12,
            .attack = 0,
            .release = 0,
            .tremolo_hz = 25,
            .tremolo_depth = 0.7});
    return t.finish(0.5);
}

std::vector<float> xylophone() {
    Track t(1.0);
    const int tune[] = {G5, E5, C5, E5, G5};
    for (int i = 0; i < 5; ++i) t.pluck(i * 0.09, note(tune[i]), 0.5, 0.5);
    return t.finish();
}

std::vector<float> ball() {
    Track t(0.9);
    t.add(V{.dur = 0.5,
            .f0 = 320,
            .f1 = 140,
            .gain = 0.5,
            .attack = 0.002,
            .decay = 5,
            .vibrato_hz = 18,
            .vibrato_depth = 0.12});
    // The gaps shrink, 0.3, 0.2, 0.12 and 0.08 s, while the gains drop from 0.7 to 0.22, like a
    // ball losing height.
    const double at[] = {0, 0.3, 0.5, 0.62, 0.7};
    for (int i = 0; i < 5; ++i) thump(t, at[i], 0.7 - i * 0.12);
    return t.finish();
}

std::vector<float> ufo() {
    Track t(1.6);
    t.add(V{.dur = 1.6,
            .f0 = 400,
            .f1 = 1200,
            .gain = 0.5,
            .attack = 0.05,
            .release = 0.3,
            .vibrato_hz = 7,
            .vibrato_depth = 0.25});
    // Holds the 1200 Hz that the glide arrives at, so the sweep closes in on this tone.
    t.add(V{.dur = 1.6,
            .f0 = 1200,
            .wave = Wave::triangle,
            .gain = 0.15,
            .attack = 0.2,
            .release = 0.4,
            .vibrato_hz = 11,
            .vibrato_depth = 0.05});
    return t.finish(0.7);
}

std::vector<float> phone_ring() {
    Track t(1.35);
    for (const double at : {0.0, 0.7}) {
        for (const double f : {1400.0, 1750.0}) {
            // Full tremolo depth takes the level to zero 20 times a second, which chops the tones
            // into a trill. Both start together, so they are chopped in step.
            t.add(V{.t0 = at,
                    .dur = 0.5,
                    .f0 = f,
                    .gain = 0.35,
                    .attack = 0.005,
                    .release = 0.03,
                    .tremolo_hz = 20,
                    .tremolo_depth = 1});
        }
    }
    return t.finish(0.7);
}

std::vector<float> turntable() {
    Track t(2.3);
    const int tune[] = {C5, E5, G5, E5, F5, A5, G5, E5, D5, C5};
    for (int i = 0; i < 10; ++i) {
        // Each note lasts 0.22 s but the next starts after 0.2 s, so the new note covers the end
        // of the old one's release.
        t.add(V{.t0 = i * 0.2,
                .dur = 0.22,
                .f0 = note(tune[i]),
                .wave = Wave::square,
                .gain = 0.18,
                .attack = 0.005,
                .decay = 6,
                .release = 0.03,
                .lowpass = 2500});
    }
    for (int i = 0; i < 5; ++i) thump(t, i * 0.4, 0.35);
    t.add(V{.dur = 2.3, .wave = Wave::noise, .gain = 0.03, .attack = 0.01, .release = 0.2, .lowpass = 3000});
    return t.finish(0.75);
}

std::vector<float> flashlight() {
    Track t(0.16);
    for (const double at : {0.0, 0.06}) {
        noise_burst(t, at, 0.012, 0.5, 6000, 250);
        t.add(V{.t0 = at, .dur = 0.03, .f0 = 2600, .gain = 0.4, .attack = 0.0005, .decay = 200});
    }
    return t.finish(0.75);
}

std::vector<float> train() {
    Track t(2.2);
    for (const double f : {740.0, 880.0, 1110.0}) {
        t.add(V{.dur = 0.6,
                .f0 = f,
                .wave = Wave::triangle,
                .gain = 0.2,
                .attack = 0.05,
                .release = 0.12,
                .vibrato_hz = 6,
                .vibrato_depth = 0.006});
    }
    // Puffs alternate loud and soft, starting loud. The last ends at 2.14 s, so more puffs or a
    // wider step would need a longer track.
    for (int i = 0; i < 8; ++i) noise_burst(t, 0.65 + i * 0.19, 0.16, i % 2 ? 0.35 : 0.55, 900, 18);
    return t.finish(0.75);
}

std::vector<float> win() {
    Track t(1.8);
    const int fanfare[] = {G4, C5, E5, G5};
    for (int i = 0; i < 4; ++i) t.pluck(i * 0.1, note(fanfare[i]), 0.4, 0.4);
    for (const int n : {C5, E5, G5, C6}) {
        t.add(V{.t0 = 0.4,
                .dur = 1.3,
                .f0 = note(n),
                .wave = Wave::triangle,
                .gain = 0.18,
                .attack = 0.02,
                .decay = 2,
                .release = 0.3,
                .vibrato_hz = 5.5,
                .vibrato_depth = 0.005});
    }
    // Quiet bells over the held chord; the last ends at 1.45 s, before the chord does at 1.7 s.
    for (int i = 0; i < 6; ++i) t.bell(0.45 + i * 0.12, note(G6 - (i % 3) * 3), 0.1, 0.4);
    return t.finish();
}

std::vector<float> slide_short() {
    Track t(0.18);
    t.add(V{.dur = 0.16, .wave = Wave::noise, .gain = 0.6, .attack = 0.04, .release = 0.08, .lowpass = 3200});
    t.add(V{.dur = 0.16, .f0 = 500, .f1 = 900, .gain = 0.08, .attack = 0.03, .release = 0.08});
    return t.finish(0.6);
}

// Cascade step n (1 to 8) climbs a pentatonic scale, so a longer chain sounds ever higher.
std::vector<float> cascade(int n) {
    // n indexes the table without a check, so it must be 1 to 8. Step 6 adds 12 semitones and so
    // lies an octave above step 1, about 1047 Hz against 523 Hz.
    static const int steps[] = {0, 2, 4, 7, 9, 12, 14, 16};
    const double f = note(C5 + steps[n - 1]);
    Track t(0.4);
    // The tone slides from below the step's pitch to just above it; the bell 30 ms later gives the
    // exact pitch, which keeps the scale clear.
    t.add(V{.dur = 0.25, .f0 = f * 0.8, .f1 = f * 1.05, .gain = 0.5, .attack = 0.003, .decay = 8});
    t.bell(0.03, f, 0.25, 0.35);
    return t.finish(0.8);
}

std::vector<float> swoosh(bool up) {
    Track t(0.2);
    // Only the direction of this glide tells the two versions apart; the noise below is the same
    // for both.
    t.add(V{.dur = 0.16,
            .f0 = up ? 400.0 : 900.0,
            .f1 = up ? 900.0 : 400.0,
            .gain = 0.4,
            .attack = 0.01,
            .release = 0.05});
    t.add(V{.dur = 0.16, .wave = Wave::noise, .gain = 0.2, .attack = 0.02, .release = 0.06, .lowpass = 2500});
    return t.finish(0.5);
}

// The title tune: 12 bars of 4/4 at 120 beats a minute (24 seconds), over C - Am - F - G, made to loop.
struct Note {
    // Both are in beats. In a phrase, beat counts from the phrase's start; in the melody, from the
    // start of the tune.
    double beat, length;
    int pitch;
};

std::vector<float> music() {
    constexpr double kBeat = 0.5;
    constexpr int kBars = 12;
    // 12 bars of 4 beats at 0.5 s give 24 s. The last melody note ends exactly there; a longer one
    // would wrap round to the start.
    Track t(kBars * 4 * kBeat, true);
    const std::vector<Note> phrase_a = {
        {0, 1, E5}, {1, 1, G5}, {2, 0.5, E5}, {2.5, 0.5, D5}, {3, 1, C5},  {4, 1, A4}, {5, 1, C5},
        {6, 2, E5}, {8, 1, F5}, {9, 0.5, E5}, {9.5, 0.5, D5}, {10, 1, C5}, {11, 1, A4}};
    std::vector<Note> melody;
    // Copies a phrase to a bar: beat 1 of a phrase put at bar 3 becomes 1 + 12 = 13, which is 6.5
    // s. phrase_a fills three bars, so a one-bar ending follows it each time.
    auto put = [&](const std::vector<Note>& notes, double bar) {
        for (const auto& n : notes) melody.push_back({n.beat + bar * 4, n.length, n.pitch});
    };
    put(phrase_a, 0);
    put({{0, 1, B4}, {1, 1, D5}, {2, 2, G5}}, 3);
    put({{0, 1.5, G5},
         {1.5, 0.5, E5},
         {2, 1, G5},
         {3, 1, A5},
         {4, 1, G5},
         {5, 1, E5},
         {6, 2, C5},
         {8, 1, A5},
         {9, 0.5, G5},
         {9.5, 0.5, F5},
         {10, 1, E5},
         {11, 1, D5},
         {12, 1, D5},
         {13, 0.5, E5},
         {13.5, 0.5, D5},
         {14, 2, B4}},
        4);
    put(phrase_a, 8);
    put({{0, 1, D5}, {1, 1, B4}, {2, 2, C5}}, 11);
    for (const auto& n : melody) {
        t.add(V{.t0 = n.beat * kBeat,
                .dur = n.length * kBeat,
                .f0 = note(n.pitch),
                .wave = Wave::triangle,
                .gain = 0.32,
                .attack = 0.01,
                .decay = 1.5,
                .release = 0.05,
                .vibrato_hz = 5.5,
                .vibrato_depth = 0.004});
        t.add(V{.t0 = n.beat * kBeat,
                .dur = n.length * kBeat,
                .f0 = note(n.pitch + 12),
                .gain = 0.06,
                .attack = 0.01,
                .decay = 3,
                .release = 0.05});
    }
    // Chords: the root for the bass and four notes for the arpeggio.
    struct Chord {
        int bass;
        int arp[4];
    };
    // Notes that the enum lacks are written as offsets from the bass: G2 + 16 is -10, the B below
    // C4.
    const Chord chords[] = {{C3, {C4, E4, G4, C5}},
                            {A2, {A3, C4, E4, A4}},
                            {F2, {F2 + 12, A3, C4, F2 + 24}},
                            {G2, {G2 + 12, G2 + 16, G2 + 19, G4}}};
    for (int bar = 0; bar < kBars; ++bar) {
        // One chord a bar, so the sequence plays three times; keep kBars a multiple of 4 or the
        // loop breaks it off midway.
        const Chord& c = chords[bar % 4];
        const double b0 = bar * 4;
        for (const double beat : {0.0, 2.0}) {
            // Lasting 1.8 of the 2 beats leaves 0.1 s of silence before the next bass note.
            t.add(V{.t0 = (b0 + beat) * kBeat,
                    .dur = 1.8 * kBeat,
                    .f0 = note(c.bass),
                    .wave = Wave::triangle,
                    .gain = 0.35,
                    .attack = 0.01,
                    .decay = 1.2,
                    .release = 0.05});
        }
        for (int i = 0; i < 8; ++i) {
            t.add(V{.t0 = (b0 + i * 0.5) * kBeat,
                    .dur = 0.45 * kBeat,
                    .f0 = note(c.arp[i % 4]),
                    .gain = 0.09,
                    .attack = 0.005,
                    .decay = 6,
                    .release = 0.03});
        }
        // A soft kick on 1 and 3, a tick on every off-beat.
        for (const double beat : {0.0, 2.0}) thump(t, (b0 + beat) * kBeat, 0.25);
        for (int i = 0; i < 4; ++i) noise_burst(t, (b0 + i + 0.5) * kBeat, 0.04, 0.06, 8000, 80);
    }
    return t.finish(0.6);
}

}  // namespace

// Pairs each sound's name with the function that renders it. No sound is rendered here, only when
// the caller runs its function. The table is built on the first call and kept, so the reference
// stays valid.
const std::vector<std::pair<std::string, std::function<std::vector<float>()>>>& recipes() {
    static const std::vector<std::pair<std::string, std::function<std::vector<float>()>>> table = [] {
        // The table holds functions without arguments, so recipes that take parameters are wrapped
        // in lambdas.
        std::vector<std::pair<std::string, std::function<std::vector<float>()>>> r = {
            {"bg_music", music},
            {"button", click},
            {"camera", camera},
            {"eat", bite},
            {"roll1", [] { return roll(0.55, 9, 420); }},
            {"roll2", [] { return roll(0.65, 7, 520); }},
            {"success", success},
            {"oven_slide", oven_slide},
            {"oven_ventilation", oven_ventilation},
            {"oven_timer", oven_timer},
            {"oven_ring", oven_ring},
            {"ladybug", ladybug_buzz},
            {"xylophone", xylophone},
            {"ball", ball},
            {"ufo", ufo},
            {"phone", phone_ring},
            {"turntable", turntable},
            {"flashlight", flashlight},
            {"train", train},
            {"win", win},
            {"slide_short", slide_short},
            {"cookiecrush_sounds/gem_swap", [] { return swoosh(true); }},
            {"cookiecrush_sounds/gem_swap_back", [] { return swoosh(false); }},
        };
        for (int n = 1; n <= 8; ++n) {
            // n is captured by value, since the function runs after the loop variable is gone.
            r.emplace_back("cookiecrush_sounds/epruveta_" + std::to_string(n), [n] { return cascade(n); });
        }
        return r;
    }();
    return table;
}

}  // namespace synth
