// A tiny additive synthesiser for the game's sound effects and music: mono, 44.1 kHz, float.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

enum class Wave { sine, triangle, square, saw, noise };

// A sound being built; mixes voices into one buffer.
class Track {
  public:
    explicit Track(double seconds, bool loop = false);

    // A voice from t0 lasting dur seconds: frequency glides from f0 to f1 (exponentially), the
    // amplitude follows an attack / exponential-decay envelope, and an optional vibrato wobbles it.
    struct Voice {
        double t0 = 0, dur = 0.1;
        double f0 = 440, f1 = 0;  // f1 0 means no glide
        Wave wave = Wave::sine;
        double gain = 0.5;
        double attack = 0.005;
        double decay = 0;  // exponential decay rate per second (0 = sustain at full level)
        double release = 0.02;
        double vibrato_hz = 0, vibrato_depth = 0;  // depth as a fraction of the frequency
        double tremolo_hz = 0, tremolo_depth = 0;
        double lowpass = 0;  // one-pole low-pass cutoff in Hz (0 = none), useful on noise
    };
    void add(const Voice& v);
    // A bell or mallet note: inharmonic partials with their own decays.
    void bell(double t0, double f, double gain, double length, bool bright = true);
    // A pluck (mallet, xylophone) with a quick decay.
    void pluck(double t0, double f, double gain, double length);

    // The finished samples, normalised to a peak of `peak`.
    std::vector<float> finish(double peak = 0.85) const;

  private:
    std::vector<double> buf_;
    bool loop_;
    uint32_t noise_state_ = 22222;
};

// Frequency of a note: semitones from A4 (440 Hz).
double note(int semitones_from_a4);

// Every sound of the game, keyed by its base name relative to the resource root.
const std::vector<std::pair<std::string, std::function<std::vector<float>()>>>& recipes();

}  // namespace synth
