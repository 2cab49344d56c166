/*
 * Runs the scale, alpha, position and shake effects on a real display object while the harness
 * moves time forward. A sequence pairs a list of times with lists of targets and is kept on its
 * object under a name, so starting another of that name takes over from it. The tests look at the
 * object part way through, then after the end, because callbacks differ in when they arrive: at
 * once, on the next frame or not at all. Bad input is expected to be logged and to leave the
 * object as it was.
 */
#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "support/harness.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/ui_effects.hpp"

namespace {

using ui_effects::Params;

// Five steps lasting 300 ms in total, ending at scale 1 so that the object regains its normal
// size.
Params press_bounce() {
    Params p;
    p.times = {100, 50, 50, 50, 50};
    p.scales = {1.2, 0.9, 1.1, 0.95, 1};
    return p;
}

class Effects : public testing::Test {
  protected:
    void SetUp() override { toolkit::set_up({.debug = true}); }
    // Looks for an exact whole line, so expected texts must carry the prefix and the same spelling
    // as the log.
    bool logged(const std::string& line) {
        auto logs = h.logs();
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }
    // The harness is declared before the box, so it exists when the box is created and outlives
    // it.
    harness::Harness h;
    platform::RectPtr box = platform::display::newRect(nullptr, 100, 100, 40, 40);
};

// The waits stop at 50, 120 and 320 ms. The first falls inside the 100 ms opening step, the second
// just after it, and the third 20 ms past the 300 ms total, which leaves room for the callback's
// extra frame.
TEST_F(Effects, ThePressBounceRunsItsStepsAndCallsBackOnTheNextFrame) {
    Params p = press_bounce();
    int steps = 0, done = 0;
    p.step_callbacks = {[&] { ++steps; }, [&] { ++steps; }, [&] { ++steps; }, [&] { ++steps; },
                        [&] { ++steps; }};
    p.callback = [&] { ++done; };
    ui_effects::bounce(box, p);
    h.wait(50);
    EXPECT_GT(box->xScale, 1.05);
    EXPECT_EQ(steps, 0);
    h.wait(70);
    EXPECT_EQ(steps, 1);
    h.wait(200);
    EXPECT_EQ(steps, 4);  // never for the last step
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(box->xScale, 1);
    EXPECT_FALSE(ui_effects::has_tween(box.get(), "bounce"));
}

// At 200 ms the loop is half way through its 400 ms rise to 1.5. The new sequence must pick up
// that scale without a jump, and the long wait shows that the replaced loop doesn't come back.
TEST_F(Effects, ANewSequenceOfTheSameNameReplacesTheRunningOne) {
    Params idle;
    idle.times = {400, 400};
    idle.scales = {1.5, 1};
    idle.loop = true;
    int idle_done = 0;
    idle.callback = [&] { ++idle_done; };
    ui_effects::bounce(box, idle);
    h.wait(200);
    double reached = box->xScale;
    EXPECT_GT(reached, 1.1);
    Params press = press_bounce();
    int press_done = 0;
    press.callback = [&] { ++press_done; };
    ui_effects::bounce(box, press);
    EXPECT_DOUBLE_EQ(box->xScale, reached);  // starts from where the loop stood
    h.wait(2000);
    EXPECT_EQ(idle_done, 0);
    EXPECT_EQ(press_done, 1);
    EXPECT_DOUBLE_EQ(box->xScale, 1);
}

// One round takes 100 ms, so about ten pass here. The step callback sits on the last step, which
// calls none, and the null entry before it must be tolerated. The alpha effect shares the slot
// name "bounce" with the scale effect.
TEST_F(Effects, ALoopingSequenceNeverCallsBack) {
    Params p;
    p.times = {50, 50};
    p.values = {0.2, 1};
    p.loop = true;
    int calls = 0;
    p.callback = [&] { ++calls; };
    p.step_callbacks = {nullptr, [&] { ++calls; }};
    ui_effects::bounce_alpha(box, p);
    h.wait(1000);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ui_effects::has_tween(box.get(), "bounce"));
}

// Nothing is running here, yet stopping still sets both scales to 1 within the call, and only the
// callback waits for a frame.
TEST_F(Effects, StoppingAnIdleObjectSetsTheEndScaleAndCallsBackNextFrame) {
    box->xScale = box->yScale = 3;
    Params p;
    p.action = "stop";
    int calls = 0;
    p.callback = [&] { ++calls; };
    ui_effects::bounce(box, p);
    EXPECT_EQ(box->xScale, 1);
    EXPECT_EQ(box->yScale, 1);
    EXPECT_EQ(calls, 0);
    h.wait(20);
    EXPECT_EQ(calls, 1);
}

struct BadCase {
    std::vector<double> times, scales;
    std::string line;
};

// Each case ends with the scale still at 1 and one expected log line. An empty list is reported as
// missing even though its length differs from the other too, so that report wins over the
// mismatch.
class EffectsWithBadLists : public Effects, public testing::WithParamInterface<BadCase> {};

