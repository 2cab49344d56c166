// The developer tools of utils: what each draws, writes and logs, driven headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/fps.hpp"
#include "app/frame.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"

namespace {

using platform::Json;
namespace display = platform::display;
namespace fs = std::filesystem;
using picture::near;
using picture::Picture;
using picture::Rgb;

// Options for a bare platform on a screen of w x h pixels; the rest keeps the harness defaults.
harness::Options screen(int w, int h) {
    harness::Options o;
    o.device.screen_w = w;
    o.device.screen_h = h;
    return o;
}

// A bare platform with the build settings of a test.
class Tools : public testing::Test {
  protected:
    // Takes the options in the constructor because the harness starts there: a derived fixture
    // that needs another screen size must pass it before SetUp runs.
    explicit Tools(harness::Options options = {}) : h(std::move(options)) {}
    void SetUp() override { use_settings({}); }
    // Resets the frame state before the new settings go in, so that panels, texts and listeners
    // recorded there under the old settings do not leak into the next part of a test.
    void use_settings(const settings::Overrides& overrides) {
        frame::reset();
        settings::install(settings::build({}, overrides));
    }
    // Counts over the whole log since the harness started, not since the last call, so tests that
    // ask twice compare running totals.
    int logs_starting(const std::string& start) const {
        int n = 0;
        for (const std::string& line : h.logs()) n += line.rfind(start, 0) == 0;
        return n;
    }
    harness::Harness h;
};

// Keeps the order of the children and does not look into nested groups. The grid test depends on
// that order to match each line with its position.
std::vector<std::shared_ptr<platform::Line>> lines_of(const platform::GroupPtr& group) {
    std::vector<std::shared_ptr<platform::Line>> out;
    for (const platform::ObjectPtr& o : group->children())
        if (auto line = std::dynamic_pointer_cast<platform::Line>(o)) out.push_back(line);
    return out;
}

// Collects the texts in child order, so index i of the labels belongs to index i of the lines when
// a group adds them in step.
std::vector<std::string> labels_of(const platform::GroupPtr& group) {
    std::vector<std::string> out;
    for (const platform::ObjectPtr& o : group->children())
        if (auto text = std::dynamic_pointer_cast<platform::Text>(o)) out.push_back(text->text());
    return out;
}

// Compares exactly and includes the alpha, so a half-transparent red does not count.
bool is_red(const platform::Color& c) {
    return c.r == 1 && c.g == 0 && c.b == 0 && c.a == 1;
}

// ---- the grid and the safe frame

struct GridCase {
    double dx, dy;
    int vertical, horizontal;  // lines of each direction over the 320 x 480 visible area
};

class Grid : public Tools, public testing::WithParamInterface<GridCase> {};

// The grid adds its vertical lines first, then the horizontal ones, so one index runs through
// both: with 9 vertical lines, index 9 is y = 0 and index 10 is y = 60 for a step of 60.
TEST_P(Grid, LinesEveryStepRedAtTheEdgesAndHalvesLabelled) {
    const GridCase& c = GetParam();
    platform::GroupPtr grid = utils::grid(c.dx, c.dy);
    auto lines = lines_of(grid);
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.vertical + c.horizontal));
    EXPECT_EQ(labels_of(grid).size(), lines.size());
    // A step of zero or less falls back to 20, which is why the case {0, -5} expects the same 17
    // and 25 lines as {20, 20}.
    double step_x = c.dx > 0 ? c.dx : 20, step_y = c.dy > 0 ? c.dy : 20;
    for (int i = 0; i < c.vertical + c.horizontal; ++i) {
        const platform::Line& line = *lines[i];
        bool vertical = i < c.vertical;
        double at = vertical ? i * step_x : (i - c.vertical) * step_y;
        double full = vertical ? 320 : 480;
        SCOPED_TRACE((vertical ? "x = " : "y = ") + utils::number_text(at));
        EXPECT_EQ(vertical ? line.x : line.y, at);
        EXPECT_EQ(line.strokeWidth, 1);
        // The middle is red just when a step lands on it: 40 reaches 160 at its fifth line, while
        // a step of 320 goes straight from edge to edge.
        bool red = at == 0 || at == full || at == full / 2;
        EXPECT_EQ(is_red(line.stroke), red);
        if (!red) {
            EXPECT_EQ(line.stroke.a, 0.5);
        }
        EXPECT_EQ(labels_of(grid)[i], utils::number_text(at));
    }
}

