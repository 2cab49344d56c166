// The script verbs as the harness offers them: finding images on screen, alerts, keys, suspend and resume.
#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "platform/native_alerts.hpp"
#include "support/harness.hpp"

using namespace platform;

namespace {

// Collects the names of tapped objects in order. Only the ended phase is noted, so a tap counts
// once although it also sends a began. The listener keeps a pointer to this object, which must
// stay in place while touches are sent.
struct Tapped {
    std::vector<std::string> names;
    void watch(const ObjectPtr& o) {
        o->addTouchListener([this, o](const TouchEvent& e) {
            if (e.phase == "ended") names.push_back(o->name);
            return true;
        });
    }
};

// Makes a 60 by 60 image that reports to t. Images made later lie above earlier ones, which is
// what makes start-high the topmost below.
ImagePtr image(const std::string& file, double x, double y, const std::string& name, Tapped& t) {
    auto img = display::newImageRect(nullptr, file, 60, 60);
    img->x = x;
    img->y = y;
    img->name = name;
    t.watch(img);
    return img;
}

TEST(Driver, TapImageFindsTheTopmostVisibleObjectOfThatImage) {
    harness::Harness h;
    Tapped t;
    auto low = image("menu/button_start.png", 100, 100, "start-low", t);
    auto high = image("menu/button_start.png", 200, 300, "start-high", t);
    image("button_back_11.png", 50, 400, "back", t);
    h.tap_image("menu/button_start.png");
    h.tap_image("menu/button_start-hd.png");  // the twin's name counts as the same image
    h.tap_image("button_back_11.png");
    high->isVisible = false;
    h.tap_image("button_start.png");  // a bare name serves while only one image of that name is on screen
    EXPECT_EQ(t.names, (std::vector<std::string>{"start-high", "start-high", "back", "start-low"}));
    low->isVisible = false;
    // The driver's own function returns the reason for a failure, or an empty string; it is called
    // directly where a refusal is expected. Both start images are hidden by now.
    EXPECT_NE(driver::tap_image("menu/button_start.png"), "");
}

TEST(Driver, BareNameOfTwoDifferentImagesIsAmbiguous) {
    harness::Harness h;
    Tapped t;
    image("menu/button_sound_11.png", 100, 100, "a", t);
    image("cross/button_sound_11.png", 200, 100, "b", t);
    std::string why = driver::tap_image("button_sound_11.png");
    EXPECT_NE(why.find("more than one image"), std::string::npos) << why;
    EXPECT_TRUE(t.names.empty());
}

// Buttons count from 1 and 0 cancels. Alerts are numbered from 1 as they are shown, so the
// expected 1:2 means the first alert answered with its second button.
TEST(Driver, AlertsAreAnsweredAndCancelledOldestFirst) {
    harness::Harness h;
    std::vector<std::string> answers;
    auto record = [&](const native::AlertAnswer& a) {
        answers.push_back(std::to_string(a.id) +
                          (a.cancelled ? ":cancelled" : ":" + std::to_string(a.index)));
    };
    native::show_alert("Confirm", "Sure?", {"No", "Yes"}, record);
    native::show_alert("Notice", "Hello", {"OK"}, record);
    // A refused answer must leave the alert open: the next call still answers this first one.
    EXPECT_NE(driver::alert(3), "");  // the first alert has two buttons
    h.alert(2);
    h.alert(0);
    EXPECT_EQ(answers, (std::vector<std::string>{"1:2", "2:cancelled"}));
    // Both alerts are gone, so there is nothing left to answer.
    EXPECT_NE(driver::alert(1), "");
    auto traced = h.events("alert_answer");
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0]["index"], 2);
    EXPECT_EQ(traced[1]["index"], "cancelled");
}

TEST(Driver, KeySuspendAndResumeReachTheApp) {
    std::vector<std::string> heard;  // outlives the harness, which still sends the exit event
    harness::Harness h;
    add_listener(kKeyEvent, [&](const Json& e) {
        heard.push_back(e["keyName"].get<std::string>() + " " + e["phase"].get<std::string>());
        return true;
    });
    add_listener(kSystemEvent, [&](const Json& e) {
        heard.push_back(e["type"].get<std::string>() + " at " + std::to_string(epoch_seconds()));
        return false;
    });
    int64_t start = epoch_seconds();
    // Without a phase a key sends down and then up; with one it sends just that phase.
    h.key("back");
    h.key("q", "up");
    h.suspend();
    // The argument is the time away in seconds: resume moves the wall clock on by 3600 before the
    // app hears of it.
    h.resume(3600);
    EXPECT_EQ(heard, (std::vector<std::string>{"back down", "back up", "q up",
                                               "applicationSuspend at " + std::to_string(start),
                                               "applicationResume at " + std::to_string(start + 3600)}));
}

TEST(Driver, DragMovesOnceAFrameFromStartToEnd) {
    harness::Harness h;
    auto r = display::newRect(nullptr, 160, 240, 320, 480);
    std::vector<std::pair<std::string, double>> seen;
    r->addTouchListener([&](const TouchEvent& e) {
        seen.emplace_back(e.phase, e.x);
        return true;
    });
    double t0 = now_ms();
    h.drag(10, 100, 110, 100, 100);
    // Needs one move at least, or the loop over the middle phases would check nothing.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), std::make_pair(std::string("began"), 10.0));
    EXPECT_EQ(seen.back(), std::make_pair(std::string("ended"), 110.0));
    for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].first, "moved");
    // The elapsed time follows from the number of phases, not from the 100 ms asked for.
    EXPECT_NEAR(now_ms() - t0, seen.size() * frame_ms, 1e-6);  // a frame after each phase
}

}  // namespace
