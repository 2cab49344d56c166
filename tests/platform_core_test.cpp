// The loop, timers, app-wide events and the unhandled-error path, on the virtual clock.
#include <gtest/gtest.h>

#include "platform/core.hpp"
#include "platform/native_alerts.hpp"

using namespace platform;

namespace {

// Drives the one process-wide runtime, started headless at a fixed epoch for each test and reset
// afterwards. Handlers capture test locals by reference and run when the test calls run_frame,
// advance or dispatch, so results can be read straight after. Frame phases and reset hooks are
// added once per process and outlive a test, so the two tests that add them reach their locals
// through static pointers, set to null before those locals go away.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Config c;
        c.headless = true;
        c.device.epoch = 1000000;
        runtime().start(c);
    }
    void TearDown() override { runtime().reset(); }
};

TEST_F(CoreTest, FrameRunsItsPhasesInOrder) {
    std::vector<std::string> order;
    static std::vector<std::string>* sink = nullptr;
    sink = &order;
    // Phases registered once for the whole process; the sink points at this test's list.
    static bool added = false;
    // Without this guard, repeating the test in one process (--gtest_repeat) would register the
    // phases again and each label would appear twice.
    if (!added) {
        added = true;
        // Registered in a different order from the expected one, so the result can only come from
        // the Phase values.
        for (auto [phase, label] : {std::pair{Phase::Draw, "draw"},
                                    {Phase::Input, "input"},
                                    {Phase::Sound, "sound"},
                                    {Phase::Http, "http"},
                                    {Phase::Tweens, "tweens"},
                                    {Phase::System, "system"}})
            add_frame_phase(phase, [label = std::string(label)] {
                // The phases keep running in other tests' frames, where sink is null.
                if (sink) sink->push_back(label);
            });
    }
    add_listener(kEnterFrameEvent, [&](const Json&) {
        order.push_back("enterFrame");
        return false;
    });
    // Due at once, so it fires within the single frame run below, after enterFrame and before the
    // tweens.
    timer_after(0, [&](const TimerEvent&) { order.push_back("timer"); });
    runtime().run_frame();
    sink = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"input", "system", "enterFrame", "timer", "tweens", "http",
                                               "sound", "draw"}));
}

// Counts what the loop asks of a backend.
class CountingBackend : public Backend {
  public:
    // Keeps a reference to the caller's counter, which must outlive the backend.
    explicit CountingBackend(int& presents) : presents_(presents) {}
    bool headless() const override { return true; }
    void poll() override {}
    void present() override { presents_++; }
    bool save_png(const std::string&) override { return false; }

  private:
    int& presents_;
};

TEST_F(CoreTest, EachStartListsThePlatformsPumpsOnceHoweverManyRunsCameBefore) {
    Config c;
    c.headless = true;
    for (int run = 0; run < 3; ++run) {
        runtime().reset();
        runtime().start(c);
        // Covers a start on top of a running runtime. If the pumps were listed twice, the two
        // frames below would present 4 times instead of 2.
        if (run == 1) runtime().start(c);  // a second start without a reset lists them afresh too
        int presents = 0;
        runtime().set_backend(std::make_unique<CountingBackend>(presents));
        runtime().run_frame();
        runtime().run_frame();
        EXPECT_EQ(presents, 2) << "run " << run;
        // Drops the backend while presents, which it refers to, is still in scope.
        runtime().set_backend(nullptr);
    }
}

TEST_F(CoreTest, AnAddedResetHookRunsAtEveryResetAfterThePlatformsOwn) {
    // Added once for the whole process, as callers do; `seen` points at this test's list.
    static std::vector<bool>* seen = nullptr;
    static bool added = false;
    if (!added) {
        added = true;
        add_reset_hook([] {
            // Records whether an alert is still open when the hook runs; false means it was closed
            // earlier in the same reset.
            if (seen) seen->push_back(native::alert_open());
        });
    }
    std::vector<bool> alert_open_at_hook;
    seen = &alert_open_at_hook;
    Config c;
    c.headless = true;
    for (int run = 0; run < 2; ++run) {
        // Left open on purpose, so that the reset has something to close before the hook looks.
        native::show_alert("Title", "Message", {"OK"}, {});
        runtime().reset();
        runtime().start(c);
    }
    // TearDown resets once more after the vector is gone, and the hook runs then too.
    seen = nullptr;
    // Run at both resets, each time after the platform's own had closed the alert.
    EXPECT_EQ(alert_open_at_hook, (std::vector<bool>{false, false}));
}