// The count includes both edges: 320 / 20 + 1 = 17 and 480 / 20 + 1 = 25. Steps of 1 and 2 stop at
// 100 lines, at x = 99 and y = 198, short of the middle, so there the line at 0 alone is red.
INSTANTIATE_TEST_SUITE_P(Steps, Grid,
                         testing::Values(GridCase{20, 20, 17, 25}, GridCase{0, -5, 17, 25},
                                         GridCase{40, 60, 9, 9}, GridCase{1, 2, 100, 100},
                                         GridCase{320, 480, 2, 2}));

TEST_F(Tools, TheGridAndTheSafeFrameAreDrawn) {
    // On black, white at half opacity comes out as mid grey, which the last probe below expects.
    display::setDefault_background(0, 0, 0);
    utils::grid();
    platform::RectPtr frame = utils::safe_frame();
    // The frame lies on its side: 480 wide around x = 160 reaches from -80 to 400, outside the
    // visible width, so its top edge at 240 - 160 = 80 and its bottom edge at 400 are what can be
    // seen.
    EXPECT_EQ(frame->width(), 480);
    EXPECT_EQ(frame->height(), 320);
    EXPECT_EQ(frame->x, 160);
    EXPECT_EQ(frame->y, 240);
    Picture shot(h.screenshot("grid.png"));
    ASSERT_TRUE(shot.ok());
    // The probes are in content units. Each sits 0.2 off the centre of a one-unit stroke, still
    // inside it, and its other coordinate lies halfway between two grid lines so that no crossing
    // line colours it.
    const Rgb black{0, 0, 0}, red{255, 0, 0}, blue{0, 0, 255};
    EXPECT_PRED3(near, shot.at(160.2, 130), red, 40);  // half the width
    EXPECT_PRED3(near, shot.at(150, 240.2), red, 40);  // half the height
    EXPECT_PRED3(near, shot.at(150, 80.2), blue, 40);  // the safe frame's top edge, over the grid
    EXPECT_PRED3(near, shot.at(50, 130), black, 10);   // between the lines
    EXPECT_PRED3(near, shot.at(40.2, 130), (Rgb{128, 128, 128}), 40);  // a white line at half opacity
}

// ---- memory

const std::regex kMemLine(
    R"(\| MEM: (\d+\.\d{8}) - high: (\d+\.\d{8}) \| TEX: (\d+\.\d{6}) - high: (\d+\.\d{6}) \|)");

struct MemFigures {
    double mem, mem_high, tex, tex_high;
};

