// The renderer's Gaussian blur, read back from the pixels it draws: it softens an edge inside the object,
// keeps to the object's box, follows its blur sizes, and leaves other named effects drawn plainly.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using picture::Picture;
using picture::Rgb;

// A 100 x 100 PNG: red above the middle, blue below.
void write_split_png(const fs::path& path) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_Rect top{0, 0, 100, 50}, bottom{0, 50, 100, 50};
    SDL_FillRect(s, &top, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
}

struct Shot {
    Rgb above_edge, below_edge, far_above, outside;
};

// The image drawn at the screen centre, 100 x 100 content units, with the given effect.
Shot draw(const std::string& effect, std::map<std::string, double> params) {
    harness::Harness h;
    write_split_png(h.documents() / "art/split.png");
    display::setDefault_background(1, 1, 1);
    auto img = display::newImageRect(nullptr, "art/split.png", Dir::Documents, 100, 100);
    img->x = 160;
    img->y = 240;
    img->effect = effect;
    img->effect_params = std::move(params);
    Picture shot(h.screenshot("blur.png"));
    EXPECT_TRUE(shot.ok());
    return {shot.at(160, 237), shot.at(160, 243), shot.at(160, 195), shot.at(160, 188)};
}

TEST(RenderBlur, TheGaussianBlurSoftensEdgesWithinTheObjectByItsSizes) {
    Rgb red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255};
    Shot plain = draw("", {});
    EXPECT_TRUE(picture::near(plain.above_edge, red, 6)) << plain.above_edge;
    EXPECT_TRUE(picture::near(plain.below_edge, blue, 6)) << plain.below_edge;

    Shot blurred = draw("filter.blurGaussian", {{"horizontal.blurSize", 30}, {"vertical.blurSize", 30}});
    // Three units from the edge the colours mix, the nearer colour stronger; far from it they stay.
    EXPECT_GT(blurred.above_edge.b, 40) << blurred.above_edge;
    EXPECT_GT(blurred.above_edge.r, blurred.above_edge.b) << blurred.above_edge;
    EXPECT_GT(blurred.below_edge.r, 40) << blurred.below_edge;
    EXPECT_GT(blurred.below_edge.b, blurred.below_edge.r) << blurred.below_edge;
    EXPECT_TRUE(picture::near(blurred.far_above, red, 6)) << blurred.far_above;
    EXPECT_TRUE(picture::near(blurred.outside, white, 6)) << "the blur keeps to the object's box";

    // Only the horizontal size: a horizontal edge stays sharp.
    Shot across = draw("filter.blurGaussian", {{"horizontal.blurSize", 30}, {"vertical.blurSize", 0}});
    EXPECT_TRUE(picture::near(across.above_edge, red, 6)) << across.above_edge;
    EXPECT_TRUE(picture::near(across.below_edge, blue, 6)) << across.below_edge;

    // An effect the renderer does not offer is drawn plainly.
    Shot other = draw("filter.pixelate", {{"numPixels", 40}});
    EXPECT_TRUE(picture::near(other.above_edge, red, 6)) << other.above_edge;
}

TEST(RenderBlur, ParametersOutsideTheirRangeOrNotFiniteAreKeptInRangeOrDefaulted) {
    harness::Harness h;
    auto rect = display::newRect(nullptr, 0, 0, 10, 10);
    rect->effect = "filter.blurGaussian";
    struct Case {
        double given;
        double drawn;
    };
    for (const Case& c : {Case{12, 12}, Case{-5, 0}, Case{1e9, 256}, Case{std::nan(""), 8}}) {
        rect->effect_params["horizontal.blurSize"] = c.given;
        EXPECT_EQ(display::effect_value(*rect, "horizontal.blurSize"), c.drawn) << c.given;
    }
    EXPECT_EQ(display::effect_value(*rect, "vertical.blurSize"), 8)
        << "a missing parameter takes its default";
    EXPECT_FALSE(display::effect_parameters("filter.pixelate"));
    ASSERT_TRUE(display::effect_parameters("filter.blurGaussian"));
    EXPECT_EQ(display::effect_parameters("filter.blurGaussian")->size(), 2u);
}

}  // namespace
