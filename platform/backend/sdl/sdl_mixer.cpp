#include "platform/backend/sdl/sdl_mixer.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace platform::audio {

namespace {

class SdlChunk : public MixerChunk {
  public:
    explicit SdlChunk(Mix_Chunk* chunk) : chunk(chunk) {}
    ~SdlChunk() override { Mix_FreeChunk(chunk); }
    Mix_Chunk* chunk;
};

// SDL_mixer. Its completion callback runs on the audio thread and only queues the channel with the serial of
// the play it saw; the loop takes the queue and keeps only ends of the channel's current play.
class SdlMixer : public Mixer {
  public:
    static std::unique_ptr<SdlMixer> open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log(std::string("no audio device: ") + SDL_GetError());
            return nullptr;
        }
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            log(std::string("no audio device: ") + Mix_GetError());
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        Mix_AllocateChannels(kChannels);
        for (auto& s : serial_) s = 0;
        Mix_ChannelFinished(&SdlMixer::on_finished);
        return std::unique_ptr<SdlMixer>(new SdlMixer);
    }
    ~SdlMixer() override {
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard lock(queue_mutex_);
        queue_.clear();
    }
    bool device() const override { return true; }
    // SDL_mixer converts what it reads to the device's format; the length is measured from that.
    std::unique_ptr<MixerChunk> decode(const std::string& bytes) override {
        Mix_Chunk* chunk =
            Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!chunk) return nullptr;
        auto out = std::make_unique<SdlChunk>(chunk);
        int freq = 0, channels = 0;
        Uint16 fmt = 0;
        if (!Mix_QuerySpec(&freq, &fmt, &channels)) return nullptr;
        double frame_bytes = channels * (SDL_AUDIO_BITSIZE(fmt) / 8.0);
        out->length_ms = 1000.0 * chunk->alen / (frame_bytes * freq);
        return out;
    }
    bool start(int channel, const Sound& sound, int loops) override {
        serial_[channel]++;
        Mix_Chunk* chunk = static_cast<const SdlChunk&>(*sound.data->chunk).chunk;
        if (Mix_PlayChannel(channel - 1, chunk, loops) < 0) {
            log("could not play " + sound.file + ": " + Mix_GetError());
            return false;
        }
        return true;
    }
    void halt(int channel) override { Mix_HaltChannel(channel - 1); }
    void fade(int channel, double ms) override {
        Mix_FadeOutChannel(channel - 1, std::max(1, static_cast<int>(std::lround(ms))));
    }
    void pause(int channel) override { Mix_Pause(channel - 1); }
    void resume(int channel) override { Mix_Resume(channel - 1); }
    void set_volume(int channel, double volume) override { Mix_Volume(channel - 1, to_mixer(volume)); }
    void set_master(double volume) override { Mix_MasterVolume(to_mixer(volume)); }
    void collect_finished(std::vector<int>& channels) override {
        std::vector<std::pair<int, uint64_t>> ended;
        {
            std::lock_guard lock(queue_mutex_);
            ended.swap(queue_);
        }
        // A queued end belongs to the current play only when its serial matches and the channel is silent:
        // an end seen just as a new play began carries the new serial but the channel still plays.
        for (auto [ch, serial] : ended) {
            if (serial == serial_[ch] && !Mix_Playing(ch - 1) &&
                std::find(channels.begin(), channels.end(), ch) == channels.end())
                channels.push_back(ch);
        }
    }

  private:
    SdlMixer() = default;
    static int to_mixer(double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME));
    }
    static void on_finished(int sdl_channel) {
        int ch = sdl_channel + 1;
        if (ch < 1 || ch > kChannels) return;
        std::lock_guard lock(queue_mutex_);
        queue_.emplace_back(ch, serial_[ch].load());
    }
    static inline std::array<std::atomic<uint64_t>, kChannels + 1> serial_{};
    static inline std::mutex queue_mutex_;
    static inline std::vector<std::pair<int, uint64_t>> queue_;
};

}  // namespace

std::unique_ptr<Mixer> open_sdl_mixer() {
    return SdlMixer::open();
}

}  // namespace platform::audio
