/*
 * Keeps the tree of display objects under one stage, with the geometry, touch delivery, sprite
 * timing, file loading and screen metrics it needs. The new... functions build an object, set it
 * up and insert it into the given group or the stage. Positions go from an object's local box
 * through its matrix and those of its ancestors to content coordinates, and hit tests go the other
 * way. Removal unlinks an object, marks it and its descendants and tells the remove hooks. The
 * stage, metrics, hooks and sprite list live in one shared state, and update has to run regularly
 * for sprites to move on.
 */
#include "platform/display.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/internal/render.hpp"

namespace platform {

// ---- matrices ---------------------------------------------------------------------------------------------

Matrix Matrix::operator*(const Matrix& o) const {
    // The product applies o first and this matrix second, so a parent's matrix stands on the left
    // of its child's. (a, b) is where the x unit vector lands and (c, d) where the y one does.
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

void Matrix::apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
}

Matrix Matrix::inverse() const {
    double det = a * d - b * c;
    // An object scaled to zero has no inverse. The all-zero matrix sends each point to (0, 0) and
    // avoids a division by zero.
    if (std::abs(det) < 1e-12) return {0, 0, 0, 0, 0, 0};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The last two values are the old translation sent through the inverted 2 by 2 part and
    // negated, so applying the matrix and then its inverse gives the point back.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Blend blend_from_name(const std::string& name) {
    if (name == "add") return Blend::Add;
    if (name == "multiply") return Blend::Multiply;
    if (name == "screen") return Blend::Screen;
    if (name == "erase" || name == "dstOut") return Blend::Erase;
    // An unknown name is not an error; it draws as Normal.
    return Blend::Normal;
}

namespace display {

// Each entry holds name, fallback, minimum and maximum. An unknown effect gives nothing, which
// effect_value turns into 0.
std::optional<std::vector<EffectParameter>> effect_parameters(const std::string& effect) {
    if (effect == "filter.blurGaussian")
        return std::vector<EffectParameter>{{"horizontal.blurSize", 8, 0, 256},
                                            {"vertical.blurSize", 8, 0, 256}};
    return std::nullopt;
}

double effect_value(const DisplayObject& object, const std::string& parameter) {
    auto parameters = effect_parameters(object.effect);
    if (!parameters) return 0;
    for (const EffectParameter& p : *parameters) {
        if (p.name != parameter) continue;
        auto given = object.effect_params.find(parameter);
        // A missing, infinite or NaN value takes the fallback; the test must come before the
        // clamp, which would let NaN through. A blur size of 300 is cut to 256.
        if (given == object.effect_params.end() || !std::isfinite(given->second)) return p.fallback;
        return std::clamp(given->second, p.min, p.max);
    }
    return 0;
}

}  // namespace display

namespace {

Bounds box_of(const std::vector<std::pair<double, double>>& pts) {
    // The box starts inside out, so the first point sets all four sides.
    Bounds b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
             std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (auto& [px, py] : pts) {
        b.xMin = std::min(b.xMin, px);
        b.yMin = std::min(b.yMin, py);
        b.xMax = std::max(b.xMax, px);
        b.yMax = std::max(b.yMax, py);
    }
    // Without points the extremes above would remain and spoil later sums, so an empty list gives
    // the default box.
    if (pts.empty()) b = {};
    return b;
}

// Moves all four corners and takes the upright box around them, since a rotation can make any
// corner the outermost. A 10 by 10 box turned by 45 degrees comes out about 14.14 wide and high.
Bounds transform_box(const Matrix& m, const Bounds& box) {
    std::vector<std::pair<double, double>> corners;
    for (double px : {box.xMin, box.xMax})
        for (double py : {box.yMin, box.yMax}) {
            double ox, oy;
            m.apply(px, py, ox, oy);
            corners.emplace_back(ox, oy);
        }
    return box_of(corners);
}

struct DisplayState {
    GroupPtr stage;
    display::Metrics metrics;
    Color background{0, 0, 0, 1};
    bool status_bar_hidden = false;
    std::vector<std::function<void(DisplayObject*)>> remove_hooks;
    // Weak, so the list does not keep a sprite alive; update drops the dead entries.
    std::vector<std::weak_ptr<Sprite>> sprites;  // only sprites need per-frame work
};

// Built on first use, so code that runs during static initialisation can already call the display.
DisplayState& state() {
    static DisplayState s;
    return s;
}

}  // namespace

// ---- display objects -------------------------------------------------------------------------------------

std::optional<double> DisplayObject::get(const std::string& p) const {
    // Width and height go through their methods, as a group computes them from its children. The
    // mask names exist only while a mask is set; without one they give nothing, like an unknown
    // name.
    if (p == "x") return x;
    if (p == "y") return y;
    if (p == "xScale") return xScale;
    if (p == "yScale") return yScale;
    if (p == "rotation") return rotation;
    if (p == "alpha") return alpha;
    if (p == "width") return width();
    if (p == "height") return height();
    if (p == "anchorX") return anchorX;
    if (p == "anchorY") return anchorY;
    if (mask) {
        if (p == "maskX") return mask->maskX;
        if (p == "maskY") return mask->maskY;
        if (p == "maskScaleX") return mask->maskScaleX;
        if (p == "maskScaleY") return mask->maskScaleY;
        if (p == "maskRotation") return mask->maskRotation;
    }
    return std::nullopt;
}

// Returns false when the name is unknown, or is a mask name and no mask is set; nothing changes
// then. Only alpha is limited here: 1.5 is stored as 1.
bool DisplayObject::set(const std::string& p, double v) {
    if (p == "x")
        x = v;
    else if (p == "y")
        y = v;
    else if (p == "xScale")
        xScale = v;
    else if (p == "yScale")
        yScale = v;
    else if (p == "rotation")
        rotation = v;
    else if (p == "alpha")
        alpha = std::clamp(v, 0.0, 1.0);
    else if (p == "width")
        set_width(v);
    else if (p == "height")
        set_height(v);
    else if (p == "anchorX")
        anchorX = v;
    else if (p == "anchorY")
        anchorY = v;
    else if (mask && p == "maskX")
        mask->maskX = v;
    else if (mask && p == "maskY")
        mask->maskY = v;
    else if (mask && p == "maskScaleX")
        mask->maskScaleX = v;
    else if (mask && p == "maskScaleY")
        mask->maskScaleY = v;
    else if (mask && p == "maskRotation")
        mask->maskRotation = v;
    else
        return false;
    return true;
}

// Replaces the mask only once the new image has loaded; on failure the old mask stays as it was.
bool DisplayObject::setMask(const std::string& file, Dir dir) {
    auto [path, scale] = display::choose_variant(file, dir);
    render::ImageInfo info = path.empty() ? render::ImageInfo{} : render::image_info(path);
    if (!info.ok) {
        log("WARNING: could not load the mask \"" + file + "\"");
        return false;
    }
    // A fresh Mask, so the offset, scale and rotation of an earlier mask are not carried over.
    Mask m;
    m.path = path;
    m.pixels = std::move(info.hold);
    // Pixels become content units: a 128 pixel wide "-hd" file has scale 2 and makes a mask 64
    // wide, the same as its plain 64 pixel file.
    m.width = info.width / scale;
    m.height = info.height / scale;
    mask = m;
    return true;
}

Bounds DisplayObject::local_box() const {
    double w = width(), h = height();
    // Puts the anchor point at local (0, 0): a width of 100 with anchorX 0.5 runs from -50 to 50,
    // and with anchorX 0 from 0 to 100.
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

Matrix DisplayObject::local_matrix() const {
    double rad = rotation * M_PI / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    // Scales first, then rotates, then moves to x and y. As the anchor sits at the local origin,
    // scaling and rotation turn about the anchor.
    return {cs * xScale, sn * xScale, -sn * yScale, cs * yScale, x, y};
}

// Climbs from the object to the root, putting each ancestor's matrix on the left. The loop starts
// at the parent, so the object's own anchorChildren shift is not included; Group::local_box holds
// that one.
Matrix DisplayObject::content_matrix() const {
    Matrix m = local_matrix();
    for (const DisplayObject* p = parent_; p; p = p->parent_) {
        Matrix pm = p->local_matrix();
        // A group with anchored children pivots about its children's box.
        if (auto g = dynamic_cast<const Group*>(p); g && g->anchorChildren) {
            Bounds cb = g->children_bounds();
            double ox = cb.xMin + g->anchorX * (cb.xMax - cb.xMin),
                   oy = cb.yMin + g->anchorY * (cb.yMax - cb.yMin);
            // On the right of the group's matrix, so children are shifted before the group scales
            // or rotates them. Children spanning 0 to 100 with anchorX 0.5 are moved by -50.
            pm = pm * Matrix{1, 0, 0, 1, -ox, -oy};
        }
        m = pm * m;
    }
    return m;
}

Bounds DisplayObject::contentBounds() const {
    return transform_box(content_matrix(), local_box());
}

void DisplayObject::localToContent(double lx, double ly, double& cx, double& cy) const {
    content_matrix().apply(lx, ly, cx, cy);
}

void DisplayObject::contentToLocal(double cx, double cy, double& lx, double& ly) const {
    content_matrix().inverse().apply(cx, cy, lx, ly);
}

// Brings the point into local coordinates, so a rotated or scaled object is tested against its own
// box and not against the larger upright box of contentBounds.
bool DisplayObject::hit(double cx, double cy) const {
    double lx, ly;
    contentToLocal(cx, cy, lx, ly);
    return local_box().contains(lx, ly);
}

bool Circle::hit(double cx, double cy) const {
    double lx, ly;
    contentToLocal(cx, cy, lx, ly);
    Bounds b = local_box();
    // The centre comes from the box, so it follows the anchor. The distance is measured in local
    // units, where the radius needs no scaling.
    double mx = (b.xMin + b.xMax) / 2, my = (b.yMin + b.yMax) / 2;
    return std::hypot(lx - mx, ly - my) <= radius;
}

// One hidden ancestor hides the object, whatever its own flag says.
bool DisplayObject::visible_in_tree() const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (!o->isVisible) return false;
    return true;
}

ListenerId DisplayObject::addTouchListener(TouchListener fn) {
    // The counter is shared by all objects, so an id is not repeated on another object.
    static ListenerId next = 1;
    ListenerId id = next++;
    // The function sits behind a shared pointer, so the copy of the list in deliver_touch keeps it
    // alive when a listener removes itself while running.
    touch_listeners_.emplace_back(id, std::make_shared<TouchListener>(std::move(fn)));
    return id;
}

void DisplayObject::removeTouchListener(ListenerId id) {
    std::erase_if(touch_listeners_, [id](auto& p) { return p.first == id; });
}

bool DisplayObject::deliver_touch(const TouchEvent& ev) {
    // A copy, so a listener may remove itself (a one-use button) while the touch is delivered.
    auto listeners = touch_listeners_;
    for (auto& [id, fn] : listeners) {
        // A listener may have removed the object; the remaining ones must not hear the touch then.
        if (removed_) break;
        // The copy can still hold a listener that an earlier one has just removed, so the live
        // list decides.
        bool still = std::any_of(touch_listeners_.begin(), touch_listeners_.end(),
                                 [id = id](auto& p) { return p.first == id; });
        if (!still) continue;
        bool handled = false;
        // If the listener throws and an error listener deals with it, handled stays false and the
        // next listener is tried.
        guarded("touch", [&, &fn = fn] { handled = (*fn)(ev); });
        if (handled) return true;
    }
    return false;
}

// Sets the flag before the hooks run, so they see the object as removed. It does not unlink the
// object from its parent; removeSelf does that for the top of a removed tree.
void DisplayObject::mark_removed() {
    removed_ = true;
    touch_listeners_.clear();
    display::notify_removed(this);
}

void DisplayObject::removeSelf() {
    if (parent_) {
        parent_->detach(this);
    }
    // An object marked earlier along with its group is only detached here, so its hooks do not run
    // twice.
    if (!removed_) mark_removed();
}

void DisplayObject::restack(bool front) {
    if (!parent_) return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [this](auto& c) { return c.get() == this; });
    if (it == kids.end()) return;
    // Erasing the entry may drop the last reference to this object, so one is held until it is
    // back in the list. The end of the list is the front.
    ObjectPtr self = *it;
    kids.erase(it);
    kids.insert(front ? kids.end() : kids.begin(), self);
}

