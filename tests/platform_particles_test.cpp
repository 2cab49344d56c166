// The particle library on the virtual clock: emission counts, motion in the documented units, deaths,
// following an object, and clean-up.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/particles.hpp"

using namespace platform;

namespace {

// Drives emitters frame by frame on the virtual clock and compares particle counts and positions
// with values worked out by hand. A test registers a type and an emitter by name, attaches one to
// the other, starts the emitter and advances the runtime; automatic updating, switched on in the
// set-up, then moves and emits particles in each frame. The particle library is shared state, so
// the tests that loop over cases clean it up after each one. That also stops the updating, which
// has to be switched on again.
class ParticlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Config c;
        c.headless = true;
        c.resources_dir = TAVRELLO_TEST_RESOURCES;
        // A fixed seed makes the random choices, such as directions and places in the emission
        // area, the same in every run.
        c.seed = 7;
        runtime().start(c);
        display::set_screen(640, 960);
        particles().StartAutoUpdate();
    }
    void TearDown() override {
        runtime().reset();
        display::reset();
    }

    // A type that lives until told otherwise and moves nowhere, so that what is alive is what was emitted.
    static ParticleType still() {
        ParticleType t;
        t.imagePath = {"colored_dot_1.png", "colored_dot_2.png"};
        t.imageWidth = t.imageHeight = 10;
        t.velocityStart = 0;
        // Zero means no age limit, not instant death.
        t.lifeTime = 0;
        return t;
    }

    static EmitterPtr emitter_with(const ParticleType& type, double rate, double duration, double delay,
                                   bool loop = false, double rotation = 0) {
        // The fixed names "T" and "E" are taken again by every call, so a test that calls this in
        // a loop cleans up between calls.
        particles().CreateParticleType("T", type);
        auto e = particles().CreateEmitter("E", 160, 240, rotation, false, loop);
        particles().AttachParticleType("E", "T", rate, duration, delay);
        return e;
    }

    // Searches the whole stage for images only, so groups and other kinds of object do not count.
    // It shows that what the emitter reports is really on display.
    static size_t images_on_stage() {
        return display::find_all(display::stage(),
                                 [](const DisplayObject& o) { return o.kind == DisplayObject::Kind::Image; })
            .size();
    }
};

