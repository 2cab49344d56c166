// The first four workshop steps played through the running app: a bowl, the rolling pin, a cutter, the oven.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/startup.hpp"
#include "platform/composer.hpp"
#include "platform/input.hpp"
#include "platform/internal/driver.hpp"
#include "platform/storage.hpp"
#include "step_helpers/step2.hpp"
#include "step_helpers/step3.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"
#include "workshop/game.hpp"
#include "workshop/touch_module.hpp"

namespace {

using platform::Json;
namespace display = platform::display;

using harness::app;

// True while an image object with this file is found in the running app, so EXPECT_FALSE on it
// checks that a picture has been taken away or not yet made.
bool on_screen(const std::string& file) {
    return platform::driver::find_image(file) != nullptr;
}

// Gives 0 when no workshop exists, so a check on the step number fails cleanly instead of
// dereferencing null.
int step() {
    auto w = game::workshop();
    return w ? w->step : 0;
}

bool next_shown() {
    auto w = game::workshop();
    return w && w->button_next && w->button_next->isVisible;
}

// Lists the played files in the order of the events, repeats included, so a sound played twice
// counts twice in count_of.
std::vector<std::string> sound_files(const harness::Harness& h) {
    std::vector<std::string> out;
    for (auto& e : h.events("sound")) out.push_back(e["file"].get<std::string>());
    return out;
}

// Matches any part of the file's path, so "button" also counts a file that merely contains it.
int count_of(const std::vector<std::string>& files, const std::string& part) {
    return static_cast<int>(std::count_if(files.begin(), files.end(),
                                          [&](auto& f) { return f.find(part) != std::string::npos; }));
}

// The time of the first event of a kind whose field holds a text, or -1.
double time_of(const harness::Harness& h, const std::string& ev, const std::string& field,
               const std::string& part) {
    // The first match wins, so for a sound played several times this is its earliest time.
    for (auto& e : h.events(ev))
        if (e[field].get<std::string>().find(part) != std::string::npos) return e["t"].get<double>();
    return -1;
}

// Starts each test at step 1. The helpers build on each other: a bowl leads to step 2, flat dough
// to step 3, and a cut with the next button to step 4. An ASSERT inside a helper leaves just that
// helper, not the test that called it, so a test that depends on the step should check it.
class Preparing : public testing::Test {
  protected:
    void SetUp() override {
        h.wait(500);
        h.tap_image("menu/button_start.png");
        h.wait(600);
        ASSERT_EQ(step(), 1);
    }

    // Bowl n gives dough n. The 400 ms outlast the bowl's animation, after which step 2 has begun.
    void choose_bowl(int n) {
        h.tap_image("img/bowl" + std::to_string(n) + "_dish.png");
        h.wait(400);
        ASSERT_EQ(step(), 2);
        h.wait(700);  // the pin has slid in
    }

    // Drags the pin from where it lies by (dx, dy) in `moves` equal moves.
    void roll(double dx, double dy, int moves) {
        // Read afresh for each drag, so a stroke starts where the previous one left the pin. One
        // frame per move means the app sees each move separately.
        const auto& pin = step2::rolling().roller;
        ASSERT_TRUE(pin);
        h.drag(pin->x, pin->y, pin->x + dx, pin->y + dy, moves * platform::frame_ms);
    }

    // Strokes back and forth until rolling is done; the last lift ends the step.
    void roll_flat() {
        // Each drag is 100 units in 4 moves, so 25 units a move, above the 20 that the stroke
        // table below shows to count for nothing. The changing sign brings the pin back to its
        // place, and the limit of 20 drags ends the loop if rolling is never done.
        for (int i = 0; i < 20 && !step2::rolling().done; ++i) roll(0, i % 2 ? 100 : -100, 4);
        ASSERT_TRUE(step2::rolling().done);
        h.wait(100);
    }

    // Opens the category first, then picks the item in it: (2, 3) taps img/model_menu2.png and
    // then img/model_menu2-3.png. The waits let each choice take effect before the next tap.
    void choose_cutter(int category, int item) {
        std::string tag = std::to_string(category) + "-" + std::to_string(item);
        h.tap_image("img/model_menu" + std::to_string(category) + ".png");
        h.wait(400);
        h.tap_image("img/model_menu" + tag + ".png");
        h.wait(300);
    }

