// Tweens, hit testing and scenes on the virtual clock, without drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/composer.hpp"
#include "platform/input.hpp"
#include "platform/transition.hpp"

using namespace platform;

namespace {

class SceneGraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Config c;
        c.headless = true;
        runtime().start(c);
        display::set_screen(640, 960);
    }
    void TearDown() override {
        composer::reset();
        transition::cancel_all();
        input::reset();
        display::reset();
        runtime().reset();
    }
    RectPtr rect(double x, double y, double w, double h, std::vector<std::string>* log,
                 const std::string& name, bool consume = true) {
        auto r = display::newRect(nullptr, x, y, w, h);
        r->name = name;
        if (log)
            r->addTouchListener([log, name, consume](const TouchEvent& e) {
                log->push_back(name + ":" + e.phase);
                return consume;
            });
        return r;
    }
};

TEST_F(SceneGraphTest, EasingValuesAtChosenTimes) {
    struct Case {
        const char* name;
        double p, value;
    } cases[] = {
        {"linear", 0.25, 0.25},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inQuart", 0.5, 0.0625},
        {"inQuint", 0.5, 0.03125},
        {"inSine", 0.5, 1 - std::cos(M_PI / 4)},
        {"outSine", 0.5, std::sin(M_PI / 4)},
        {"inExpo", 0.5, std::pow(2, -5)},
        {"outExpo", 0.5, 1 - std::pow(2, -5)},
        {"inCirc", 0.6, 0.2},
        {"outBounce", 1.0, 1.0},
        {"inBack", 0.5, -0.0876975},
        {"noSuchEasing", 0.3, 0.3},
        {"", 0.7, 0.7},
        {"inOutElastic", 0.5, 0.5},
    };
    for (auto& c : cases) EXPECT_NEAR(transition::ease(c.name, c.p), c.value, 1e-4) << c.name;
    EXPECT_NEAR(transition::ease("outBounce", 0.5), 0.765625, 1e-6);
}

TEST_F(SceneGraphTest, TweenReachesItsValuesAndCompletesAtTheFirstFrameAfterItsTime) {
    auto r = rect(0, 0, 10, 10, nullptr, "r");
    double completed_at = -1;
    transition::Params p;
    p.time = 100;
    p.to = {{"x", 100}, {"rotation", 1080}, {"alpha", 0.5}};
    p.onComplete = [&](const ObjectPtr&) { completed_at = now_ms(); };
    transition::to(r, p);
    runtime().advance(50);
    EXPECT_NEAR(r->x, 50, 1e-6);
    runtime().advance(60);
    EXPECT_DOUBLE_EQ(r->x, 100);
    EXPECT_DOUBLE_EQ(r->rotation, 1080);  // never wrapped
    EXPECT_DOUBLE_EQ(r->alpha, 0.5);
    EXPECT_NEAR(completed_at, 6 * frame_ms, 1e-6);
}

TEST_F(SceneGraphTest, ZeroTweenCompletesInTheNextFrame) {
    auto r = rect(0, 0, 10, 10, nullptr, "r");
    int done = 0;
    transition::Params p;
    p.time = 0;
    p.to = {{"alpha", 0.25}};
    p.onComplete = [&](const ObjectPtr&) { done++; };
    transition::to(r, p);
    EXPECT_EQ(done, 0);
    runtime().run_frame();
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(r->alpha, 0.25);
}

TEST_F(SceneGraphTest, CancelledPausedAndRemovedTweensRunNoCompletion) {
    auto a = rect(0, 0, 10, 10, nullptr, "a");
    auto b = rect(0, 0, 10, 10, nullptr, "b");
    auto c = rect(0, 0, 10, 10, nullptr, "c");
    int done = 0;
    auto tween = [&](const ObjectPtr& o) {
        transition::Params p;
        p.time = 100;
        p.to = {{"y", 100}};
        p.onComplete = [&](const ObjectPtr&) { done++; };
        return transition::to(o, p);
    };
    tween(a).cancel();
    auto hb = tween(b);
    tween(c);
    runtime().advance(50);
    hb.pause();
    c->removeSelf();
    runtime().advance(200);
    EXPECT_EQ(done, 0);
    EXPECT_DOUBLE_EQ(a->y, 0);
    EXPECT_NEAR(b->y, 50, 1e-6);
    hb.resume();
    runtime().advance(60);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(transition::running(), 0);
}

