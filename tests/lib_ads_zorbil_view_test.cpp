// The house ad's creative view on a bare headless platform: blocks, placement, the rating widget, what a
// template may write, the back key, touches and the parental gate in front of the click-through.
#include "lib_ads/lib_ads_zorbil_view.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/display.hpp"
#include "platform/input.hpp"
#include "support/harness.hpp"
#include "support/picture.hpp"
#include "toolkit/toolkit.hpp"

namespace {

using platform::Json;
namespace view = lib_ads_zorbil_view;
namespace fs = std::filesystem;

// A solid PNG of one colour.
void write_png(const fs::path& path, int w, int h, SDL_Color c) {
    // SDL_image opens the target for writing but makes no folders, so the parents have to exist
    // before the save.
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // A fatal assertion returns from this helper alone; the calling test goes on and meets the
    // absent picture in its own checks.
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
    // A plain expectation lets a failed save fall through to the line that frees the surface.
    EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
}

// A red 40 x 20 rectangle unless told otherwise. The update works key by key at the top level, so
// a passed w replaces 40 while h stays 20, and a nested value such as color is replaced whole.
Json rect(Json fields) {
    Json item = {{"type", "rect"}, {"w", 40}, {"h", 20}, {"color", {1, 0, 0}}};
    item.update(fields);
    return item;
}

// The last part of the asset's address, close.png, is the file name the drawing test writes into
// the cache folder.
Json assets() {
    return Json{{"assets", {{"close", "127.0.0.1/x/close.png"}}}, {"url", "https://store.example/app"}};
}

// A view made as the provider makes it: centred on the visible screen.
view::ViewPtr show(const Json& layout, const Json& assets_data = assets()) {
    // A refused layout gives an empty pointer. It is passed back as it is, so the tests can assert
    // on it before touching the view.
    view::ViewPtr v = view::new_creative_view(assets_data, Json{{"version", 1}, {"layout", layout}});
    if (v) {
        // Layout coordinates count from the middle of the view, so the view's own position must be
        // the middle of the screen. On 320 x 480 that is (160, 240), and an item at x 10, y -20 is
        // centred on (170, 220).
        const auto& m = platform::display::metrics();
        v->x = m.screenOriginX + m.viewableContentWidth / 2;
        v->y = m.screenOriginY + m.viewableContentHeight / 2;
    }
    return v;
}

// Items are registered under text keys, "1" for the first. The count is checked again before the
// lookup because operator[] would insert an empty pointer for an unknown key, and the call through
// it would crash instead of reporting a failure.
platform::Bounds bounds_of(const view::ViewPtr& v, const char* index = "1") {
    EXPECT_TRUE(v->items.count(index)) << index;
    return v->items.count(index) ? v->items[index]->contentBounds() : platform::Bounds{};
}

TEST(ZorbilViewBlocks, PortraitAndLandscapeBlocksEndAtTheRestOrAtTheEdge) {
    struct Case {
        const char* what;
        Json layout;
        std::vector<view::Block> blocks;
    };
    // Blocks are measured from the centre, so 320 x 570 runs from -160 to 160 and from -285 to
    // 285. A height of 100 gives -285 to -185; the zero after it takes the rest, and the third
    // entry is dropped. A width that is not a number acts as zero does. In the cut case the second
    // block would reach 115 + 400 = 515 and stops at 285, leaving nothing for the third.
    const std::vector<Case> cases = {
        {"a rest block ends the list",
         {{"blocks", {{{"h", 100}}, {{"h", 0}}, {{"h", 50}}}}},
         {{-160, -285, 160, -185}, {-160, -185, 160, 285}}},
        {"landscape: widths from the left",
         {{"type", "landscape"}, {"blocks", {{{"w", 100}}, {{"w", "x"}}, {{"w", 50}}}}},
         {{-160, -285, -60, 285}, {-60, -285, 160, 285}}},
        {"the block crossing the bottom is cut there",
         {{"blocks", {{{"h", 400}}, {{"h", 400}}, {{"h", 10}}}}},
         {{-160, -285, 160, 115}, {-160, 115, 160, 285}}},
        {"no blocks: the whole screen", {{"blocks", Json::array()}}, {{-160, -285, 160, 285}}},
        {"another type: the whole screen",
         {{"type", "diagonal"}, {"blocks", {{{"h", 100}}}}},
         {{-160, -285, 160, 285}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<view::Block> got = view::blocks_of(c.layout, 320, 570);
        // The sizes must agree before the loop, which indexes both lists with one counter.
        ASSERT_EQ(got.size(), c.blocks.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].left, c.blocks[i].left) << i;
            EXPECT_DOUBLE_EQ(got[i].top, c.blocks[i].top) << i;
            EXPECT_DOUBLE_EQ(got[i].right, c.blocks[i].right) << i;
            EXPECT_DOUBLE_EQ(got[i].bottom, c.blocks[i].bottom) << i;
        }
    }
}

TEST(ZorbilViewPlacement, ItemsGoByBlockEdgeAlignmentOffsetAndFixCoords) {
    struct Case {
        const char* what;
        Json layout;
        platform::Bounds expected;  // content units on the 320 x 480 screen
    };
    // On a screen 480 high these are the bands 0 to 100 and 100 to 480.
    Json two = {{{"h", 100}}, {{"h", 0}}};
    // Json::array makes a list of one on purpose: plain braces round a single Json value can be
    // taken as a copy of that value.
    auto layout = [](Json blocks, Json item, const char* type = "portrait") {
        return Json{{"type", type}, {"blocks", blocks}, {"items", Json::array({item})}};
    };
    Json none = Json::array();
    // Marks the item as placed relative to a block. The passed fields are laid over that mark
    // first, and the result over the defaults of rect.
    auto rel = [](Json fields) {
        Json f = {{"position", "relative"}};
        f.update(fields);
        return rect(f);
    };
    // Some of the sums: the left edge plus 5 gives x 5, and the middle 240 less 3 gives 227 to
    // 247. A fraction puts the item's centre at 0.25 x 320 = 80, so 60 to 100, with the missing
    // align_y counting as one half. In space mode the fraction applies to the room left over, 1 x
    // (320 - 40) = 280. With fix_coords the centre 310 would put the right edge at 330, so the
    // item is pushed back to 320, and the top at -5 goes to 0.
    const std::vector<Case> cases = {
        {"fixed, centred anchors", layout(none, rect({{"x", 10}, {"y", -20}})), {150, 210, 190, 230}},
        {"fixed, top-left anchors",
         layout(none, rect({{"anchor_x", 0}, {"anchor_y", 0}})),
         {160, 240, 200, 260}},
        {"top of the second block", layout(two, rel({{"block", 2}, {"top", true}})), {140, 100, 180, 120}},
        {"right and bottom of the screen when the block is missing",
         layout(two, rel({{"block", 7}, {"right", true}, {"bottom", true}})),
         {280, 460, 320, 480}},
        {"left edge, then the offsets",
         layout(none, rel({{"left", true}, {"offset_x", 5}, {"offset_y", -3}})),
         {5, 227, 45, 247}},
        {"aligned by fractions of the block",
         layout(two, rel({{"block", 1}, {"block_align", true}, {"align_x", 0.25}})),
         {60, 40, 100, 60}},
        {"aligned in the free space",
         layout(two, rel({{"block", 1},
                          {"block_align", true},
                          {"align_mode", "space"},
                          {"align_x", 1},
                          {"align_y", 0}})),
         {280, 0, 320, 20}},
        {"moved back inside the screen",
         layout(none, rect({{"x", 150}, {"y", -235}, {"fix_coords", true}})),
         {280, 0, 320, 20}},
        {"landscape block by its left edge",
         layout({{{"w", 100}}, {{"w", 50}}}, rel({{"block", 2}, {"left", true}}), "landscape"),
         {100, 230, 140, 250}},
        {"non-finite and negative sizes count as absent",
         layout(none, rect({{"w", -4}, {"h", "big"}, {"x", "left"}})),
         {0, 0, 320, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case keeps views from piling up. The view is declared after it
        // and so is released first.
        harness::Harness h;
        view::ViewPtr v = show(c.layout);
        ASSERT_TRUE(v);
        platform::Bounds b = bounds_of(v);
        EXPECT_NEAR(b.xMin, c.expected.xMin, 1e-9);
        EXPECT_NEAR(b.yMin, c.expected.yMin, 1e-9);
        EXPECT_NEAR(b.xMax, c.expected.xMax, 1e-9);
        EXPECT_NEAR(b.yMax, c.expected.yMax, 1e-9);
    }
}

TEST(ZorbilViewPlacement, AControlCentresAGroupByItsVisibleBounds) {
    harness::Harness h;
    // The rect's relative position and left edge are ignored inside the group: it spans 30 to 70
    // round the group's own origin. Centring that origin would leave the rect at 190 to 230;
    // centring its visible bounds on 0.5 x 320 = 160 gives 140 to 180.
    Json layout = {{"items",
                    {rect({{"group", "g"}, {"x", 50}, {"position", "relative"}, {"left", true}}),
                     {{"type", "control"},
                      {"z", 2},
                      {"object", "groups"},
                      {"object_id", "g"},
                      {"position", "relative"},
                      {"align_x", 0.5}}}}};
    view::ViewPtr v = show(layout);
    ASSERT_TRUE(v);
    // In a group the item stays fixed (x 50); the control then moves the group so the rect is centred.
    platform::Bounds b = bounds_of(v);
    EXPECT_NEAR(b.xMin, 140, 1e-9);
    EXPECT_NEAR(b.xMax, 180, 1e-9);
    EXPECT_EQ(v->items.size(), 1u) << "a control is not registered";
}

TEST(ZorbilViewDrawing, TheScreenShowsItemsInZOrderOverTheGameAndImagesFromTheCache) {
    harness::Harness h;
    // The picture is in the cache before the view is built, under the name taken from the asset's
    // address.
    write_png(h.documents() / "xpcache/close.png", 30, 30, {0, 0, 255, 255});
    // A white background makes a spot that nothing covers tell itself apart from the red, green
    // and blue items.
    platform::display::setDefault_background(1, 1, 1);
    // The red rect is listed first but has the higher z. It covers x 40 to 80 and the green one 20
    // to 100, so 60 must be red and 95 green. In list order the green one would hide the red. The
    // picture sits in the corner from (290, 0) to (320, 30), and (305, 15) is its middle.
    Json layout = {
        {"blocks", {{{"h", 100}}, {{"h", 0}}}},
        {"items",
         {rect({{"z", 3}, {"x", -100}, {"y", 0}}),
          rect({{"z", 1}, {"color", {0, 1, 0}}, {"x", -100}, {"y", 0}, {"w", 80}}),
          {{"asset", "close"},
           {"w", 30},
           {"h", 30},
           {"position", "relative"},
           {"block", 1},
           {"right", true},
           {"top", true}},
          {{"asset", "missing"}, {"x", 0}, {"y", 0}}}},
    };
    view::ViewPtr v = show(layout);
    ASSERT_TRUE(v);
    picture::Picture shot(h.screenshot("view.png"));
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(picture::near(shot.at(60, 240), {255, 0, 0}, 8)) << shot.at(60, 240);
    EXPECT_TRUE(picture::near(shot.at(95, 240), {0, 255, 0}, 8)) << shot.at(95, 240);
    EXPECT_TRUE(picture::near(shot.at(305, 15), {0, 0, 255}, 8)) << shot.at(305, 15);
    EXPECT_TRUE(picture::near(shot.at(160, 400), {255, 255, 255}, 8)) << "a missing asset draws nothing";
    // Two rects and the picture: the item with the unknown asset is left out of the map as well as
    // off the screen.
    EXPECT_EQ(v->items.size(), 3u);
}

TEST(ZorbilViewBuild, NoLayoutOrNoAssetsMapMakesNoView) {
    harness::Harness h;
    // In turn: no layout, a layout that is text, no assets, and assets as a list instead of a map.
    // The last two pass an object as the layout, so the refusal comes from the assets.
    EXPECT_FALSE(view::new_creative_view(assets(), Json{{"version", 1}}));
    EXPECT_FALSE(view::new_creative_view(assets(), Json{{"layout", "portrait"}}));
    EXPECT_FALSE(
        view::new_creative_view(Json{{"url", "https://x.example"}}, Json{{"layout", Json::object()}}));
    EXPECT_FALSE(view::new_creative_view(Json{{"assets", {1, 2}}}, Json{{"layout", Json::object()}}));
}

TEST(ZorbilViewBuild, TemplateFieldsWriteOnlyTheOfferedPropertiesAndEffects) {
    harness::Harness h;
    // Good and bad values are mixed in one item to show that a bad one is skipped by itself. The
    // number given as text, the word for isVisible and the negative width leave the earlier
    // values, while alpha, height and color beside them are taken. The properties name and maskX
    // are not offered, whatever their value.
    Json item =
        rect({{"custom_params",
               {{"alpha", 0.5},
                {"rotation", "90"},
                {"isVisible", "no"},
                {"width", -10},
                {"height", 30},
                {"color", {0, 0, 1}},
                {"name", "x"},
                {"maskX", 7}}},
              {"effect",
               {{"name", "filter.blurGaussian"},
                {"params",
                 {{"horizontal", {{"blurSize", 20}}}, {"vertical", {{"blurSize", "9"}}}, {"other", 3}}}}}});
    Json unknown = rect({{"effect", {{"name", "filter.pixelate"}, {"params", {{"numPixels", 4}}}}}});
    // A blur that is not a number, with no params, falls back to 64, checked on the vertical size
    // below. The next item names no effect at all, and its numeric blur alone is enough to give
    // the size 12.
    Json blur = rect({{"blur", "soft"}, {"effect", {{"name", "filter.blurGaussian"}}}});
    Json sized = rect({{"blur", 12}});
    view::ViewPtr v = show({{"items", {item, unknown, blur, sized}}});
    ASSERT_TRUE(v);
    const auto& o = *v->items["1"];
    EXPECT_DOUBLE_EQ(o.alpha, 0.5);
    EXPECT_DOUBLE_EQ(o.rotation, 0);
    EXPECT_TRUE(o.isVisible);
    EXPECT_DOUBLE_EQ(o.width(), 40);
    EXPECT_DOUBLE_EQ(o.height(), 30);
    EXPECT_DOUBLE_EQ(o.fill.b, 1);
    EXPECT_DOUBLE_EQ(o.fill.r, 0);
    EXPECT_TRUE(o.name.empty());
    EXPECT_FALSE(o.mask);
    EXPECT_EQ(o.effect, "filter.blurGaussian");
    // Nested params are flattened to keys of the form group.name. The whole map is compared, so
    // the size given as text and the loose number must leave no entry, and no default is filled in
    // for the missing vertical size.
    EXPECT_EQ(o.effect_params, (std::map<std::string, double>{{"horizontal.blurSize", 20}}));
    EXPECT_TRUE(v->items["2"]->effect.empty()) << "an effect the renderer does not offer";
    // The lookup with at() throws on a missing key, where operator[] would quietly add a zero.
    EXPECT_EQ(v->items["3"]->effect_params.at("vertical.blurSize"), 64);
    EXPECT_EQ(v->items["4"]->effect_params.at("horizontal.blurSize"), 12);
}

TEST(ZorbilViewRating, StarFramesFollowTheRoundedRating) {
    struct Case {
        double rating;
        std::vector<int> frames;
    };
    // The rating is held between 0 and 5 and rounded to tenths. Each star then shows frame 1 when
    // empty, 11 when full, and 1 plus the tenths between. So 3.5 is three full stars and 1 + 5 =
    // 6; 1.25 becomes 1.3, one full star and 1 + 3 = 4; 4.96 becomes 5.0 and 2.04 becomes 2.0.
    const std::vector<Case> cases = {
        {3.5, {11, 11, 11, 6, 1}},    {0, {1, 1, 1, 1, 1}},      {5, {11, 11, 11, 11, 11}},
        {4.96, {11, 11, 11, 11, 11}}, {2.04, {11, 11, 1, 1, 1}}, {1.25, {11, 4, 1, 1, 1}},
        {-1, {1, 1, 1, 1, 1}},        {9, {11, 11, 11, 11, 11}},
    };
    for (const Case& c : cases) EXPECT_EQ(view::star_frames(c.rating), c.frames) << c.rating;
}

TEST(ZorbilViewRating, TheWidgetDrawsFiveStarsAndTheUserCount) {
    harness::Harness h;
    Json data = assets();
    data.update(
        {{"rating_value", 3.5}, {"users_value", 9876543}, {"rating_show", true}, {"users_show", true}});
    view::ViewPtr v = show({{"items", {{{"type", "rating"}, {"x", 0}, {"y", 0}}}}}, data);
    ASSERT_TRUE(v);
    auto widget = std::dynamic_pointer_cast<platform::Group>(v->items["1"]);
    ASSERT_TRUE(widget);
    std::vector<int> frames;
    std::vector<double> xs;
    std::string count;
    for (const auto& child : widget->children()) {
        // The stars are told from other pictures by their image sheet. The vectors follow child
        // order, so the checks also fix the stars' order from left to right.
        if (auto image = std::dynamic_pointer_cast<platform::Image>(child); image && image->sheet) {
            frames.push_back(image->frame);
            xs.push_back(image->x);
        }
        // The last text child wins, so the user count has to be the only text or the last one.
        if (auto text = std::dynamic_pointer_cast<platform::Text>(child)) count = text->text();
    }
    EXPECT_EQ(frames, (std::vector<int>{11, 11, 11, 6, 1}));
    ASSERT_EQ(xs.size(), 5u);
    // c = 20 x 0.695 - 4 x 0.695; the first centre and a gap of a quarter of the spare room.
    double c = 20 * 0.695 - 4 * 0.695, gap = (67 - 5 * c) / 4;
    EXPECT_NEAR(xs[0], -102.5 + 7 + c / 2, 1e-9);
    EXPECT_NEAR(xs[4] - xs[0], 4 * (c + gap), 1e-9);
    EXPECT_EQ(count, "9 876 543");

    // The stars go by their switch. The count stays switched on, but its value is not a number, so
    // it is left out too. The widget is still registered, as an empty group.
    data["rating_show"] = false;
    data["users_value"] = "many";
    view::ViewPtr hidden = show({{"items", {{{"type", "rating"}}}}}, data);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Group>(hidden->items["1"])->numChildren(), 0);
}

TEST(ZorbilViewRating, FormatThousandsGroupsTheWholePart) {
    // Groups of three are counted from the right of the whole part. The minus sign is not a digit,
    // so -100 gets no space after it, and the fraction is carried over untouched, as in 1 234.5.
    const std::vector<std::pair<double, std::string>> cases = {
        {9876543, "9 876 543"}, {-2048, "-2 048"},   {999, "999"},        {1000, "1 000"}, {0, "0"},
        {-100, "-100"},         {1234.5, "1 234.5"}, {123456, "123 456"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(view::format_thousands(value), text) << value;
}

TEST(ZorbilViewNames, CacheNamesAndClickThroughs) {
    // The name is what follows the last slash. An empty rest, a dot or two dots give no name, and
    // neither does a backslash or a control character. The length limit is inclusive: 255
    // characters pass and 256 do not.
    const std::vector<std::pair<std::string, std::optional<std::string>>> names = {
        {"host/a/b/close.png", "close.png"},
        {"tpl_v2", "tpl_v2"},
        {"../../etc/passwd", "passwd"},
        {"a/..", std::nullopt},
        {"a/.", std::nullopt},
        {"a/", std::nullopt},
        {"", std::nullopt},
        {"x\\..\\y.png", std::nullopt},
        {"bad\nname.png", std::nullopt},
        {std::string(256, 'n'), std::nullopt},
        {std::string(255, 'n'), std::string(255, 'n')},
    };
    for (const auto& [address, name] : names) EXPECT_EQ(view::cache_name(address), name) << address;
    // The scheme decides, and for the store schemes the target may count too: the same zune
    // address passes for windows and fails for play. A space or a control character spoils even an
    // https address, and an address without a scheme is refused.
    const std::vector<std::tuple<std::string, std::string, bool>> urls = {
        {"https://store.example/app", "play", true},
        {"market://details?id=x", "play", true},
        {"itms-apps://itunes.example/app", "itunes", true},
        {"amzn://apps/android?p=x", "amazon", true},
        {"zune:navigate?appid=1", "windows", true},
        {"zune:navigate?appid=1", "play", false},
        {"javascript:alert(1)", "play", false},
        {"file:///etc/passwd", "play", false},
        {"intent://x#Intent;end", "play", false},
        {"data:text/html,hi", "play", false},
        {"https://a.example/x y", "play", false},
        {"https://a.example/\x01", "play", false},
        {"store.example/app", "play", false},
    };
    for (const auto& [url, target, ok] : urls) EXPECT_EQ(view::opens_outside(url, target), ok) << url;
}

// A view with a close button at the top left and an action area, over a blocking backdrop.
class ZorbilViewInput : public testing::Test {
  protected:
    void SetUp() override {
        // The two virtual hooks are read here and not in a constructor, where the base versions
        // would run instead of the overrides.
        toolkit::set_up({.parental_gate = gate_on()});
        // In screen units the backdrop fills 320 x 480, the close button is centred on (20, 20)
        // and the action area on (160, 340). The taps and drags below aim at those points, so they
        // must change together.
        Json layout = {
            {"items",
             {rect({{"z", 0}, {"w", 320}, {"h", 480}, {"color", {1, 1, 1}}, {"touch_id", "block"}}),
              rect({{"x", -140}, {"y", -220}, {"touch_id", "close"}}),
              rect({{"x", 0}, {"y", 100}, {"w", 200}, {"h", 60}, {"touch_id", "action"}})}}};
        Json data = assets();
        data["url"] = url();
        v = show(layout, data);
        // A fatal failure in SetUp makes the framework skip the test body, so the tests may use
        // the view without checking it.
        ASSERT_TRUE(v);
        // Each closing is recorded in order: true after a click-through, false for a plain close.
        // Comparing the whole list also catches a second call.
        v->on_close = [this](bool c) { closes.push_back(c); };
    }
    virtual bool gate_on() const { return false; }
    virtual std::string url() const { return "https://store.example/app"; }
    // The right answer of the gate's open alert (1 or 2).
    int right_button() {
        // The newest alert is taken, so a test that opens the gate several times has to ask again
        // for each one. An alert must have been shown before this is called.
        Json alert = h.events("alert").back();
        static const std::regex sum(R"((\d+) \+ (\d+) = \?)");
        std::smatch m;
        // The match keeps iterators into this string, so it needs a named variable that outlives
        // the reads of m.
        std::string message = alert["message"];
        EXPECT_TRUE(std::regex_match(message, m, sum));
        int right = std::stoi(m[1]) + std::stoi(m[2]);
        // Buttons are numbered from 1 while the list starts at 0. For "3 + 4 = ?" the answer is 1
        // if the first label reads 7, otherwise 2.
        return std::stoi(alert["buttons"][0].get<std::string>()) == right ? 1 : 2;
    }
    // Declared first, so that the view is released before the harness goes.
    harness::Harness h;
    view::ViewPtr v;
    std::vector<bool> closes;
};

TEST_F(ZorbilViewInput, TheBackKeyIsSwallowedForASecondThenCloses) {
    // Half a second in, both keys are swallowed and nothing closes. The next wait brings the total
    // to 1100 ms, just past the second.
    h.wait(500);
    EXPECT_TRUE(platform::dispatch_key("back", "down"));
    EXPECT_TRUE(platform::dispatch_key("a", "down")) << "every key is held while the view starts";
    EXPECT_TRUE(closes.empty());
    h.wait(600);
    EXPECT_FALSE(platform::dispatch_key("a", "down")) << "other keys pass once the back key is enabled";
    EXPECT_TRUE(platform::dispatch_key("back", "down"));
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_TRUE(v->destroyed());
    EXPECT_FALSE(platform::dispatch_key("back", "up")) << "the listener went with the view";
}

TEST_F(ZorbilViewInput, ACloseTouchActsWhereverItEndsAndOnlyWhenItStartedThere) {
    // Both drags join the same two points in opposite directions, so the start alone makes the
    // difference. The view has to survive the first one for the second to mean anything.
    h.drag(200, 300, 20, 20, 100);  // starts on the backdrop, ends on the close button
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(v->destroyed());
    h.drag(20, 20, 200, 300, 100);  // starts on the close button, ends elsewhere
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_TRUE(v->destroyed());
}

TEST_F(ZorbilViewInput, WithTheGateOffTheActionOpensAtOnceAndClosesClicked) {
    h.tap(160, 340);
    // The count is asserted before the first entry is read, since indexing an empty list is
    // undefined.
    ASSERT_EQ(h.events("open_url").size(), 1u);
    EXPECT_EQ(h.events("open_url")[0]["url"], "https://store.example/app");
    EXPECT_TRUE(h.events("alert").empty());
    EXPECT_EQ(closes, std::vector<bool>{true});
}

class ZorbilViewGate : public ZorbilViewInput {
    // A private override still answers the base class's virtual call in SetUp.
    bool gate_on() const override { return true; }
};

TEST_F(ZorbilViewGate, OnlyTheRightAnswerOpensAndAWrongAnswerOrCancelLeavesTheViewOpen) {
    h.tap(160, 340);
    // With two buttons numbered 1 and 2, three minus the right one is the wrong one. The alert
    // answered with 0 further down is the cancelled one.
    h.alert(3 - right_button());
    h.tap(160, 340);
    h.alert(0);
    EXPECT_TRUE(h.events("open_url").empty());
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(v->destroyed());
    h.tap(160, 340);
    h.alert(right_button());
    ASSERT_EQ(h.events("open_url").size(), 1u);
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(ZorbilViewGate, AGateAnsweredAfterTheViewWentDoesNothing) {
    h.tap(160, 340);
    // The alert is still open when the view closes. The fixture keeps its pointer, so the object
    // outlives the closing, and the late right answer must neither open the address nor report a
    // second close.
    v->close(false);
    h.alert(right_button());
    EXPECT_TRUE(h.events("open_url").empty());
    EXPECT_EQ(closes, std::vector<bool>{false});
}

class ZorbilViewBadUrl : public ZorbilViewInput {
    std::string url() const override { return "javascript:alert(1)"; }
};

TEST_F(ZorbilViewBadUrl, AnUnsafeClickThroughIsNeverOpenedAndClosesPlainly) {
    h.tap(160, 340);
    EXPECT_TRUE(h.events("open_url").empty());
    // The gate is off in this fixture, so the refusal comes from the address check. The touch
    // still closes the view, but with false, since nothing was opened.
    EXPECT_TRUE(h.events("alert").empty());
    EXPECT_EQ(closes, std::vector<bool>{false});
    bool logged = false;
    // The refused address has to turn up in some log line; the wording around it is left free.
    for (const std::string& line : h.logs()) logged |= line.find("javascript:alert(1)") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