void DisplayObject::toFront() {
    restack(true);
}
void DisplayObject::toBack() {
    restack(false);
}

// ---- groups
// ------------------------------------------------------------------------------------------------

Group::~Group() {
    // Children held elsewhere can outlive the group, and their parent pointer must not dangle.
    for (auto& c : children_)
        if (c && c->parent_ == this) c->parent_ = nullptr;
}

void Group::insert(const ObjectPtr& child) {
    insert(numChildren() + 1, child);
}

void Group::insert(int position, const ObjectPtr& child) {
    // Null, the group itself and removed objects are ignored without a message, so a removed
    // object cannot come back into the tree.
    if (!child || child.get() == this || child->removed_) return;
    ObjectPtr keep = child;  // the old parent may hold the only reference
    if (child->parent_) child->parent_->detach(child.get());
    // Clamped after the detach, because moving a child within its own group shortens the list.
    // Appending one of 3 children asks for position 4, but with 2 left it goes to 3.
    position = std::clamp(position, 1, numChildren() + 1);
    children_.insert(children_.begin() + (position - 1), keep);
    keep->parent_ = this;
}

// Unlinks without marking as removed, so the child keeps its listeners and can be inserted again.
void Group::detach(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    ObjectPtr keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
}

// A child of another group is left alone.
void Group::remove(const ObjectPtr& child) {
    if (child && child->parent_ == this) child->removeSelf();
}

