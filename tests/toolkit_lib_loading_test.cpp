#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "platform/transition.hpp"
#include "support/harness.hpp"
#include "toolkit/lib_loading.hpp"
#include "toolkit/toolkit.hpp"

namespace {

class LoadingDots : public testing::Test {
  protected:
    void SetUp() override { toolkit::set_up({.debug = true}); }
    double alpha(int i) { return dots->items.at("dot_" + std::to_string(i))->alpha; }
    harness::Harness h;
    lib_object::ObjectPtr dots;
};

TEST_F(LoadingDots, ByDefaultThreeRestingDotsCentredOnTheOrigin) {
    dots = lib_loading::new_loading_dots();
    ASSERT_EQ(dots->items.size(), 3u);
    const double xs[] = {-30, 0, 30};
    for (int i = 1; i <= 3; ++i) {
        auto& dot = *dots->items.at("dot_" + std::to_string(i));
        EXPECT_DOUBLE_EQ(dot.x, xs[i - 1]);
        EXPECT_DOUBLE_EQ(dot.y, 0);
        EXPECT_DOUBLE_EQ(dot.width(), 16);
        EXPECT_DOUBLE_EQ(dot.alpha, 0.25);
        EXPECT_EQ(static_cast<platform::Image&>(dot).source, "menu/crosspromotion_dot.png");
    }
    auto logs = h.logs();
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& l) {
                                return l.rfind("LIB_LOADING (", 0) == 0 && l.ends_with("): new_loading_dots");
                            }),
              1);
}

// Each dot starts (i - 1) x period / count after the call: full, then fading to the resting opacity over
// half the period, resting for the other half, again and again. A dot that has not started, or rests, is
// exactly at the resting opacity; a fading one lags its ideal value by the frames the loop takes to start it.
struct Sample {
    double at;                   // ms after the call
    std::vector<double> alphas;  // of dot_1 to dot_n
};

struct TimingCase {
    const char* name;
    lib_loading::Options options;
    std::vector<Sample> samples;
};

class DotTiming : public LoadingDots, public testing::WithParamInterface<TimingCase> {};

TEST_P(DotTiming, TheWaveRunsOnTheVirtualClock) {
    const TimingCase& c = GetParam();
    dots = lib_loading::new_loading_dots(c.options);
    double now = 0;
    for (const Sample& s : c.samples) {
        h.wait(s.at - now);
        now = s.at;
        for (size_t i = 0; i < s.alphas.size(); ++i) {
            double tolerance = s.alphas[i] == c.options.min_alpha ? 1e-9 : 0.08;
            EXPECT_NEAR(alpha(static_cast<int>(i) + 1), s.alphas[i], tolerance)
                << "dot " << i + 1 << " at " << s.at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, DotTiming,
    testing::Values(
        // Starts after 0, 333.3 and 666.7 ms.
        TimingCase{"Defaults",
                   {},
                   {{250, {0.625, 0.25, 0.25}},
                    {600, {0.25, 0.6, 0.25}},
                    {900, {0.25, 0.25, 0.65}},
                    {1250, {0.625, 0.25, 0.25}}}},
        // The cross-promotion's: five dots 200 ms apart.
        TimingCase{"FiveDots",
                   {5, 30, 1000, 0.25},
                   {{100, {0.85, 0.25, 0.25, 0.25, 0.25}},
                    {450, {0.325, 0.625, 0.925, 0.25, 0.25}},
                    {960, {0.25, 0.25, 0.25, 0.46, 0.76}}}},
        TimingCase{"TwoSlowDotsFadingOut", {2, 20, 2000, 0}, {{500, {0.5, 0}}, {1500, {0, 0.5}}}}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST_F(LoadingDots, DestroyStopsTheWaveAndRemovesTheDots) {
    dots = lib_loading::new_loading_dots({5, 30, 1000, 0.25});
    h.wait(300);
    std::vector<platform::ObjectPtr> shown;
    std::vector<double> frozen;
    for (int i = 1; i <= 5; ++i) {
        shown.push_back(dots->items.at("dot_" + std::to_string(i)));
        frozen.push_back(shown.back()->alpha);
    }
    dots->destroy();
    h.wait(1500);
    EXPECT_TRUE(dots->removed());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(shown[i]->removed());
        EXPECT_DOUBLE_EQ(shown[i]->alpha, frozen[i]) << "dot " << i + 1;
    }
    EXPECT_EQ(platform::transition::running(), 0);
    EXPECT_TRUE(platform::list_timers().empty());
}

}  // namespace
