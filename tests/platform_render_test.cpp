// The renderer, checked by reading back the pixels it draws.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.hpp"
#include "platform/native_device.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;

using picture::near;
using picture::Picture;
using picture::Rgb;

// Equal but for rounding in blending and filtering.
bool same(const Rgb& a, const Rgb& b) {
    return near(a, b, 6);
}

const Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

Uint32 rgba(const Rgb& c) {
    return static_cast<Uint32>(c.r) | static_cast<Uint32>(c.g) << 8 | static_cast<Uint32>(c.b) << 16 |
           0xff000000u;
}

// A PNG fixture: its top half in one colour, its bottom half in another.
void write_png(const fs::path& path, int w, int h, const Rgb& top, const Rgb& bottom) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_Rect upper{0, 0, w, h / 2}, lower{0, h / 2, w, h - h / 2};
    SDL_FillRect(s, &upper, rgba(top));
    SDL_FillRect(s, &lower, rgba(bottom));
    EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
}

harness::Options screen(int w, int h) {
    harness::Options o;
    o.device.screen_w = w;
    o.device.screen_h = h;
    return o;
}

TEST(Render, HdTwinIsDrawnAtHighDensityAndPlainFileOtherwise) {
    struct Case {
        int screen_w, screen_h;
        Rgb expected;
    };
    for (const Case& c : {Case{640, 960, kGreen}, Case{320, 480, kRed}}) {
        SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h));
        harness::Harness h(screen(c.screen_w, c.screen_h));
        write_png(h.documents() / "art/box.png", 10, 10, kRed, kRed);
        write_png(h.documents() / "art/box-hd.png", 20, 20, kGreen, kGreen);
        display::setDefault_background(1, 1, 1);
        auto img = display::newImageRect(nullptr, "art/box.png", Dir::Documents, 100, 100);
        img->x = 160;
        img->y = 240;
        Picture shot(h.screenshot("hd.png"));
        ASSERT_TRUE(shot.ok());
        EXPECT_EQ(shot.width(), c.screen_w);
        EXPECT_PRED2(same, shot.at(160, 240), c.expected);
        // Drawn at the asked size whichever file was chosen.
        EXPECT_PRED2(same, shot.at(208, 288), c.expected);
        EXPECT_PRED2(same, shot.at(213, 240), kWhite);
    }
}

TEST(Render, LuminanceMaskShowsWhiteHidesBlackAndOutsideAndFollowsMaskY) {
    harness::Harness h(screen(640, 960));
    // A 60 x 60 mask, white above and black below, centred on a 100 x 100 blue image at (160, 240).
    write_png(h.documents() / "mask.png", 60, 60, kWhite, kBlack);
    write_png(h.documents() / "blue.png", 8, 8, kBlue, kBlue);
    display::setDefault_background(1, 1, 1);
    auto img = display::newImageRect(nullptr, "blue.png", Dir::Documents, 100, 100);
    img->x = 160;
    img->y = 240;
    ASSERT_TRUE(img->setMask("mask.png", Dir::Documents));
    struct Case {
        double maskY, x, y;
        bool shown;
    };
    const Case cases[] = {
        {0, 160, 225, true},    // white half of the mask
        {0, 160, 255, false},   // black half
        {0, 200, 225, false},   // on the image but beside the mask image
        {20, 160, 225, false},  // the mask moved down: above it is hidden
        {20, 160, 250, true},   // and its white half now lies here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("maskY " + std::to_string(c.maskY) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        img->set("maskY", c.maskY);
        Picture shot(h.screenshot("mask.png"));
        ASSERT_TRUE(shot.ok());
        EXPECT_PRED2(same, shot.at(c.x, c.y), c.shown ? kBlue : kWhite);
    }
}

TEST(Render, EraseBlendPunchesATransparentHoleInASnapshot) {
    harness::Harness h(screen(640, 960));
    display::setDefault_background(1, 1, 1);
    // Green beneath the snapshot shows through the hole; the screen itself must not be erased.
    auto under = display::newRect(nullptr, 160, 240, 320, 480);
    under->setFillColor(0, 1, 0);
    auto snap = display::newSnapshot(nullptr, 100, 100);
    snap->x = 160;
    snap->y = 240;
    auto red = display::newRect(snap->group, 0, 0, 100, 100);
    red->setFillColor(1, 0, 0);
    auto bite = display::newRect(snap->group, 0, 0, 20, 20);
    bite->blend = Blend::Erase;
    Picture shot(h.screenshot("erase.png"));
    ASSERT_TRUE(shot.ok());
    EXPECT_PRED2(same, shot.at(160, 240), kGreen);
    EXPECT_PRED2(same, shot.at(190, 240), kRed);
    EXPECT_PRED2(same, shot.at(220, 240), kGreen);
}