TEST_F(SceneGraphTest, HitTestFollowsRotationScaleAndVisibility) {
    std::vector<std::string> log;
    auto bar = rect(160, 240, 100, 10, &log, "bar");
    bar->rotation = 90;  // now 10 wide, 100 high
    input::inject_touch("began", 160, 280);
    input::inject_touch("began", 200, 240);
    EXPECT_EQ(log, (std::vector<std::string>{"bar:began"}));
    bar->rotation = 0;
    bar->xScale = 2;  // 200 wide
    input::inject_touch("began", 250, 240);
    EXPECT_EQ(log.size(), 2u);
    bar->isVisible = false;
    input::inject_touch("began", 160, 240);
    EXPECT_EQ(log.size(), 2u);
    bar->isHitTestable = true;  // invisible but still takes touches
    input::inject_touch("began", 160, 240);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(SceneGraphTest, TouchPropagatesDownUntilHandledAndFocusHolds) {
    std::vector<std::string> log;
    auto below = rect(160, 240, 100, 100, &log, "below");
    auto above = rect(160, 240, 50, 50, &log, "above", false);
    input::inject_touch("began", 160, 240);
    EXPECT_EQ(log, (std::vector<std::string>{"above:began", "below:began"}));
    log.clear();
    input::set_focus(above, 0);
    input::inject_touch("moved", 10, 10);  // far outside, still goes to the focus
    input::inject_touch("ended", 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"above:moved", "above:ended"}));
    input::set_focus(nullptr, 0);
    log.clear();
    input::inject_touch("began", 10, 10);
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneGraphTest, ListenerMayRemoveItselfWhileHandling) {
    auto r = display::newRect(nullptr, 160, 240, 50, 50);
    int calls = 0;
    ListenerId id = 0;
    id = r->addTouchListener([&](const TouchEvent&) {
        calls++;
        r->removeTouchListener(id);
        return true;
    });
    input::inject_touch("began", 160, 240);
    input::inject_touch("ended", 160, 240);
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneGraphTest, ReparentingKeepsLocalPositionAndBoundsIncludeTransforms) {
    auto a = display::newGroup();
    a->x = 100;
    auto b = display::newGroup();
    b->x = 10;
    auto r = display::newRect(a, 5, 0, 20, 10);
    b->insert(r);
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_EQ(b->child(1), r);
    EXPECT_DOUBLE_EQ(r->x, 5);
    Bounds bb = r->contentBounds();
    EXPECT_DOUBLE_EQ(bb.xMin, 5);
    EXPECT_DOUBLE_EQ(bb.xMax, 25);
    b->rotation = 90;
    bb = r->contentBounds();
    EXPECT_NEAR(bb.xMin, 5, 1e-9);
    EXPECT_NEAR(bb.xMax, 15, 1e-9);
    EXPECT_NEAR(bb.yMin, -5, 1e-9);
    EXPECT_NEAR(bb.yMax, 15, 1e-9);
    double lx, ly;
    r->contentToLocal(10, 5, lx, ly);
    EXPECT_NEAR(lx, 0, 1e-9);
    EXPECT_NEAR(ly, 0, 1e-9);
    // An anchor outside the object pivots around a point beyond its corner.
    auto arm = display::newRect(nullptr, 0, 0, 14, 44);
    arm->anchorX = -6.0 / 14;
    arm->anchorY = -6.0 / 44;
    Bounds ab = arm->contentBounds();
    EXPECT_NEAR(ab.xMin, 6, 1e-9);
    EXPECT_NEAR(ab.yMin, 6, 1e-9);
}

TEST_F(SceneGraphTest, ChildKeptAfterItsGroupIsGoneCanStillBeRemoved) {
    ObjectPtr kept;
    {
        auto g = display::newGroup();
        kept = display::newRect(g, 0, 0, 10, 10);
        g->removeSelf();
    }
    EXPECT_TRUE(kept->removed());
    EXPECT_EQ(kept->parent(), nullptr);
    kept->removeSelf();  // harmless: its group is gone
    kept->toFront();
}

