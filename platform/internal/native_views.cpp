// The placeholders of the native components' ads: what is open, the touches a full-screen ad takes, and how
// the placeholders look.
#include "platform/internal/native_views.hpp"

#include <algorithm>
#include <memory>
#include <set>

namespace platform::native_views {

namespace {

struct State {
    std::vector<View> full_screen;
    std::vector<View> banners;
    std::set<int> taken_touches;  // ids of the touches that began on an open full-screen ad
};

State& state() {
    static State s;
    return s;
}

void put(std::vector<View>& views, View view) {
    auto same = [&](const View& v) { return v.source == view.source; };
    std::erase_if(views, same);
    views.push_back(std::move(view));
}

void drop(std::vector<View>& views, const std::string& source) {
    std::erase_if(views, [&](const View& v) { return v.source == source; });
}

// ---- the look ---------------------------------------------------------------------------------------------

constexpr double kBannerHeight = 50;  // a phone banner's height in content units
constexpr Color kScreen{0.13, 0.15, 0.19, 1};
constexpr Color kBanner{0.16, 0.42, 0.80, 1};
constexpr Color kLabel{1, 1, 1, 1};
constexpr Color kMark{1, 0.82, 0.22, 1};  // "test ad" and the frame around a full-screen ad

// The visible screen in content units.
Bounds screen() {
    const display::Metrics& m = display::metrics();
    return {m.realOriginX, m.realOriginY, m.realOriginX + m.viewableContentWidth,
            m.realOriginY + m.viewableContentHeight};
}

void add_rect(Group& into, double x, double y, double w, double h, Color fill) {
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    r->fill = fill;
    into.insert(r);
}

void add_text(Group& into, const std::string& text, double x, double y, double size, Color fill,
              bool bold = false) {
    auto t = std::make_shared<Text>();
    t->font = bold ? kSystemFontBold : kSystemFont;
    t->size = size;
    t->setText(text);
    t->x = x;
    t->y = y;
    t->fill = fill;
    into.insert(t);
}

// The ad covers the screen: its network, its kind and "test ad" in the middle of a marked frame.
void add_full_screen(Group& into, const View& ad, const Bounds& s) {
    double w = s.xMax - s.xMin, h = s.yMax - s.yMin;
    double cx = s.xMin + w / 2, cy = s.yMin + h / 2;
    add_rect(into, cx, cy, w, h, kScreen);
    auto frame = std::make_shared<Rect>(w - 24, h - 24, 10);
    frame->x = cx;
    frame->y = cy;
    frame->fill = {0, 0, 0, 0};
    frame->stroke = kMark;
    frame->strokeWidth = 3;
    into.insert(frame);
    add_text(into, ad.network, cx, cy - 40, 30, kLabel, true);
    add_text(into, ad.kind, cx, cy + 4, 20, kLabel);
    add_text(into, "test ad", cx, cy + 44, 18, kMark, true);
}

// A strip across the screen at its edge; `slot` stacks several banners at one edge.
void add_banner(Group& into, const View& banner, const Bounds& s, int slot) {
    double w = s.xMax - s.xMin, cx = s.xMin + w / 2;
    double offset = kBannerHeight * (slot + 0.5);
    double cy = banner.edge == Edge::Top ? s.yMin + offset : s.yMax - offset;
    add_rect(into, cx, cy, w, kBannerHeight, kBanner);
    add_text(into, banner.network + " banner - test ad", cx, cy, 16, kLabel, true);
}

}  // namespace

void open_full_screen(const std::string& source, const std::string& network, const std::string& kind) {
    put(state().full_screen, {source, network, kind});
}

void close_full_screen(const std::string& source) {
    drop(state().full_screen, source);
}

void show_banner(const std::string& source, const std::string& network, Edge edge) {
    put(state().banners, {source, network, "banner", edge});
}

void hide_banner(const std::string& source) {
    drop(state().banners, source);
}

const std::vector<View>& full_screen() {
    return state().full_screen;
}

const std::vector<View>& banners() {
    return state().banners;
}

bool takes_touch(const std::string& phase, int id) {
    State& s = state();
    if (phase == "began" && !s.full_screen.empty()) {
        s.taken_touches.insert(id);
        const View& ad = s.full_screen.back();
        log("the touch went to the full-screen " + ad.network + " " + ad.kind + " (a test ad)");
    }
    if (!s.taken_touches.count(id)) return false;
    if (phase == "ended" || phase == "cancelled") s.taken_touches.erase(id);
    return true;
}

GroupPtr overlay() {
    const State& s = state();
    if (s.full_screen.empty() && s.banners.empty()) return nullptr;
    auto group = std::make_shared<Group>();
    Bounds area = screen();
    int top = 0, bottom = 0;
    for (const View& b : s.banners) add_banner(*group, b, area, b.edge == Edge::Top ? top++ : bottom++);
    for (const View& ad : s.full_screen) add_full_screen(*group, ad, area);
    return group;
}

void reset() {
    state() = {};
}

}  // namespace platform::native_views
