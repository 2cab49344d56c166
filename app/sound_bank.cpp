/*
 * Plays sounds by name on numbered audio channels and notes what each play returned. load() fills
 * the name map held in the frame, and playSound() looks a name up there and hands the sound to the
 * platform. The channel number it returns is what the stop, pause and resume calls take, so a name
 * has to be loaded before it is played.
 */
#include "app/sound_bank.hpp"

#include "app/frame.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"

namespace sound_bank {

namespace {

State& bank() {
    return frame::state().sound_bank;
}

}  // namespace

const std::map<std::string, platform::audio::SoundPtr>& sounds() {
    return bank().sounds;
}

const std::map<std::string, double>& volumes() {
    return bank().volumes;
}

const std::map<int, int>& soundChannels() {
    return bank().channels;
}

void load(const std::string& name, const std::string& file) {
    bank().sounds[name] = platform::audio::load_sound(file + utils::get_sfx_suffix());
}

}  // namespace sound_bank

int playSound(const std::string& name, int loops, int channel, std::function<void()> onComplete) {
    using namespace sound_bank;
    if (channel == 0) channel = platform::audio::find_free_channel();
    auto found = sounds().find(name);
    // An unknown name is not fatal: it leaves a debug line, nothing plays, 0 is noted for the
    // channel and `onComplete` is dropped without being called.
    if (found == sounds().end()) settings::debug_line("MAIN", "playSound: no sound named " + name);
    auto volume = volumes().find(name);
    if (channel > 0) platform::audio::set_volume(channel, volume == volumes().end() ? 1.0 : volume->second);
    platform::audio::SoundPtr sound = found == sounds().end() ? nullptr : found->second;
    platform::audio::OnComplete done;
    // Wrapped only when a callback was given, because calling an empty std::function throws.
    if (onComplete) done = [onComplete](const platform::audio::Completion&) { onComplete(); };
    int result = sound && channel > 0 ? platform::audio::play(sound, channel, loops, done) : 0;
    bank().channels[channel] = result;
    return channel;
}

void stopSound(int channel, double fade_ms) {
    if (fade_ms > 0)
        platform::audio::fade_out(channel, fade_ms);
    else
        platform::audio::stop(channel);
}

void pauseSound(int channel) {
    platform::audio::pause(channel);
}

void resumeSound(int channel) {
    platform::audio::resume(channel);
}