// Reads the four numbers back from a report line. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value; a line that does not match reports a failure and yields
// zeros.
MemFigures figures(const std::string& text, const std::string& prefix = "") {
    std::smatch m;
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    std::string rest = text.substr(prefix.size());
    EXPECT_TRUE(std::regex_match(rest, m, kMemLine)) << text;
    // The whole match and four groups make five; a failed match leaves none, and reading the
    // groups would make stod throw.
    if (m.size() != 5) return {};
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

TEST_F(Tools, MemUsageWritesAndReturnsTheFiguresAndTheHighest) {
    display::TextOptions words;
    words.text = "a text drawn into a texture";
    display::newText(nullptr, words);
    // Drawing the text first gives the texture figure something to count, so that it can be
    // required to be above zero.
    h.screenshot("drawn.png");
    std::string first = utils::memUsage();
    EXPECT_EQ(h.logs().back(), first);
    MemFigures a = figures(first);
    EXPECT_GE(a.mem_high, a.mem);
    EXPECT_GE(a.tex_high, a.tex);
    EXPECT_GT(a.tex, 0);
    MemFigures b = figures(utils::memUsage("frame 2 "), "frame 2 ");
    EXPECT_GE(b.mem_high, a.mem_high);
    EXPECT_GE(b.mem_high, b.mem);
    figures(utils::memUsage(Json(5)));  // only a text leads the line
#ifndef TAVRELLO_SANITIZE
    // The sanitizers' allocator keeps its own books; the allocator's figures move only without them.
    MemFigures big;
    {
        // The block is filled with ones so that its memory is really written, and 50,000,000 bytes
        // are about 47.7 MiB, which leaves a margin above the 40 checked. The read of its last
        // element keeps it in use until after the measurement.
        std::vector<char> block(50'000'000, 1);
        big = figures(utils::memUsage());
        EXPECT_GT(big.mem, b.mem + 40);
        EXPECT_EQ(block.back(), 1);
    }
    // The block was freed at the end of its scope, so the current figure drops while the highest
    // stays at the value reported when the block was alive.
    MemFigures after = figures(utils::memUsage());
    EXPECT_LT(after.mem, big.mem - 40);
    EXPECT_EQ(after.mem_high, big.mem);
#endif
}

TEST_F(Tools, MonitorMemWritesOneLineAFrameUntilStopped) {
    utils::monitorMem();
    utils::monitorMem();  // a second call adds nothing
    EXPECT_TRUE(utils::monitoring_mem());
    // The frame count is taken right before the wait, so the difference is the number of frames in
    // which the monitor could write.
    uint64_t start = platform::runtime().frame_count();
    h.wait(100);
    int frames = static_cast<int>(platform::runtime().frame_count() - start);
    EXPECT_GT(frames, 0);
    // Equality also proves that the second monitorMem call registered no second listener, which
    // would have doubled the lines.
    EXPECT_EQ(logs_starting("| MEM: "), frames);
    utils::monitorMem(true);
    EXPECT_FALSE(utils::monitoring_mem());
    // More frames pass after the stop, and the total must not grow.
    h.wait(100);
    EXPECT_EQ(logs_starting("| MEM: "), frames);
}

TEST_F(Tools, TheMemoryPanelIsReplacedWholeAndStopRemovesItsUpdate) {
    // A reference into the frame state, so later calls to displayMemUsage show through it.
    utils::DevTools& tools = frame::state().utils.tools;
    utils::displayMemUsage();
    platform::GroupPtr first = utils::mem_panel();
    ASSERT_TRUE(first);
    ASSERT_TRUE(tools.panel_listener);
    // Copied by value: the next displayMemUsage replaces the stored id, and the old one is needed
    // to check that its listener is gone.
    platform::ListenerId first_update = *tools.panel_listener;
    std::vector<std::string> labels = labels_of(first);
    ASSERT_EQ(labels.size(), 8u);
    // The four captions come first, then the four figures in the same order.
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 4),
              (std::vector<std::string>{"MEM: ", "TEX: ", "high: ", "high: "}));
    // The figures are written by the enter-frame update, so some frames must pass before they hold
    // numbers.
    h.wait(50);
    labels = labels_of(first);
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(std::regex_match(labels[i], std::regex(R"(\d+\.\d{6,8})"))) << i;
    // The frame-rate counter stands in the panel.
    platform::GroupPtr counter = fps::PerformanceOutput::new_();
    EXPECT_EQ(counter->parent(), first.get());
    EXPECT_EQ(counter->x, 230);

    utils::displayMemUsage();
    platform::GroupPtr second = utils::mem_panel();
    EXPECT_TRUE(first->removed());
    // The test still holds the first panel, so its address cannot be reused and a different
    // pointer really means a new panel.
    EXPECT_NE(second, first);
    EXPECT_FALSE(platform::has_listener(platform::kEnterFrameEvent, first_update));
    ASSERT_TRUE(tools.panel_listener);
    EXPECT_TRUE(platform::has_listener(platform::kEnterFrameEvent, *tools.panel_listener));

    platform::ListenerId second_update = *tools.panel_listener;
    utils::displayMemUsage(true);
    EXPECT_TRUE(second->removed());
    EXPECT_FALSE(utils::mem_panel());
    EXPECT_FALSE(platform::has_listener(platform::kEnterFrameEvent, second_update));
    EXPECT_FALSE(frame::state().fps.frame_listener);  // the counter left with the panel
    // Runs frames after the panel is gone, so that an update left behind would get its chance to
    // touch removed objects.
    h.wait(50);
}

