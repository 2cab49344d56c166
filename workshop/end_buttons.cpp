/*
 * Builds the last step's buttons and runs what they start. `create` makes them hidden and
 * `show_end_buttons` reveals them. The puzzle and home actions share the visit's `puzzle_open`
 * flag, so neither starts while a puzzle is on. Leaving for the menu and opening the overlay go
 * through the composer.
 */
#include "workshop/end_buttons.hpp"

#include <functional>

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads.hpp"
#include "minigames/puzzle.hpp"
#include "platform/composer.hpp"
#include "toolkit/ui.hpp"
#include "workshop/game.hpp"

namespace end_buttons {

namespace {

namespace display = platform::display;

// Uses the current visit without a check, so it may be called only while there is one, as `create`
// does.
ui::ButtonPtr end_button(const std::string& name, double w, double h, double x, double y,
                         std::function<void()> action) {
    ui::ButtonParams p;
    p.defaultSrc = "button_" + name + "_11.png";
    p.overSrc = "button_" + name + "_12.png";
    p.defaultX = p.overX = w;
    p.defaultY = p.overY = h;
    p.x = x;
    p.y = y;
    p.multiClick = true;
    p.onRelease = [action](const platform::TouchEvent&) {
        action();
        return true;
    };
    auto b = ui::newButton(p, game::workshop()->layers.interface_group);
    b->isVisible = false;
    return b;
}

void go_home() {
    auto w = game::workshop();
    if (!w || w->puzzle_open) return;
    playSound("button");
    if (!settings::is_true("dff_interstitials")) lib_ads::show_interstitial("home_button");
    platform::composer::gotoScene("menu");
}

platform::GroupPtr workshop_view() {
    auto scene = platform::composer::getScene("game");
    return scene ? scene->view : nullptr;
}

}  // namespace

void create() {
    auto w = game::workshop();
    if (!w || w->end_buttons.created) return;
    Buttons& b = w->end_buttons;
    b.created = true;
    const auto& m = display::metrics();
    // On Windows the puzzle pointer stays null, and `show_end_buttons` skips it.
    if (settings::text("targetPlatform") != "windows")
        b.puzzle = end_button("minigame", 55, 50, 0.11 * m.contentWidth, utils::calcY(45), start_puzzle);
    // The shares 0.11 and 0.89 mirror each other: 39.6 and 320.4 on a content width of 360.
    b.home = end_button("home", 55, 50, 0.89 * m.contentWidth, utils::calcY(45), go_home);
    b.cookiecrush =
        end_button("cookiecrush", 47, 47, m.contentCenterX + 125, utils::calcYBottom(445), open_cookiecrush);
}

void show_end_buttons(bool visible) {
    auto w = game::workshop();
    if (!w) return;
    if (w->step == game::kHighestStep && w->button_back) w->button_back->isVisible = visible;
    Buttons& b = w->end_buttons;
    for (auto* button : {&b.puzzle, &b.home, &b.cookiecrush})
        if (*button) (*button)->isVisible = visible;
}

void start_puzzle() {
    auto w = game::workshop();
    auto view = workshop_view();
    if (!w || !view || w->puzzle_open) return;
    playSound("button");
    w->puzzle_open = true;
    // The order decides what the puzzle shows: the buttons are hidden only while the picture is
    // taken, and the logo exists only for it.
    show_end_buttons(false);
    const auto& m = display::metrics();
    auto logo = display::newImageRect(w->layers.interface_group, "logo_small.png", 100, 95);
    logo->anchorX = logo->anchorY = 0;
    logo->x = m.screenOriginX;
    logo->y = m.screenOriginY;
    puzzle::takeSnapshot(view);
    show_end_buttons(true);
    logo->removeSelf();
    // The puzzle may outlast the visit: the flag is cleared only if the visit still exists, while
    // the ad is offered either way.
    std::weak_ptr<game::Workshop> visit = w;
    puzzle::startGame(2, 3, 1, view, [visit] {
        if (auto v = visit.lock()) v->puzzle_open = false;
        lib_ads::show_interstitial("minigame_puzzle");
    });
}

void open_cookiecrush() {
    playSound("button");
    platform::composer::Options o;
    o.effect = "crossFade";
    o.time = 200;
    o.isModal = true;
    platform::composer::showOverlay("cookiecrush_scene", o);
}

}  // namespace end_buttons
