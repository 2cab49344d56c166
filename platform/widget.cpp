/*
 * Builds image buttons and turns touch phases into a press and a release action. newButton puts
 * one shared listener on the group and its images; it leads to touch, which takes the focus on
 * "began", swaps the images while the finger moves and runs the action last.
 */
#include "platform/widget.hpp"

#include "platform/input.hpp"

namespace platform::widget {

void PushButton::show_pressed(bool down) {
    if (!pressed) return;
    normal->isVisible = !down;
    pressed->isVisible = down;
}

void PushButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) show_pressed(false);
}

bool PushButton::touch(const TouchEvent& event) {
    auto self = shared_from_this();  // the release action may remove the button
    if (event.phase == "began") {
        if (!enabled_) return false;
        focused_ = true;
        show_pressed(true);
        input::set_focus(self, event.id);
        return true;
    }
    if (!focused_) return false;
    // False as soon as the button is disabled, so a button switched off under the finger neither
    // shows pressed nor runs its action on release.
    bool inside = enabled_ && contentBounds().contains(event.x, event.y);
    if (event.phase == "moved") {
        show_pressed(inside);
        return true;
    }
    // All phases but "began" and "moved" end the press, yet only "ended" can run the action. State
    // and focus are cleared first, as the action may remove or disable the button.
    focused_ = false;
    show_pressed(false);
    input::set_focus(nullptr, event.id);
    if (event.phase == "ended" && inside && on_release_) on_release_(*this);
    return true;
}

PushButtonPtr newButton(const GroupPtr& parent, const ButtonOptions& options) {
    auto button = std::make_shared<PushButton>();
    button->anchorChildren = true;
    button->enabled_ = options.isEnabled;
    button->on_release_ = options.onRelease;
    (parent ? parent : display::stage())->insert(button);
    button->normal =
        display::newImageRect(button, options.defaultFile, options.dir, options.width, options.height);
    if (!options.overFile.empty()) {
        button->pressed =
            display::newImageRect(button, options.overFile, options.dir, options.width, options.height);
        button->pressed->isVisible = false;
    }
    // Touches land on the images; the group hears the focused phases wherever the finger goes.
    std::weak_ptr<PushButton> weak = button;
    auto listener = [weak](const TouchEvent& event) {
        auto b = weak.lock();
        return b ? b->touch(event) : false;
    };
    button->addTouchListener(listener);
    button->normal->addTouchListener(listener);
    if (button->pressed) button->pressed->addTouchListener(listener);
    return button;
}

}  // namespace platform::widget
