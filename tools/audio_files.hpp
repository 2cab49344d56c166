// Writers of the two sound file forms the game loads: Ogg Vorbis and CAF (16-bit little-endian
// linear PCM). The asset generator writes its mono sounds with them; the tests and benchmarks make
// their stand-in sounds, mono or stereo, as bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audio_files {

// `samples` holds frames of `channels` interleaved samples in [-1, 1]. serial is the Ogg stream's
// serial number; a fixed value keeps the output the same on every run.
std::string ogg_bytes(const std::vector<float>& samples, int channels, int rate, uint32_t serial);
std::string caf_bytes(const std::vector<float>& samples, int channels, int rate);

// Mono files; these throw when the file cannot be written.
void write_ogg(const std::filesystem::path& file, const std::vector<float>& samples, int rate,
               uint32_t serial);
void write_caf(const std::filesystem::path& file, const std::vector<float>& samples, int rate);

}  // namespace audio_files
