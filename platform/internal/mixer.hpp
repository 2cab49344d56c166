// The seam between the audio channel model and what plays the sounds: an audio device's mixer, or the clock
// when there is none. Channels are numbered 1..audio::kChannels.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.hpp"

namespace platform::audio {

// What a device mixer keeps of one loaded sound (its decoded samples); freed with the sound.
class MixerChunk {
  public:
    virtual ~MixerChunk() = default;
    double length_ms = 0;  // one pass, as the device plays it
};

struct SoundData {
    double length_ms = 0;
    std::unique_ptr<MixerChunk> chunk;                  // only when a device is open
    std::future<std::unique_ptr<MixerChunk>> decoding;  // the chunk, while a worker decodes it
};

class Mixer {
  public:
    virtual ~Mixer() = default;
    virtual bool device() const = 0;
    // Decodes a whole WAV or Ogg Vorbis file for the device; null when it cannot. Runs on a worker thread.
    virtual std::unique_ptr<MixerChunk> decode(const std::string& bytes) = 0;
    virtual bool start(int channel, const Sound& sound, int loops) = 0;
    virtual void halt(int channel) = 0;
    virtual void fade(int channel, double ms) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void set_volume(int channel, double volume) = 0;
    virtual void set_master(double volume) = 0;
    // Channels whose play has ended by itself (its loops done, or a fade run out) since the last call.
    virtual void collect_finished(std::vector<int>& channels) = 0;
};

}  // namespace platform::audio
