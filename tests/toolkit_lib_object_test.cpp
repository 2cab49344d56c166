/*
 * Checks the toolkit's display objects on a test harness: what destroy and pause do to tweens,
 * timers, items, layers, groups and sounds, how image definitions become pictures, and which debug
 * lines are written. The shared fixture owns the harness and one object and turns debug on before
 * each test body, so a test that needs sound, or no debug, calls set_up again. Small helpers start
 * tweens and timers that count into a local variable; a test then waits past their due time and
 * reads the count, which tells whether they were cancelled, held or run.
 */
#include <gtest/gtest.h>

#include "platform/audio.hpp"
#include "platform/display.hpp"
#include "platform/transition.hpp"
#include "support/harness.hpp"
#include "toolkit/lib_object.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/ui_effects.hpp"

namespace {

using lib_object::Object;
using lib_object::ObjectPtr;

// Tweens x to 100 over 500 ms and counts the completion. The counter is captured by reference, so
// it must outlive the tween unless the tween is cancelled first.
platform::transition::Handle move_right(const platform::ObjectPtr& o, int& completions) {
    platform::transition::Params p;
    p.to = {{"x", 100}};
    p.time = 500;
    p.onComplete = [&completions](const platform::ObjectPtr&) { ++completions; };
    return platform::transition::to(o, p);
}

// The timer counterpart of move_right: a count still at zero after a wait longer than ms means the
// timer was cancelled or is paused. The counter must outlive the timer here too.
platform::TimerHandle count_after(double ms, int& fired) {
    return platform::timer_after(ms, [&fired](const platform::TimerEvent&) { ++fired; });
}

// A loop count of -1 repeats the sound until it is stopped, so a test can act on it without its
// natural end getting in the way.
lib_object::SoundOptions endless() {
    lib_object::SoundOptions o;
    o.loops = -1;
    return o;
}

// Member order matters: h is declared before object, so the harness exists when new_object is
// called and is still there when the object is released. Both are built before SetUp turns debug
// on.
class ObjectModel : public testing::Test {
  protected:
    void SetUp() override { toolkit::set_up({.debug = true}); }
    // Keeps the log lines that start with "OBJECT (" and returns the text after the first "): ",
    // so what stands in the parentheses does not enter the comparisons. The + 3 skips that
    // separator: "OBJECT (x): done" gives "done".
    std::vector<std::string> object_lines() {
        std::vector<std::string> out;
        for (auto& line : h.logs())
            if (line.rfind("OBJECT (", 0) == 0) out.push_back(line.substr(line.find("): ") + 3));
        return out;
    }
    harness::Harness h;
    ObjectPtr object = lib_object::new_object();
};

TEST_F(ObjectModel, DestroyCancelsEverythingItRegisteredAndRemovesWhatItShows) {
    int completions = 0, fired = 0;
    auto image = platform::display::newImageRect(object, "menu/crosspromotion_dot.png", 16, 16);
    object->items["dot"] = image;
    // Tweens and timers are spread over the slots of an item, the object, a group and a layer, and
    // over the object's two named maps, so a place that destroy passed over would show in the
    // counts.
    lib_object::set_transition(*image, move_right(image, completions));
    lib_object::set_timer(*image, count_after(100, fired));
    lib_object::set_transition(*object, move_right(object, completions));
    lib_object::set_timer(*object, count_after(100, fired));
    object->transitions["slide"] = move_right(object, completions);
    object->timers["later"] = count_after(100, fired);
    auto group = object->add_group("board");
    lib_object::set_timer(*group, count_after(100, fired));
    auto layer = object->add_layer("front");
    lib_object::set_transition(*layer, move_right(layer, completions));
    // A timer nobody registered is not the object's business.
    int unregistered = 0;
    count_after(100, unregistered);

    object->destroy();
    // 1000 ms is past both the 100 ms timers and the 500 ms tweens, so counts of zero prove
    // cancellation and not a wait that was too short.
    h.wait(1000);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(unregistered, 1);
    // The shared pointers held here keep the four objects alive after destroy, so they can still
    // be asked whether they were removed.
    std::vector<platform::ObjectPtr> shown = {image, group, layer, object};
    for (auto& o : shown) EXPECT_TRUE(o->removed());
    EXPECT_TRUE(object->items.empty());
    EXPECT_TRUE(object->groups.empty());
    EXPECT_TRUE(object->layers.empty());
    EXPECT_TRUE(object->timers.empty());
    EXPECT_TRUE(object->transitions.empty());
    EXPECT_TRUE(object->destroyed());
}

}  // namespace