TEST_F(ParticlesTest, EmitsItsRateForItsDurationAfterItsDelay) {
    struct Case {
        const char* what;
        double rate, duration, delay;
        bool loop;
        double after_ms;
        int emitted;
        bool running;
    };
    // The number is rate times emitting time, rounded down, and advance runs whole frames. For
    // "half way", 210 ms takes 13 frames, or 216.7 ms, and 50 a second gives 10.8, so 10. For
    // "after the delay", 520 ms takes 32 frames, or 533.3 ms; less the delay of 300 that leaves
    // 233.3 ms and 11.7, so 11.
    const Case cases[] = {
        {"a burst", 20, 200, 0, false, 1000, 4, false},
        {"a longer burst", 50, 400, 0, false, 1000, 20, false},
        {"half way", 50, 400, 0, false, 210, 10, true},
        {"still waiting", 50, 400, 300, false, 290, 0, true},
        {"after the delay", 50, 400, 300, false, 520, 11, true},
        {"looping", 50, 400, 0, true, 1010, 50, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = emitter_with(still(), c.rate, c.duration, c.delay, c.loop);
        e->start();
        runtime().advance(c.after_ms);
        EXPECT_EQ(e->count(), c.emitted);
        EXPECT_EQ(particles().CountParticles(), c.emitted);
        EXPECT_EQ(images_on_stage(), static_cast<size_t>(c.emitted));
        EXPECT_EQ(e->running(), c.running);
        particles().CleanUp();
        // Without this the next case would emit nothing, since the clean-up has stopped the
        // updating.
        particles().StartAutoUpdate();
    }
}

TEST_F(ParticlesTest, MovesInTheDocumentedUnits) {
    struct Case {
        const char* what;
        double rotation, speed, weight;
        bool use_rotation;
        double dx, dy;  // after 30 frames (500 ms)
    };
    // Gravity integrates per frame: 30 frames of dt under a gives a * dt^2 * (30 * 31 / 2).
    const double fall = kGravity * (frame_ms / 1000) * (frame_ms / 1000) * 465;
    // Rotation 0 points up, which is negative y, and 90 points right. A speed of 100 a second over
    // half a second gives 50. The factor 465 in the fall is 1 + 2 + ... + 30: the speed grows
    // before the particle moves, so the first frame already counts.
    const Case cases[] = {
        {"up at rotation 0", 0, 100, 0, true, 0, -50},
        {"right at rotation 90", 90, 100, 0, true, 50, 0},
        {"rotation ignored", 90, 100, 0, false, 0, -50},
        {"falls under its weight", 0, 0, 1, true, 0, fall},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleType t = still();
        t.velocityStart = c.speed;
        t.weight = c.weight;
        t.useEmitterRotation = c.use_rotation;
        t.rotationChange = 90;
        t.scaleStart = 0.5;
        t.scaleInSpeed = 1;
        t.alphaStart = 0.2;
        t.fadeInSpeed = 1;
        auto e = emitter_with(t, 60, frame_ms, 0, false, c.rotation);  // one particle in the first frame
        e->start();
        // This frame only emits. The start position is read after it, so the 500 ms that follow
        // are exactly 30 frames of motion.
        runtime().run_frame();
        ASSERT_EQ(e->count(), 1);
        // Children are numbered from 1.
        auto img = e->group()->child(1);
        double x0 = img->x, y0 = img->y;
        runtime().advance(500);
        EXPECT_NEAR(img->x - x0, c.dx, 1e-6);
        EXPECT_NEAR(img->y - y0, c.dy, 1e-6);
        double start_rotation = c.use_rotation ? c.rotation : 0;
        EXPECT_NEAR(img->rotation, start_rotation + 45, 1e-6);  // 90 degrees a second
        EXPECT_NEAR(img->xScale, 1.0, 1e-6);                    // 0.5 + 1 a second
        EXPECT_NEAR(img->alpha, 0.7, 1e-6);                     // 0.2 + 1 a second
        particles().CleanUp();
        particles().StartAutoUpdate();
    }
}

TEST_F(ParticlesTest, ParticlesDieOfAgeFadingOrLeavingTheScreen) {
    struct Case {
        const char* what;
        double life, fade_speed, fade_delay, speed;
        bool kill_outside;
        double after_ms;
        int alive;
    };
    // Fading takes 2 a second from an alpha of 1 once the delay of 100 ms is over: at 500 ms 0.2
    // is left, and at 600 ms nothing. At a speed of 2000 a particle is far off the screen after a
    // second, whichever way it went.
    const Case cases[] = {
        {"young", 250, 0, 0, 0, false, 200, 10},
        {"old", 250, 0, 0, 0, false, 300, 0},
        {"fading but not yet gone", 0, -2, 100, 0, false, 500, 10},
        {"faded out", 0, -2, 100, 0, false, 650, 0},
        {"off screen, kept", 0, 0, 0, 2000, false, 1000, 10},
        {"off screen, killed", 0, 0, 0, 2000, true, 1000, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleType t = still();
        t.lifeTime = c.life;
        t.fadeOutSpeed = c.fade_speed;
        t.fadeOutDelay = c.fade_delay;
        t.velocityStart = c.speed;
        // The full circle sends particles in all directions, so leaving the screen is not tested
        // at one edge only.
        t.directionVariation = 360;
        t.killOutsideScreen = c.kill_outside;
        auto e = emitter_with(t, 600, frame_ms, 0);  // ten particles in the first frame
        e->start();
        runtime().run_frame();
        ASSERT_EQ(e->count(), 10);
        // One frame has been run already, so it is taken off to make the total come to after_ms.
        runtime().advance(c.after_ms - frame_ms);
        EXPECT_EQ(e->count(), c.alive);
        EXPECT_EQ(images_on_stage(), static_cast<size_t>(c.alive));
        particles().CleanUp();
        particles().StartAutoUpdate();
    }
}

TEST_F(ParticlesTest, EmitterFollowsAnObjectAcrossGroups) {
    auto layer = display::newGroup();
    layer->x = 50;
    auto holder = display::newGroup();
    holder->x = 10;
    holder->y = 20;
    auto coin = display::newRect(holder, 100, 200, 26, 26);

    ParticleType t = still();
    // A duration of zero sets no end, so the emitter runs until it is stopped.
    auto e = emitter_with(t, 60, 0, 0, false);  // one particle a frame until stopped
    e->insertInto(layer);
    e->follow(coin);
    e->start();
    runtime().run_frame();
    EXPECT_NEAR(e->x, 60, 1e-9);  // the coin's content point (110, 220) in the layer's coordinates
    EXPECT_NEAR(e->y, 220, 1e-9);
    ASSERT_EQ(e->count(), 1);
    // The particle appears at the followed position in the very first frame, so the emitter has to
    // move before it emits.
    EXPECT_NEAR(e->group()->child(1)->x, 60, 1e-9);

    coin->x = 200;
    runtime().run_frame();
    // 200 plus the holder's 10, less the layer's 50.
    EXPECT_NEAR(e->x, 160, 1e-9);
    EXPECT_NEAR(e->group()->child(2)->x, 160, 1e-9);
    EXPECT_EQ(e->group()->parent(), layer.get());

    // A removed object is no longer followed; the emitter stays where it was.
    coin->removeSelf();
    runtime().run_frame();
    EXPECT_NEAR(e->x, 160, 1e-9);
    e->stop();
    runtime().advance(100);
    // One particle from each of the three frames before the stop, including the one after the coin
    // was removed.
    EXPECT_EQ(e->count(), 3);
}

TEST_F(ParticlesTest, CleanUpRemovesEveryDisplayObjectAndStopsUpdating) {
    auto layer = display::newGroup();
    // Counted with the layer already on stage: the clean-up must remove what the library made, but
    // not the caller's own group.
    size_t objects_before =
        display::find_all(display::stage(), [](const DisplayObject&) { return true; }).size();

    ParticleType star = still();
    star.emissionShape = 2;
    star.emissionRadius = 30;
    particles().CreateParticleType("star", star);
    particles().CreateParticleType("dot", still());
    auto a = particles().CreateEmitter("a", 100, 100, 0, true, true);  // visible: a marker too
    particles().CreateEmitter("b", 200, 200, 90, false, false);
    particles().AttachParticleType("a", "star", 100, 500, 0);
    particles().AttachParticleType("b", "dot", 100, 500, 0);
    particles().AttachParticleType("b", "star", 100, 500, 0);
    a->insertInto(layer);
    particles().StartEmitter("a");
    particles().StartEmitter("b");
    runtime().advance(305);  // 19 frames: 316.7 ms
    // 316.7 ms at 100 a second is 31.7, so 31 for each attached type. Emitter "a" has one type and
    // "b" has two, each emitting at its own full rate.
    EXPECT_EQ(particles().CountParticles(), 31 + 2 * 31);
    for (auto& img : a->group()->children()) {
        // The emitter is visible, so its marker sits in the same group and is skipped here.
        if (img->kind != DisplayObject::Kind::Image) continue;
        EXPECT_LE(std::hypot(img->x - 100, img->y - 100), 30 + 1e-9);  // inside the emission disc
    }

    // Deleting a type stops its emission; its particles live on.
    particles().DeleteParticleType("dot");
    runtime().advance(100);  // 6 frames more: 416.7 ms
    // The deleted type stays at its 31 particles, while the star goes on to 41.7, so 41.
    EXPECT_EQ(particles().GetEmitter("b")->count(), 31 + 41);

    particles().CleanUp();
    EXPECT_FALSE(particles().EmitterExists("a"));
    EXPECT_FALSE(particles().ParticleTypeExists("star"));
    EXPECT_EQ(particles().CountParticles(), 0);
    EXPECT_EQ(display::find_all(display::stage(), [](const DisplayObject&) { return true; }).size(),
              objects_before);
    // Nothing comes back on later frames, and an emitter kept by a caller is inert.
    a->start();
    a->insertInto(layer);
    runtime().advance(200);
    EXPECT_EQ(a->count(), 0);
    EXPECT_EQ(display::find_all(display::stage(), [](const DisplayObject&) { return true; }).size(),
              objects_before);
}

}  // namespace
