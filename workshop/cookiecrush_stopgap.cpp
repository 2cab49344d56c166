#include "workshop/cookiecrush_stopgap.hpp"

#include "lib_ads/lib_ads.hpp"
#include "platform/composer.hpp"

namespace cookiecrush_stopgap {

namespace {

namespace composer = platform::composer;

class Overlay : public composer::Scene {
  public:
    Overlay() {
        onBackButtonPressed = [] { composer::hideOverlay("crossFade", 200); };
    }
    void create(const composer::SceneEvent&) override {
        const auto& m = platform::display::metrics();
        auto bg = platform::display::newImageRect(view, "cookiecrush_bg.png", 360, 570);
        bg->x = m.contentCenterX;
        bg->y = m.contentCenterY;
        // The game's background swallows every touch, so nothing of the workshop reacts under it.
        bg->addTouchListener([](const platform::TouchEvent&) { return true; });
    }
    // The overlay exists only while it is shown.
    void hide(const composer::SceneEvent& ev) override {
        if (ev.phase == "did") composer::removeScene("cookiecrush_scene");
    }
    void destroy(const composer::SceneEvent&) override { lib_ads::show_interstitial("end_cookiecrush"); }
};

}  // namespace

void register_scene() {
    composer::register_scene("cookiecrush_scene", [] { return std::make_shared<Overlay>(); });
}

}  // namespace cookiecrush_stopgap