// ---- loading text, placeholder ad

TEST_F(Tools, ShowLoadingShowsOneTextAtTheCentreUntilTurnedOff) {
    utils::show_loading(true);
    platform::TextPtr first = utils::loading_text();
    // The second call replaces the text instead of stacking another on top; the first must be
    // removed, or it would stay on screen after show_loading(false).
    utils::show_loading(true);
    platform::TextPtr text = utils::loading_text();
    ASSERT_TRUE(text);
    EXPECT_TRUE(first->removed());
    EXPECT_EQ(text->text(), "Loading...");
    EXPECT_EQ(text->font, "FredokaOne-Regular");
    EXPECT_EQ(text->size, 22);
    EXPECT_EQ(text->x, 160);
    EXPECT_EQ(text->y, 240);
    utils::show_loading(false);
    EXPECT_TRUE(text->removed());
    EXPECT_FALSE(utils::loading_text());
}

// The two settings and the plain flag go in; shown tells whether a placeholder must appear.
struct AdCase {
    bool simulate, show_ads, plain, shown;
};

class SimulateAds : public Tools, public testing::WithParamInterface<AdCase> {};

TEST_P(SimulateAds, APlaceholderOnlyWhenBothSettingsAreOn) {
    const AdCase& c = GetParam();
    use_settings({{"simulateAds", c.simulate}, {"showAds", c.show_ads}});
    int touches = 0;
    // A first placeholder without a listener, there to be replaced by the second call. With either
    // setting off both calls return null, so the test leaves before it uses them.
    platform::ObjectPtr earlier = utils::simulateAds(nullptr, c.plain);
    platform::ObjectPtr ad = utils::simulateAds(
        [&](const platform::TouchEvent& e) {
            // Counts the began phase alone, so the end of the same tap does not count twice.
            touches += e.phase == "began";
            return true;
        },
        c.plain);
    EXPECT_EQ(utils::ad(), ad);
    ASSERT_EQ(ad != nullptr, c.shown);
    if (!c.shown) return;
    EXPECT_TRUE(earlier->removed());
    EXPECT_EQ(ad->width(), c.plain ? 320 : 360);
    EXPECT_EQ(ad->height(), 50);
    EXPECT_EQ(ad->x, 160);
    // The centre at 25 with a height of 50 puts the top edge at 0, so the tap at y = 20 hits the
    // placeholder.
    EXPECT_EQ(ad->y, 25);
    if (c.plain) {
        EXPECT_EQ(ad->fill.r + ad->fill.g + ad->fill.b, 0);  // black
    } else {
        EXPECT_EQ(std::static_pointer_cast<platform::Image>(ad)->source, "zorbil_banner-vertical.png");
    }
    h.tap(160, 20);
    EXPECT_EQ(touches, 1);
    utils::removeSimulateAds();
    EXPECT_TRUE(ad->removed());
    EXPECT_FALSE(utils::ad());
}

INSTANTIATE_TEST_SUITE_P(Settings, SimulateAds,
                         testing::Values(AdCase{true, true, true, true}, AdCase{true, true, false, true},
                                         AdCase{true, false, true, false}, AdCase{false, true, true, false},
                                         AdCase{false, false, false, false}));

// ---- coordinates, outlines, polygons