    // Taps the cutter lying on the dough, img/model1-1.png, not its menu picture
    // img/model_menu1-1.png. It adds no wait of its own, so a test can act while the cut is still
    // playing out.
    void cut(const std::string& tag) { h.tap_image("img/model" + tag + ".png"); }

    // Bowl 2 is the reason why later tests look for the dough2 pictures.
    void reach_step3() {
        choose_bowl(2);
        roll_flat();
        ASSERT_EQ(step(), 3);
    }

    // The next button appears some time after the cut, so the wait has to come before the tap on
    // it.
    void reach_oven() {
        reach_step3();
        choose_cutter(1, 1);
        cut("1-1");
        h.wait(800);
        h.tap_image("button_next_11.png");
        ASSERT_EQ(step(), 4);
    }

    // gtest builds a new fixture for each test, so each one gets its own harness.
    harness::Harness h{app()};
};

TEST_F(Preparing, TappedBowlChoosesItsDoughAndMovesOnAfterItsAnimation) {
    h.tap_image("img/bowl4_dish.png");
    h.wait(100);
    h.tap_image("img/bowl6_dish.png");  // swallowed: the first bowl counts
    EXPECT_EQ(step(), 1);
    h.wait(300);
    EXPECT_EQ(step(), 2);
    // The dough has the number of the first bowl, although the second was tapped before the step
    // changed.
    EXPECT_EQ(game::workshop()->cookie_state.dough, 4);
    EXPECT_EQ(count_of(sound_files(h), "button"), 2);  // Play, then the bowl
    // If the hook did not fire, time_of gives -1 and the difference is negative, so a missing
    // step_2 fails here too.
    EXPECT_EQ(time_of(h, "hook", "name", "step_2") - time_of(h, "sound", "file", "button.") > 0, true);
    EXPECT_TRUE(on_screen("img/dough4_large.png"));
    EXPECT_TRUE(on_screen("img/dough4_small.png"));
    EXPECT_TRUE(on_screen("img/roller.png"));
    EXPECT_FALSE(on_screen("img/bowl4_dish.png"));
}

// What one counted stroke leaves behind: the scales of the dough ball and of the sheet, and how
// far the ball has faded.
struct StrokeCase {
    const char* name;
    double length;  // of the counted stroke: the second of two equal moves
    double small_scale, large_scale, ball_alpha;
};

// Takes the helpers from Preparing and adds the stroke table as parameter.
class Rolling : public Preparing, public testing::WithParamInterface<StrokeCase> {};

TEST_P(Rolling, StrokeGrowsTheDoughAsItsLengthSays) {
    const StrokeCase& c = GetParam();
    choose_bowl(1);
    // For a length of 50 this drags by -100 in two moves of 50 each.
    roll(0, -2 * c.length, 2);
    const step2::Rolling& r = step2::rolling();
    EXPECT_NEAR(r.dough_small->xScale, c.small_scale, 1e-9);
    EXPECT_NEAR(r.dough_large->xScale, c.large_scale, 1e-9);
    EXPECT_NEAR(r.dough_large->yScale, c.large_scale, 1e-9);
    EXPECT_NEAR(r.dough_small->alpha, c.ball_alpha, 1e-9);
    EXPECT_EQ(step(), 2);  // lifted before rolling is done
}

// The first case shows the starting values, untouched by a 20 unit move. For 50 units the ball
// grows to 1.00625 and the sheet to 0.535, for 80 units to 1.01 and 0.556. The ball's alpha is
// 0.7225 in both, so the fade does not depend on the length.
INSTANTIATE_TEST_SUITE_P(
    Strokes, Rolling,
    testing::Values(StrokeCase{"TwentyUnitsCountNothing", 20, 1, 0.45, 1},
                    StrokeCase{"FiftyUnits", 50, 1 + 0.02 * 50 / 160, 0.5 + 0.07 * 50 / 100, 0.7225},
                    StrokeCase{"EightyUnits", 80, 1 + 0.02 * 80 / 160, 0.5 + 0.07 * 80 / 100, 0.7225}),
    [](const testing::TestParamInfo<StrokeCase>& i) { return std::string(i.param.name); });

TEST_F(Preparing, RollingFlatSaysSuccessOnceAndTheLiftMovesOn) {
    choose_bowl(3);
    while (!step2::rolling().done) {
        roll(0, -90, 3);
        // The lift that follows success takes the pin away, so the return stroke must not run once
        // rolling is done.
        if (!step2::rolling().done) roll(0, 90, 3);
    }
    // Checked without a further wait: the lift at the end of the last drag is enough to move on.
    EXPECT_EQ(step(), 3);
    auto files = sound_files(h);
    EXPECT_EQ(count_of(files, "success"), 1);
    EXPECT_GT(count_of(files, "roll"), 0);
    EXPECT_TRUE(on_screen("img/dough3_large.png"));
    EXPECT_FALSE(on_screen("img/roller.png"));
    EXPECT_FALSE(on_screen("img/dough3_small.png"));
}

// One finger kept down on the pin, stroking up and down by `stroke` units.
class Finger {
  public:
    // Presses down and lets one frame pass. Unlike roll(), whose drags each end in a lift, the
    // finger stays down until lift() is called, so a test can look at the state between success
    // and the lift.
    Finger(harness::Harness& h, double x, double y) : h_(h), x_(x), y_(y) {
        platform::input::inject_touch("began", x_, y_);
        h_.wait(platform::frame_ms);
    }
    // Touches are injected at absolute positions, so the relative strokes are added up in y_.
    void stroke(double dy) {
        y_ += dy;
        platform::input::inject_touch("moved", x_, y_);
        h_.wait(platform::frame_ms);
    }
    void lift() {
        platform::input::inject_touch("ended", x_, y_);
        h_.wait(platform::frame_ms);
    }

