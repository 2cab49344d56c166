// Push buttons: a normal and a pressed image of one explicit size, a release action, enabled or disabled.
// The button is a group of two ordinary images of its files, so whatever finds images on screen (a script's
// `tap_image`) finds the button. A button lives as long as the display holds it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display.hpp"

namespace platform::widget {

class PushButton;

struct ButtonOptions {
    std::string defaultFile;  // the normal image
    std::string overFile;     // the pressed image; empty: the normal image stays while pressed
    double width = 0, height = 0;
    Dir dir = Dir::Resource;
    // Runs when a touch that began on the enabled button ends inside it.
    std::function<void(PushButton&)> onRelease;
    bool isEnabled = true;
};

// The images are centred on the button; the group anchors its children, so anchors place its box (anchor
// 1, 0 puts the top-right corner at x, y).
class PushButton : public Group {
  public:
    ImagePtr normal, pressed;  // pressed is null without an over file
    // A disabled button takes no touch (touches go to what lies below) and shows its normal image.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isPressed() const { return focused_; }

  private:
    friend std::shared_ptr<PushButton> newButton(const GroupPtr& parent, const ButtonOptions& options);
    bool touch(const TouchEvent& event);
    void show_pressed(bool pressed);
    std::function<void(PushButton&)> on_release_;
    bool enabled_ = true;
    bool focused_ = false;  // a touch that began on the button is down
};
using PushButtonPtr = std::shared_ptr<PushButton>;

// Makes the button in `parent` (the stage when null), on top.
PushButtonPtr newButton(const GroupPtr& parent, const ButtonOptions& options);

}  // namespace platform::widget
