// Sound files made at test time: a CAF of 16-bit little-endian PCM at 44.1 kHz and an Ogg Vorbis file,
// each a sine tone of a chosen length, written by the asset generator's own writer.
#pragma once

#include <string>

namespace test_support {

// The bytes of a CAF file holding `frames` frames of a tone (mono or stereo).
std::string caf_tone(int frames, int channels = 1);
// The bytes of an Ogg Vorbis file holding `frames` frames of a tone at 44.1 kHz.
std::string ogg_tone(int frames, int channels = 1);
bool write_file(const std::string& path, const std::string& bytes);

}  // namespace test_support