// Masks and snapshots draw through render targets that are freed once nothing on screen needs them; the
// ones made later, of the same sizes, must draw as the first did.
TEST(Render, RenderTargetsFreedBetweenFramesAreMadeAgainAndDrawAsBefore) {
    harness::Harness h(screen(640, 960));
    write_png(h.documents() / "mask.png", 60, 60, kWhite, kBlack);
    write_png(h.documents() / "blue.png", 8, 8, kBlue, kBlue);
    display::setDefault_background(1, 1, 1);
    auto masked = [] {
        auto img = display::newImageRect(nullptr, "blue.png", Dir::Documents, 100, 100);
        img->x = 160;
        img->y = 120;
        EXPECT_TRUE(img->setMask("mask.png", Dir::Documents));
        return img;
    };
    auto snapshot = [](double r, double g, double b) {
        auto snap = display::newSnapshot(nullptr, 100, 100);
        snap->x = 160;
        snap->y = 360;
        display::newRect(snap->group, 0, 0, 100, 100)->setFillColor(r, g, b);
        return snap;
    };
    struct Sample {
        double x, y;
        Rgb expected;
    };
    auto check = [&h](const std::string& name, std::initializer_list<Sample> samples) {
        SCOPED_TRACE(name);
        Picture shot(h.screenshot(name));
        ASSERT_TRUE(shot.ok());
        for (const Sample& s : samples) EXPECT_PRED2(same, shot.at(s.x, s.y), s.expected);
    };

    auto img = masked();
    auto snap = snapshot(1, 0, 0);
    check("first.png", {{160, 105, kBlue}, {160, 135, kWhite}, {160, 360, kRed}});

    img->removeSelf();
    snap->removeSelf();
    check("none.png", {{160, 105, kWhite}, {160, 360, kWhite}});
    // A capture draws through a target of its own, freed when the file is written.
    auto green = display::newRect(nullptr, 160, 240, 40, 40);
    green->setFillColor(0, 1, 0);
    EXPECT_TRUE(display::capture_to_file(green, "capture.jpg", Dir::Documents));
    green->removeSelf();

    img = masked();
    snap = snapshot(0, 1, 0);
    check("again.png", {{160, 105, kBlue}, {160, 135, kWhite}, {160, 360, kGreen}});
}

TEST(Render, TintAndAlphaMultiplyTheImageColours) {
    struct Case {
        Rgb image;
        Color tint;
        double alpha;
        Rgb expected;  // over a black background
    };
    const Case cases[] = {
        {{200, 200, 200}, {1, 0.5, 0.25, 1}, 1, {200, 100, 50}},
        {kWhite, {0, 1, 1, 1}, 1, {0, 255, 255}},
        {kWhite, {1, 0, 0, 1}, 0.5, {128, 0, 0}},
        {kWhite, {1, 1, 1, 0.5}, 1, {128, 128, 128}},
    };
    harness::Harness h(screen(640, 960));
    display::setDefault_background(0, 0, 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        std::string file = "tint" + std::to_string(n++) + ".png";
        write_png(h.documents() / file, 4, 4, c.image, c.image);
        auto img = display::newImageRect(nullptr, file, Dir::Documents, 50, 50);
        img->x = 160;
        img->y = 240;
        img->fill = c.tint;
        img->alpha = c.alpha;
        Picture shot(h.screenshot("tint.png"));
        ASSERT_TRUE(shot.ok());
        EXPECT_PRED2(same, shot.at(160, 240), c.expected);
        img->removeSelf();
    }
}

