/*
 * Plays sounds through SDL_mixer, whose functions are reached through pointers looked up at run
 * time. Opening loads the library, starts SDL's audio subsystem, opens the device, then allocates
 * channels and installs the completion callback; a failure at any of the first three steps logs a
 * line and yields null. After that, encoded bytes become chunks, chunks are started on channels,
 * and ends travel back through a mutex-guarded queue that the caller drains. The queue and the
 * per-channel play serials are static, shared between the callback and the mixer object, so the
 * code relies on one mixer being open at a time.
 */
#include "platform/backend/sdl/sdl_mixer.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::audio {

namespace {

// SDL_mixer and its decoders (FluidSynth, FLAC, Opus, MP3, MOD...) are loaded only when an audio device is
// wanted: a headless run never pays for loading them. Loaded once, the library stays for the process.
struct MixerLibrary {
    // decltype takes each signature from the SDL_mixer header without creating a link-time
    // reference to the function.
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_QuerySpec) QuerySpec;
    decltype(&::Mix_AllocateChannels) AllocateChannels;
    decltype(&::Mix_ChannelFinished) ChannelFinished;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&::Mix_FreeChunk) FreeChunk;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&::Mix_HaltChannel) HaltChannel;
    decltype(&::Mix_FadeOutChannel) FadeOutChannel;
    decltype(&::Mix_Pause) Pause;
    decltype(&::Mix_Resume) Resume;
    decltype(&::Mix_Volume) Volume;
    decltype(&::Mix_MasterVolume) MasterVolume;
    decltype(&::Mix_Playing) Playing;
};

template <class Fn>
bool find(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(SDL_LoadFunction(library, name));
    return fn != nullptr;
}

std::optional<MixerLibrary> load_mixer_library() {
    void* library = SDL_LoadObject(TAVRELLO_MIXER_LIBRARY);
    if (!library) return std::nullopt;
    MixerLibrary m{};
    bool ok = find(library, "Mix_Init", m.Init) && find(library, "Mix_Quit", m.Quit) &&
              find(library, "Mix_OpenAudio", m.OpenAudio) && find(library, "Mix_CloseAudio", m.CloseAudio) &&
              find(library, "Mix_QuerySpec", m.QuerySpec) &&
              find(library, "Mix_AllocateChannels", m.AllocateChannels) &&
              find(library, "Mix_ChannelFinished", m.ChannelFinished) &&
              find(library, "Mix_LoadWAV_RW", m.LoadWAV_RW) && find(library, "Mix_FreeChunk", m.FreeChunk) &&
              find(library, "Mix_PlayChannelTimed", m.PlayChannelTimed) &&
              find(library, "Mix_HaltChannel", m.HaltChannel) &&
              find(library, "Mix_FadeOutChannel", m.FadeOutChannel) && find(library, "Mix_Pause", m.Pause) &&
              find(library, "Mix_Resume", m.Resume) && find(library, "Mix_Volume", m.Volume) &&
              find(library, "Mix_MasterVolume", m.MasterVolume) && find(library, "Mix_Playing", m.Playing);
    // All or nothing: a table with a null entry never leaves here, so callers use the pointers
    // unchecked.
    if (!ok) {
        SDL_UnloadObject(library);
        return std::nullopt;
    }
    return m;
}

// Owns one decoded chunk. It keeps its own copy of the free function, so destroying it needs no
// reference to the mixer that made it.
class SdlChunk : public MixerChunk {
  public:
    SdlChunk(Mix_Chunk* chunk, decltype(&::Mix_FreeChunk) free_chunk)
        : chunk(chunk), free_chunk_(free_chunk) {}
    ~SdlChunk() override { free_chunk_(chunk); }
    Mix_Chunk* chunk;

  private:
    decltype(&::Mix_FreeChunk) free_chunk_;
};