TEST_F(CoreTest, ZeroTimerFiresInTheNextFrameNeverInsideTheCall) {
    int fired = 0;
    timer_after(0, [&](const TimerEvent&) { fired++; });
    EXPECT_EQ(fired, 0);
    runtime().run_frame();
    EXPECT_EQ(fired, 1);
    // A 0 ms timer made inside a timer waits for the frame after.
    timer_after(0, [&](const TimerEvent&) { timer_after(0, [&](const TimerEvent&) { fired += 10; }); });
    runtime().run_frame();
    EXPECT_EQ(fired, 1);
    runtime().run_frame();
    EXPECT_EQ(fired, 11);
}

TEST_F(CoreTest, TimersFireAtTheFirstFrameAtOrAfterTheirTime) {
    std::vector<double> at;
    timer_after(100, [&](const TimerEvent& e) { at.push_back(e.time); });
    // Just under 20 frames (333.333 ms) and well past 19 (316.67 ms), so it fires on frame 20.
    timer_after(333.33, [&](const TimerEvent& e) { at.push_back(e.time); });
    runtime().advance(400);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 6 * frame_ms, 1e-6);   // the frame at 100 ms
    EXPECT_NEAR(at[1], 20 * frame_ms, 1e-6);  // 333.3 ms
}

TEST_F(CoreTest, CountedAndEndlessTimersAndCancel) {
    int counted = 0, endless = 0;
    std::vector<int> counts;
    // The last argument is the number of firings: 3 gives 50, 100 and 150 ms, with e.count running
    // from 1. A count of 0 repeats until cancelled.
    timer_after(
        50,
        [&](const TimerEvent& e) {
            counted++;
            counts.push_back(e.count);
        },
        3);
    TimerHandle forever = timer_after(
        100, [&](const TimerEvent&) { endless++; }, 0);
    runtime().advance(1000);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    // Ten firings fit in 1000 ms; 9 is accepted because the tenth falls right at the edge of the
    // last frame.
    EXPECT_GE(endless, 9);
    int before = endless;
    forever.cancel();
    EXPECT_FALSE(forever.active());
    runtime().advance(500);
    EXPECT_EQ(endless, before);
    forever.cancel();  // harmless twice
}

TEST_F(CoreTest, PausedTimerKeepsItsRemainingTime) {
    bool fired = false;
    TimerHandle h = timer_after(200, [&](const TimerEvent&) { fired = true; });
    // 100 of the 200 ms are used up before the pause. After the resume, 80 ms is too little and 80
    // + 40 = 120 is enough.
    runtime().advance(100);
    h.pause();
    EXPECT_TRUE(h.paused());
    runtime().advance(1000);
    EXPECT_FALSE(fired);
    h.resume();
    runtime().advance(80);
    EXPECT_FALSE(fired);
    runtime().advance(40);
    EXPECT_TRUE(fired);
}

TEST_F(CoreTest, TimersDueTogetherFireInSchedulingOrder) {
    std::string order;
    // c is captured by value because it changes on each pass, while order is shared by reference.
    for (char c : std::string("abcde")) timer_after(50, [&, c](const TimerEvent&) { order += c; });
    runtime().advance(100);
    EXPECT_EQ(order, "abcde");
    // Timers that have fired for the last time leave the list; a waiting one is listed with the
    // name it was given.
    EXPECT_FALSE(list_timers().size());
    timer_after(
        1000, [](const TimerEvent&) {}, 1, "oven");
    ASSERT_EQ(list_timers().size(), 1u);
    EXPECT_NE(list_timers()[0].find("oven"), std::string::npos);
}

TEST_F(CoreTest, EpochSecondsFollowTheVirtualClock) {
    EXPECT_EQ(epoch_seconds(), 1000000);
    runtime().advance(86400.0 * 1000 / 24);  // an hour
    EXPECT_EQ(epoch_seconds(), 1000000 + 3600);
    // Moves the wall clock by seconds without running frames, on top of what the virtual clock has
    // added.
    runtime().skip_epoch(7200);
    EXPECT_EQ(epoch_seconds(), 1000000 + 3600 + 7200);
}

