// Writers of the two sound file forms the game loads: Ogg Vorbis and CAF (16-bit little-endian
// linear PCM), both mono at 44.1 kHz.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace audio_files {

// serial is the Ogg stream's serial number; a fixed value keeps the output the same on every run.
void write_ogg(const std::filesystem::path& file, const std::vector<float>& samples, int rate,
               uint32_t serial);
void write_caf(const std::filesystem::path& file, const std::vector<float>& samples, int rate);

}  // namespace audio_files
