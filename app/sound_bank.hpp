// The sound bank: sounds loaded whole by name, their volumes, what plays on each channel, and the four
// sound functions every screen uses. Channels 1 and 2 are reserved; channel 1 carries the background music.
// The bank lives for a run, in the app's frame: start-up fills it and the workshop adds its sounds.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/audio.hpp"

namespace sound_bank {

// The bank's part of the frame.
struct State {
    std::map<std::string, platform::audio::SoundPtr> sounds;
    std::map<std::string, double> volumes;
    std::map<int, int> channels;
};

const std::map<std::string, platform::audio::SoundPtr>& sounds();
const std::map<std::string, double>& volumes();
// Channel number to the result of the last play there (the channel, or 0 when the play failed).
const std::map<int, int>& soundChannels();

// Loads `file` + the sound suffix under `name`.
void load(const std::string& name, const std::string& file);

}  // namespace sound_bank

// Plays a loaded sound; loops 0 once, -1 without end; channel 0 takes a free one. Returns the channel chosen,
// even when the play failed. `onComplete` runs when the play ends.
int playSound(const std::string& name, int loops = 0, int channel = 0, std::function<void()> onComplete = {});
// With a fade time, fades out over that many ms; without, stops at once.
void stopSound(int channel, double fade_ms = 0);
void pauseSound(int channel);
void resumeSound(int channel);