namespace {

// Snapshots taken inside the two on_destroy hooks, because the order of release can no longer be
// read once destroy has returned. Flags start false, so a hook that did not run fails the checks
// that expect true.
struct Seen {
    bool items_registered = false, tweens_active = false, removed = false;  // seen by the outer hook
    bool outer_registries_dropped = false, outer_mask_gone = false, outer_sound_cleared = false;
    bool group_still_shown = false, sprites_kept = false, inner_slot_cancelled = false, inner_shown = false;
    int inner_hooks = 0;
};

// Pins the order of release: the outer hook, then the named registries, mask and sound channel,
// then the items, and after them the groups and sprite sheets. The inner object's hook runs in the
// middle of the outer destroy, which makes it the place to see what has gone and what is still
// there. The order among registries, mask and sound is not checked.
TEST_F(ObjectModel, DestroyReleasesInItsOrderAndRunsAnInnerObjectsOwnDestroy) {
    Seen seen;
    int completions = 0;
    object->transitions["slide"] = move_right(object, completions);
    object->setMask("cookiecrush_mask.png");
    // No sound is played here; the channel number is set by hand so that the inner hook can see it
    // cleared.
    lib_object::set_sound_channel(*object, 5);
    auto group = object->add_group("board");
    object->sprites["sheet"] =
        platform::display::newImageSheetGrid("menu/crosspromotion_dot.png", platform::Dir::Resource, 8, 8, 4);
    auto inner = lib_object::new_object({}, object);
    object->items["inner"] = inner;
    lib_object::set_transition(*inner, move_right(inner, completions));
    object->on_destroy = [&](Object& o) {
        seen.items_registered = o.items.count("inner") == 1;
        // at() would throw had the entry been dropped already, so this needs the tween registered
        // as well as running.
        seen.tweens_active = o.transitions.at("slide").active();
        seen.removed = o.removed();
    };
    inner->on_destroy = [&](Object& o) {
        ++seen.inner_hooks;
        // An object's own slot is cancelled before its hook runs when it is destroyed as an item,
        // so such a hook cannot count on that tween.
        seen.inner_slot_cancelled = !lib_object::transition_of(o).active();
        seen.inner_shown = !o.removed();
        seen.outer_registries_dropped = object->transitions.empty() && object->timers.empty();
        seen.outer_mask_gone = !object->mask.has_value();
        seen.outer_sound_cleared = !lib_object::sound_channel(*object).has_value();
        seen.group_still_shown = !group->removed();
        seen.sprites_kept = object->sprites.size() == 1;
    };
    object->destroy();

    EXPECT_TRUE(seen.items_registered) << "on_destroy runs first";
    EXPECT_TRUE(seen.tweens_active);
    EXPECT_FALSE(seen.removed);
    EXPECT_EQ(seen.inner_hooks, 1);
    EXPECT_TRUE(seen.inner_slot_cancelled) << "the item's tween goes before the item";
    EXPECT_TRUE(seen.inner_shown);
    EXPECT_TRUE(seen.outer_sound_cleared);
    EXPECT_TRUE(seen.outer_registries_dropped);
    EXPECT_TRUE(seen.outer_mask_gone);
    EXPECT_TRUE(seen.group_still_shown) << "groups go after the items";
    EXPECT_TRUE(seen.sprites_kept);
    EXPECT_TRUE(inner->removed());
    EXPECT_TRUE(inner->destroyed());
    EXPECT_TRUE(group->removed());
    EXPECT_TRUE(object->sprites.empty());
}

// The hook is called on both destroys, so an on_destroy must bear running twice. A destroyed
// object also refuses new layers and groups: the calls return null and the layer is not
// registered.
TEST_F(ObjectModel, ASecondDestroyRunsOnlyTheHook) {
    int hooks = 0;
    object->on_destroy = [&](Object&) { ++hooks; };
    object->destroy();
    object->destroy();
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(object->add_layer("late"), nullptr);
    EXPECT_EQ(object->add_group("late"), nullptr);
    EXPECT_TRUE(object->layers.empty());
}

TEST_F(ObjectModel, DestroyItemStopsTheItemsBounceAndIgnoresUnknownNames) {
    int completions = 0;
    auto image = platform::display::newImageRect(object, "menu/crosspromotion_dot.png", 16, 16);
    object->items["dot"] = image;
    ui_effects::Params p;
    p.times = {500};
    p.scales = {2};
    ui_effects::bounce(image, p);
    // 100 ms into a 500 ms step towards scale 2 the scale is already above 1, so finding exactly 1
    // later shows that destroy_item undid the bounce.
    h.wait(100);
    EXPECT_GT(image->xScale, 1);
    // A sequence under the name "transition" lives in the item's tween slot.
    ui_effects::Params fade;
    fade.name = "transition";
    fade.times = {500};
    fade.values = {0};
    fade.callback = [&] { ++completions; };
    ui_effects::bounce_alpha(image, fade);
    EXPECT_TRUE(lib_object::transition_of(*image).active());
    object->destroy_item("nothing");
    EXPECT_EQ(object->items.size(), 1u);
    object->destroy_item("dot");
    EXPECT_TRUE(object->items.empty());
    EXPECT_TRUE(image->removed());
    // Stopping the bounce puts the scale back to 1 instead of leaving it at the value it had
    // reached.
    EXPECT_DOUBLE_EQ(image->xScale, 1);
    EXPECT_DOUBLE_EQ(image->yScale, 1);
    EXPECT_FALSE(ui_effects::has_tween(image.get(), "bounce"));
    EXPECT_FALSE(lib_object::transition_of(*image).active());
    // Runs past the 500 ms fade: the callback of a cancelled sequence must not be called late.
    h.wait(1000);
    EXPECT_EQ(completions, 0);
}

// A tween and a timer run both under the name "a" and in the object's slots. An unknown name
// changes nothing, a known one drops its entry and leaves the slots running, and a call without a
// name cancels the slots.
TEST_F(ObjectModel, CancelByNameOrSlotTouchesOnlyWhatItNames) {
    int completions = 0, fired = 0;
    object->transitions["a"] = move_right(object, completions);
    object->timers["a"] = count_after(100, fired);
    lib_object::set_transition(*object, move_right(object, completions));
    lib_object::set_timer(*object, count_after(100, fired));
    object->cancel_transition("b");
    object->cancel_timer("b");
    object->cancel_transition("a");
    object->cancel_timer("a");
    EXPECT_TRUE(object->transitions.empty());
    EXPECT_TRUE(object->timers.empty());
    EXPECT_TRUE(lib_object::transition_of(*object).active());
    EXPECT_TRUE(lib_object::timer_of(*object).active());
    object->cancel_transition();
    object->cancel_timer();
    h.wait(1000);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(fired, 0);
}

// ---- pause --------------------------------------------------------------------------------------------

enum class ItemKind { Plain, Sprite, InnerObject };

// One row gives an item's kind and its ignore flag, then what must hold while the outer object is
// paused. For a plain item item_paused is not looked at, as only sprites and inner objects have
// such a state to read.
struct PauseCase {
    const char* name;
    ItemKind kind;
    bool ignore_pause;
    bool item_paused;   // the sprite stops, or the inner object is paused
    bool slots_paused;  // the item's own timer slot, as the outer object sees it
};

class PauseOrder : public ObjectModel, public testing::WithParamInterface<PauseCase> {};

// The item's 100 ms timer is the probe. The 200 ms wait under pause fires it only if its slot was
// left running; the 200 ms after resuming must bring the count to 1 in both cases, so a held timer
// goes on and one that has fired does not fire again.
TEST_P(PauseOrder, PausesAndResumesEachKindOfItem) {
    const PauseCase& c = GetParam();
    platform::ObjectPtr item;
    // Typed handles to the same object as item. The one that is set picks the checks below; both
    // stay null for a plain item.
    std::shared_ptr<Object> inner;
    platform::SpritePtr sprite;
    if (c.kind == ItemKind::Sprite) {
        auto sheet = platform::display::newImageSheetGrid("menu/crosspromotion_dot.png",
                                                          platform::Dir::Resource, 8, 8, 4);
        platform::SpriteSequence s;
        s.name = "spin";
        s.count = 4;
        sprite = platform::display::newSprite(object, sheet, {s});
        sprite->play();
        item = sprite;
    } else if (c.kind == ItemKind::InnerObject) {
        inner = lib_object::new_object({}, object);
        item = inner;
    } else {
        item = platform::display::newRect(object, 0, 0, 10, 10);
    }
    lib_object::set_ignore_pause(*item, c.ignore_pause);
    int fired = 0;
    lib_object::set_timer(*item, count_after(100, fired));
    object->items["item"] = item;

    object->pause(true);
    if (sprite) {
        EXPECT_EQ(sprite->isPlaying(), !c.item_paused);
    }
    if (inner) {
        EXPECT_EQ(inner->is_paused, c.item_paused);
    }
    EXPECT_EQ(lib_object::timer_of(*item).paused(), c.slots_paused);
    h.wait(200);
    EXPECT_EQ(fired, c.slots_paused ? 0 : 1);

    object->pause(false);
    if (sprite) {
        EXPECT_TRUE(sprite->isPlaying());
    }
    if (inner) {
        EXPECT_FALSE(inner->is_paused);
    }
    h.wait(200);
    EXPECT_EQ(fired, 1);
}

// The three flags of a row are ignore_pause, item_paused and slots_paused, in that order. The
// first field becomes part of the test's name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Items, PauseOrder,
    testing::Values(PauseCase{"PlainItemsSlots", ItemKind::Plain, false, false, true},
                    PauseCase{"SpriteAndItsSlots", ItemKind::Sprite, false, true, true},
                    PauseCase{"SpriteThatIgnoresPauseKeepsPlayingButItsSlotsPause", ItemKind::Sprite, true,
                              false, true},
                    // An inner object pauses its own slots; the outer leaves them to it.
                    PauseCase{"InnerObject", ItemKind::InnerObject, false, true, true},
                    PauseCase{"InnerObjectThatIgnoresPause", ItemKind::InnerObject, true, false, false}),
    [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectModel, PauseCallsItsHookFirstAndOnlyOnAChange) {
    std::vector<std::string> calls;
    int fired = 0, completions = 0;
    lib_object::set_timer(*object, count_after(100, fired));
    object->timers["t"] = count_after(100, fired);
    object->transitions["slide"] = move_right(object, completions);
    auto layer = object->add_layer("front");
    lib_object::set_timer(*layer, count_after(100, fired));
    // The suffix tells whether the object's timer was paused when the hook ran. A hook that runs
    // first finds it still running on a pause, giving "true before", and still paused on a resume,
    // giving "false after".
    object->on_pause = [&](bool flag) {
        calls.push_back(std::string(flag ? "true" : "false") +
                        (lib_object::timer_of(*object).paused() ? " after" : " before"));
    };
    object->pause(false);  // never paused: nothing
    object->pause(true);
    object->pause(true);  // already paused: nothing
    EXPECT_TRUE(object->is_paused);
    EXPECT_TRUE(lib_object::timer_of(*layer).paused());
    // Read after the pause, so x must stay exactly here through 600 ms, longer than the whole 500
    // ms tween.
    double x = object->x;
    h.wait(600);
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(object->x, x);
    object->pause(false);
    EXPECT_FALSE(object->is_paused);
    // 600 ms covers whatever was left of the 100 ms timers and the 500 ms tween, so all three
    // timers and the tween finish.
    h.wait(600);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"true before", "false after"}));
}

