/*
 * Builds one sine tone as interleaved floats and hands it to the audio writer as CAF or Ogg bytes,
 * which a separate helper puts on disk. Samples depend on the frame number alone, so equal
 * arguments give equal samples.
 */
#include "support/sound_files.hpp"

#include <cmath>
#include <fstream>
#include <vector>

#include "tools/audio_files.hpp"

namespace test_support {

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kSerial = 1;

// A 440 Hz tone at half scale, the same on every channel, interleaved.
std::vector<float> tone(int frames, int channels) {
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        const float s = 0.5f * std::sin(2.0 * M_PI * 440.0 * f / kRate);
        // Appends one copy per channel: two stereo frames give s0 s0 s1 s1.
        samples.insert(samples.end(), channels, s);
    }
    return samples;
}

}  // namespace

std::string caf_tone(int frames, int channels) {
    return audio_files::caf_bytes(tone(frames, channels), channels, kRate);
}

std::string ogg_tone(int frames, int channels) {
    return audio_files::ogg_bytes(tone(frames, channels), channels, kRate, kSerial);
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace test_support