void Group::remove(int position) {
    // The local pointer keeps the child alive through removeSelf, after the group has let go of
    // its own reference.
    if (auto c = child(position)) c->removeSelf();
}

// Positions count from 1. One out of range gives null, matching the 0 that index_of returns for an
// object that is not a child.
ObjectPtr Group::child(int position) const {
    if (position < 1 || position > numChildren()) return nullptr;
    return children_[position - 1];
}

int Group::index_of(const DisplayObject* c) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == c) return i + 1;
    return 0;
}

// The box around the visible children in the group's own coordinates, before its scale and
// rotation. It is computed afresh on each call and descends into child groups through their
// local_box.
Bounds Group::children_bounds() const {
    std::vector<std::pair<double, double>> pts;
    for (auto& c : children_) {
        if (!c->isVisible) continue;
        auto g = dynamic_cast<const Group*>(c.get());
        // An empty group would add a box at its own origin and stretch the result towards it, so
        // it is left out. A container counts even when empty.
        if (g && c->kind != Kind::Container && !g->has_visible_content()) continue;
        Bounds b = c->local_box();
        Bounds t = transform_box(c->local_matrix(), b);
        pts.emplace_back(t.xMin, t.yMin);
        pts.emplace_back(t.xMax, t.yMax);
    }
    return box_of(pts);
}

