/*
 * Gives display objects a common way to own a tween, a timer and a sound, so that they can be
 * paused and torn down together. What belongs to one object sits in slots attached to it, which
 * works for plain images and groups as well as for Object. Object adds registries of named items,
 * groups, layers, tweens and timers; pause() and destroy() walk these, and nested Objects handle
 * their own. Something left out of both slots and registries is not reached by either walk. The
 * sound functions share the stored channel: playing sets it, and cancelling or the end of playback
 * clears it.
 */
#include "toolkit/lib_object.hpp"

#include "platform/audio.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/ui_effects.hpp"

namespace lib_object {

namespace {

using platform::DisplayObject;

// What the model keeps on any display object besides the tween and timer slots of ui_effects.
struct Slots {
    // The channel of the latest play; empty when there is none to stop, fade or pause.
    std::optional<int> sound_channel;
    // Spares a sprite's animation or a whole nested Object when the owner pauses. The tween and
    // timer slots of a sprite or plain item still follow the pause.
    bool ignore_pause = false;
    // Until add_sound_functions() sets this, playing, cancelling and fading do nothing on the
    // object.
    bool sound_methods = false;
    bool sound_fading = false;
    // Works once: the next playback to finish uses it up and leaves the stored channel alone.
    bool dont_nil_channel = false;
};

Slots& slots(DisplayObject& object) {
    return object.userData<Slots>();
}

void debug(const std::string& text) {
    if (toolkit::flags().debug)
        platform::log("OBJECT (" + std::to_string(platform::epoch_seconds()) + "): " + text);
}

platform::transition::Handle& transition_slot(DisplayObject& object) {
    return ui_effects::tween_slot(&object, "transition");
}

platform::TimerHandle& timer_slot(DisplayObject& object) {
    return ui_effects::timer_slot(&object, "timer");
}

// Each slot gets an empty handle after the cancel, so a later lookup does not return the cancelled
// one.
void cancel_slots(DisplayObject& object) {
    transition_slot(object).cancel();
    transition_slot(object) = {};
    timer_slot(object).cancel();
    timer_slot(object) = {};
}

void pause_slots(DisplayObject& object, bool flag) {
    if (flag) {
        transition_slot(object).pause();
        timer_slot(object).pause();
    } else {
        transition_slot(object).resume();
        timer_slot(object).resume();
    }
}

void stop_channel(DisplayObject& object) {
    Slots& s = slots(object);
    // A stored number of 0 or less is no real channel, so it is forgotten without a stop.
    if (s.sound_channel && *s.sound_channel > 0) platform::audio::stop(*s.sound_channel);
    s.sound_channel.reset();
}

// What destroying removes of a plain item, group or layer besides its slots: its sound, mask and place.
void remove_plain(DisplayObject& object) {
    stop_channel(object);
    object.removeMask();
    object.removeSelf();
}

// Sprites pause their animation and their slots, nested Objects take care of everything below
// them, and other items have only their slots.
void pause_item(DisplayObject& item, bool flag) {
    bool ignore = ignores_pause(item);
    if (auto* sprite = dynamic_cast<platform::Sprite*>(&item)) {
        if (!ignore) flag ? sprite->pause() : sprite->play();
        pause_slots(item, flag);
    } else if (auto* object = dynamic_cast<Object*>(&item)) {
        if (!ignore) object->pause(flag);
    } else {
        pause_slots(item, flag);
    }
}

void playback_finished(const std::weak_ptr<DisplayObject>& weak, int channel,
                       const std::function<void()>& callback) {
    debug("playback finished on channel " + std::to_string(channel));
    // The object may be gone by the time the sound ends. The bookkeeping is then skipped, but the
    // caller's callback still runs.
    if (auto object = weak.lock()) {
        Slots& s = slots(*object);
        s.sound_fading = false;
        // Suppose a fading sound was cancelled and a new one stored channel 5. When the faded play
        // ends, the flag is used up and 5 stays; without it, the object would lose track of the
        // new sound.
        if (s.dont_nil_channel)
            s.dont_nil_channel = false;
        else
            s.sound_channel.reset();
    }
    if (callback) callback();
}

// std::to_string writes six decimals, so 0.5 arrives as "0.500000" and leaves as "0.5". For 1 the
// zeros go first, then the bare point, leaving "1".
std::string number_text(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// ---- slots --------------------------------------------------------------------------------------------

void set_transition(DisplayObject& object, platform::transition::Handle tween) {
    // Storing the tween here is what lets pausing and destroying reach it.
    transition_slot(object) = std::move(tween);
}

platform::transition::Handle transition_of(DisplayObject& object) {
    return transition_slot(object);
}

void set_timer(DisplayObject& object, platform::TimerHandle timer) {
    timer_slot(object) = std::move(timer);
}

platform::TimerHandle timer_of(DisplayObject& object) {
    return timer_slot(object);
}

void set_sound_channel(DisplayObject& object, std::optional<int> channel) {
    slots(object).sound_channel = channel;
}

std::optional<int> sound_channel(const DisplayObject& object) {
    // Looks without creating: an object that never had slots simply has no channel.
    const Slots* s = object.findUserData<Slots>();
    return s ? s->sound_channel : std::nullopt;
}

void set_ignore_pause(DisplayObject& object, bool ignore) {
    slots(object).ignore_pause = ignore;
}

bool ignores_pause(const DisplayObject& object) {
    const Slots* s = object.findUserData<Slots>();
    return s && s->ignore_pause;
}

// ---- sounds -------------------------------------------------------------------------------------------

void add_sound_functions(DisplayObject* object) {
    if (object) slots(*object).sound_methods = true;
}

std::optional<int> play_sound(DisplayObject& object, const std::string& name, const SoundOptions& options) {
    Slots& s = slots(object);
    // With sound off or not enabled for this object nothing starts, and the caller gets whatever
    // channel was stored before.
    if (!s.sound_methods || !toolkit::flags().sound) return s.sound_channel;
    auto sound = platform::audio::load_sound(name);
    double volume = options.volume.value_or(1);
    // 0 stands for both failures, a sound that did not load and no free channel, so one check
    // below covers them.
    int channel = sound ? platform::audio::find_free_channel() : 0;
    std::string what = name + " on channel " + std::to_string(channel) + " at volume " + number_text(volume);
    if (channel == 0) {
        debug("COULDNT play sound " + what);
        s.sound_channel.reset();
        return s.sound_channel;
    }
    platform::audio::set_volume(channel, volume);
    // Held weakly, so a long or looping sound does not keep its object alive.
    std::weak_ptr<DisplayObject> weak = object.shared_from_this();
    auto callback = options.callback;
    // The play holds its sound until it ends.
    platform::audio::play(sound, channel, options.loops,
                          [weak, sound, callback](const platform::audio::Completion& done) {
                              playback_finished(weak, done.channel, callback);
                          });
    s.sound_channel = channel;
    debug("play sound " + what);
    return s.sound_channel;
}

void cancel_sound(DisplayObject& object) {
    Slots& s = slots(object);
    if (!s.sound_methods) return;
    if (s.sound_channel && *s.sound_channel > 0) {
        debug("stop sound on channel " + std::to_string(*s.sound_channel));
        platform::audio::stop(*s.sound_channel);
        s.sound_channel.reset();
    }
    // The faded play still ends later; it must not clear a channel stored after this.
    if (s.sound_fading) s.dont_nil_channel = true;
}

// The channel stays stored while the sound fades, so it can still be cancelled; the end of
// playback clears it.
void fade_sound(DisplayObject& object, double ms) {
    Slots& s = slots(object);
    if (!s.sound_methods || !s.sound_channel) return;
    debug("fade sound on channel " + std::to_string(*s.sound_channel));
    platform::audio::fade_out(*s.sound_channel, ms);
    s.sound_fading = true;
}

// ---- the object ---------------------------------------------------------------------------------------

Object::Object(double w, double h) : Group(Kind::Container) {
    w_ = w;
    h_ = h;
}

double Object::width() const {
    // A container reports the size it was given, whatever it holds; otherwise the size comes from
    // the group.
    return kind == Kind::Container ? w_ : Group::width();
}

double Object::height() const {
    return kind == Kind::Container ? h_ : Group::height();
}

platform::Bounds Object::local_box() const {
    return kind == Kind::Container ? DisplayObject::local_box() : Group::local_box();
}

// Without a name this clears the object's single slot, with one the registry entry. An unknown
// name is ignored.
void Object::cancel_transition(const std::optional<std::string>& name) {
    if (!name) {
        transition_slot(*this).cancel();
        transition_slot(*this) = {};
    } else if (auto it = transitions.find(*name); it != transitions.end()) {
        it->second.cancel();
        transitions.erase(it);
    }
}

void Object::cancel_timer(const std::optional<std::string>& name) {
    if (!name) {
        timer_slot(*this).cancel();
        timer_slot(*this) = {};
    } else if (auto it = timers.find(*name); it != timers.end()) {
        it->second.cancel();
        timers.erase(it);
    }
}

void Object::destroy_item(const std::string& name) {
    auto it = items.find(name);
    if (it == items.end()) return;
    // A copy of the pointer keeps the item alive until it is fully taken down, even if a destroy
    // hook drops other references.
    platform::ObjectPtr item = it->second;
    if (item) {
        cancel_slots(*item);
        // Stopping the press bounce also puts the item's scale back to 1.
        ui_effects::Params stop;
        stop.action = "stop";
        ui_effects::bounce(item, stop);
        // A nested Object has registries and a hook of its own, so it must go through destroy();
        // anything else needs only its sound, mask and place removed.
        if (auto inner = std::dynamic_pointer_cast<Object>(item))
            inner->destroy();
        else
            remove_plain(*item);
    }
    // Erased by name, not through `it`: a nested hook may have changed the map in the meantime and
    // left the iterator invalid.
    items.erase(name);
}

void Object::release_groups(std::map<std::string, platform::GroupPtr>& registry) {
    for (auto& [name, group] : registry) {
        if (!group) continue;
        cancel_slots(*group);
        remove_plain(*group);
    }
    registry.clear();
}

void Object::release_registries() {
    stop_channel(*this);
    cancel_slots(*this);
    for (auto& [name, tween] : transitions) tween.cancel();
    transitions.clear();
    for (auto& [name, timer] : timers) timer.cancel();
    timers.clear();
    removeMask();
    // The names are copied first because destroy_item() erases from `items`, which would break a
    // loop running over the map itself.
    std::vector<std::string> names;
    for (auto& [name, item] : items) names.push_back(name);
    for (auto& name : names) destroy_item(name);
    items.clear();
    // Groups and layers go after the items, so items inside them are cancelled and removed one by
    // one first.
    release_groups(groups);
    release_groups(layers);
    sprites.clear();
    removeSelf();
    data.reset();
    channels.clear();
    params.reset();
}

void Object::destroy() {
    // Kept alive through the hook and the release, which may drop the last reference to it.
    auto self = shared_from_this();
    // The hook comes before the release, so on the first call it still finds the items, groups and
    // data in place.
    if (on_destroy) on_destroy(*this);
    if (destroyed_) return;
    // Set before the release, so a destroy() that comes back here during it does not release a
    // second time.
    destroyed_ = true;
    release_registries();
}

void Object::pause(bool flag) {
    // Repeating the current state does nothing, so the hook and the tweens see each change once.
    if (destroyed_ || flag == is_paused) return;
    // The hook runs before anything below has changed, and `is_paused` still holds the old state.
    if (on_pause) on_pause(flag);
    if (auto channel = lib_object::sound_channel(*this)) {
        // Only a channel that is playing gets paused, and only a paused one resumed, so a sound
        // that has already ended is left alone.
        if (flag && platform::audio::is_playing(*channel)) platform::audio::pause(*channel);
        if (!flag && platform::audio::is_paused(*channel)) platform::audio::resume(*channel);
    }
    pause_slots(*this, flag);
    for (auto& [name, tween] : transitions) flag ? tween.pause() : tween.resume();
    for (auto& [name, timer] : timers) flag ? timer.pause() : timer.resume();
    for (auto& [name, item] : items)
        if (item) pause_item(*item, flag);
    // Only the groups' own slots are paused here. What lies inside them is reached if it is also
    // registered in `items`.
    for (auto* registry : {&groups, &layers})
        for (auto& [name, group] : *registry)
            if (group) pause_slots(*group, flag);
    is_paused = flag;
}

void Object::set_scale(double factor) {
    xScale = yScale = factor;
}

platform::GroupPtr Object::add_layer(const std::string& name) {
    if (destroyed_) return nullptr;
    if (name.empty()) {
        debug("ERROR - add_layer: missing parameters");
        return nullptr;
    }
    // A taken name returns null here, whereas add_group() hands back the existing group.
    if (layers.count(name)) {
        debug("ERROR - layer already exists: " + name);
        return nullptr;
    }
    auto layer = platform::display::newGroup(std::static_pointer_cast<Group>(shared_from_this()));
    layers[name] = layer;
    return layer;
}

platform::GroupPtr Object::add_group(const std::string& name, const std::string& layer) {
    if (destroyed_) return nullptr;
    if (name.empty()) {
        debug("ERROR - add_group: missing parameters");
        return nullptr;
    }
    if (auto existing = groups.find(name); existing != groups.end()) {
        debug("WARNING - group already exists: " + name);
        // An existing group is moved only to a layer that already exists; an unknown layer name
        // leaves it where it is.
        auto parent = layer.empty() ? layers.end() : layers.find(layer);
        if (parent != layers.end() && parent->second && existing->second) {
            parent->second->insert(existing->second);
            debug("WARNING - group reinserted to new parent: " + layer);
        }
        return existing->second;
    }
    platform::GroupPtr parent = std::static_pointer_cast<Group>(shared_from_this());
    if (!layer.empty()) {
        // For a new group a missing layer is created on the way, so the lookup below finds it.
        if (!layers.count(layer)) {
            debug("WARNING - creating groups parent layer: " + layer);
            add_layer(layer);
        }
        parent = layers[layer];
    }
    auto group = platform::display::newGroup(parent);
    groups[name] = group;
    return group;
}

std::optional<int> Object::play_sound(const std::string& name, const SoundOptions& options) {
    // The namespace is needed, as the member of the same name hides the free function.
    return lib_object::play_sound(*this, name, options);
}

void Object::cancel_sound() {
    lib_object::cancel_sound(*this);
}

void Object::fade_sound(double ms) {
    lib_object::fade_sound(*this, ms);
}

ObjectPtr new_object(const Options& options, const platform::GroupPtr& parent) {
    // A container needs the flag and both sizes; if one is missing the result is an ordinary
    // group.
    bool container = options.is_container && options.width && options.height;
    auto object =
        container ? std::make_shared<Object>(*options.width, *options.height) : std::make_shared<Object>();
    (parent ? parent : platform::display::stage())->insert(object);
    add_sound_functions(object.get());
    return object;
}

// ---- pictures -----------------------------------------------------------------------------------------

Picture add_image(const ImageDefinition& d, const platform::GroupPtr& parent) {
    Picture picture;
    // Sprite data decides the kind of picture. Only the plain image uses `width` and `height`, and
    // only the sprite fills `sheet`.
    if (d.sprite_data) {
        picture.sheet =
            platform::display::newImageSheet(d.image, platform::Dir::Resource, d.sprite_data->frames);
        auto sprite = platform::display::newSprite(parent, picture.sheet, d.sprite_data->sequences);
        // The sequence is chosen before play(), so the animation starts in the right one.
        if (!d.sequence.empty()) sprite->setSequence(d.sequence);
        if (!d.no_autoplay) sprite->play();
        picture.image = sprite;
    } else {
        picture.image = platform::display::newImageRect(parent, d.image, d.width, d.height);
    }
    platform::Image& image = *picture.image;
    image.anchorX = d.anchor_x;
    image.anchorY = d.anchor_y;
    image.x = d.x;
    image.y = d.y;
    image.rotation = d.rotation;
    image.alpha = d.alpha;
    if (d.visible) image.isVisible = *d.visible;
    // The axis value wins over the common scale, and that over 1: scale 2 with scale_x 0.5 gives
    // 0.5 across and 2 down.
    image.xScale = d.scale_x.value_or(d.scale.value_or(1));
    image.yScale = d.scale_y.value_or(d.scale.value_or(1));
    if (!d.blend.empty()) image.blend = platform::blend_from_name(d.blend);
    if (!d.tint.empty()) {
        // Turns 0 to 255 into 0 to 1 and counts a missing part as 255, so a tint of 255, 0, 0
        // gives 1, 0, 0 with full opacity.
        auto part = [&](size_t i) { return (i < d.tint.size() ? d.tint[i] : 255) / 255; };
        image.fill = {part(0), part(1), part(2), part(3)};
    }
    // Applied last, so an entry here overrides the same property set above.
    for (auto& [property, value] : d.params) image.set(property, value);
    return picture;
}

}  // namespace lib_object