  private:
    // Held by reference, so the harness must outlive the finger.
    harness::Harness& h_;
    double x_, y_;
};

TEST_F(Preparing, StrokesAfterSuccessOnlyFadeTheBallAndTheLiftMovesOn) {
    choose_bowl(1);
    const step2::Rolling& r = step2::rolling();
    Finger finger(h, r.roller->x, r.roller->y);
    for (int i = 0; i < 40 && !r.done; ++i) finger.stroke(i % 2 ? 60 : -60);
    ASSERT_TRUE(r.done);
    // Sizes at the moment of success; the two strokes that follow must leave them exactly equal.
    double sheet = r.dough_large->xScale, ball = r.dough_small->xScale;
    EXPECT_GT(sheet, 1);
    int rolls = count_of(sound_files(h), "roll");
    finger.stroke(60);
    finger.stroke(-60);
    EXPECT_EQ(r.dough_large->xScale, sheet);
    EXPECT_EQ(r.dough_small->xScale, ball);
    EXPECT_NEAR(r.dough_small->alpha, 0.0175, 0.001);
    EXPECT_EQ(count_of(sound_files(h), "roll"), rolls);
    EXPECT_EQ(count_of(sound_files(h), "success"), 1);
    // Being done is not enough to leave step 2 while the finger is still down.
    EXPECT_EQ(step(), 2);
    finger.lift();
    EXPECT_EQ(step(), 3);
}

TEST_F(Preparing, CutShowsTheNextButtonWithItsPop) {
    reach_step3();
    EXPECT_TRUE(on_screen("img/dough2_large.png"));
    choose_cutter(2, 3);
    // Model numbers run on across the categories: 1-3 is model 3 in a later test and 2-3 is model
    // 7, so four models come before category 2.
    EXPECT_EQ(game::workshop()->cookie_state.model, 7);
    EXPECT_FALSE(next_shown());
    cut("2-3");
    // The two waits bracket the button's delay: still hidden after 150 ms, shown by 350 ms.
    h.wait(150);
    EXPECT_FALSE(next_shown());
    h.wait(200);
    EXPECT_TRUE(next_shown());
    EXPECT_TRUE(game::workshop()->cookie_state.image);
}

TEST_F(Preparing, SecondTouchOnTheSameCutterCutsNothingMore) {
    reach_step3();
    choose_cutter(1, 2);
    cut("1-2");
    // Keeps the first piece to compare by identity; a second cut would put another object in its
    // place.
    auto piece = game::workshop()->cookie_state.image;
    int clicks = count_of(sound_files(h), "button");
    h.wait(50);
    cut("1-2");
    h.wait(500);
    EXPECT_EQ(game::workshop()->cookie_state.image, piece);
    EXPECT_EQ(count_of(sound_files(h), "button"), clicks);
}

TEST_F(Preparing, BackRightAfterACutShowsNoNextButtonInStepTwo) {
    reach_step3();
    choose_cutter(1, 1);
    cut("1-1");
    // At 100 ms the button is still due, as the previous tests show, so going back happens in the
    // middle of the cut's chain. The 800 ms below run well past the time when it would have
    // appeared.
    h.wait(100);
    h.tap_image("button_back_11.png");
    ASSERT_EQ(step(), 2);
    h.wait(800);
    EXPECT_FALSE(next_shown());
    EXPECT_TRUE(on_screen("img/roller.png"));
}

TEST_F(Preparing, AnotherCutterRightAfterACutStillShowsTheNextButton) {
    reach_step3();
    choose_cutter(1, 1);
    cut("1-1");
    h.wait(50);
    choose_cutter(1, 3);  // within the cut's chain
    // Choosing another cutter drops the piece, yet the button of the first cut still appears.
    EXPECT_FALSE(game::workshop()->cookie_state.image);
    h.wait(200);
    EXPECT_TRUE(next_shown());
    EXPECT_EQ(game::workshop()->cookie_state.model, 3);
    EXPECT_TRUE(on_screen("img/model1-3.png"));
    EXPECT_FALSE(on_screen("img/model1-1.png"));
}

// A mask is light where the cut shape is.
// A mask file, light where the cut shape is.
class MaskFile {
  public:
    explicit MaskFile(const std::string& path) : picture_(path) {}
    bool ok() const { return picture_.ok(); }
    int width() const { return picture_.width(); }
    int height() const { return picture_.height(); }
    // Light or dark all around, so samples on the shape's soft edge do not count.
    bool light(int x, int y) const {
        // The sum of three channels above 600 means an average above 200; dark needs a sum below
        // 150. A spot between the two is neither and is skipped.
        return all_around(x, y, [](int sum) { return sum > 3 * 200; });
    }
    bool dark(int x, int y) const {
        return all_around(x, y, [](int sum) { return sum < 3 * 50; });
    }

