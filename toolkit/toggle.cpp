/*
 * Builds a toggle from two pieces, each an image or a text, and flips it when a touch begins.
 * `new_` creates the pieces, attaches touch listeners and applies the starting state last.
 * Listeners and outside callers both change it through `setState`, which keeps exactly one piece
 * visible. If either piece is text, touches are taken by a hit area covering both instead of by
 * the pieces.
 */
#include "toolkit/toggle.hpp"

#include <stdexcept>

namespace toggle {

namespace {

bool on_from(const platform::Json& state) {
    // Null counts as on, so a toggle made without a state starts on.
    return !(state == false || state == "false");
}

bool uses_text(const std::optional<double>& w, const std::optional<double>& h,
               const std::optional<std::string>& t) {
    // A full image size wins over text; with only one dimension given, the text is still used.
    return !(w && h) && t.has_value();
}

platform::ObjectPtr image_piece(const TogglePtr& t, const std::string& file, std::optional<double> w,
                                std::optional<double> h) {
    if (w && h) return platform::display::newImageRect(t, file, *w, *h);
    return platform::display::newImage(t, file);
}

platform::ObjectPtr text_piece(const TogglePtr& t, const Params& p, const std::string& text,
                               platform::Color c) {
    platform::display::TextOptions o;
    o.text = text;
    o.font = p.font;
    o.fontSize = p.textSize;
    auto piece = platform::display::newText(t, o);
    piece->fill = c;
    return piece;
}

// Two transparent rectangles around the text pieces, the pair moved down by a fifth of its height.
void add_hit_area(const TogglePtr& t) {
    t->hitArea = platform::display::newGroup(t);
    for (auto& piece : {t->onPiece, t->offPiece}) {
        auto r = platform::display::newRect(t->hitArea, piece->x, piece->y, piece->width() * 1.25,
                                            piece->height() * 0.6);
        r->alpha = 0;
        // The rectangles are drawn fully transparent, so they must be marked to receive touches
        // all the same.
        r->isHitTestable = true;
    }
    t->hitArea->y += t->hitArea->height() * 0.2;
}

void listen(const TogglePtr& t, platform::DisplayObject& target) {
    // The toggle owns the pieces that hold this listener; a strong pointer here would form a cycle
    // and keep it alive for good.
    std::weak_ptr<Toggle> weak = t;
    target.addTouchListener([weak](const platform::TouchEvent& ev) {
        auto toggle = weak.lock();
        if (!toggle || ev.phase != "began") return false;
        // The two rectangles of a text toggle's hit area overlap: one touch flips it once.
        if (toggle->last_touch == std::pair{ev.id, ev.time}) return false;
        toggle->last_touch = {ev.id, ev.time};
        toggle->setState(!toggle->state, false);
        // Runs after the flip, so the callback reads the new state; `setState` was told not to
        // notify, which avoids a second call.
        if (toggle->callback) toggle->callback(*toggle);
        return false;
    });
}

}  // namespace

void Toggle::setState(const platform::Json& s, bool notify) {
    state = on_from(s);
    onPiece->isVisible = state;
    offPiece->isVisible = !state;
    if (notify && callback) callback(*this);
}

TogglePtr new_(const std::optional<Params>& params, const platform::GroupPtr& parent) {
    if (!params) throw std::invalid_argument("You must supply parameters to make a new Toggle");
    const Params& p = *params;
    auto t = std::make_shared<Toggle>();
    (parent ? parent : platform::display::stage())->insert(t);
    bool on_text = uses_text(p.onWidth, p.onHeight, p.onText);
    bool off_text = uses_text(p.offWidth, p.offHeight, p.offText);
    t->onPiece =
        on_text ? text_piece(t, p, *p.onText, p.textColorOn) : image_piece(t, p.on, p.onWidth, p.onHeight);
    t->offPiece = off_text ? text_piece(t, p, *p.offText, p.textColorOff.value_or(p.textColorOn))
                           : image_piece(t, p.off, p.offWidth, p.offHeight);
    for (auto& piece : {t->onPiece, t->offPiece}) {
        piece->anchorX = p.anchorX;
        piece->anchorY = p.anchorY;
    }
    t->callback = p.callback;
    // One text piece is enough to give both pieces a rectangle, so the touch area works in either
    // state.
    if (on_text || off_text) {
        add_hit_area(t);
        for (auto& r : t->hitArea->children()) listen(t, *r);
    } else {
        listen(t, *t->onPiece);
        listen(t, *t->offPiece);
    }
    // Sets the first visibility without notifying, so creation does not trigger the callback
    // already stored.
    t->setState(p.state, false);
    return t;
}

}  // namespace toggle
