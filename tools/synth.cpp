/*
 * Renders sounds as sums of simple voices. A Track allocates its whole buffer up front; add runs
 * one oscillator sample by sample through pitch, filter and envelope and sums it in, while bell
 * and pluck only break down into several add calls. finish comes last and scales the mix to a
 * given peak, so gains matter only relative to each other within a track.
 */
#include "tools/synth.hpp"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

double wave_at(Wave w, double phase, uint32_t& noise) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::sine:
            return std::sin(2 * kPi * p);
        case Wave::triangle:
            return 4 * std::abs(p - 0.5) - 1;
        case Wave::square:
            return p < 0.5 ? 0.7 : -0.7;
        case Wave::saw:
            return 2 * p - 1;
        case Wave::noise:
            // A xorshift step: the state must not be zero, or it stays zero. The low 16 bits are
            // mapped to -1 up to just under 1.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            return (noise & 0xffff) / 32768.0 - 1;
    }
    return 0;
}

}  // namespace

double note(int s) {
    return 440.0 * std::pow(2.0, s / 12.0);
}

Track::Track(double seconds, bool loop) : buf_(static_cast<size_t>(seconds * kRate), 0.0), loop_(loop) {}

void Track::add(const Voice& v) {
    const size_t n = static_cast<size_t>(v.dur * kRate);
    const size_t start = static_cast<size_t>(v.t0 * kRate);
    double phase = 0, lp = 0;
    const double lp_k = v.lowpass > 0 ? 1 - std::exp(-2 * kPi * v.lowpass / kRate) : 1;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double f = v.f1 > 0 ? v.f0 * std::pow(v.f1 / v.f0, t / v.dur) : v.f0;
        if (v.vibrato_hz > 0) f *= 1 + v.vibrato_depth * std::sin(2 * kPi * v.vibrato_hz * t);
        // Phase is summed step by step, so glides and vibrato bend the pitch without a jump in the
        // wave.
        phase += f / kRate;
        double s = wave_at(v.wave, phase, noise_state_);
        lp += lp_k * (s - lp);
        s = lp;
        // The floor of 0.1 ms keeps an attack of 0 from dividing by zero.
        double env = std::min(1.0, t / std::max(v.attack, 1e-4));
        if (v.decay > 0) env *= std::exp(-v.decay * t);
        const double left = v.dur - t;
        if (left < v.release) env *= left / v.release;
        if (v.tremolo_hz > 0) env *= 1 - v.tremolo_depth * (0.5 + 0.5 * std::sin(2 * kPi * v.tremolo_hz * t));
        size_t at = start + i;
        if (at >= buf_.size()) {
            if (!loop_) break;
            at %= buf_.size();  // a looped sound wraps its tails round to the start
        }
        buf_[at] += v.gain * env * s;
    }
}

void Track::bell(double t0, double f, double gain, double length, bool bright) {
    static const double ratios[] = {1, 2.0, 2.76, 5.4, 8.93};
    static const double gains[] = {1, 0.5, 0.35, 0.2, 0.1};
    for (int i = 0; i < (bright ? 5 : 3); ++i) {
        // Dividing by length gives the same fade at any length: the lowest partial ends at
        // exp(-3), about 5%, and higher ones die sooner.
        add(Voice{.t0 = t0,
                  .dur = length,
                  .f0 = f * ratios[i],
                  .gain = gain * gains[i],
                  .attack = 0.002,
                  .decay = (3.0 + i * 2.5) / length});
    }
}

void Track::pluck(double t0, double f, double gain, double length) {
    add(Voice{.t0 = t0, .dur = length, .f0 = f, .gain = gain, .attack = 0.002, .decay = 6 / length});
    add(Voice{.t0 = t0,
              .dur = length * 0.4,
              .f0 = f * 4,
              .gain = gain * 0.25,
              .attack = 0.001,
              .decay = 20 / length});
}

std::vector<float> Track::finish(double peak) const {
    // The tiny floor keeps a silent track from dividing by zero.
    double top = 1e-9;
    for (const double s : buf_) top = std::max(top, std::abs(s));
    std::vector<float> out(buf_.size());
    for (size_t i = 0; i < buf_.size(); ++i) out[i] = static_cast<float>(buf_[i] / top * peak);
    return out;
}

}  // namespace synth