// Looks down through nested groups: a group holding only empty or hidden groups has no visible
// content.
bool Group::has_visible_content() const {
    for (auto& c : children_) {
        if (!c->isVisible) continue;
        auto g = dynamic_cast<const Group*>(c.get());
        if (!g || c->kind == Kind::Container || g->has_visible_content()) return true;
    }
    return false;
}

Bounds Group::local_box() const {
    Bounds b = children_bounds();
    if (anchorChildren) {
        // Shifts the box so that the pivot lands on (0, 0), the same shift content_matrix gives
        // the children. Children from 20 to 120 with anchorX 0.5 have ox = 70, so the box runs
        // from -50 to 50.
        double ox = b.xMin + anchorX * (b.xMax - b.xMin), oy = b.yMin + anchorY * (b.yMax - b.yMin);
        return {b.xMin - ox, b.yMin - oy, b.xMax - ox, b.yMax - oy};
    }
    return b;
}

double Group::width() const {
    Bounds b = children_bounds();
    return b.xMax - b.xMin;
}

double Group::height() const {
    Bounds b = children_bounds();
    return b.yMax - b.yMin;
}

void Group::mark_removed() {
    // A copy, as a remove hook may change the child list during the loop. Children are marked
    // before the group and stay in its list.
    auto kids = children_;
    for (auto& c : kids) {
        if (!c->removed_) c->mark_removed();
    }
    DisplayObject::mark_removed();
}

// Passes over Group's version: the box is laid out from width(), height() and the anchor, without
// the anchorChildren shift.
Bounds Container::local_box() const {
    return DisplayObject::local_box();
}

// The box comes from the points, not from the anchor, and grows by half the stroke on each side:
// points from 0 to 100 with a stroke of 4 give -2 to 102.
Bounds Line::local_box() const {
    Bounds b = box_of(points);
    double half = strokeWidth / 2;
    return {b.xMin - half, b.yMin - half, b.xMax + half, b.yMax + half};
}