  private:
    template <class Test>
    bool all_around(int x, int y, Test test) const {
        // Looks at the 9 by 9 pixels around the point, and one pixel that fails the test is enough
        // to reject it.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                // Past the border the edge pixel is repeated: for x = 1 and dx = -4, the column -3
                // becomes 0.
                picture::Rgb c =
                    picture_.pixel(std::clamp(x + dx, 0, width() - 1), std::clamp(y + dy, 0, height() - 1));
                if (!test(c.r + c.g + c.b)) return false;
            }
        return true;
    }
    picture::Picture picture_;
};

// Sum of the channel differences: 0 for equal colours, and larger the further apart they are.
int difference(const picture::Rgb& a, const picture::Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Takes two screenshots that differ only in the piece, then compares them point by point: they
// must differ where the mask is light and agree where it is dark.
TEST_F(Preparing, CutPieceIsDoughInsideItsMaskAndClearOutsideIt) {
    reach_step3();
    choose_cutter(1, 1);
    cut("1-1");
    h.wait(800);
    auto w = game::workshop();
    platform::ObjectPtr piece = w->cookie_state.image;
    ASSERT_TRUE(piece);
    // Only the piece on the table: the sheet and the cutter step aside.
    for (auto& o : display::find_all(w->layers.cookie_group, [&](const platform::DisplayObject& d) {
             return d.parent() != nullptr && !d.removed();
         }))
        if (o->parent() != static_cast<platform::Group*>(piece.get())) o->isVisible = false;
    // The groups that hold the piece stay shown.
    for (platform::DisplayObject* o = piece->parent(); o; o = o->parent()) o->isVisible = true;
    piece->isVisible = false;
    auto empty_shot = h.screenshot("without_piece.png");
    piece->isVisible = true;
    // The first loop also hides objects inside the piece, since their parent is the piece and not
    // the group that holds it. They have to be shown again before the second shot.
    for (auto& c : static_cast<platform::Group&>(*piece).children()) c->isVisible = true;
    auto shot = h.screenshot("piece.png");
    MaskFile mask(platform::storage::full_path("img/" + step3::mask_file(1), platform::Dir::Resource));
    ASSERT_TRUE(mask.ok());
    picture::Picture with(shot), without(empty_shot);
    int inside = 0, outside = 0;
    // Starting at 4 in steps of 9, the 9 by 9 areas that the mask checks lie side by side without
    // overlapping.
    for (int v = 4; v < mask.height(); v += 9)
        for (int u = 4; u < mask.width(); u += 9) {
            // Maps the centre of a mask pixel to the screen, measured from the middle of the
            // piece. With a mask 200 wide and a scale of 0.5, u = 4 lies 95.5 mask pixels left of
            // the middle, so 47.75 units left of piece->x.
            double cx = piece->x + piece->xScale * (u + 0.5 - mask.width() / 2.0);
            double cy = piece->y + piece->yScale * (v + 0.5 - mask.height() / 2.0);
            if (mask.light(u, v)) {
                EXPECT_GT(difference(with.at(cx, cy), without.at(cx, cy)), 30) << u << "," << v;
                ++inside;
            } else if (mask.dark(u, v)) {
                EXPECT_LT(difference(with.at(cx, cy), without.at(cx, cy)), 12) << u << "," << v;
                ++outside;
            }
        }
    // Without these counts, a mask with no clearly light or dark spots would pass with nothing
    // compared.
    EXPECT_GT(inside, 50);
    EXPECT_GT(outside, 50);
}

// The tests below rely on the order of the result: the disc of the tap hint comes first.
std::vector<platform::ObjectPtr> circles() {
    return display::find_all(display::stage(), [](const platform::DisplayObject& d) {
        return d.kind == platform::DisplayObject::Kind::Circle && !d.removed();
    });
}

TEST(TapHint, DiscAndTwoRingsGrowFadeAndGo) {
    harness::Harness h;
    touch_module::start(100, 120);
    // Holding the objects here lets the disc be read later by its index, while each new call to
    // circles() counts what is left on the stage.
    auto first = circles();
    ASSERT_EQ(first.size(), 2u);  // the disc and the first ring
    EXPECT_EQ(first[0]->fill.r, 1);
    EXPECT_NEAR(first[0]->fill.g, 0.51, 1e-9);
    EXPECT_EQ(static_cast<platform::Circle&>(*first[0]).radius, touch_module::kDefaultRadius / 2);
    EXPECT_EQ(static_cast<platform::Circle&>(*first[1]).radius, touch_module::kDefaultRadius);
    EXPECT_EQ(first[1]->strokeWidth, 5);
    EXPECT_EQ(first[1]->fill.a, 0);
    h.wait(30);
    EXPECT_EQ(circles().size(), 2u);
    h.wait(40);
    EXPECT_EQ(circles().size(), 3u);  // the second ring, 50 ms later
    h.wait(130);
    EXPECT_EQ(circles().size(), 3u);
    // By now 30 + 40 + 130 + 220 = 420 ms have passed since the start.
    h.wait(220);
    EXPECT_EQ(circles().size(), 1u);  // both rings have faded; the disc still grows
    EXPECT_GT(first[0]->xScale, 0.3);
    EXPECT_LT(first[0]->xScale, 1);
    h.wait(300);
    EXPECT_EQ(circles().size(), 0u);
}

TEST_F(Preparing, ChosenCutterShowsATapHintOnItself) {
    reach_step3();
    choose_cutter(1, 1);
    h.wait(150);
    auto shown = circles();
    ASSERT_FALSE(shown.empty());
    auto cutter = platform::driver::find_image("img/model1-1.png");
    ASSERT_TRUE(cutter);
    auto b = cutter->contentBounds();
    // The hint has to sit in the middle of the cutter's bounds, to within one unit.
    EXPECT_NEAR(shown[0]->x, (b.xMin + b.xMax) / 2, 1);
    EXPECT_NEAR(shown[0]->y, (b.yMin + b.yMax) / 2, 1);
}

TEST_F(Preparing, OvenPlaysItsTimelineAndEndsInStepFive) {
    reach_oven();
    // The sound times below are measured from the entry into step 4, which makes them independent
    // of how long the earlier steps took.
    double start = time_of(h, "hook", "name", "step_4");
    EXPECT_TRUE(game::workshop()->in_oven);
    EXPECT_FALSE(game::workshop()->button_back->isVisible);
    // The oven takes 7500 ms, so step 4 still holds at about 7400 ms and step 5 has come at about
    // 7600 ms.
    h.wait(7400);
    EXPECT_EQ(step(), 4);
    h.wait(200);
    EXPECT_EQ(step(), 5);
    EXPECT_FALSE(game::workshop()->in_oven);
    struct Heard {
        std::string file;
        double at;
    };
    std::vector<Heard> heard;
    for (auto& e : h.events("sound"))
        if (e["file"].get<std::string>().find("oven_") != std::string::npos)
            heard.push_back({e["file"].get<std::string>(), e["t"].get<double>() - start});
    // Order counts as well as time, and oven_slide is expected twice, at 600 and at 6500 ms.
    const std::vector<std::pair<std::string, double>> expected = {{"oven_slide", 600},
                                                                  {"oven_ventilation", 1000},
                                                                  {"oven_timer", 1000},
                                                                  {"oven_ring", 5500},
                                                                  {"oven_slide", 6500}};
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(heard[i].file.find(expected[i].first), std::string::npos) << i;
        // Events fall on frames, so a time may be off by up to two of them.
        EXPECT_NEAR(heard[i].at, expected[i].second, 2 * platform::frame_ms) << expected[i].first;
    }
    EXPECT_NEAR(time_of(h, "hook", "name", "step_5") - start, 7500, 3 * platform::frame_ms);
}