TEST_P(EffectsWithBadLists, ChangeNothingAndSayWhy) {
    Params p;
    p.times = GetParam().times;
    p.scales = GetParam().scales;
    ui_effects::bounce(box, p);
    h.wait(100);
    EXPECT_EQ(box->xScale, 1);
    EXPECT_TRUE(logged("UI EFFECTS: " + GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Lists, EffectsWithBadLists,
                         testing::Values(BadCase{{100, 50, 50, 50, 50},
                                                 {1.2, 0.9, 1.1, 0.95},
                                                 "Lenghts of times and scales tables must match!"},
                                         BadCase{{}, {1}, "Times table not provided!"},
                                         BadCase{{100}, {}, "Scales table (x) not provided!"}));

// A null object, absent parameters and an unknown action each have to be reported and return
// normally.
TEST_F(Effects, MissingObjectParametersOrActionAreReported) {
    ui_effects::bounce(nullptr, press_bounce());
    ui_effects::bounce(box, std::nullopt);
    Params p = press_bounce();
    p.action = "spin";
    ui_effects::bounce(box, p);
    EXPECT_TRUE(logged("UI EFFECTS: No object!"));
    EXPECT_TRUE(logged("UI EFFECTS: No parameters provided!"));
    EXPECT_TRUE(logged("UI EFFECTS: Undefined action specified"));
}

// Relative steps add up: x goes 100 + 10 + 10 = 120 and y goes 100 + 0 - 20 = 80. With fixed set,
// the same numbers are read as coordinates, so the box ends on the last pair, (10, -20).
TEST_F(Effects, PositionStepsMoveRelativeOrToFixedPoints) {
    Params p;
    p.times = {50, 50};
    p.offsets_x = {10, 10};
    p.offsets_y = {0, -20};
    ui_effects::bouncexy(box, p);
    h.wait(200);
    EXPECT_DOUBLE_EQ(box->x, 120);
    EXPECT_DOUBLE_EQ(box->y, 80);
    p.fixed = true;
    ui_effects::bouncexy(box, p);
    h.wait(200);
    EXPECT_DOUBLE_EQ(box->x, 10);
    EXPECT_DOUBLE_EQ(box->y, -20);
}

// With zero loops the callback has already run when the call returns, unlike a stop, which defers
// it to the next frame.
TEST_F(Effects, AShakeWithNoSwingsCallsBackAtOnce) {
    Params p;
    p.loops = 0;
    int calls = 0;
    p.callback = [&] { ++calls; };
    ui_effects::shake(box, p);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(box->rotation, 0);
}

// One swing lasts 400 ms, so 90 ms is near the first peak and 290 ms near the opposite one. Two
// swings end at 800 ms, well before the last check at 990 ms, when rotation, position and anchor
// must all be back to their starting values.
TEST_F(Effects, AShakeSwingsOutAndBackThenRestoresThePose) {
    Params p;
    p.loops = 2;
    p.angle = 10;
    p.time_min = 400;
    p.xReference_offset = 10;
    int calls = 0;
    p.callback = [&] { ++calls; };
    ui_effects::shake(box, p);
    EXPECT_DOUBLE_EQ(box->x, 110);  // moved to the pivot
    h.wait(90);
    EXPECT_GT(box->rotation, 5);
    h.wait(200);
    EXPECT_LT(box->rotation, -5);
    h.wait(700);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(box->rotation, 0);
    EXPECT_DOUBLE_EQ(box->x, 100);
    EXPECT_DOUBLE_EQ(box->anchorX, 0.5);
}

// Stopping through the action freezes the rotation where it stands, whereas stopping an installed
// effect by its own method turns the object back to 0.
TEST_F(Effects, AStoppedShakeKeepsItsPoseAndCallsBackNextFrame) {
    Params p;
    p.time_min = 400;
    ui_effects::shake(box, p);
    h.wait(60);
    Params stop;
    stop.action = "stop";
    int calls = 0;
    stop.callback = [&] { ++calls; };
    ui_effects::shake(box, stop);
    double pose = box->rotation;
    EXPECT_GT(pose, 0);
    h.wait(500);
    EXPECT_EQ(box->rotation, pose);
    EXPECT_EQ(calls, 1);
}

// The swing count survives the stop: one swing before it and one after make up the two loops, so
// the callback comes after the second run. Once the shake has ended by itself, the count is
// cleared for a fresh start.
TEST_F(Effects, AnInstalledShakeCountsOnAfterAnOutsideStop) {
    Params p;
    p.loops = 2;
    p.time_min = 400;
    p.xReference_offset = 8;
    int ended = 0;
    p.callback = [&] { ++ended; };
    auto effect = ui_effects::add_shake_effect(box, p);
    EXPECT_EQ(box->x, 100);  // nothing starts yet
    effect->start_shake();
    EXPECT_EQ(box->x, 108);
    h.wait(450);  // one whole swing
    EXPECT_EQ(effect->shake_params.loop_cnt, 1);
    effect->stop_shake();
    EXPECT_EQ(box->rotation, 0);
    EXPECT_EQ(effect->shake_params.loop_cnt, 1);
    effect->start_shake();
    h.wait(450);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(effect->shake_params.loop_cnt);
}

// What the effects keep on an object belongs to that object alone and is released with it.
TEST_F(Effects, SlotsAreKeptOnTheirObjectAndGoWithIt) {
    auto other = platform::display::newRect(nullptr, 200, 200, 40, 40);
    ui_effects::bounce(box, press_bounce());
    EXPECT_TRUE(ui_effects::has_tween(box.get(), "bounce"));
    EXPECT_FALSE(ui_effects::has_tween(other.get(), "bounce"));
    EXPECT_FALSE(ui_effects::shake_effect(other.get()));

    // A weak pointer watches the effect without keeping it alive. The object is taken off the
    // display and the local handle dropped before the check, since either could still hold it.
    std::weak_ptr<ui_effects::ShakeEffect> effect = ui_effects::add_shake_effect(other, Params{});
    EXPECT_EQ(ui_effects::shake_effect(other.get()), effect.lock());
    other->removeSelf();
    other = nullptr;
    EXPECT_TRUE(effect.expired());
}

}  // namespace
