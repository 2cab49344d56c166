#include "platform/audio.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/backend/sdl/sdl_mixer.hpp"
#include "platform/internal/mixer.hpp"
#include "platform/internal/pumps.hpp"
#include "platform/storage.hpp"

namespace platform::audio {

// ---- decoding -------------------------------------------------------------------------------------------

namespace {

struct Pcm {
    int rate = 0, channels = 0;
    std::string samples;  // 16-bit little-endian, interleaved
    double length_ms() const {
        return rate > 0 && channels > 0 ? 1000.0 * samples.size() / (2.0 * channels * rate) : 0;
    }
};

uint32_t be32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint64_t be64(const std::string& b, size_t at) {
    return (uint64_t(be32(b, at)) << 32) | be32(b, at + 4);
}

// CAF with one 'desc' chunk of 16-bit little-endian integer PCM at 44.1 kHz and one 'data' chunk.
std::optional<Pcm> read_caf(const std::string& b) {
    constexpr uint32_t kLinearPcm = 0x6c70636d;  // 'lpcm'
    constexpr uint32_t kIsFloat = 1, kIsLittleEndian = 2;
    if (b.size() < 8 || b.compare(0, 4, "caff") != 0 || ((uint8_t(b[4]) << 8) | uint8_t(b[5])) != 1)
        return std::nullopt;
    Pcm pcm;
    bool have_desc = false;
    for (size_t at = 8; at + 12 <= b.size();) {
        std::string type = b.substr(at, 4);
        int64_t size = static_cast<int64_t>(be64(b, at + 4));
        size_t body = at + 12;
        size_t left = b.size() - body;
        if (size == -1 && type == "data") size = static_cast<int64_t>(left);  // runs to the end of the file
        if (size < 0 || static_cast<uint64_t>(size) > left) return std::nullopt;
        if (type == "desc") {
            if (size < 32) return std::nullopt;
            uint64_t rate_bits = be64(b, body);
            double rate = 0;
            std::memcpy(&rate, &rate_bits, sizeof rate);
            uint32_t format = be32(b, body + 8), flags = be32(b, body + 12);
            uint32_t frames_per_packet = be32(b, body + 20), channels = be32(b, body + 24),
                     bits = be32(b, body + 28);
            if (format != kLinearPcm || (flags & kIsFloat) || !(flags & kIsLittleEndian) || bits != 16 ||
                rate != 44100.0 || frames_per_packet != 1 || channels < 1 || channels > 2)
                return std::nullopt;
            pcm.rate = 44100;
            pcm.channels = static_cast<int>(channels);
            have_desc = true;
        } else if (type == "data") {
            if (!have_desc || size < 4) return std::nullopt;
            size_t bytes = static_cast<size_t>(size) - 4;  // after the edit count
            bytes -= bytes % (2 * pcm.channels);
            pcm.samples = b.substr(body + 4, bytes);
            return pcm;
        }
        at = body + static_cast<size_t>(size);
    }
    return std::nullopt;
}

void put_le(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The same samples as a WAV file in memory, which a device mixer reads and converts to its format.
std::string to_wav(const Pcm& pcm) {
    std::string w = "RIFF";
    put_le(w, static_cast<uint32_t>(36 + pcm.samples.size()), 4);
    w += "WAVEfmt ";
    put_le(w, 16, 4);
    put_le(w, 1, 2);  // integer PCM
    put_le(w, pcm.channels, 2);
    put_le(w, pcm.rate, 4);
    put_le(w, pcm.rate * pcm.channels * 2, 4);
    put_le(w, pcm.channels * 2, 2);
    put_le(w, 16, 2);
    w += "data";
    put_le(w, static_cast<uint32_t>(pcm.samples.size()), 4);
    return w + pcm.samples;
}

struct MemoryFile {
    const std::string* bytes;
    size_t at = 0;
};

size_t memory_read(void* dst, size_t size, size_t count, void* source) {
    auto* f = static_cast<MemoryFile*>(source);
    size_t n = std::min(size * count, f->bytes->size() - f->at);
    std::memcpy(dst, f->bytes->data() + f->at, n);
    f->at += n;
    return size ? n / size : 0;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes->size() : 0;
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(f->bytes->size())) return -1;
    f->at = static_cast<size_t>(base + offset);
    return 0;
}

long memory_tell(void* source) {
    return static_cast<long>(static_cast<MemoryFile*>(source)->at);
}

// The stream's length from its headers and the granule position of its last page, without decoding it:
// the same count of samples a decoder would give.
std::optional<double> ogg_length_ms(const std::string& bytes) {
    MemoryFile file{&bytes};
    ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return std::nullopt;
    vorbis_info* info = ov_info(&vf, -1);
    long rate = info ? info->rate : 0;
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    ov_clear(&vf);
    if (rate <= 0 || frames < 0) return std::nullopt;
    return 1000.0 * static_cast<double>(frames) / static_cast<double>(rate);
}

enum class Format { Ogg, Caf, Unknown };

Format format_of(const std::string& file) {
    auto ends_with = [&](const char* ext) {
        size_t n = std::strlen(ext);
        if (file.size() < n) return false;
        return std::equal(file.end() - n, file.end(), ext,
                          [](char a, char b) { return std::tolower(a) == b; });
    };
    return ends_with(".ogg") ? Format::Ogg : ends_with(".caf") ? Format::Caf : Format::Unknown;
}

// ---- the device-less mixer ------------------------------------------------------------------------------

// The channel model on the run's clock: each play lasts its sound's length times its passes.
class ClockMixer : public Mixer {
  public:
    bool device() const override { return false; }
    std::unique_ptr<MixerChunk> decode(const std::string&) override { return nullptr; }
    bool start(int channel, const Sound& sound, int loops) override {
        Play& p = plays_[channel];
        p = Play{};
        p.active = true;
        p.endless = loops < 0;
        p.end = runtime().now_ms() + sound.length_ms * (loops < 0 ? 1 : loops + 1);
        return true;
    }
    void halt(int channel) override { plays_[channel].active = false; }
    void fade(int channel, double ms) override {
        Play& p = plays_[channel];
        double fade_end = runtime().now_ms() + ms;
        p.end = p.endless ? fade_end : std::min(p.end, fade_end);
        p.endless = false;
    }
    void pause(int channel) override {
        Play& p = plays_[channel];
        if (!p.active || p.paused) return;
        p.paused = true;
        p.left = p.end - runtime().now_ms();
    }
    void resume(int channel) override {
        Play& p = plays_[channel];
        if (!p.active || !p.paused) return;
        p.paused = false;
        p.end = runtime().now_ms() + p.left;
    }
    void set_volume(int, double) override {}
    void set_master(double) override {}
    void collect_finished(std::vector<int>& channels) override {
        double now = runtime().now_ms();
        for (int ch = 1; ch <= kChannels; ++ch) {
            Play& p = plays_[ch];
            if (p.active && !p.paused && !p.endless && now + 1e-6 >= p.end) {
                p.active = false;
                channels.push_back(ch);
            }
        }
    }