// ---- sprites ----------------------------------------------------------------------------------------------

const SpriteSequence* Sprite::current_sequence() const {
    // An unknown name falls back to the first sequence; the result is null only when there are
    // none.
    for (auto& s : sequences)
        if (s.name == current_) return &s;
    return sequences.empty() ? nullptr : &sequences.front();
}

void Sprite::setSequence(const std::string& seq) {
    current_ = seq;
    started_ = now_ms();
    // Makes a paused sprite start from its first frame: set at 1000 and played at 1500, play moves
    // the start to 1000 + 500 = 1500. Whether the sprite is playing does not change.
    paused_at_ = started_;
    if (auto s = current_sequence()) frame = s->frames.empty() ? s->start : s->frames.front();
}

void Sprite::play() {
    if (playing_) return;
    double now = now_ms();
    // Moves the start forward by the length of the pause, so the elapsed time continues where it
    // stopped.
    started_ += now - paused_at_;
    playing_ = true;
}

void Sprite::pause() {
    if (!playing_) return;
    playing_ = false;
    paused_at_ = now_ms();
}

// Works out the frame from the time since the start instead of counting calls, so a late or
// skipped update does not slow the animation.
void Sprite::update(double now) {
    const SpriteSequence* s = current_sequence();
    if (!playing_ || !s) return;
    std::vector<int> frames = s->frames;
    // An explicit frame list wins; otherwise the sequence is count frames in a row from start.
    if (frames.empty())
        for (int i = 0; i < s->count; ++i) frames.push_back(s->start + i);
    if (frames.empty()) return;
    int n = static_cast<int>(frames.size());
    // Adds the way back without either end, so no end frame shows twice in a row: 1 2 3 4 becomes
    // 1 2 3 4 3 2.
    if (s->loopDirection == "bounce" && n > 1)
        for (int i = n - 2; i > 0; --i) frames.push_back(frames[i]);
    int total = static_cast<int>(frames.size());
    // The sequence time covers the forward frames only. With 4 frames in 400 ms each lasts 100 ms,
    // and a bounce round of 6 steps takes 600. The minimum of 1 ms avoids a division by zero.
    double per_frame = std::max(1.0, s->time) / n;
    long step = static_cast<long>((now - started_) / per_frame);
    // With 6 steps and a loopCount of 2 the sprite stops at step 12 and holds the last entry of
    // the list. A loopCount of 0 or less runs without end.
    if (s->loopCount > 0 && step >= static_cast<long>(total) * s->loopCount) {
        frame = frames.back();
        playing_ = false;
        return;
    }
    frame = frames[static_cast<size_t>(step % total)];
}

// ---- text
// ------------------------------------------------------------------------------------------------------

void Text::setText(const std::string& t) {
    text_ = t;
    measure();
}

void Text::measure() {
    auto [w, h] = render::measure_text(font, size, text_, wrapWidth, align);
    // Wrapped text takes the full wrap width, even when its lines are shorter, so its box does not
    // change width with the words. The height is always the measured one.
    w_ = wrapWidth > 0 ? wrapWidth : w;
    h_ = h;
}

// ---- snapshots
// ---------------------------------------------------------------------------------------------

Snapshot::Snapshot(double w, double h) : DisplayObject(Kind::Snapshot), group(std::make_shared<Group>()) {
    w_ = w;
    h_ = h;
}

// The inner group is outside the normal tree, so its objects have to be removed from here.
// Clearing texture_id keeps a second call from releasing the texture again.
void Snapshot::mark_removed() {
    if (group && !group->removed()) group->removeSelf();
    if (texture_id) render::forget_snapshot(texture_id);
    texture_id = 0;
    DisplayObject::mark_removed();
}

// ---- the display's functions ------------------------------------------------------------------------