TEST_F(Tools, ShowCoordsDragsAndShowsTheCoordinatesInDebugBuildsOnly) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "release");
        use_settings({{"debug", debug}});
        platform::RectPtr box = display::newRect(nullptr, 100, 100, 40, 40);
        box->name = "box";
        utils::show_coords(box);
        // The touch lands 5 right of the box's centre, and the drag keeps that distance: a finger
        // at 125 puts the centre at 120, one at 305 puts it at 300.
        platform::input::inject_touch("began", 105, 100);
        platform::input::inject_touch("moved", 125, 110);
        const auto& coords = frame::state().utils.tools.coords;
        if (!debug) {
            // The release pass ends its touch and removes its box, so the debug pass starts with
            // no open touch and no second box at the same place.
            platform::input::inject_touch("ended", 125, 110);
            EXPECT_EQ(box->x, 100);
            EXPECT_TRUE(coords.empty());
            EXPECT_EQ(logs_starting("coords: "), 0);
            box->removeSelf();
            continue;
        }
        EXPECT_EQ(box->x, 120);
        EXPECT_EQ(box->y, 110);
        ASSERT_EQ(coords.size(), 3u);
        EXPECT_EQ(coords[0]->text(), "id: box");
        EXPECT_EQ(coords[1]->text(), "x: 120");
        EXPECT_EQ(coords[2]->text(), "y: 110");
        EXPECT_EQ(coords[0]->size, 8);
        EXPECT_EQ(coords[1]->fill.b, 1);
        EXPECT_EQ(coords[2]->x, 350);
        EXPECT_EQ(coords[2]->y, 70);
        // Focused: the finger far outside the box still moves it.
        platform::input::inject_touch("moved", 305, 400);
        platform::input::inject_touch("ended", 305, 400);
        EXPECT_EQ(box->x, 300);
        EXPECT_EQ(coords[2]->text(), "y: 400");
        EXPECT_EQ(h.logs().back(), "coords: x = 300, y = 400");
        // Ending the touch must give the focus back, or later touches would still go to the box.
        EXPECT_FALSE(platform::input::focus());
    }
}

TEST(Outlines, PointsAndFlatListsConvertBothWays) {
    struct Case {
        std::vector<double> flat;
        std::vector<utils::Point> points;
    };
    // Each case is checked in both directions, the empty list included; six numbers make three
    // points.
    for (const Case& c :
         {Case{{}, {}}, Case{{1, 2}, {{1, 2}}}, Case{{1, 2, 3.5, -4, 0, 9}, {{1, 2}, {3.5, -4}, {0, 9}}}}) {
        std::vector<utils::Point> points = utils::outline2polygon(c.flat);
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, c.points[i].x);
            EXPECT_EQ(points[i].y, c.points[i].y);
        }
        EXPECT_EQ(utils::polygon2outline(c.points), c.flat);
    }
    EXPECT_EQ(utils::outline2polygon({1, 2, 3}).size(), 1u);  // an odd number leaves the last one out
}

// The line stands at the first point and keeps the others relative to it: (30, 50) from (10, 20)
// becomes (20, 30). A single point makes no line, and the result is null.
TEST_F(Tools, DrawOutlineDrawsALineThroughTheList) {
    platform::LinePtr line = utils::draw_outline({10, 20, 30, 20, 30, 50});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->x, 10);
    EXPECT_EQ(line->y, 20);
    EXPECT_EQ(line->points, (std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 30}}));
    EXPECT_FALSE(utils::draw_outline({10, 20}));
}