TEST_F(Preparing, BackKeyDuringTheOvenDoesNothing) {
    reach_oven();
    h.wait(2000);
    h.key("back");
    EXPECT_EQ(step(), 4);
    // 2000 + 6000 ms is past the oven's 7500, so reaching step 5 shows that the key did not stop
    // the timeline either.
    h.wait(6000);
    EXPECT_EQ(step(), 5);
}

// A one-shot oven sound may have ended and left its channel to another sound before the oven does.
TEST_F(Preparing, OvenEndLeavesAChannelItsSoundHasLeft) {
    reach_oven();
    // About 80 ms before the oven ends, late enough for its earlier sounds to have given up their
    // channels.
    h.wait(7420);
    h.key("back");  // the click plays during the oven's last moment
    ASSERT_EQ(step(), 4);
    auto plays = h.events("sound");
    int click = plays.back()["channel"].get<int>();
    ASSERT_NE(plays.back()["file"].get<std::string>().find("button"), std::string::npos);
    // The channel the oven last played each of its sounds on.
    std::map<std::string, int> kept;
    for (auto& e : plays) {
        std::string file = e["file"].get<std::string>();
        // A later play overwrites an earlier one, so for oven_slide the channel of its second play
        // is kept.
        if (auto at = file.find("oven_"); at != std::string::npos) kept[file] = e["channel"].get<int>();
    }
    // The test needs the click to have taken over a channel that an oven sound used; otherwise the
    // check on the stops below would prove nothing.
    ASSERT_TRUE(std::any_of(kept.begin(), kept.end(), [&](auto& k) { return k.second == click; }));
    double clicked = plays.back()["t"].get<double>();
    h.wait(300);
    ASSERT_EQ(step(), 5);
    // Looks at the stops from the click onwards, which include those at the oven's end; none may
    // hit the click's channel.
    for (auto& e : h.events("sound_stop"))
        if (e["t"].get<double>() >= clicked) {
            EXPECT_NE(e["channel"], click);
        }
}

TEST_F(Preparing, BackFromStepFiveShowsTheRolledDoughAndTheCutterBar) {
    reach_oven();
    h.wait(7700);
    ASSERT_EQ(step(), 5);
    h.tap_image("button_back_11.png");
    h.wait(300);
    // Back skips the oven and goes from step 5 straight to step 3.
    EXPECT_EQ(step(), 3);
    EXPECT_TRUE(on_screen("img/dough2_large.png"));
    EXPECT_TRUE(on_screen("img/model_menu1.png"));
    EXPECT_FALSE(on_screen("img/model1-1.png"));
    EXPECT_FALSE(next_shown());
    // The earlier cookie is gone from the state, so the new cut starts from the rolled dough.
    EXPECT_FALSE(game::workshop()->cookie_state.base);
    // A new cut leads into the oven again.
    choose_cutter(1, 4);
    cut("1-4");
    h.wait(800);
    h.tap_image("button_next_11.png");
    EXPECT_EQ(step(), 4);
}

}  // namespace