TEST_F(SceneGraphTest, InsertAtPositionAndOrder) {
    auto g = display::newGroup();
    auto a = display::newRect(g, 0, 0, 1, 1), b = display::newRect(g, 0, 0, 1, 1),
         c = display::newRect(g, 0, 0, 1, 1);
    auto d = display::newRect(nullptr, 0, 0, 1, 1);
    g->insert(2, d);
    EXPECT_EQ(g->child(2), d);
    EXPECT_EQ(g->numChildren(), 4);
    a->toFront();
    EXPECT_EQ(g->child(4), a);
    a->toBack();
    EXPECT_EQ(g->child(1), a);
    EXPECT_EQ(g->child(9), nullptr);
    g->removeSelf();
    EXPECT_TRUE(c->removed());
    EXPECT_TRUE(b->removed());
}

struct RecordingScene : composer::Scene {
    std::vector<std::string>* log;
    explicit RecordingScene(std::vector<std::string>* l) : log(l) {}
    void note(const composer::SceneEvent& e) {
        log->push_back(name + ":" + e.name + (e.phase.empty() ? "" : "." + e.phase) +
                       (e.sceneName.empty() ? "" : "(" + e.sceneName + ")"));
    }
    void create(const composer::SceneEvent& e) override { note(e); }
    void show(const composer::SceneEvent& e) override {
        note(e);
        if (e.phase == "will") log->push_back("current=" + composer::getSceneName());
    }
    void hide(const composer::SceneEvent& e) override { note(e); }
    void destroy(const composer::SceneEvent& e) override { note(e); }
    void overlayBegan(const composer::SceneEvent& e) override { note(e); }
    void overlayEnded(const composer::SceneEvent& e) override { note(e); }
};

TEST_F(SceneGraphTest, GoingToASceneWithoutEffectHappensWithinTheCall) {
    std::vector<std::string> log;
    for (const char* n : {"menu", "game"})
        composer::register_scene(n, [&] { return std::make_shared<RecordingScene>(&log); });
    composer::gotoScene("menu");
    log.clear();
    composer::gotoScene("game");
    EXPECT_EQ(log, (std::vector<std::string>{"menu:hide.will", "game:create", "game:show.will",
                                             "current=game", "menu:hide.did", "game:show.did"}));
    log.clear();
    composer::removeScene("menu");
    EXPECT_EQ(log, (std::vector<std::string>{"menu:destroy"}));
    EXPECT_EQ(composer::getScene("menu"), nullptr);
}

TEST_F(SceneGraphTest, FadeEndsAfterItsTime) {
    std::vector<std::string> log;
    composer::register_scene("menu", [&] { return std::make_shared<RecordingScene>(&log); });
    composer::gotoScene("menu", {"fade", 400, {}, false});
    EXPECT_EQ(log.back(), "current=menu");
    runtime().advance(350);
    EXPECT_EQ(log.back(), "current=menu");
    runtime().advance(100);
    EXPECT_EQ(log.back(), "menu:show.did");
    EXPECT_DOUBLE_EQ(composer::getScene("menu")->view->alpha, 1);
}

TEST_F(SceneGraphTest, ModalOverlaySwallowsTouchesAndIsDestroyedBeforeItsParentHears) {
    std::vector<std::string> log;
    composer::register_scene("game", [&] { return std::make_shared<RecordingScene>(&log); });
    composer::register_scene("cookiecrush_scene", [&] { return std::make_shared<RecordingScene>(&log); });
    composer::gotoScene("game");
    int beneath = 0;
    auto r = display::newRect(composer::getScene("game")->view, 160, 240, 100, 100);
    r->addTouchListener([&](const TouchEvent&) { return ++beneath > 0; });
    composer::showOverlay("cookiecrush_scene", {"crossFade", 200, {}, true});
    input::inject_touch("began", 160, 240);
    EXPECT_EQ(beneath, 0);
    runtime().advance(250);
    log.clear();
    composer::hideOverlay("crossFade", 200);
    composer::hideOverlay("crossFade", 200);  // a second request while hiding does nothing
    runtime().advance(250);
    EXPECT_EQ(
        log, (std::vector<std::string>{"cookiecrush_scene:hide.will", "cookiecrush_scene:hide.did",
                                       "cookiecrush_scene:destroy", "game:overlayEnded(cookiecrush_scene)"}));
    input::inject_touch("began", 160, 240);
    EXPECT_EQ(beneath, 1);
}

}  // namespace