// Points are stored in the group's own coordinates. With the group at (50, 50), the taps at (60,
// 70), (80, 70) and (80, 90) become (10, 20), (30, 20) and (30, 40), which is what the file holds;
// the drawn line is then relative to the first of them.
TEST_F(Tools, CreatePolygonAddsAPointAtEachTouchEnd) {
    // The dump checked further down has the form of print_r, which writes in debug builds alone.
    use_settings({{"debug", true}});
    platform::GroupPtr group = display::newGroup();
    group->x = 50;
    group->y = 50;
    utils::PolygonOptions options;
    options.group = group;
    options.terminal = true;
    options.filename = "shape";
    options.color = {0, 0, 1, 1};
    utils::create_polygon(options);
    h.tap(60, 70);
    EXPECT_TRUE(lines_of(group).empty());  // a line from the second point on
    h.tap(80, 70);
    h.tap(80, 90);
    auto lines = lines_of(group);
    // One line after three taps: each new point replaces the drawn line rather than adding
    // another.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->x, 10);
    EXPECT_EQ(lines[0]->y, 20);
    EXPECT_EQ(lines[0]->points, (std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 20}}));
    EXPECT_EQ(lines[0]->stroke.b, 1);
    EXPECT_EQ(utils::loadTable("shape.json"), Json({10, 20, 30, 20, 30, 40}));
    EXPECT_EQ(logs_starting("[2] => {"), 1);  // the third point, dumped after it was added

    // Without a group the points are the content's.
    utils::PolygonOptions plain;
    plain.filename = "plain";
    utils::create_polygon(plain);
    h.tap(5, 6);
    EXPECT_EQ(utils::loadTable("plain.json"), Json({5, 6}));
}

// ---- timers, skeleton documents, off screen

TEST_F(Tools, ListTimersWritesThePlatformsListBetweenItsRulers) {
    platform::timer_after(
        1000, [](const platform::TimerEvent&) {}, 1, "first");
    platform::timer_after(
        2000, [](const platform::TimerEvent&) {}, 0, "second");
    // The middle lines come from the platform's own list, so the test does not fix their format.
    // The size check guards against an empty list: two rulers and two timers make four.
    std::vector<std::string> expected = {"-----------------------------------------"};
    for (const std::string& line : platform::list_timers()) expected.push_back(line);
    expected.push_back("-- TIMER LIST ---------------------------");
    ASSERT_EQ(expected.size(), 4u);
    // Marks where the log stood, so that just the lines written by the call are compared.
    size_t before = h.logs().size();
    utils::list_timers();
    std::vector<std::string> logs = h.logs();
    EXPECT_EQ(std::vector<std::string>(logs.begin() + static_cast<long>(before), logs.end()), expected);
}

// Points the resources directory at a folder of the test's own, so that skeleton files can be put
// there. The old path is kept and restored in TearDown, while the harness is still alive.
class Skeleton : public Tools {
  protected:
    void SetUp() override {
        Tools::SetUp();
        resources_ = platform::runtime().config().resources_dir;
        fs::create_directories(h.dir() / "res");
        platform::runtime().mutable_config().resources_dir = (h.dir() / "res").string();
    }
    void TearDown() override { platform::runtime().mutable_config().resources_dir = resources_; }
    // Writes through the storage and then moves the file to the resources, so the documents folder
    // holds nothing but what the export wrote.
    void resource(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::storage::write(name, platform::Dir::Documents, text));
        fs::rename(h.documents() / name, h.dir() / "res" / name);
    }
    std::vector<std::string> documents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(h.documents()))
            names.push_back(entry.path().filename());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string resources_;
};

TEST_F(Skeleton, EachAnimationIsWrittenAndABadNameIsSkippedWithALogLine) {
    // Six animations: walk and run have usable names, while the empty one and the three with a
    // slash or backslash are skipped, which gives 2 written and 4 skipped.
    Json doc = {{"skeleton", {{"spine", "3.8"}}},
                {"bones", {{{"name", "root"}}}},
                {"animations",
                 {{"walk", {{"bones", {{"root", 1}}}}},
                  {"../escape", {{"x", 1}}},
                  {"", {{"x", 2}}},
                  {"a\\b", {{"x", 3}}},
                  {"up/down", {{"x", 4}}},
                  {"run", {{"bones", {{"root", 2}}}}}}}};
    resource("hero.json", doc.dump());
    EXPECT_EQ(utils::spine_export_animations("hero.json", "hero_", "hero_rest.json"), 2);
    EXPECT_EQ(documents(), (std::vector<std::string>{"hero_rest.json", "hero_run.json", "hero_walk.json"}));
    EXPECT_EQ(utils::loadTable("hero_walk.json"), doc["animations"]["walk"]);
    EXPECT_EQ(utils::loadTable("hero_run.json"), doc["animations"]["run"]);
    // The rest file is the document with the animations taken out, bones and skeleton data
    // unchanged.
    Json rest = doc;
    rest.erase("animations");
    EXPECT_EQ(utils::loadTable("hero_rest.json"), rest);
    EXPECT_EQ(logs_starting("EXPORTING ANIMATION: "), 2);
    EXPECT_EQ(logs_starting("EXPORTING ANIMATION: hero_walk.json"), 1);
    EXPECT_EQ(logs_starting("spine_export_animations: skipped the animation "), 4);
    EXPECT_EQ(logs_starting("spine_export_animations: skipped the animation \"../escape\""), 1);
    // documents() looks into a single folder, so this place is checked on its own.
    EXPECT_FALSE(fs::exists(h.dir() / "escape.json"));
}