// SDL_mixer. Its completion callback runs on the audio thread and only queues the channel with the serial of
// the play it saw; the loop takes the queue and keeps only ends of the channel's current play.
class SdlMixer : public Mixer {
  public:
    static std::unique_ptr<SdlMixer> open() {
        std::optional<MixerLibrary> mix = load_mixer_library();
        if (!mix) {
            log(std::string("no audio device: cannot load " TAVRELLO_MIXER_LIBRARY ": ") + SDL_GetError());
            return nullptr;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log(std::string("no audio device: ") + SDL_GetError());
            return nullptr;
        }
        mix->Init(MIX_INIT_OGG);
        // Asks for 44100 Hz, native-endian 16-bit stereo, in buffers of 1024 frames, about 23 ms
        // each.
        if (mix->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            log(std::string("no audio device: ") + SDL_GetError());
            mix->Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        mix->AllocateChannels(kChannels);
        // Reset before the callback is installed, so no end can be queued with a serial from an
        // earlier mixer.
        for (auto& s : serial_) s = 0;
        mix->ChannelFinished(&SdlMixer::on_finished);
        return std::unique_ptr<SdlMixer>(new SdlMixer(*mix));
    }
    ~SdlMixer() override {
        // The callback goes first: halting the channels would otherwise queue an end for each one
        // still playing.
        mix_.ChannelFinished(nullptr);
        mix_.HaltChannel(-1);
        mix_.CloseAudio();
        mix_.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard lock(queue_mutex_);
        queue_.clear();
    }
    bool device() const override { return true; }
    // SDL_mixer converts what it reads to the device's format; the length is measured from that.
    std::unique_ptr<MixerChunk> decode(const std::string& bytes) override {
        // The final 1 makes SDL_mixer close the stream, even on failure. The chunk holds its own
        // samples, so `bytes` need only outlive this call.
        Mix_Chunk* chunk =
            mix_.LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!chunk) return nullptr;
        auto out = std::make_unique<SdlChunk>(chunk, mix_.FreeChunk);
        int freq = 0, channels = 0;
        Uint16 fmt = 0;
        if (!mix_.QuerySpec(&freq, &fmt, &channels)) return nullptr;
        // With 16-bit stereo a frame is 2 * 2 = 4 bytes, so at 44100 Hz a chunk of 176400 bytes
        // lasts 1000 ms.
        double frame_bytes = channels * (SDL_AUDIO_BITSIZE(fmt) / 8.0);
        out->length_ms = 1000.0 * chunk->alen / (frame_bytes * freq);
        return out;
    }
    bool start(int channel, const Sound& sound, int loops) override {
        // Raised before playing, so an end still queued from the previous play no longer matches:
        // one queued with serial 4 is dropped once this makes it 5.
        serial_[channel]++;
        Mix_Chunk* chunk = static_cast<const SdlChunk&>(*sound.data->chunk).chunk;
        // Channels count from 1 here and from 0 in SDL_mixer. Channel 0 must not be passed to
        // these methods: it would become -1, which SDL_mixer reads as any free channel here and as
        // every channel when halting. The last -1 sets no time limit.
        if (mix_.PlayChannelTimed(channel - 1, chunk, loops, -1) < 0) {
            log("could not play " + sound.file + ": " + SDL_GetError());
            return false;
        }
        return true;
    }
    // Halting a playing channel also runs the completion callback, so it is queued like a natural
    // end.
    void halt(int channel) override { mix_.HaltChannel(channel - 1); }
    void fade(int channel, double ms) override {
        // Rounded to whole milliseconds and kept at 1 or more: 0.3 rounds to 0 and becomes 1.
        mix_.FadeOutChannel(channel - 1, std::max(1, static_cast<int>(std::lround(ms))));
    }
    void pause(int channel) override { mix_.Pause(channel - 1); }
    void resume(int channel) override { mix_.Resume(channel - 1); }
    void set_volume(int channel, double volume) override { mix_.Volume(channel - 1, to_mixer(volume)); }
    void set_master(double volume) override { mix_.MasterVolume(to_mixer(volume)); }
    // Appends to `channels` without clearing it, skipping those already listed.
    void collect_finished(std::vector<int>& channels) override {
        std::vector<std::pair<int, uint64_t>> ended;
        {
            // Held only for the swap, so the audio thread hardly waits and SDL_mixer is not called
            // under this lock.
            std::lock_guard lock(queue_mutex_);
            ended.swap(queue_);
        }
        // A queued end belongs to the current play only when its serial matches and the channel is silent:
        // an end seen just as a new play began carries the new serial but the channel still plays.
        for (auto [ch, serial] : ended) {
            if (serial == serial_[ch] && !mix_.Playing(ch - 1) &&
                std::find(channels.begin(), channels.end(), ch) == channels.end())
                channels.push_back(ch);
        }
    }

  private:
    explicit SdlMixer(const MixerLibrary& mix) : mix_(mix) {}
    const MixerLibrary mix_;
    // Maps 0..1 to 0..MIX_MAX_VOLUME (128), so 0.5 gives 64. Clamping matters below zero, where
    // SDL_mixer would only report the volume instead of setting it.
    static int to_mixer(double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME));
    }
    // Static because SDL_mixer's callback receives a channel number and no user pointer.
    static void on_finished(int sdl_channel) {
        int ch = sdl_channel + 1;
        if (ch < 1 || ch > kChannels) return;
        std::lock_guard lock(queue_mutex_);
        queue_.emplace_back(ch, serial_[ch].load());
    }
    // Indexed by channel from 1, leaving slot 0 unused. Atomic because the callback reads a serial
    // while start() may be raising it.
    static inline std::array<std::atomic<uint64_t>, kChannels + 1> serial_{};
    static inline std::mutex queue_mutex_;
    static inline std::vector<std::pair<int, uint64_t>> queue_;
};

}  // namespace

std::unique_ptr<Mixer> open_sdl_mixer() {
    return SdlMixer::open();
}

}  // namespace platform::audio
