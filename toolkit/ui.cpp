/*
 * Builds buttons and labels as display groups and turns raw touches into press and release
 * callbacks. A touch enters through a listener on the group or one of its images and reaches
 * buttonTouch, which routes it by phase: a began touch takes focus, moves only switch the pressed
 * look, and an end or cancel gives focus back. The isFocus flag ties these together, since later
 * phases are swallowed until a began has set it.
 */
#include "toolkit/ui.hpp"

#include <array>

#include "platform/input.hpp"

namespace ui {

namespace {

using platform::TouchEvent;

constexpr std::array<std::pair<double, double>, 8> kOutlineOffsets = {
    {{1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}}};

void show_pressed(Button& b, bool pressed) {
    // Without a pressed image the normal one must stay visible, so nothing is switched.
    if (!b.pressed) return;
    b.normal->isVisible = !pressed;
    b.pressed->isVisible = pressed;
}

void stop_listening(Button& b) {
    for (auto& [object, id] : b.listeners) object->removeTouchListener(id);
    b.listeners.clear();
}

bool began(Button& b, const TouchEvent& ev) {
    show_pressed(b, true);
    bool answer = true;
    if (b.params.onEvent)
        answer = b.params.onEvent({"press", b.params.id});
    else if (b.params.onPress)
        answer = b.params.onPress(ev);
    // Focus keeps the rest of this touch coming to the button after the finger slides off, which
    // is how finished gets to see a release outside.
    platform::input::set_focus(b.shared_from_this(), ev.id);
    b.isFocus = true;
    return answer;
}

bool finished(Button& b, const TouchEvent& ev, bool inside) {
    if (b.pressed) show_pressed(b, false);
    bool answer = true;
    if (ev.phase == "ended" && inside) {
        if (b.params.onEvent) {
            answer = b.params.onEvent({"release", b.params.id});
        } else if (b.params.onRelease) {
            // Removed before the callback runs, so a further tap cannot release the button a
            // second time.
            if (!b.params.multiClick) stop_listening(b);
            answer = b.params.onRelease(ev);
        }
    }
    platform::input::set_focus(nullptr, ev.id);
    b.isFocus = false;
    return answer;
}

bool buttonTouch(Button& b, const TouchEvent& ev) {
    if (ev.phase == "began") return began(b, ev);
    if (!b.isFocus) return true;
    bool inside = b.contentBounds().contains(ev.x, ev.y);
    if (ev.phase == "moved") {
        show_pressed(b, inside);
        return true;
    }
    if (ev.phase == "ended" || ev.phase == "cancelled") return finished(b, ev, inside);
    return true;
}

platform::TextPtr caption_piece(Button& b, const std::string& text, double x, double y,
                                platform::Color colour) {
    platform::display::TextOptions o;
    o.text = text;
    o.font = b.params.font;
    // Laid out at double size and halved by the scale below: size 20 gives a font of 40 shown at
    // 20.
    o.fontSize = b.params.size * 2;
    auto t = platform::display::newText(std::static_pointer_cast<platform::Group>(b.shared_from_this()), o);
    t->xScale = t->yScale = 0.5;
    t->x = x;
    t->y = y;
    t->fill = colour;
    b.caption.push_back(t);
    return t;
}

// Touches land on the images; the group is the button that hears them.
void listen(const ButtonPtr& b, platform::DisplayObject& object) {
    // The closure is stored on an object the button itself owns; a strong pointer here would form
    // a cycle and keep the button alive.
    std::weak_ptr<Button> weak = b;
    auto id = object.addTouchListener([weak](const TouchEvent& ev) {
        auto button = weak.lock();
        return button ? buttonTouch(*button, ev) : false;
    });
    b->listeners.emplace_back(&object, id);
}

// The anchor is the edge that stays put while the text changes length. With bounds {10, 5, 100,
// 20}, "left" puts x at 10, "right" at 110, and other values centre the text at 60.
void align_label(Label& l) {
    const auto& bounds = *l.params.bounds;
    l.label->anchorY = 0;
    l.label->y = bounds[1];
    if (l.params.align == "left") {
        l.label->anchorX = 0;
        l.label->x = bounds[0];
    } else if (l.params.align == "right") {
        l.label->anchorX = 1;
        l.label->x = bounds[0] + bounds[2];
    } else {
        l.label->anchorX = 0.5;
        l.label->x = bounds[0] + bounds[2] / 2;
    }
}

}  // namespace

void Button::setText(const std::string& text) {
    for (auto& piece : caption) piece->removeSelf();
    caption.clear();
    const platform::Color black{0, 0, 0, 1};
    // Later pieces draw over earlier ones, so the shadow goes first and the coloured text last,
    // with eight black copies between them as the outline.
    caption_piece(*this, text, 3, 2 + params.offset, black);
    if (!params.outline)
        for (auto [dx, dy] : kOutlineOffsets) caption_piece(*this, text, dx, dy + params.offset, black);
    caption_piece(*this, text, 0, params.offset, params.textColor);
}

ButtonPtr newButton(const ButtonParams& params, const platform::GroupPtr& parent) {
    auto b = std::make_shared<Button>();
    b->params = params;
    (parent ? parent : platform::display::stage())->insert(b);
    b->normal = platform::display::newImageRect(b, params.defaultSrc, params.defaultX, params.defaultY);
    listen(b, *b);
    listen(b, *b->normal);
    if (!params.overSrc.empty()) {
        b->pressed = platform::display::newImageRect(b, params.overSrc, params.overX, params.overY);
        b->pressed->isVisible = false;
        listen(b, *b->pressed);
    }
    b->x = params.x;
    b->y = params.y;
    if (params.text) b->setText(*params.text);
    return b;
}

void Label::setText(const std::string& text) {
    if (!label) return;
    label->setText(text);
    align_label(*this);
}

void Label::setTextColor(double r, double g, double b, double a) {
    if (label) label->setFillColor(r, g, b, a);
}

LabelPtr newLabel(const LabelParams& params, const platform::GroupPtr& parent) {
    auto l = std::make_shared<Label>();
    l->params = params;
    (parent ? parent : platform::display::stage())->insert(l);
    // A label without four bounds values stays an empty group with a null text, which setText and
    // setTextColor then skip.
    if (!params.bounds || params.bounds->size() < 4) return l;
    platform::display::TextOptions o;
    o.text = params.text;
    o.font = params.font;
    o.fontSize = params.size;
    l->label = platform::display::newText(l, o);
    l->label->fill = params.textColor;
    align_label(*l);
    return l;
}

}  // namespace ui
