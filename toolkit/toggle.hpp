// The two-state control: an "on" piece and an "off" piece, one visible; a touch flips it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/display.hpp"

namespace toggle {

struct Params {
    std::string on, off;  // image files
    std::optional<double> onWidth, onHeight, offWidth, offHeight;
    std::optional<std::string> onText, offText;
    std::string font = platform::kSystemFont;
    double textSize = 14;
    platform::Color textColorOn{1, 1, 1, 1};
    std::optional<platform::Color> textColorOff;  // the on colour when unset
    double anchorX = 0.5, anchorY = 0.5;          // the reference point of both pieces
    platform::Json state = nullptr;               // false or "false" is off; anything else on
    std::function<void(class Toggle&)> callback;
};

class Toggle : public platform::Group {
  public:
    bool state = true;
    platform::ObjectPtr onPiece, offPiece;
    platform::GroupPtr hitArea;  // text pieces only
    std::function<void(Toggle&)> callback;
    std::pair<int, double> last_touch{-1, -1};
    void setState(const platform::Json& state, bool notify = false);
};
using TogglePtr = std::shared_ptr<Toggle>;

// Raises "You must supply parameters to make a new Toggle" without parameters.
TogglePtr new_(const std::optional<Params>& params, const platform::GroupPtr& parent = nullptr);

}  // namespace toggle
