// The frame-rate counter: its text, its ring of 30 rates and the smallest of them.
#include <gtest/gtest.h>

#include <vector>

#include "app/fps.hpp"
#include "app/frame.hpp"
#include "support/harness.hpp"

namespace {

// The harness is a member, so it is already up when SetUp clears the frame state.
class FrameRateCounter : public testing::Test {
  protected:
    void SetUp() override { frame::reset(); }
    harness::Harness h;
};

TEST_F(FrameRateCounter, RatesAreWholeFramesASecondAndAFrameWithoutTimeIsNotCounted) {
    struct Case {
        std::vector<double> times;
        std::vector<int> rates;
    };
    // A rate is 1000 divided by the milliseconds since the last frame, rounded down: 30 gives 33,
    // 16.6667 gives 59 and 16.6666 gives 60. The first frame only sets the time to measure from.
    // The step back from 50 to 40 adds no rate but does move that time, so the frame at 60
    // measures 20 ms and gives 50, not 100.
    for (const Case& c :
         {Case{{0}, {}}, Case{{0, 20, 40}, {50, 50}}, Case{{100, 100, 130, 130, 160}, {33, 33}},
          Case{{0, 16.6667, 33.3333}, {59, 60}}, Case{{50, 40, 60}, {50}}}) {
        frame::reset();
        for (double t : c.times) fps::on_frame(t);
        EXPECT_EQ(fps::rates(), c.rates);
    }
}

TEST_F(FrameRateCounter, TheTextShowsTheRateAndTheSmallestOfTheLast30) {
    platform::GroupPtr counter = fps::PerformanceOutput::new_();
    EXPECT_EQ(fps::PerformanceOutput::new_(), counter);  // the one counter
    ASSERT_EQ(counter->numChildren(), 1);
    auto text = std::dynamic_pointer_cast<platform::Text>(counter->child(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->font, "Helvetica");
    EXPECT_EQ(text->size, 14);
    EXPECT_EQ(text->x, 30);
    EXPECT_EQ(text->y, 0);
    EXPECT_EQ(text->fill.r + text->fill.g + text->fill.b, 3);  // white

    // Driven by hand from here, far from the run's own clock.
    platform::remove_listener(platform::kEnterFrameEvent, *frame::state().fps.frame_listener);
    double t = 1e6;
    fps::on_frame(t);
    for (int i = 0; i < 10; ++i) fps::on_frame(t += 100);  // 10 a second
    // The first frame gave no rate, so 10 + 19 leaves the ring one short of its 30.
    for (int i = 0; i < 19; ++i) fps::on_frame(t += 20);   // 50 a second
    EXPECT_EQ(text->text(), "FPS: 50(min: 10)");
    EXPECT_EQ(fps::rates().size(), 29u);
    fps::on_frame(t += 25);
    EXPECT_EQ(text->text(), "FPS: 40(min: 10)");
    // The rate of 40 filled the ring, so these nine push out nine of the ten slow rates. The next
    // frame pushes out the tenth and the minimum rises to 40.
    for (int i = 0; i < 9; ++i) fps::on_frame(t += 20);
    EXPECT_EQ(text->text(), "FPS: 50(min: 10)");  // the last slow frame is still kept
    fps::on_frame(t += 20);
    EXPECT_EQ(text->text(), "FPS: 50(min: 40)");
    std::vector<int> rates = fps::rates();
    ASSERT_EQ(rates.size(), fps::kKeptRates);
    EXPECT_EQ(rates.front(), 50);
    // The oldest rate comes first: nineteen 50s at 0 to 18, the 40 at 19, then ten more 50s.
    EXPECT_EQ(rates[19], 40);
    EXPECT_EQ(rates.back(), 50);
}

TEST_F(FrameRateCounter, EveryFrameOfTheRunUpdatesIt) {
    fps::PerformanceOutput::new_();
    h.wait(200);
    std::vector<int> rates = fps::rates();
    ASSERT_GE(rates.size(), 10u);
    // Both values are right for a 60 Hz run, since rounding down turns a step a hair too long into
    // 59.
    for (int rate : rates) EXPECT_TRUE(rate == 59 || rate == 60) << rate;
    auto text = std::dynamic_pointer_cast<platform::Text>(frame::state().fps.group->child(1));
    EXPECT_EQ(text->text().rfind("FPS: ", 0), 0u);
}

TEST_F(FrameRateCounter, ARemovedCounterIsMadeAgain) {
    platform::GroupPtr first = fps::PerformanceOutput::new_();
    // Copied before the counter is made again, so the last check asks about the first counter's
    // own listener. Were that one still registered, each frame would reach two updates.
    platform::ListenerId first_update = *frame::state().fps.frame_listener;
    first->removeSelf();
    platform::GroupPtr second = fps::PerformanceOutput::new_();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->removed());
    EXPECT_FALSE(platform::has_listener(platform::kEnterFrameEvent, first_update));
}

}  // namespace