  private:
    struct Play {
        bool active = false, paused = false, endless = false;
        double end = 0, left = 0;
    };
    std::array<Play, kChannels + 1> plays_{};
};

// ---- the channel model --------------------------------------------------------------------------------

struct Channel {
    SoundPtr sound;
    OnComplete on_complete;
    bool busy = false, paused = false, stopping = false;
    double volume = 1;
    // Played before its sound's decode landed: the device starts it, as the model has it then, when it does.
    bool waiting = false;
    int loops = 0;
    double fade_end_ms = 0;  // when stopping: the run's time its fade runs out
};

struct State {
    std::unique_ptr<Mixer> mixer;
    std::array<Channel, kChannels + 1> channels{};
    int reserved = 0;
    double master = 1;
    std::vector<std::pair<OnComplete, Completion>> pending;  // completions for the next sound phase
    std::vector<std::weak_ptr<SoundData>> decoding;          // sounds loaded, whose workers may still run
};

State& state() {
    static State s;
    return s;
}

Mixer& mixer() {
    State& st = state();
    if (!st.mixer) {
        if (!runtime().config().headless) st.mixer = open_sdl_mixer();
        if (!st.mixer) st.mixer = std::make_unique<ClockMixer>();
        for (int ch = 1; ch <= kChannels; ++ch) st.mixer->set_volume(ch, st.channels[ch].volume);
        st.mixer->set_master(st.master);
    }
    return *st.mixer;
}

bool valid(int channel, const char* what) {
    if (channel >= 1 && channel <= kChannels) return true;
    log(std::string("audio: ") + what + " on channel " + std::to_string(channel) + ", outside 1.." +
        std::to_string(kChannels));
    return false;
}

// Ends the channel's play (once) and queues its completion.
void end_play(int channel, bool completed) {
    Channel& c = state().channels[channel];
    if (!c.busy) return;
    if (c.on_complete) state().pending.emplace_back(std::move(c.on_complete), Completion{channel, completed});
    double volume = c.volume;
    c = Channel{};
    c.volume = volume;
}

void halt(int channel) {
    if (!state().channels[channel].busy) return;
    mixer().halt(channel);
    end_play(channel, false);
}

// Takes the worker's chunk once it is ready, without waiting; true when the sound's samples are settled (the
// chunk, or null when the device could not decode it).
bool take_if_decoded(SoundData& data) {
    if (!data.decoding.valid()) return true;
    if (data.decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    data.chunk = data.decoding.get();
    return true;
}

// Starts a waiting channel on the device as the model has it now: its loops, what is left of a fade, paused.
// A start meant paused runs silent until paused, so the device's next buffer cannot sound it.
void start_landed(int channel) {
    Channel& c = state().channels[channel];
    Mixer& m = mixer();
    c.waiting = false;
    if (!c.sound->data->chunk) {
        log("audio: cannot play " + c.sound->file + ": the device could not decode it");
        return end_play(channel, false);
    }
    if (c.paused) m.set_volume(channel, 0);
    bool started = m.start(channel, *c.sound, c.loops);
    if (started && c.stopping) m.fade(channel, c.fade_end_ms - runtime().now_ms());
    if (started && c.paused) m.pause(channel);
    if (c.paused) m.set_volume(channel, c.volume);
    if (!started) end_play(channel, false);
}

// The loop's part of the workers' decoding: each waiting channel whose sound has landed starts; one whose
// fade ran out first ends unheard.
void start_waiting_channels() {
    for (int ch = 1; ch <= kChannels; ++ch) {
        Channel& c = state().channels[ch];
        if (!c.waiting) continue;
        if (c.stopping && runtime().now_ms() >= c.fade_end_ms) {
            end_play(ch, false);
        } else if (take_if_decoded(*c.sound->data)) {
            start_landed(ch);
        }
    }
}

// Pauses or resumes a busy channel; an idle channel, or one already so, stays as it is.
void set_paused(int channel, bool paused) {
    Channel& c = state().channels[channel];
    if (!c.busy || c.paused == paused) return;
    if (paused) {
        mixer().pause(channel);
    } else {
        mixer().resume(channel);
    }
    c.paused = paused;
}

}  // namespace

void deliver_completions() {
    State& st = state();
    if (!st.mixer) return;
    start_waiting_channels();
    std::vector<int> finished;
    st.mixer->collect_finished(finished);
    // A waiting channel has not started on the device: an end queued for it belongs to the play it replaced.
    for (int ch : finished)
        if (!st.channels[ch].waiting) end_play(ch, !st.channels[ch].stopping);
    auto pending = std::move(st.pending);
    st.pending.clear();
    for (auto& entry : pending) guarded("sound completion", [&] { entry.first(entry.second); });
}

// ---- loading ----------------------------------------------------------------------------------------------

namespace {

// The device's samples are decoded on a worker thread; the loop takes them when they are ready, and a play
// begun before then starts on the device when they land.
void decode_for_device(SoundData& data, std::string bytes) {
    Mixer* device = &mixer();
    auto file = std::make_shared<const std::string>(std::move(bytes));
    try {
        data.decoding = std::async(std::launch::async, [device, file] { return device->decode(*file); });
    } catch (const std::system_error&) {
        data.chunk = device->decode(*file);  // no thread to be had: decoded here
    }
}

// Waits for the worker decoding the sound, once; the samples then belong to the loop.
void take_decoded(SoundData& data) {
    if (data.decoding.valid()) data.chunk = data.decoding.get();
}

}  // namespace

SoundPtr load_sound(const std::string& file, Dir dir) {
    bool with_device = mixer().device();
    auto bytes = storage::read(file, dir);
    if (!bytes) {
        log("could not load the sound " + file + ": no such file");
        return nullptr;
    }
    auto data = std::make_shared<SoundData>();
    Format format = format_of(file);
    const char* expected =
        format == Format::Ogg ? "an Ogg Vorbis file" : "a CAF file of 16-bit PCM at 44.1 kHz";
    bool ok = false;
    if (format == Format::Caf) {
        if (auto pcm = read_caf(*bytes)) {
            data->length_ms = pcm->length_ms();
            if (with_device) decode_for_device(*data, to_wav(*pcm));
            ok = true;
        }
    } else if (format == Format::Ogg) {
        // The device's mixer reads any format it knows; the file must really be Ogg.
        if (auto length = ogg_length_ms(*bytes)) {
            data->length_ms = *length;
            if (with_device) decode_for_device(*data, std::move(*bytes));
            ok = true;
        }
    } else {
        expected = "an .ogg or .caf file";
    }
    if (!ok) {
        log("could not load the sound " + file + ": it is not " + expected);
        return nullptr;
    }
    if (data->decoding.valid()) {
        std::erase_if(state().decoding, [](const auto& weak) { return weak.expired(); });
        state().decoding.push_back(data);
    }
    auto sound = std::make_shared<Sound>();
    sound->file = file;
    sound->length_ms = data->length_ms;
    sound->data = std::move(data);
    return sound;
}

void free_sound(const SoundPtr& sound) {
    if (!sound) return;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (state().channels[ch].sound == sound) halt(ch);
    sound->data.reset();
}

// ---- channels --------------------------------------------------------------------------------------------

void reserve(int n) {
    state().reserved = std::clamp(n, 0, kChannels);
}
int reserved() {
    return state().reserved;
}

int find_free_channel() {
    for (int ch = state().reserved + 1; ch <= kChannels; ++ch)
        if (!state().channels[ch].busy) return ch;
    return 0;
}

int play(const SoundPtr& sound, int channel, int loops, OnComplete on_complete) {
    Mixer& m = mixer();
    if (!sound || !sound->loaded()) {
        log("audio: cannot play " + (sound ? sound->file : std::string("a sound that did not load")));
        return 0;
    }
    if (channel == 0) channel = find_free_channel();
    if (channel == 0) {
        log("audio: no free channel for " + sound->file);
        return 0;
    }
    if (!valid(channel, "play")) return 0;
    loops = loops < 0 ? -1 : loops;
    bool waiting = m.device() && !take_if_decoded(*sound->data);
    if (m.device() && !waiting && !sound->data->chunk) {
        log("audio: cannot play " + sound->file + ": the device could not decode it");
        return 0;
    }
    halt(channel);
    if (!waiting && !m.start(channel, *sound, loops)) return 0;
    Channel& c = state().channels[channel];
    c.sound = sound;
    c.on_complete = std::move(on_complete);
    c.busy = true;
    c.waiting = waiting;
    c.loops = loops;
    trace().record("sound",
                   {{"file", sound->file}, {"channel", channel}, {"loops", loops}, {"volume", c.volume}});
    return channel;
}

void set_volume(int channel, double v) {
    if (!valid(channel, "set the volume")) return;
    state().channels[channel].volume = std::clamp(v, 0.0, 1.0);
    mixer().set_volume(channel, state().channels[channel].volume);
}

double volume(int channel) {
    return channel >= 1 && channel <= kChannels ? state().channels[channel].volume : 0;
}

void set_master_volume(double v) {
    state().master = std::clamp(v, 0.0, 1.0);
    mixer().set_master(state().master);
}

double master_volume() {
    return state().master;
}

void fade_out(int channel, double ms) {
    if (!valid(channel, "fade out")) return;
    trace().record("sound_stop", {{"channel", channel}, {"fade", ms}});
    Channel& c = state().channels[channel];
    if (!c.busy) return;
    if (c.paused || ms <= 0) return halt(channel);
    mixer().fade(channel, ms);
    c.stopping = true;
    c.fade_end_ms = runtime().now_ms() + ms;
}

void stop(int channel) {
    if (!valid(channel, "stop")) return;
    trace().record("sound_stop", {{"channel", channel}, {"fade", 0}});
    halt(channel);
}

void stop_all() {
    trace().record("sound_stop", {{"channel", 0}, {"fade", 0}});
    for (int ch = 1; ch <= kChannels; ++ch) halt(ch);
}

void pause(int channel) {
    if (!valid(channel, "pause")) return;
    trace().record("sound_pause", {{"channel", channel}});
    set_paused(channel, true);
}

void resume(int channel) {
    if (!valid(channel, "resume")) return;
    trace().record("sound_resume", {{"channel", channel}});
    set_paused(channel, false);
}

void pause_all() {
    trace().record("sound_pause", {{"channel", 0}});
    for (int ch = 1; ch <= kChannels; ++ch) set_paused(ch, true);
}

void resume_all() {
    trace().record("sound_resume", {{"channel", 0}});
    for (int ch = 1; ch <= kChannels; ++ch) set_paused(ch, false);
}

bool is_playing(int channel) {
    return channel >= 1 && channel <= kChannels && state().channels[channel].busy &&
           !state().channels[channel].paused;
}

bool is_paused(int channel) {
    return channel >= 1 && channel <= kChannels && state().channels[channel].paused;
}

bool has_device() {
    return mixer().device();
}

void shutdown() {
    State& st = state();
    // No worker may still be decoding when the device closes.
    for (auto& weak : st.decoding)
        if (auto data = weak.lock()) take_decoded(*data);
    st.decoding.clear();
    st.mixer.reset();
    st.channels = {};
    st.pending.clear();
    st.reserved = 0;
    st.master = 1;
}

}  // namespace platform::audio