TEST_F(Skeleton, ADocumentWithoutAnimationsWritesNothing) {
    resource("broken.json", "{\"animations\": ");
    resource("still.json", R"({"bones": [], "animations": {}})");
    resource("list.json", "[1, 2]");
    // In turn: cut-off JSON, an empty set of animations, an array instead of an object, and no
    // file at all. Each returns 0 and logs one line with the file's name, and not even out.json is
    // written.
    for (const char* file : {"broken.json", "still.json", "list.json", "missing.json"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(utils::spine_export_animations(file, "p_", "out.json"), 0);
        EXPECT_EQ(logs_starting(std::string("spine_export_animations: ") + file), 1);
    }
    EXPECT_TRUE(documents().empty());
}

struct EdgeCase {
    const char* where;
    double x, y;  // the centre of a 10 x 10 square
    bool off;
};

// A 768 x 1024 screen shows 360 x 480 content units from x = -20.
class OffScreen : public Tools, public testing::WithParamInterface<EdgeCase> {
  protected:
    // The size goes in through the constructor, since the metrics come from the screen the harness
    // starts with.
    OffScreen() : Tools(screen(768, 1024)) {}
};

TEST_P(OffScreen, JustPastAnEdgeOfTheVisibleArea) {
    const display::Metrics& m = display::metrics();
    // The edge cases are worked out for this visible area, so the test stops here if the metrics
    // differ.
    ASSERT_EQ(m.screenOriginX, -20);
    ASSERT_EQ(m.viewableContentWidth, 360);
    const EdgeCase& c = GetParam();
    platform::RectPtr square = display::newRect(nullptr, c.x, c.y, 10, 10);
    EXPECT_EQ(utils::off_screen(*square), c.off) << c.where;
}

// The square reaches 5 units from its centre and is off once no part of it is visible. The right
// edge is at -20 + 360 = 340: 345.5 - 5 = 340.5 is past it, 344.5 - 5 = 339.5 is not. At x = 330
// it is outside the 320-wide design but still on the screen.
INSTANTIATE_TEST_SUITE_P(
    Edges, OffScreen,
    testing::Values(EdgeCase{"past the right", 345.5, 240, true}, EdgeCase{"on the right", 344.5, 240, false},
                    EdgeCase{"past the left", -25.5, 240, true}, EdgeCase{"on the left", -24.5, 240, false},
                    EdgeCase{"past the bottom", 160, 485.5, true},
                    EdgeCase{"on the bottom", 160, 484.5, false}, EdgeCase{"past the top", 160, -5.5, true},
                    EdgeCase{"on the top", 160, -4.5, false}, EdgeCase{"in the bar", 330, 240, false}));

// ---- screenshots over the game

// What each mode captures: 1 the screen, 2 the current scene's view, 3 the whole stage.
platform::ObjectPtr captured(int mode) {
    // A null result stands for the screen itself, whose size the test then takes as 640 x 960
    // pixels.
    if (mode == 2) return platform::composer::current()->view;
    if (mode == 3) return display::stage();
    return nullptr;
}

class ScreenshotButton : public testing::TestWithParam<int> {};

TEST_P(ScreenshotButton, EachTouchOfTheStripSavesTheNextShot) {
    int mode = GetParam();
    harness::Harness h(harness::app());
    h.wait(1000);
    // Beside the scene, so the stage reaches farther than the scene's view.
    display::newRect(nullptr, -300, 240, 10, 10);
    platform::ObjectPtr strip = utils::screenshotButton(mode);
    EXPECT_EQ(strip->alpha, 0.01);
    EXPECT_EQ(strip->width(), 320);
    EXPECT_EQ(strip->height(), 50);
    // This listener hears the touches that no object has taken, so a count of zero shows that the
    // nearly invisible strip consumed both taps.
    int heard = 0;
    platform::input::add_runtime_listener([&](const platform::TouchEvent&) {
        ++heard;
        return false;
    });
    h.tap(100, 10);
    h.tap(300, 45);
    EXPECT_EQ(heard, 0);  // the strip takes the touches
    int width = 640, height = 960;
    if (platform::ObjectPtr object = captured(mode)) {
        platform::Bounds b = object->contentBounds();
        // Two pixels to a content unit on the 640-pixel screen, rounded up so that a part of a
        // pixel still gets a whole one: 365.2 units become 730.4 and then 731.
        width = static_cast<int>(std::ceil((b.xMax - b.xMin) * 2));
        height = static_cast<int>(std::ceil((b.yMax - b.yMin) * 2));
    }
    for (const char* name : {"shots_android_1.jpg", "shots_android_2.jpg"}) {
        Picture shot(h.documents() / name);
        ASSERT_TRUE(shot.ok()) << name;
        EXPECT_EQ(shot.width(), width);
        EXPECT_EQ(shot.height(), height);
    }
    std::vector<std::string> logs = h.logs();
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "taking screenshot: shots_android_1.jpg"), 1);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "taking screenshot: shots_android_2.jpg"), 1);
    // Keeps the order of the write events, so this also proves that each shot was written once and
    // in sequence.
    std::vector<std::string> written;
    for (const auto& e : h.events("file_write"))
        if (e["dir"] == "documents" && e["name"].get<std::string>().starts_with("shots_"))
            written.push_back(e["name"]);
    EXPECT_EQ(written, (std::vector<std::string>{"shots_android_1.jpg", "shots_android_2.jpg"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenshotButton, testing::Values(1, 2, 3));

// The developer's view of the title scene: the grid, the safe frame and the memory panel with the counter.
TEST(DeveloperView, TheToolsOverTheTitleScene) {
    harness::Harness h(harness::app());
    h.wait(1000);
    // The scene without the tools, kept as the reference for how much the panel darkens it.
    Picture before(h.screenshot("title.png"));
    utils::grid();
    utils::safe_frame();
    utils::displayMemUsage();
    // Gives the panel and the counter frames in which to write their figures.
    h.wait(500);
    fs::path file = h.screenshot("devtools.png");
    // TAVRELLO_KEEP_SHOTS=DIR keeps the picture for a look.
    if (const char* keep = std::getenv("TAVRELLO_KEEP_SHOTS"))
        fs::copy_file(file, fs::path(keep) / "devtools.png", fs::copy_options::overwrite_existing);
    Picture shot(file);
    ASSERT_TRUE(shot.ok());
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    EXPECT_PRED3(near, shot.at(160.2, 310), red, 60);
    EXPECT_PRED3(near, shot.at(150, 80.2), blue, 60);
    // The panel's half-transparent bar darkens what lies under it.
    Rgb under = before.at(5, 24), bar = shot.at(5, 24);
    // A half-transparent black bar halves the brightness; the limit of six tenths plus 10 leaves
    // room for rounding and small changes in the scene. A sum of 600 should fall to about 300 and
    // must stay below 370.
    EXPECT_LT(bar.r + bar.g + bar.b, (under.r + under.g + under.b) * 6 / 10 + 10);
    platform::TextPtr counter = frame::state().fps.text;
    ASSERT_TRUE(counter);
    EXPECT_TRUE(std::regex_match(counter->text(), std::regex(R"(FPS: \d+\(min: \d+\))"))) << counter->text();
}

}  // namespace
