// The display-object model of the library screens: a group (or a clipping container) that owns what it
// registers: named items, groups, layers, sprites, timers and tweens, its sound channel and mask. One
// `destroy` releases all of it in a fixed order; one `pause` pauses or resumes all of it. An object lives
// from `new_object` until its owner destroys it; what it registered goes with it, what it did not is not its
// business.
//
// Every display object (an item, a group, a layer, the object itself) may carry one `transition` tween
// slot, one `timer` slot and a sound channel. They live on the object; the tween sequences of ui_effects
// started under the name "transition" use the same tween slot, so destroying the item cancels them.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core.hpp"
#include "platform/display.hpp"
#include "platform/transition.hpp"

namespace lib_object {

// ---- the slots any display object may carry -----------------------------------------------------------

// Storing a handle replaces the one kept before without cancelling it.
void set_transition(platform::DisplayObject& object, platform::transition::Handle tween);
platform::transition::Handle transition_of(platform::DisplayObject& object);
void set_timer(platform::DisplayObject& object, platform::TimerHandle timer);
platform::TimerHandle timer_of(platform::DisplayObject& object);
void set_sound_channel(platform::DisplayObject& object, std::optional<int> channel);
std::optional<int> sound_channel(const platform::DisplayObject& object);
// An item that ignores `pause` is left alone by its object's pause (its slots are still paused).
void set_ignore_pause(platform::DisplayObject& object, bool ignore);
bool ignores_pause(const platform::DisplayObject& object);

// ---- the sound methods --------------------------------------------------------------------------------

struct SoundOptions {
    int loops = 0;
    std::optional<double> volume;  // 1 when not given
    std::function<void()> callback;
};

// Gives an object the sound methods below; the methods do nothing on an object without them, and this does
// nothing without an object.
void add_sound_functions(platform::DisplayObject* object);
// Plays the sound file `name` on a free channel, only while the toolkit's `sound` switch is on (it never is
// in this game); returns the object's sound channel, unset when nothing plays.
std::optional<int> play_sound(platform::DisplayObject& object, const std::string& name,
                              const SoundOptions& options = {});
void cancel_sound(platform::DisplayObject& object);
void fade_sound(platform::DisplayObject& object, double ms = 1000);

// ---- the object ---------------------------------------------------------------------------------------

struct Options {
    bool is_container = false;  // with width and height: a container that shows its children only inside
    std::optional<double> width, height;
};

using Sheet = std::variant<platform::SheetPtr, platform::SpritePtr>;

class Object : public platform::Group {
  public:
    Object() = default;
    Object(double width, double height);  // a clipping container of that size, centred on its origin

    std::any data;  // the owner's own
    std::map<std::string, platform::ObjectPtr> items;
    std::map<std::string, platform::GroupPtr> groups;
    std::map<std::string, platform::GroupPtr> layers;
    std::map<std::string, Sheet> sprites;
    std::map<std::string, platform::TimerHandle> timers;
    std::map<std::string, platform::transition::Handle> transitions;
    std::vector<int> channels;
    std::any params;
    std::function<void(Object&)> on_destroy;  // called first by `destroy`
    std::function<void(bool)> on_pause;       // called by an effective `pause` with its flag
    bool is_paused = false;

    // Without a name: the `transition` (`timer`) slot; with one: that entry of the registry.
    void cancel_transition(const std::optional<std::string>& name = std::nullopt);
    void cancel_timer(const std::optional<std::string>& name = std::nullopt);
    void destroy_item(const std::string& name);
    // Releases everything registered; after it only `destroy` runs again, and then only `on_destroy`.
    void destroy();
    bool destroyed() const { return destroyed_; }
    void pause(bool flag);
    void set_scale(double factor = 1);
    // A new layer above the object's children, registered; null (with a debug line) without a name or when
    // the layer exists.
    platform::GroupPtr add_layer(const std::string& name);
    // A new group in `layer` (made when missing) or in the object, registered. An existing group is returned,
    // moved into `layer` when that layer exists. Null (with a debug line) without a name.
    platform::GroupPtr add_group(const std::string& name, const std::string& layer = "");

    std::optional<int> play_sound(const std::string& name, const SoundOptions& options = {});
    void cancel_sound();
    void fade_sound(double ms = 1000);

    double width() const override;
    double height() const override;
    platform::Bounds local_box() const override;

  private:
    void release_registries();
    void release_groups(std::map<std::string, platform::GroupPtr>& registry);
    bool destroyed_ = false;
};
using ObjectPtr = std::shared_ptr<Object>;

// Makes an object in `parent` (the stage when null), on top.
ObjectPtr new_object(const Options& options = {}, const platform::GroupPtr& parent = nullptr);

// ---- pictures from a definition -----------------------------------------------------------------------

// A sheet description and its sequences, defined in code by the module that draws the sheet.
struct SpriteData {
    std::vector<platform::Frame> frames;
    std::vector<platform::SpriteSequence> sequences;
};

struct ImageDefinition {
    std::string image;  // the file, in the resources
    double width = 0, height = 0;
    std::optional<SpriteData> sprite_data;  // given: a sprite of `image` cut as described
    std::string sequence;                   // the sprite's sequence to select; empty: its first
    bool no_autoplay = false;
    double anchor_x = 0.5, anchor_y = 0.5;
    double x = 0, y = 0, rotation = 0, alpha = 1;
    std::optional<bool> visible;
    std::optional<double> scale, scale_x, scale_y;
    std::string blend;                     // a blend mode name; empty keeps the normal one
    std::vector<double> tint;              // up to four components 0..255; a missing one is full
    std::map<std::string, double> params;  // numeric properties set on the picture by name
};

struct Picture {
    platform::ImagePtr image;  // a sprite when the definition gave sprite data
    platform::SheetPtr sheet;  // null for a plain image
};

// Makes the picture in `parent` (the stage when null).
Picture add_image(const ImageDefinition& definition, const platform::GroupPtr& parent = nullptr);

}  // namespace lib_object