TEST(Render, MissingImageDrawsAPlaceholderOfTheAskedSizeAndLogsOneLine) {
    harness::Harness h(screen(640, 960));
    display::setDefault_background(1, 1, 1);
    auto img = display::newImageRect(nullptr, "nowhere/missing.png", 100, 60);
    img->x = 160;
    img->y = 240;
    EXPECT_TRUE(img->placeholder);
    Picture first(h.screenshot("missing1.png"));
    Picture second(h.screenshot("missing2.png"));
    ASSERT_TRUE(second.ok());
    const Rgb magenta{255, 0, 255};
    EXPECT_PRED2(same, second.at(160, 240), magenta);    // the cross
    EXPECT_PRED2(same, second.at(110.5, 250), magenta);  // the left edge of the box
    EXPECT_PRED2(same, second.at(105, 240), kWhite);     // nothing outside it
    int lines = 0;
    for (const std::string& line : h.logs()) lines += line.find("missing.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST(Render, AFontNameTheMapDoesNotHoldIsSetInTheFallbackFaceWithOneWarning) {
    harness::Harness h;
    auto text_in = [](const std::string& font) {
        display::TextOptions o;
        o.text = "Cookies for everyone";
        o.font = font;
        o.fontSize = 20;
        return display::newText(nullptr, o);
    };
    auto system = text_in(kSystemFont);
    auto unmapped = text_in("NoSuchFace");
    auto again = text_in("NoSuchFace");
    auto other = text_in("Helvetica");
    EXPECT_GT(system->width(), 0);
    EXPECT_DOUBLE_EQ(unmapped->width(), system->width());
    EXPECT_DOUBLE_EQ(unmapped->height(), system->height());
    EXPECT_DOUBLE_EQ(again->width(), system->width());
    EXPECT_NE(other->width(), system->width()) << "a mapped name keeps its own face";
    int warnings = 0;
    for (const std::string& line : h.logs())
        warnings += line.rfind("WARNING: no font is named \"NoSuchFace\"", 0) == 0;
    EXPECT_EQ(warnings, 1);
}

TEST(Render, CaptureWritesAJpegOfTheObjectsBoundsAsItLooksNow) {
    struct Case {
        double rotation;
        int width, height;  // pixels at two pixels per content unit
    };
    harness::Harness h(screen(640, 960));
    display::setDefault_background(1, 1, 1);
    for (const Case& c : {Case{0, 100, 60}, Case{90, 60, 100}}) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        auto group = display::newGroup();
        group->x = 100;
        group->y = 100;
        group->rotation = c.rotation;
        auto red = display::newRect(group, 0, 0, 50, 30);
        red->setFillColor(1, 0, 0);
        // Hidden in the same event, just before the capture: it must not show.
        auto cover = display::newRect(group, 0, 0, 20, 20);
        cover->setFillColor(0, 0, 1);
        cover->isVisible = false;
        const fs::path file = platform::path_for("capture.jpg", platform::Dir::Temporary);
        ASSERT_TRUE(display::capture_to_file(group, "capture.jpg", platform::Dir::Temporary));
        ASSERT_FALSE(h.events("file_write").empty());
        EXPECT_EQ(h.events("file_write").back()["name"], "capture.jpg");
        EXPECT_EQ(h.events("file_write").back()["dir"], "temporary");
        Picture jpeg(file);
        ASSERT_TRUE(jpeg.ok());
        EXPECT_EQ(jpeg.width(), c.width);
        EXPECT_EQ(jpeg.height(), c.height);
        EXPECT_PRED3(near, jpeg.pixel(c.width / 2, c.height / 2), kRed, 24);
        // A name that would leave its directory writes nothing and traces nothing.
        const size_t writes = h.events("file_write").size();
        EXPECT_FALSE(display::capture_to_file(group, "../capture.jpg", platform::Dir::Temporary));
        EXPECT_EQ(h.events("file_write").size(), writes);
        group->removeSelf();
    }
}

TEST(Render, AScreenCaptureIsAJpegOfTheWholeScreenBarsIncluded) {
    harness::Harness h(screen(640, 1000));
    display::setDefault_background(1, 1, 1);
    display::newRect(nullptr, 160, 240, 320, 480)->setFillColor(1, 0, 0);
    const fs::path file = platform::path_for("screen.jpg", platform::Dir::Documents);
    ASSERT_TRUE(display::capture_screen_to_file("screen.jpg", platform::Dir::Documents));
    EXPECT_EQ(h.events("file_write").back()["name"], "screen.jpg");
    EXPECT_EQ(h.events("file_write").back()["dir"], "documents");
    Picture jpeg(file);
    ASSERT_TRUE(jpeg.ok());
    EXPECT_EQ(jpeg.width(), 640);
    EXPECT_EQ(jpeg.height(), 1000);
    EXPECT_PRED3(near, jpeg.at(160, 240), kRed, 24);
    EXPECT_PRED3(near, jpeg.pixel(320, 5), kWhite, 24);  // the band above the content area
    EXPECT_FALSE(display::capture_screen_to_file("", platform::Dir::Documents));
    EXPECT_FALSE(display::capture_screen_to_file("../screen.jpg", platform::Dir::Documents));
}