namespace display {

const Metrics& metrics() {
    return state().metrics;
}

void set_screen(int pixel_w, int pixel_h) {
    Metrics& m = state().metrics;
    // At least one pixel each way, so the scale is never zero and the divisions below hold.
    pixel_w = std::max(1, pixel_w);
    pixel_h = std::max(1, pixel_h);
    m.pixelWidth = pixel_w;
    m.pixelHeight = pixel_h;
    // Letterbox: the whole content area fits; the visible area extends beyond it on the longer side.
    double ppu = std::min(pixel_w / m.contentWidth, pixel_h / m.contentHeight);
    // For example, content of 320 by 480 on 1080 by 1920 pixels gives min(3.375, 4) = 3.375. The
    // visible height is then about 568.9 and realOriginY about -44.4, while realOriginX is 0.
    m.pixelsPerUnit = ppu;
    m.contentScale = 1.0 / ppu;
    m.viewableContentWidth = pixel_w / ppu;
    m.viewableContentHeight = pixel_h / ppu;
    m.realOriginX = -(m.viewableContentWidth - m.contentWidth) / 2;
    m.realOriginY = -(m.viewableContentHeight - m.contentHeight) / 2;
    // Overwrites what clamp_origin did, so the clamp has to be applied again after each change of
    // screen size.
    m.screenOriginX = m.realOriginX;
    m.screenOriginY = m.realOriginY;
}

// Only raises the screen origin: with min_y -30, an origin of -44.4 becomes -30 and one of -10
// stays. The real origin keeps its value.
void clamp_origin(double min_x, double min_y) {
    Metrics& m = state().metrics;
    m.screenOriginX = std::max(m.screenOriginX, min_x);
    m.screenOriginY = std::max(m.screenOriginY, min_y);
}

// Made on first use, and so made anew on the first call after a reset.
GroupPtr stage() {
    if (!state().stage) {
        state().stage = std::make_shared<Group>();
        state().stage->name = "stage";
    }
    return state().stage;
}

void setDefault_background(double r, double g, double b, double a) {
    state().background = {r, g, b, a};
}
Color background() {
    return state().background;
}
void set_status_bar_hidden(bool hidden) {
    state().status_bar_hidden = hidden;
}

// Returns the path and the number of image pixels per content unit. The plain path is not checked
// for existence; the loaders find that out. An empty path means path_for refused the name.
std::pair<std::string, double> choose_variant(const std::string& file, Dir dir) {
    std::string plain = path_for(file, dir);
    if (plain.empty()) return {"", 1};
    if (metrics().pixelsPerUnit >= 1.75) {
        auto dot = file.rfind('.');
        auto slash = file.rfind('/');
        // The dot must belong to the file name, not to a folder: "ui/icon.png" becomes
        // "ui/icon-hd.png", while "v1.2/icon" has no extension and stays plain.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            std::string hd = path_for(file.substr(0, dot) + "-hd" + file.substr(dot), dir);
            std::error_code ec;
            // With an error code the check does not throw; a missing "-hd" file simply leads to
            // the plain one.
            if (std::filesystem::is_regular_file(hd, ec)) return {hd, 2};
        }
    }
    return {plain, 1};
}

namespace {

template <class T>
std::shared_ptr<T> place(const GroupPtr& parent, std::shared_ptr<T> obj) {
    (parent ? parent : stage())->insert(obj);
    return obj;
}

// Always returns an image. When the file does not load it is marked as a placeholder, with the
// requested size or 32 by 32, so callers need no null check.
ImagePtr load_image(const std::string& file, Dir dir, std::optional<std::pair<double, double>> size) {
    auto img = std::make_shared<Image>();
    img->source = file;
    auto [path, scale] = choose_variant(file, dir);
    render::ImageInfo info = path.empty() ? render::ImageInfo{} : render::image_info(path);
    img->path = path;
    img->pixels = std::move(info.hold);
    if (!info.ok) {
        img->placeholder = true;
        log("WARNING: could not load the image \"" + file + "\" from the " + dir_name(dir) + " directory");
    }
    if (size)
        img->set_size(size->first, size->second);
    else if (info.ok)
        img->set_size(info.width / scale, info.height / scale);
    else
        img->set_size(32, 32);
    return img;
}

SheetPtr load_sheet(const std::string& file, Dir dir) {
    auto sheet = std::make_shared<ImageSheet>();
    auto [path, scale] = choose_variant(file, dir);
    render::ImageInfo info = path.empty() ? render::ImageInfo{} : render::image_info(path);
    sheet->path = path;
    sheet->pixels = std::move(info.hold);
    sheet->pixel_scale = scale;
    // A sheet that failed to load is still returned; images and sprites made from it become
    // placeholders.
    sheet->ok = info.ok;
    if (!info.ok) log("WARNING: could not load the image sheet \"" + file + "\"");
    return sheet;
}

}  // namespace