// ---- layers and groups ------------------------------------------------------------------------------------

TEST_F(ObjectModel, LayersAndGroupsAreMadeOnceWithTheirDebugLines) {
    auto back = object->add_layer("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object->add_layer(""), nullptr);
    EXPECT_EQ(object->add_layer("back"), nullptr);
    EXPECT_EQ(object->layers.at("back"), back);  // the old layer stays
    EXPECT_EQ(object->add_group(""), nullptr);
    auto g = object->add_group("g", "front");  // the layer is made first
    ASSERT_NE(g, nullptr);
    auto front = object->layers.at("front");
    EXPECT_EQ(g->parent(), front.get());
    // Only back was added before it, so a position of 2 means that children are counted from 1.
    EXPECT_EQ(object->index_of(front.get()), 2);   // above the existing children
    EXPECT_EQ(object->add_group("g", "back"), g);  // moved into an existing layer
    EXPECT_EQ(g->parent(), back.get());
    EXPECT_EQ(object->add_group("g", "missing"), g);  // an unknown layer moves nothing
    EXPECT_EQ(g->parent(), back.get());
    auto plain = object->add_group("plain");
    EXPECT_EQ(plain->parent(), object.get());
    // Lines come in call order. The last one belongs to the call with the unknown layer, which
    // reports the existing group but says nothing of the layer. Adding a new layer or a new group
    // without a parent layer writes no line.
    EXPECT_EQ(object_lines(), (std::vector<std::string>{
                                  "ERROR - add_layer: missing parameters",
                                  "ERROR - layer already exists: back",
                                  "ERROR - add_group: missing parameters",
                                  "WARNING - creating groups parent layer: front",
                                  "WARNING - group already exists: g",
                                  "WARNING - group reinserted to new parent: back",
                                  "WARNING - group already exists: g",
                              }));
}

TEST_F(ObjectModel, DebugLinesAreWrittenOnlyInDebugBuilds) {
    // Undoes the debug switch set by the fixture, then makes a call that writes an error line when
    // debug is on.
    toolkit::set_up({.debug = false});
    object->add_layer("");
    EXPECT_TRUE(object_lines().empty());
}

TEST_F(ObjectModel, AContainerClipsToItsSizeAndAScaleSetsBothAxes) {
    auto box = lib_object::new_object({.is_container = true, .width = 100, .height = 50});
    EXPECT_EQ(box->kind, platform::DisplayObject::Kind::Container);
    EXPECT_DOUBLE_EQ(box->width(), 100);
    EXPECT_DOUBLE_EQ(box->height(), 50);
    // A container asked for without a size becomes a plain group instead of failing.
    auto no_size =
        lib_object::new_object({.is_container = true, .width = std::nullopt, .height = std::nullopt});
    EXPECT_EQ(no_size->kind, platform::DisplayObject::Kind::Group);
    box->set_scale(2);
    EXPECT_DOUBLE_EQ(box->xScale, 2);
    EXPECT_DOUBLE_EQ(box->yScale, 2);
    // Called without an argument, it puts the scale back to 1.
    box->set_scale();
    EXPECT_DOUBLE_EQ(box->xScale, 1);
}

// ---- pictures ---------------------------------------------------------------------------------------------

struct ImageCase {
    const char* name;
    lib_object::ImageDefinition definition;
    // From here on the fields are what the built picture must show, in the order in which the test
    // compares them.
    double anchor_x, anchor_y, x_scale, y_scale, alpha;
    bool visible;
    platform::Color fill;
    platform::Blend blend;
};

// A valid 16 by 16 definition that change may alter before it is returned. The test for an empty
// change is needed because calling an empty std::function throws.
lib_object::ImageDefinition dot(std::function<void(lib_object::ImageDefinition&)> change = {}) {
    lib_object::ImageDefinition d;
    d.image = "menu/crosspromotion_dot.png";
    d.width = 16;
    d.height = 16;
    if (change) change(d);
    return d;
}

class ImageDefinitions : public ObjectModel, public testing::WithParamInterface<ImageCase> {};

TEST_P(ImageDefinitions, BuildThePictureTheyDescribe) {
    const ImageCase& c = GetParam();
    auto picture = lib_object::add_image(c.definition, object);
    ASSERT_NE(picture.image, nullptr);
    auto& image = *picture.image;
    EXPECT_EQ(image.parent(), object.get());
    EXPECT_NE(image.path.find("crosspromotion_dot"), std::string::npos);
    EXPECT_FALSE(image.placeholder);
    EXPECT_DOUBLE_EQ(image.anchorX, c.anchor_x);
    EXPECT_DOUBLE_EQ(image.anchorY, c.anchor_y);
    EXPECT_DOUBLE_EQ(image.xScale, c.x_scale);
    EXPECT_DOUBLE_EQ(image.yScale, c.y_scale);
    EXPECT_DOUBLE_EQ(image.alpha, c.alpha);
    EXPECT_EQ(image.isVisible, c.visible);
    EXPECT_DOUBLE_EQ(image.fill.r, c.fill.r);
    EXPECT_DOUBLE_EQ(image.fill.g, c.fill.g);
    EXPECT_DOUBLE_EQ(image.fill.b, c.fill.b);
    EXPECT_DOUBLE_EQ(image.fill.a, c.fill.a);
    EXPECT_EQ(image.blend, c.blend);
    // Both sides are booleans: a picture comes with a sheet exactly when its definition has sprite
    // data.
    EXPECT_EQ(picture.sheet == nullptr, !c.definition.sprite_data.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ImageDefinitions,
    testing::Values(
        ImageCase{"Defaults", dot(), 0.5, 0.5, 1, 1, 1, true, {1, 1, 1, 1}, platform::Blend::Normal},
        ImageCase{"OneScaleForBoth",
                  dot([](auto& d) { d.scale = 2; }),
                  0.5,
                  0.5,
                  2,
                  2,
                  1,
                  true,
                  {1, 1, 1, 1},
                  platform::Blend::Normal},
        ImageCase{"AxisScalesOverTheScale",
                  dot([](auto& d) {
                      d.scale = 2;
                      // The axis value wins on its own axis only: y becomes 3 while x keeps the
                      // general scale of 2.
                      d.scale_y = 3;
                  }),
                  0.5,
                  0.5,
                  2,
                  3,
                  1,
                  true,
                  {1, 1, 1, 1},
                  platform::Blend::Normal},
        ImageCase{"AnchorsAlphaVisibilityBlend",
                  dot([](auto& d) {
                      d.anchor_x = 0;
                      d.anchor_y = 1;
                      d.alpha = 0.5;
                      d.visible = false;
                      d.blend = "add";
                  }),
                  0,
                  1,
                  1,
                  1,
                  0.5,
                  false,
                  {1, 1, 1, 1},
                  platform::Blend::Add},
        ImageCase{"ATintMissingComponentsIsFull",
                  dot([](auto& d) {
                      // Components are given out of 255: 255 becomes 1, 0 stays 0 and 51 becomes
                      // 0.2. The fourth is left out and comes out as an alpha of 1.
                      d.tint = {255, 0, 51};
                  }),
                  0.5,
                  0.5,
                  1,
                  1,
                  1,
                  true,
                  {1, 0, 0.2, 1},
                  platform::Blend::Normal},
        ImageCase{"ParamsSetPropertiesByName",
                  dot([](auto& d) {
                      // Only the named properties change: xScale becomes 4 while yScale stays at
                      // 1.
                      d.params = {{"xScale", 4}, {"alpha", 0.3}};
                  }),
                  0.5,
                  0.5,
                  4,
                  1,
                  0.3,
                  true,
                  {1, 1, 1, 1},
                  platform::Blend::Normal},
        ImageCase{"ASpriteFromItsData",
                  dot([](auto& d) {
                      platform::SpriteSequence s;
                      s.name = "blink";
                      s.count = 2;
                      // Two 8 by 8 frames side by side, at x 0 and x 8; the sequence's count of 2
                      // covers both.
                      d.sprite_data = lib_object::SpriteData{{{0, 0, 8, 8}, {8, 0, 8, 8}}, {s}};
                  }),
                  0.5,
                  0.5,
                  1,
                  1,
                  1,
                  true,
                  {1, 1, 1, 1},
                  platform::Blend::Normal}),
    [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectModel, APictureTakesItsPlaceSizeAndSequence) {
    lib_object::ImageDefinition d = dot();
    d.x = 12;
    d.y = -7;
    d.rotation = 45;
    // No parent is passed, so the picture lands on the stage.
    auto plain = lib_object::add_image(d).image;
    EXPECT_EQ(plain->parent(), platform::display::stage().get());
    EXPECT_DOUBLE_EQ(plain->x, 12);
    EXPECT_DOUBLE_EQ(plain->y, -7);
    EXPECT_DOUBLE_EQ(plain->rotation, 45);
    EXPECT_DOUBLE_EQ(plain->width(), 16);

    platform::SpriteSequence a, b;
    a.name = "a";
    b.name = "b";
    b.start = 2;
    d.sprite_data = lib_object::SpriteData{{{0, 0, 8, 8}, {8, 0, 8, 8}}, {a, b}};
    // b is second in the list, so the check can tell a chosen sequence from one taken merely
    // because it comes first.
    d.sequence = "b";
    auto playing = std::dynamic_pointer_cast<platform::Sprite>(lib_object::add_image(d, object).image);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->sequence(), "b");
    EXPECT_TRUE(playing->isPlaying());
    // The definition is reused unchanged but for this flag, so the flag alone accounts for the
    // sprite standing still.
    d.no_autoplay = true;
    auto still = std::dynamic_pointer_cast<platform::Sprite>(lib_object::add_image(d, object).image);
    EXPECT_FALSE(still->isPlaying());
}

// ---- sounds -----------------------------------------------------------------------------------------------

TEST_F(ObjectModel, PlaySoundNeverPlaysInThisGame) {
    // The fixture does not turn the sound switch on, so play_sound returns no channel. Fading and
    // cancelling without a channel must then do nothing: no sound event and, though debug is on,
    // no line.
    EXPECT_EQ(object->play_sound("button.ogg"), std::nullopt);
    object->fade_sound();
    object->cancel_sound();
    h.wait(100);
    EXPECT_TRUE(h.events("sound").empty());
    EXPECT_TRUE(object_lines().empty());
}

TEST_F(ObjectModel, WithTheSoundSwitchOnItPlaysFadesAndStopsItsChannel) {
    toolkit::set_up({.debug = true, .sound = true});
    int done = 0;
    // 0.5 is the volume that the trace event and the debug line must show; the lambda counts the
    // end of the play.
    auto channel = object->play_sound("button.ogg", {0, 0.5, [&] { ++done; }});
    ASSERT_TRUE(channel.has_value());
    auto sounds = h.events("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["file"], "button.ogg");
    EXPECT_EQ(sounds[0]["volume"], 0.5);
    h.wait(5000);  // played to its end
    EXPECT_EQ(done, 1);
    // A play that ends by itself clears the object's channel besides calling the callback.
    EXPECT_EQ(lib_object::sound_channel(*object), std::nullopt);

    auto second = object->play_sound("button.ogg", endless());
    object->fade_sound(200);
    object->cancel_sound();  // during the fade: the faded play's end must not clear a later channel
    auto third = object->play_sound("button.ogg", endless());
    // The end of the stopped second play is reported only during this wait, when the third already
    // holds the object's channel. Were the channel cleared whichever play had ended, the third
    // would be forgotten and the next cancel_sound could not stop it.
    h.wait(100);
    EXPECT_EQ(lib_object::sound_channel(*object), third);
    object->cancel_sound();
    std::string c2 = std::to_string(*second), c3 = std::to_string(*third);
    auto lines = object_lines();
    // The finish line of the second play stands after the start of the third, which is the late
    // report this test is about. The third has no finish line because the lines are read right
    // after its stop, with no wait between.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "play sound button.ogg on channel " + std::to_string(*channel) + " at volume 0.5",
                         "playback finished on channel " + std::to_string(*channel),
                         "play sound button.ogg on channel " + c2 + " at volume 1",
                         "fade sound on channel " + c2,
                         "stop sound on channel " + c2,
                         "play sound button.ogg on channel " + c3 + " at volume 1",
                         "playback finished on channel " + c2,
                         "stop sound on channel " + c3,
                     }));
}