TEST(Render, TextureMemoryCountsTheTexturesDrawnUntilTheCacheIsCleared) {
    harness::Harness h(screen(640, 960));
    write_png(h.documents() / "small.png", 10, 10, kRed, kRed);
    write_png(h.documents() / "large.png", 100, 50, kRed, kRed);
    auto used = [] { return native::device_info().texture_memory_used; };
    double empty = used();
    display::newImageRect(nullptr, "small.png", Dir::Documents, 10, 10);
    h.screenshot("small.png");
    double small = used();
    EXPECT_GE(small - empty, 10 * 10 * 4);
    display::newImageRect(nullptr, "large.png", Dir::Documents, 100, 50);
    h.screenshot("large.png");
    EXPECT_EQ(used() - small, 100 * 50 * 4);
    display::reset();
    EXPECT_LT(used(), small);
}

TEST(Render, AnImageNobodyDrawsIsReleasedUnlessItFitsAmongTheRecentlyUsed) {
    harness::Harness h(screen(640, 960));
    // Larger than the few megabytes of recently used images the cache keeps, and one that fits among them.
    write_png(h.documents() / "large.png", 1200, 1200, kRed, kBlue);
    write_png(h.documents() / "small.png", 20, 20, kGreen, kGreen);
    auto used = [] { return native::device_info().texture_memory_used; };
    double empty = used();
    auto large = display::newImageRect(nullptr, "large.png", Dir::Documents, 100, 100);
    auto small = display::newImageRect(nullptr, "small.png", Dir::Documents, 10, 10);
    h.screenshot("both.png");
    EXPECT_EQ(used() - empty, (1200 * 1200 + 20 * 20) * 4);

    // A sheet or a second image of the same file keeps it as long as one of them is left.
    auto again = display::newImageRect(nullptr, "large.png", Dir::Documents, 50, 50);
    large->removeSelf();
    large.reset();
    h.screenshot("still_used.png");
    EXPECT_EQ(used() - empty, (1200 * 1200 + 20 * 20) * 4);

    again->removeSelf();
    again.reset();
    small->removeSelf();
    small.reset();
    h.screenshot("none.png");
    EXPECT_EQ(used() - empty, 20 * 20 * 4);  // the small one stays warm

    // Drawn again, the released file is decoded anew and looks as before.
    auto back = display::newImageRect(nullptr, "large.png", Dir::Documents, 100, 100);
    back->x = 160;
    back->y = 240;
    Picture p(h.screenshot("back.png"));
    ASSERT_TRUE(p.ok());
    EXPECT_PRED2(same, p.at(160, 215), kRed);
    EXPECT_PRED2(same, p.at(160, 265), kBlue);
}