GroupPtr newGroup(const GroupPtr& parent) {
    return place(parent, std::make_shared<Group>());
}

std::shared_ptr<Container> newContainer(const GroupPtr& parent, double w, double h) {
    return place(parent, std::make_shared<Container>(w, h));
}

ImagePtr newImageRect(const GroupPtr& parent, const std::string& file, Dir dir, double w, double h) {
    return place(parent, load_image(file, dir, std::make_pair(w, h)));
}

ImagePtr newImageRect(const GroupPtr& parent, const std::string& file, double w, double h) {
    return newImageRect(parent, file, Dir::Resource, w, h);
}

ImagePtr newImage(const GroupPtr& parent, const std::string& file, Dir dir) {
    return place(parent, load_image(file, dir, std::nullopt));
}

SheetPtr newImageSheet(const std::string& file, Dir dir, std::vector<Frame> frames) {
    SheetPtr sheet = load_sheet(file, dir);
    sheet->frames = std::move(frames);
    return sheet;
}

SheetPtr newImageSheetGrid(const std::string& file, Dir dir, int frame_w, int frame_h, int num_frames) {
    SheetPtr sheet = load_sheet(file, dir);
    // The sheet stays without frames here. The size check also guards the division by frame_w
    // below.
    if (!sheet->ok || frame_w <= 0 || frame_h <= 0) return sheet;
    render::ImageInfo info = render::image_info(sheet->path);
    // Counts in the plain file's units, so a "-hd" sheet gives the same frames: 256 pixels at
    // scale 2 are 128 units, or 4 columns of 32. Frame index 5 is then column 1, row 1, at (32,
    // 32).
    int cols = std::max(1, static_cast<int>(info.width / sheet->pixel_scale) / frame_w);
    for (int i = 0; i < num_frames; ++i)
        sheet->frames.push_back({(i % cols) * frame_w, (i / cols) * frame_h, frame_w, frame_h});
    return sheet;
}

ImagePtr newImageRect(const GroupPtr& parent, const SheetPtr& sheet, int frame, double w, double h) {
    auto img = std::make_shared<Image>();
    img->sheet = sheet;
    img->path = sheet ? sheet->path : "";
    img->frame = frame;
    img->set_size(w, h);
    // Frame numbers count from 1, so 0 and numbers past the end show the placeholder.
    img->placeholder = !sheet || !sheet->ok || frame < 1 || frame > static_cast<int>(sheet->frames.size());
    return place(parent, img);
}

SpritePtr newSprite(const GroupPtr& parent, const SheetPtr& sheet, std::vector<SpriteSequence> sequences) {
    auto sp = std::make_shared<Sprite>();
    sp->sheet = sheet;
    sp->path = sheet ? sheet->path : "";
    sp->sequences = std::move(sequences);
    sp->placeholder = !sheet || !sheet->ok || sheet->frames.empty();
    // Must come before the size is chosen below, since it sets the frame whose size the sprite
    // takes.
    if (!sp->sequences.empty()) sp->setSequence(sp->sequences.front().name);
    state().sprites.push_back(sp);
    if (sheet && !sheet->frames.empty()) {
        // The clamp keeps a sequence that starts outside the sheet from reading past the frame
        // list; the 1 taken off turns the frame number into an index.
        const Frame& f = sheet->frames[std::clamp(sp->frame, 1, static_cast<int>(sheet->frames.size())) - 1];
        sp->set_size(f.width, f.height);
    } else {
        sp->set_size(32, 32);
    }
    return place(parent, sp);
}

RectPtr newRect(const GroupPtr& parent, double x, double y, double w, double h) {
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    return place(parent, r);
}

RectPtr newRoundedRect(const GroupPtr& parent, double x, double y, double w, double h, double corner) {
    auto r = std::make_shared<Rect>(w, h, corner);
    r->x = x;
    r->y = y;
    return place(parent, r);
}

CirclePtr newCircle(const GroupPtr& parent, double x, double y, double radius) {
    auto c = std::make_shared<Circle>(radius);
    c->x = x;
    c->y = y;
    return place(parent, c);
}