TEST_F(CoreTest, ListenersMayChangeDuringDispatch) {
    std::vector<std::string> heard;
    // Declared ahead of the listeners because the first one reads it by reference; its value
    // arrives when the second is added.
    ListenerId second = 0;
    add_listener("ping", [&](const Json&) {
        heard.push_back("first");
        remove_listener("ping", second);  // removed before its turn: skipped
        add_listener("ping", [&](const Json&) {
            heard.push_back("late");
            return false;
        });
        return false;
    });
    second = add_listener("ping", [&](const Json&) {
        heard.push_back("second");
        return false;
    });
    dispatch({{"name", "ping"}});
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    heard.clear();
    // "first" runs again and adds another "late", which is not heard until a further dispatch, so
    // just one appears. Removing the same id a second time does nothing.
    dispatch({{"name", "ping"}});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
}

TEST_F(CoreTest, KeyGoesToListenersUntilOneConsumesIt) {
    std::vector<int> heard;
    add_listener(kKeyEvent, [&](const Json& e) {
        heard.push_back(1);
        // Returning true consumes the key. "q" stops here, while "back" passes on to the second
        // listener, which consumes it and so keeps the app from quitting.
        return e["keyName"] == "q";
    });
    add_listener(kKeyEvent, [&](const Json&) {
        heard.push_back(2);
        return true;
    });
    EXPECT_TRUE(dispatch_key("q", "down"));
    EXPECT_EQ(heard, (std::vector<int>{1}));
    EXPECT_TRUE(dispatch_key("back", "down"));
    EXPECT_EQ(heard, (std::vector<int>{1, 1, 2}));
    EXPECT_FALSE(runtime().quitting());
}

TEST_F(CoreTest, UnconsumedBackLeavesTheAppOnAndroid) {
    // With no listener to consume it, the key returns false, the app quits and the trace gets a
    // default_back event.
    EXPECT_FALSE(dispatch_key("back", "down"));
    EXPECT_TRUE(runtime().quitting());
    bool traced = false;
    for (auto& e : trace().events())
        if (e["ev"] == "default_back") traced = true;
    EXPECT_TRUE(traced);
}

TEST_F(CoreTest, HandledErrorLetsTheRunGoOn) {
    std::vector<std::string> messages;
    add_error_listener([&](const ErrorEvent& e) {
        messages.push_back(e.message + "|" + e.stack);
        // True marks the error as handled, so the timer at 20 ms still runs after the one at 10 ms
        // has thrown.
        return true;
    });
    int after = 0;
    timer_after(10, [](const TimerEvent&) { throw std::runtime_error("boom"); });
    timer_after(20, [&](const TimerEvent&) { after++; });
    runtime().advance(100);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("boom"), std::string::npos);
    // The reported text also says where the error arose, here in a timer.
    EXPECT_NE(messages[0].find("timer"), std::string::npos);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(runtime().quitting());
}

TEST_F(CoreTest, UnhandledErrorEndsTheRunWithAFailure) {
    add_error_listener([](const ErrorEvent&) { return false; });
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    add_listener("explode", [](const Json&) -> bool { throw std::runtime_error("nobody handles this"); });
    dispatch({{"name", "explode"}});
    EXPECT_TRUE(runtime().quitting());
    EXPECT_EQ(runtime().exit_status(), 1);
}

TEST_F(CoreTest, DeviceFactsParseAndRefuseMalformedPairs) {
    Device d;
    // An empty string means the fact was applied; anything else is the reason for refusing it.
    EXPECT_EQ(apply_device_fact(d, "screen=768x1024"), "");
    EXPECT_EQ(d.screen_w, 768);
    EXPECT_EQ(apply_device_fact(d, "platform=iPhone OS"), "");
    EXPECT_EQ(d.platform, "iPhone OS");
    for (const char* bad :
         {"screen=12", "screen=axb", "api_level=x", "epoch=-1", "=3", "nonsense", "colour=red"})
        EXPECT_NE(apply_device_fact(d, bad), "") << bad;
}

TEST_F(CoreTest, NamesThatLeaveTheirDirectoryAreRefused) {
    Config c;
    c.headless = true;
    c.documents_dir = "/docs";
    // Starts again over the fixture's run, to set a documents directory.
    runtime().start(c);
    EXPECT_EQ(path_for("xpcache/a.png", Dir::Documents), "/docs/xpcache/a.png");
    EXPECT_EQ(path_for("a..b.json", Dir::Documents), "/docs/a..b.json");
    // A name is refused when it is empty, absolute or climbs out: a/../../x goes down one level
    // and up two. Two dots inside a longer name, as in a..b.json, are allowed.
    for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "..", ""})
        EXPECT_EQ(path_for(bad, Dir::Documents), "") << bad;
}

}  // namespace