TEST(Render, ImagesHeldButNotDrawnYetUploadAfterDrawnFramesAFewAFrame) {
    harness::Harness h(screen(640, 960));
    display::setDefault_background(1, 1, 1);
    constexpr int kSide = 1000;  // each far over the bytes uploaded ahead in one frame
    constexpr double kBytes = kSide * kSide * 4.0;
    std::vector<std::shared_ptr<DisplayObject>> hidden;
    auto used = [] { return native::device_info().texture_memory_used; };
    double empty = used();
    for (int i = 0; i < 3; ++i) {
        std::string name = "hidden" + std::to_string(i) + ".png";
        write_png(h.documents() / name, kSide, kSide, kRed, kBlue);
        hidden.push_back(display::newImageRect(nullptr, name, Dir::Documents, 100, 100));
        hidden.back()->isVisible = false;
    }
    // One nobody holds any longer is not uploaded.
    write_png(h.documents() / "dropped.png", 20, 20, kGreen, kGreen);
    display::newImageRect(nullptr, "dropped.png", Dir::Documents, 10, 10)->removeSelf();

    // The workers decode meanwhile: each drawn frame uploads at most one of the large images.
    double before = empty;
    for (int frame = 0; frame < 400 && used() - empty < 3 * kBytes; ++frame) {
        h.screenshot("hidden.png");
        EXPECT_LE(used() - before, kBytes) << "frame " << frame;
        before = used();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(used() - empty, 3 * kBytes);

    for (int i = 0; i < 3; ++i) {
        hidden[i]->isVisible = true;
        hidden[i]->x = 60 + 100 * i;
        hidden[i]->y = 240;
    }
    Picture p(h.screenshot("shown.png"));
    ASSERT_TRUE(p.ok());
    for (int i = 0; i < 3; ++i) {
        EXPECT_PRED2(same, p.at(60 + 100 * i, 215), kRed) << "image " << i;
        EXPECT_PRED2(same, p.at(60 + 100 * i, 265), kBlue) << "image " << i;
    }
}

TEST(Render, APngBrokenAfterAValidHeaderDrawsThePlaceholderAndSaysSo) {
    harness::Harness h(screen(640, 960));
    display::setDefault_background(1, 1, 1);
    fs::path file = h.documents() / "broken.png";
    write_png(file, 40, 40, kRed, kRed);
    fs::resize_file(file, 40);  // the signature and the size survive, the pixels do not
    auto img = display::newImageRect(nullptr, "broken.png", Dir::Documents, 100, 60);
    img->x = 160;
    img->y = 240;
    Picture p(h.screenshot("broken_drawn.png"));
    ASSERT_TRUE(p.ok());
    EXPECT_PRED2(same, p.at(160, 240), (Rgb{255, 0, 255}));  // the placeholder's cross
    int lines = 0;
    for (const std::string& line : h.logs()) lines += line.find("broken.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST(Render, ManyImagesLoadedAtOnceAllDrawTheirOwnPixels) {
    harness::Harness h(screen(640, 960));
    display::setDefault_background(1, 1, 1);
    // More files than decode on workers at once, each in a colour of its own, in a grid of 10 x 10 units.
    constexpr int kFiles = 120;
    auto colour = [](int i) { return Rgb{i * 2, 255 - i * 2, 128}; };
    for (int i = 0; i < kFiles; ++i)
        write_png(h.documents() / ("tile" + std::to_string(i) + ".png"), 8, 8, colour(i), colour(i));
    for (int i = 0; i < kFiles; ++i) {
        auto img =
            display::newImageRect(nullptr, "tile" + std::to_string(i) + ".png", Dir::Documents, 10, 10);
        img->x = 5 + 10 * (i % 30);
        img->y = 5 + 10 * (i / 30);
    }
    Picture p(h.screenshot("tiles.png"));
    ASSERT_TRUE(p.ok());
    for (int i = 0; i < kFiles; ++i)
        EXPECT_PRED2(same, p.at(5 + 10 * (i % 30), 5 + 10 * (i / 30)), colour(i)) << "tile " << i;
}

TEST(Render, AScreenshotHoldsEveryBandOfTheScreenWhateverItsHeight) {
    // Screenshots are compressed in horizontal strips side by side: one strip for a short screen, up to
    // four of uneven heights for a tall one. Twelve bands of their own colour across the content area
    // must each come back in its place, red, green and blue apart.
    constexpr int kBands = 12;
    auto colour = [](int i) { return Rgb{i * 21, 255 - i * 19, (i * 97) % 256}; };
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{640, 960}, Case{322, 483}, Case{96, 144}, Case{40, 60}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        harness::Harness h(screen(c.w, c.h));
        display::setDefault_background(1, 1, 1);
        const double band = 480.0 / kBands;
        for (int i = 0; i < kBands; ++i) {
            Rgb rgb = colour(i);
            display::newRect(nullptr, 160, band * (i + 0.5), 320, band)
                ->setFillColor(rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
        }
        Picture shot(h.screenshot("bands.png"));
        ASSERT_TRUE(shot.ok());
        EXPECT_EQ(shot.width(), c.w);
        EXPECT_EQ(shot.height(), c.h);
        for (int i = 0; i < kBands; ++i)
            for (double x : {20.0, 160.0, 300.0})
                EXPECT_PRED2(same, shot.at(x, band * (i + 0.5)), colour(i)) << "band " << i << " at x " << x;
    }
}

}  // namespace
