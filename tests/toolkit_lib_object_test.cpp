#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "platform/transition.hpp"
#include "support/harness.hpp"
#include "toolkit/lib_object.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/ui_effects.hpp"

namespace {

using lib_object::Object;
using lib_object::ObjectPtr;

platform::transition::Handle move_right(const platform::ObjectPtr& o, int& completions) {
    platform::transition::Params p;
    p.to = {{"x", 100}};
    p.time = 500;
    p.onComplete = [&completions](const platform::ObjectPtr&) { ++completions; };
    return platform::transition::to(o, p);
}

platform::TimerHandle count_after(double ms, int& fired) {
    return platform::timer_after(ms, [&fired](const platform::TimerEvent&) { ++fired; });
}

class ObjectModel : public testing::Test {
  protected:
    void SetUp() override { toolkit::set_up({.debug = true}); }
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
    h.wait(1000);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(unregistered, 1);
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
