/*
 * Runs the match-3 game inside a composer overlay and lays a pause button and a pause window over
 * it. Creating the scene starts the game in the scene's view and hands it a callback; pressing the
 * pause button tells the game to pause, and the game answers through that callback, which builds
 * the window. The window is a group made anew for each pause and dropped on resume, exit, back or
 * the scene's end. Ending the scene closes the game first and then asks for the interstitial.
 */
#include "minigames/cookiecrush_scene.hpp"

#include <string>

#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads.hpp"
#include "minigames/cookiecrush.hpp"
#include "minigames/lib_coins.hpp"
#include "platform/composer.hpp"
#include "platform/widget.hpp"

namespace cookiecrush_scene {

namespace {

namespace composer = platform::composer;
namespace display = platform::display;
namespace widget = platform::widget;
using platform::GroupPtr;

widget::PushButtonPtr push_button(const GroupPtr& parent, const std::string& name, double w, double h,
                                  std::function<void()> action) {
    widget::ButtonOptions o;
    o.defaultFile = name + "_11.png";
    o.overFile = name + "_12.png";
    o.width = w;
    o.height = h;
    o.onRelease = [action](widget::PushButton&) { action(); };
    return widget::newButton(parent, o);
}

// One row of the pause window: the label right-aligned against the centre line, the value 7 units right
// of it and the icon 5 units right of the value.
void window_row(const GroupPtr& window, double cx, double y, const std::string& label, int value,
                const std::string& icon, double icon_w) {
    auto l = display::newBitmapText(window, label, "fredoka", 18);
    l->anchorX = 1;
    l->x = cx;
    l->y = y;
    auto v = display::newBitmapText(window, std::to_string(value), "fredoka", 18);
    v->anchorX = 0;
    v->x = cx + 7;
    v->y = y;
    auto i = display::newImageRect(window, icon, icon_w, 24);
    i->anchorX = 0;
    i->anchorY = 0;
    // The offset uses the measured width of the finished number, so the value has to be made and
    // placed before its icon.
    i->x = v->x + v->width() + 5;
    i->y = y - v->height() / 2 - 2;
}

class Scene : public composer::Scene {
  public:
    Scene() {
        // Back closes the overlay whether or not the pause window is up, so the window is taken
        // down first.
        onBackButtonPressed = [this] {
            hide_pause_window();
            composer::hideOverlay("crossFade", 200);
        };
    }

    void create(const composer::SceneEvent&) override {
        cookiecrush::InitOptions o;
        o.group = view;
        o.autostart = true;
        o.pause_callback = [this] { show_pause_window(); };
        cookiecrush::init(o);
        // Made after the game's init for two reasons: it is added to the same view later and so
        // lies above the game's layers, and get_statusbar_y gives 0 while there is no status bar.
        pause_button_ = push_button(view, "cookiecrush_pause_button", 45, 42, [this] {
            playSound("button");
            // Stays off while the window is up, so a second press cannot pause again; resume()
            // turns it back on.
            pause_button_->setEnabled(false);
            // This call saves the high score and comes back through pause_callback to
            // show_pause_window, which then reads that score from the file.
            cookiecrush::pause_game(true);
        });
        pause_button_->anchorX = 1;
        pause_button_->anchorY = 0;
        pause_button_->x = 311;
        pause_button_->y = cookiecrush::get_statusbar_y();
    }

    void show(const composer::SceneEvent& ev) override {
        if (ev.phase == "did") utils::logScreen("minigame");
    }

    void destroy(const composer::SceneEvent&) override {
        hide_pause_window();
        if (pause_button_) pause_button_->removeSelf();
        pause_button_.reset();
        cookiecrush::destroy();
        lib_ads::show_interstitial("end_cookiecrush");
    }

  private:
    widget::PushButtonPtr pause_button_;
    GroupPtr window_;

    void show_pause_window() {
        hide_pause_window();
        const auto& m = display::metrics();
        window_ = display::newGroup(view);
        auto dim = display::newRect(window_, m.contentCenterX, m.contentCenterY, m.viewableContentWidth,
                                    m.viewableContentHeight);
        dim->setFillColor(0, 0, 0, 0.5);
        // Returning true keeps touches on the dimmed area from going on to the game underneath.
        dim->addTouchListener([](const platform::TouchEvent&) { return true; });
        const double cx = m.contentCenterX, cy = m.contentCenterY;
        // Half of the 205 x 230 window picture on each side of the centre; the close button, title
        // and rows are measured from these edges.
        const double top = cy - 115, bottom = cy + 115, right = cx + 102.5;
        display::newImageRect(window_, "pelmo_window_1.png", 205, 230)->y = cy;
        // Children count from 1, so this is the picture added on the line before; nothing may be
        // inserted between the two lines.
        window_->child(window_->numChildren())->x = cx;
        auto close = push_button(window_, "menu_close_blue", 43, 43, [this] { resume(); });
        close->x = right - 2 - 21.5;
        close->y = top + 2 + 21.5;
        auto title = display::newImageRect(window_, "pelmo_icon-pause.png", 48, 45);
        title->x = cx;
        title->y = top + 30 + 22.5;
        // Title margin 30, title height 45, then 28 down to the first row's centre. With cy = 240,
        // top is 125 and the rows sit at 228, 255 and 282.
        const double first = top + 30 + 45 + 28;
        window_row(window_, cx, first, "Score:", cookiecrush::status().score, "cookiecrush_icon_score_t.png",
                   24);
        window_row(window_, cx, first + 27, "High score:", cookiecrush::read_high_score(),
                   "cookiecrush_icon_hi-score_t.png", 26);
        // Read from the wallet's file rather than from the balance in memory; a table that does
        // not load shows as 0.
        const auto wallet = utils::loadTable(lib_coins::file_name());
        window_row(window_, cx, first + 54, "Coins:", wallet ? lib_coins::balance_of(*wallet) : 0,
                   "dovanel_coin_1_t.png", 23);
        auto exit = push_button(window_, "pelmo_button-exit", 70, 83, [this] {
            playSound("button");
            hide_pause_window();
            composer::hideOverlay("crossFade", 200);
        });
        // The centres are 30 units left and right of cx, so the two 70-wide buttons overlap by 10;
        // both straddle the window's lower edge.
        exit->x = cx + 5 - 35;
        exit->y = bottom;
        auto play = push_button(window_, "pelmo_button-play", 70, 83, [this] { resume(); });
        play->x = cx - 5 + 35;
        play->y = bottom;
    }

    void resume() {
        playSound("button");
        hide_pause_window();
        cookiecrush::pause_game(false);
        if (pause_button_) pause_button_->setEnabled(true);
    }

    void hide_pause_window() {
        if (window_) window_->removeSelf();
        window_.reset();
    }
};

}  // namespace

void register_scene() {
    composer::register_scene("cookiecrush_scene", [] { return std::make_shared<Scene>(); });
}

}  // namespace cookiecrush_scene
