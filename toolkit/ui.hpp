// The image button (a normal and a pressed image, touch focus, release inside) and the bounded text label.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace ui {

struct ButtonEvent {
    std::string phase;  // "press" or "release"
    std::optional<std::string> id;
};

struct ButtonParams {
    std::string defaultSrc;
    double defaultX = 0, defaultY = 0;
    std::string overSrc;  // empty: no pressed look
    double overX = 0, overY = 0;
    std::function<bool(const platform::TouchEvent&)> onRelease, onPress;
    std::function<bool(const ButtonEvent&)> onEvent;  // replaces the two above when given
    bool multiClick = false;                          // false: the button serves once
    std::optional<std::string> id;
    double x = 0, y = 0;
    std::optional<std::string> text;
    double size = 20;
    std::string font = platform::kSystemFontBold;
    platform::Color textColor{1, 1, 1, 1};
    double offset = 0;
    bool outline = false;  // true switches the black outline off
};

class Button : public platform::Group {
  public:
    platform::ImagePtr normal, pressed;
    bool isFocus = false;
    // The caption pieces, bottom to top: shadow, outline1..8, text.
    std::vector<platform::TextPtr> caption;
    void setText(const std::string& text);

    ButtonParams params;
    std::vector<std::pair<platform::DisplayObject*, platform::ListenerId>> listeners;
};
using ButtonPtr = std::shared_ptr<Button>;

ButtonPtr newButton(const ButtonParams& params, const platform::GroupPtr& parent = nullptr);

struct LabelParams {
    std::optional<std::vector<double>> bounds;  // left, top, width, height
    std::string text;
    double size = 20;
    std::string font = platform::kSystemFontBold;
    platform::Color textColor{1, 1, 1, 1};
    std::string align = "center";
};

class Label : public platform::Group {
  public:
    platform::TextPtr label;
    LabelParams params;
    void setText(const std::string& text);
    void setTextColor(double r, double g, double b, double a = 1);
};
using LabelPtr = std::shared_ptr<Label>;

LabelPtr newLabel(const LabelParams& params, const platform::GroupPtr& parent = nullptr);

}  // namespace ui
