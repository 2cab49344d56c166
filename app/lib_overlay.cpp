/*
 * Works out the design rectangle around the content area, limits the display's visible origin to
 * it, and covers what the screen shows beyond it with black bars.
 */
#include "app/lib_overlay.hpp"

#include <utility>

#include "app/settings.hpp"
#include "platform/composer.hpp"

namespace lib_overlay {

namespace {

platform::RectPtr bar(double left, double top, double w, double h) {
    // The rectangle is placed by its centre, so the corner is shifted by half the size.
    auto r = platform::display::newRect(nullptr, left + w / 2, top + h / 2, w, h);
    r->setFillColor(0, 0, 0);
    r->name = "letterbox bar";
    return r;
}

}  // namespace

DesignArea design_area() {
    const auto& m = platform::display::metrics();
    double w = settings::number("design_game_width", 360);
    double h = settings::number("design_game_height", 570);
    double content_w = 320, content_h = 480;
    if (m.landscape()) {
        std::swap(w, h);
        std::swap(content_w, content_h);
    }
    // The surplus is split evenly between opposite sides: 360 x 570 around 320 x 480 gives x from
    // -20 to 340 and y from -45 to 525.
    double x0 = -(w - content_w) / 2, y0 = -(h - content_h) / 2;
    return {x0, y0, w + x0, h + y0};
}

std::vector<platform::RectPtr> load() {
    platform::composer::root();  // the bars lie above the scenes
    DesignArea d = design_area();
    platform::display::clamp_origin(d.x0, d.y0);
    const auto& m = platform::display::metrics();
    double w = d.x1 - d.x0, h = d.y1 - d.y0;
    double vw = m.viewableContentWidth, vh = m.viewableContentHeight;
    std::vector<platform::RectPtr> bars;
    if (vw > w) {
        // A visible width of 400 against a design width of 360 gives bars 20 wide, at x -40 to -20
        // and 340 to 360.
        double bw = (vw - w) / 2, top = m.contentCenterY - vh / 2;
        bars.push_back(bar(d.x0 - bw, top, bw, vh));
        bars.push_back(bar(d.x1, top, bw, vh));
    }
    if (vh > h) {
        double bh = (vh - h) / 2, left = m.contentCenterX - vw / 2;
        bars.push_back(bar(left, d.y1, vw, bh));
        bars.push_back(bar(left, d.y0 - bh, vw, bh));
    }
    return bars;
}

}  // namespace lib_overlay