LinePtr newLine(const GroupPtr& parent, std::vector<std::pair<double, double>> points) {
    auto l = std::make_shared<Line>();
    if (!points.empty()) {
        // The first point is the line's origin; the points are kept relative to it.
        l->x = points.front().first;
        l->y = points.front().second;
        // Points (10, 20) and (30, 50) give an origin of (10, 20) and stored points (0, 0) and
        // (20, 30).
        for (auto& [px, py] : points) l->append(px - l->x, py - l->y);
    }
    l->anchorX = 0;
    l->anchorY = 0;
    return place(parent, l);
}

TextPtr newText(const GroupPtr& parent, const TextOptions& o) {
    auto t = std::make_shared<Text>();
    t->font = o.font;
    t->size = o.fontSize;
    t->wrapWidth = o.width;
    t->align = o.align;
    t->x = o.x;
    t->y = o.y;
    // Last of the settings, because it measures with the font, size, wrap width and alignment set
    // above.
    t->setText(o.text);
    return place(parent, t);
}

TextPtr newBitmapText(const GroupPtr& parent, const std::string& text, const std::string& font, double size) {
    auto t = std::make_shared<Text>();
    t->bitmap = true;
    t->font = font;
    t->size = size;
    t->setText(text);
    return place(parent, t);
}

SnapshotPtr newSnapshot(const GroupPtr& parent, double w, double h) {
    return place(parent, std::make_shared<Snapshot>(w, h));
}

// Lists the root first and each parent before its children, hidden objects included. Snapshots are
// entered through their inner group, which is not among any group's children. A null root gives an
// empty list.
std::vector<ObjectPtr> find_all(const GroupPtr& root, const std::function<bool(const DisplayObject&)>& pred) {
    std::vector<ObjectPtr> out;
    std::function<void(const ObjectPtr&)> walk = [&](const ObjectPtr& o) {
        if (pred(*o)) out.push_back(o);
        if (auto g = std::dynamic_pointer_cast<Group>(o))
            for (auto& c : g->children()) walk(c);
        if (auto s = std::dynamic_pointer_cast<Snapshot>(o)) walk(s->group);
    };
    if (root) walk(root);
    return out;
}

namespace {

// Writes a capture through `save` (given the full path) and traces it as a file write.
bool capture(const std::string& name, Dir dir, const std::function<bool(const std::string&)>& save) {
    const std::string full_path = path_for(name, dir);
    // A refused name or a failed save returns before the trace, so only files that were written
    // are recorded.
    if (full_path.empty() || !save(full_path)) return false;
    trace().record("file_write", {{"name", name}, {"dir", dir_name(dir)}});
    return true;
}

}  // namespace

bool capture_to_file(const ObjectPtr& object, const std::string& name, Dir dir) {
    return object &&
           capture(name, dir, [&](const std::string& path) { return render::capture_jpeg(*object, path); });
}

// Takes a full path as it is and, unlike the captures by name, leaves no file_write in the trace.
bool save_screen(const std::string& full_path) {
    return render::save_screen_png(full_path);
}

bool capture_screen_to_file(const std::string& name, Dir dir) {
    return capture(name, dir, render::save_screen_jpeg);
}

// Hooks cannot be taken back and survive reset, so add each once per process.
void add_remove_hook(std::function<void(DisplayObject*)> hook) {
    state().remove_hooks.push_back(std::move(hook));
}

// A hook must not add another hook, as the loop runs over the live list.
void notify_removed(DisplayObject* object) {
    for (auto& hook : state().remove_hooks) hook(object);
}

void update(double now) {
    auto& sprites = state().sprites;
    // Drops removed sprites as well as dead ones, since a removed sprite may still be held
    // elsewhere and needs no more frames.
    std::erase_if(sprites, [](auto& w) {
        auto s = w.lock();
        return !s || s->removed();
    });
    for (auto& w : sprites)
        if (auto s = w.lock()) s->update(now);
}

void reset() {
    if (state().stage) {
        // A copy, because each removeSelf takes its child out of the stage's list.
        auto kids = state().stage->children();
        for (auto& c : kids) c->removeSelf();
    }
    state().stage.reset();
    state().sprites.clear();
    state().background = {0, 0, 0, 1};
    // After the removals, in which snapshots give back their textures. The metrics, the status bar
    // flag and the remove hooks keep their values through a reset.
    render::clear_cache();
}

}  // namespace display
}  // namespace platform
