// Sounds and the 32 audio channels.
//
// Sounds are loaded whole from a file: Ogg Vorbis (".ogg") or CAF holding 16-bit little-endian linear PCM at
// 44.1 kHz (".caf"). Channels are numbered 1..32. In the window SDL_mixer plays them; headless (or when no
// audio device opens) the same channel model runs on the run's clock, each play lasting the sound's real
// length, without a device.
//
// Completion: every play ends exactly once, and its onComplete then runs in the loop's sound phase (never
// inside the call that ended it), with `completed` true when the sound played to its end (all its loops)
// and false when stop(), fade_out(), a new play on the same channel or free_sound() ended it.
//
// Trace: `sound` {file, channel, loops, volume} for each play; `sound_stop` {channel, fade} for stop (fade 0)
// and fade_out; `sound_pause` / `sound_resume` {channel}, where channel 0 stands for pause_all / resume_all.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core.hpp"

namespace platform::audio {

inline constexpr int kChannels = 32;

struct SoundData;  // its length and the device mixer's chunk (platform/internal/mixer.hpp)

struct Sound {
    std::string file;      // the name as loaded
    double length_ms = 0;  // one pass through the sound
    std::shared_ptr<SoundData> data;
    bool loaded() const { return data != nullptr; }
};
using SoundPtr = std::shared_ptr<Sound>;

struct Completion {
    int channel = 0;
    bool completed = false;  // played to its end (false: stopped, faded or replaced)
};
using OnComplete = std::function<void(const Completion&)>;

// Loads a sound whole; null (and a log line) when the file is missing or not what its name says.
SoundPtr load_sound(const std::string& file, Dir dir = Dir::Resource);
// Stops every channel playing it and releases its samples; the Sound stays as an unloaded shell.
void free_sound(const SoundPtr& sound);

// Channels 1..n are reserved (not additive: reserve(2) after reserve(1) leaves 1 and 2 reserved).
void reserve(int n);
int reserved();
// The lowest channel that is neither reserved nor busy (playing or paused); 0 when none is.
int find_free_channel();

// Plays on `channel` (0: the lowest free channel) with `loops` extra passes (0 once, -1 without end).
// A busy channel is stopped first. Returns the channel, or 0 when nothing plays (no sound, a bad channel,
// no free channel).
int play(const SoundPtr& sound, int channel = 0, int loops = 0, OnComplete on_complete = {});

// The channel's volume, 0..1; it stays across plays and fades.
void set_volume(int channel, double volume);
double volume(int channel);
// Scales every channel (the mixer's master volume), 0..1.
void set_master_volume(double volume);
double master_volume();

// Fades the channel out over `ms` and stops it at the end; a paused or zero-length fade stops at once.
void fade_out(int channel, double ms);
// Stops at once; harmless on an idle channel.
void stop(int channel);
void stop_all();
void pause(int channel);
void resume(int channel);
// Pauses every playing channel; resume_all resumes only channels that are paused.
void pause_all();
void resume_all();
bool is_playing(int channel);  // busy and not paused
bool is_paused(int channel);

// Whether sounds go to an audio device (false headless and when none opened).
bool has_device();
// Stops everything, forgets every channel and closes the device (runtime().reset() calls it).
void shutdown();

}  // namespace platform::audio