TEST_F(ObjectModel, ASoundThatCannotPlayClearsTheChannel) {
    toolkit::set_up({.debug = true, .sound = true});
    lib_object::set_sound_channel(*object, 9);
    EXPECT_EQ(object->play_sound("no_such_sound.ogg"), std::nullopt);
    auto lines = object_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line shows channel 0, not the 9 set beforehand, and the default volume of 1.
    EXPECT_EQ(lines[0], "COULDNT play sound no_such_sound.ogg on channel 0 at volume 1");
    // A display object without the sound methods plays nothing.
    auto rect = platform::display::newRect(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(lib_object::play_sound(*rect, "button.ogg"), std::nullopt);
    EXPECT_TRUE(h.events("sound").empty());
}

TEST_F(ObjectModel, PauseHoldsTheObjectsSoundAndDestroyStopsIt) {
    toolkit::set_up({.sound = true});
    // An endless sound does not stop by itself, so the paused, playing and stopped states below
    // come from pause and destroy alone.
    auto channel = object->play_sound("button.ogg", endless());
    ASSERT_TRUE(channel);
    object->pause(true);
    EXPECT_TRUE(platform::audio::is_paused(*channel));
    object->pause(false);
    EXPECT_TRUE(platform::audio::is_playing(*channel));
    object->destroy();
    // The local copy of the channel is needed here, since destroy clears the one kept on the
    // object.
    EXPECT_FALSE(platform::audio::is_playing(*channel));
}

}  // namespace
