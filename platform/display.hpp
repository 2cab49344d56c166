// The display: a tree of display objects under one stage, in content units of a 320 x 480 portrait area.
// Objects are shared pointers; a group owns its children; removing an object drops its parent's reference.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"

namespace platform {

struct Color {
    double r = 1, g = 1, b = 1, a = 1;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

// A 2D affine transform: content = [a c tx; b d ty] * local.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Matrix operator*(const Matrix& o) const;
    void apply(double x, double y, double& ox, double& oy) const;
    Matrix inverse() const;
};

enum class Blend {
    Normal,
    Add,
    Multiply,
    Screen,
    // Source colour factor zero, destination one minus source alpha (for alpha too): opaque pixels erase.
    Erase,
};
// "normal", "add", "multiply", "screen", "erase" (also "dstOut"); unknown names are normal.
Blend blend_from_name(const std::string& name);

struct TouchEvent {
    std::string phase;  // "began", "moved", "ended", "cancelled"
    double x = 0, y = 0;
    double xStart = 0, yStart = 0;
    int id = 0;
    double time = 0;  // ms since start
    std::shared_ptr<class DisplayObject> target;
};
using TouchListener = std::function<bool(const TouchEvent&)>;

// A bitmap mask: a luminance image (white shows) placed at the object's origin plus an offset.
struct Mask {
    std::string path;                    // full path of the mask image
    std::shared_ptr<const void> pixels;  // keeps the image decoded while the mask uses it
    double width = 0, height = 0;        // content size
    double maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1, maskRotation = 0;
};

class Group;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    enum class Kind { Group, Container, Image, Sprite, Rect, Circle, Line, Text, Snapshot };
    explicit DisplayObject(Kind k) : kind(k) {}
    virtual ~DisplayObject() = default;
    const Kind kind;

    double x = 0, y = 0;
    double xScale = 1, yScale = 1;  // negative mirrors
    double rotation = 0;            // degrees, clockwise, never wrapped
    double alpha = 1;
    double anchorX = 0.5, anchorY = 0.5;  // any value, also outside 0..1
    bool isVisible = true;
    bool isHitTestable = false;  // touches also while invisible or fully transparent
    Color fill{1, 1, 1, 1};      // fill colour of shapes; tint of images and text
    Color stroke{0, 0, 0, 0};
    double strokeWidth = 0;
    Blend blend = Blend::Normal;
    std::string effect;  // a named fill effect ("filter.blurGaussian"); empty for none
    // The effect's parameters by name ("horizontal.blurSize"); a missing one takes the effect's default.
    std::map<std::string, double> effect_params;
    std::optional<Mask> mask;
    std::string name;  // for debug dumps and tests

    // Size in content units before scale. Setting it stretches the object.
    virtual double width() const { return w_; }
    virtual double height() const { return h_; }
    virtual void set_width(double w) { w_ = w; }
    virtual void set_height(double h) { h_ = h; }

    // Numeric properties by name, for tweens: x, y, xScale, yScale, rotation, alpha, width, height, anchorX,
    // anchorY, maskX, maskY, maskScaleX, maskScaleY, maskRotation. Unknown names read as nullopt.
    std::optional<double> get(const std::string& property) const;
    bool set(const std::string& property, double value);

    void setFillColor(double r, double g, double b, double a = 1) { fill = {r, g, b, a}; }
    void setStrokeColor(double r, double g, double b, double a = 1) { stroke = {r, g, b, a}; }
    void scale(double sx, double sy) {
        xScale *= sx;
        yScale *= sy;
    }
    void translate(double dx, double dy) {
        x += dx;
        y += dy;
    }
    // Loads a luminance mask; false (and a log line) when it does not load.
    bool setMask(const std::string& file, Dir dir = Dir::Resource);
    void removeMask() { mask.reset(); }

    Group* parent() const { return parent_; }
    bool removed() const { return removed_; }
    // Removes from the display with all children, releasing touch listeners, tweens and timers.
    void removeSelf();
    void toFront();
    void toBack();

    // Local transform (position, rotation, scale; anchors apply to the object's own box).
    Matrix local_matrix() const;
    Matrix content_matrix() const;
    Bounds contentBounds() const;
    void localToContent(double lx, double ly, double& cx, double& cy) const;
    void contentToLocal(double cx, double cy, double& lx, double& ly) const;
    // The object's own box in local coordinates (before anchors are applied, it spans 0..width).
    virtual Bounds local_box() const;
    // Whether a content point falls on the object itself (not its children).
    virtual bool hit(double cx, double cy) const;
    bool visible_in_tree() const;

    ListenerId addTouchListener(TouchListener fn);
    void removeTouchListener(ListenerId id);
    bool has_touch_listeners() const { return !touch_listeners_.empty(); }
    // Delivers to this object's listeners in order; true when one handled it.
    bool deliver_touch(const TouchEvent& ev);

    // What the game keeps on the object: at most one value of each type, made on first use and dropped
    // with the object.
    template <class T>
    T& userData() {
        if (T* kept = findUserData<T>()) return *kept;
        return std::any_cast<T&>(userData_.emplace_back(T{}));
    }
    // The value of type T kept on the object; null when there is none.
    template <class T>
    T* findUserData() {
        for (std::any& value : userData_)
            if (T* kept = std::any_cast<T>(&value)) return kept;
        return nullptr;
    }
    template <class T>
    const T* findUserData() const {
        for (const std::any& value : userData_)
            if (const T* kept = std::any_cast<T>(&value)) return kept;
        return nullptr;
    }

  protected:
    friend class Group;
    double w_ = 0, h_ = 0;
    Group* parent_ = nullptr;
    bool removed_ = false;
    std::vector<std::pair<ListenerId, std::shared_ptr<TouchListener>>> touch_listeners_;
    std::vector<std::any> userData_;
    virtual void mark_removed();
    void restack(bool front);
};

using ObjectPtr = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
  public:
    Group() : DisplayObject(Kind::Group) {}
    explicit Group(Kind k) : DisplayObject(k) {}
    // Children that outlive their group (held elsewhere) must not point at it.
    ~Group() override;

    // With anchorChildren, position, scale and anchors refer to the children's bounding box.
    bool anchorChildren = false;

    void insert(const ObjectPtr& child);  // on top; a child of another group moves here (keeping x, y)
    void insert(int position, const ObjectPtr& child);  // 1-based position
    void remove(const ObjectPtr& child);                // removes it from the display
    void remove(int position);
    int numChildren() const { return static_cast<int>(children_.size()); }
    ObjectPtr child(int position) const;  // 1-based; null outside the range
    const std::vector<ObjectPtr>& children() const { return children_; }
    int index_of(const DisplayObject* child) const;  // 1-based, 0 when absent

    double width() const override;
    double height() const override;
    void set_width(double) override {}
    void set_height(double) override {}
    Bounds local_box() const override;
    bool hit(double, double) const override { return false; }
    // The bounds of the visible children in this group's coordinates (hidden children do not count).
    Bounds children_bounds() const;
    bool has_visible_content() const;

  protected:
    void mark_removed() override;
    void detach(DisplayObject* child);
    std::vector<ObjectPtr> children_;
    friend class DisplayObject;
};
using GroupPtr = std::shared_ptr<Group>;

// A group that clips its children to width x height centred on its origin.
class Container : public Group {
  public:
    Container(double w, double h) : Group(Kind::Container) {
        w_ = w;
        h_ = h;
    }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void set_width(double w) override { w_ = w; }
    void set_height(double h) override { h_ = h; }
    Bounds local_box() const override;
};

// A frame of an image file in texture pixels.
struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
};

// An image file cut into frames (explicit frames or a grid of equal frames, numbered row by row from 1).
struct ImageSheet {
    std::string path;                    // full path of the chosen file
    std::shared_ptr<const void> pixels;  // keeps the file decoded while the sheet is in use
    double pixel_scale = 1;              // texture pixels per sheet unit (2 for an "-hd" file)
    std::vector<Frame> frames;           // in sheet units of the plain file
    bool ok = false;
};
using SheetPtr = std::shared_ptr<ImageSheet>;

class Image : public DisplayObject {
  public:
    Image() : DisplayObject(Kind::Image) {}
    explicit Image(Kind k) : DisplayObject(k) {}
    std::string path;                    // full path of the file drawn (the "-hd" twin when chosen)
    std::shared_ptr<const void> pixels;  // keeps the file decoded while the image exists
    std::string source;                  // the name the game loaded, relative to its directory
    SheetPtr sheet;                      // when drawn from an image sheet
    int frame = 1;                       // 1-based frame of the sheet
    bool placeholder = false;            // the file did not load: a visible box of the asked size is drawn
    void set_size(double w, double h) {
        w_ = w;
        h_ = h;
    }
};
using ImagePtr = std::shared_ptr<Image>;

struct SpriteSequence {
    std::string name;
    std::vector<int> frames;  // 1-based frames of the sheet; empty means start..start+count-1
    int start = 1, count = 1;
    double time = 1000;                     // ms for the whole sequence
    int loopCount = 0;                      // 0 endless
    std::string loopDirection = "forward";  // or "bounce"
};

class Sprite : public Image {
  public:
    Sprite() : Image(Kind::Sprite) {}
    std::vector<SpriteSequence> sequences;
    void setSequence(const std::string& name);
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    const std::string& sequence() const { return current_; }
    // Advances the animation; called once a frame by the display.
    void update(double now);

  private:
    std::string current_;
    bool playing_ = false;
    double started_ = 0, paused_at_ = 0;
    const SpriteSequence* current_sequence() const;
};
using SpritePtr = std::shared_ptr<Sprite>;

class Rect : public DisplayObject {
  public:
    Rect(double w, double h, double corner = 0) : DisplayObject(Kind::Rect), cornerRadius(corner) {
        w_ = w;
        h_ = h;
    }
    double cornerRadius = 0;
};
using RectPtr = std::shared_ptr<Rect>;

class Circle : public DisplayObject {
  public:
    explicit Circle(double r) : DisplayObject(Kind::Circle), radius(r) { w_ = h_ = 2 * r; }
    double radius;
    bool hit(double cx, double cy) const override;
};
using CirclePtr = std::shared_ptr<Circle>;

// A polyline from points in its own coordinates (the first point is its origin).
class Line : public DisplayObject {
  public:
    Line() : DisplayObject(Kind::Line) {
        strokeWidth = 1;
        stroke = {1, 1, 1, 1};
    }
    std::vector<std::pair<double, double>> points;
    void append(double px, double py) { points.emplace_back(px, py); }
    Bounds local_box() const override;
    bool hit(double, double) const override { return false; }
};
using LinePtr = std::shared_ptr<Line>;

inline constexpr const char* kSystemFont = "native.systemFont";
inline constexpr const char* kSystemFontBold = "native.systemFontBold";

class Text : public DisplayObject {
  public:
    Text() : DisplayObject(Kind::Text) {}
    std::string font = kSystemFont;
    double size = 14;
    double wrapWidth = 0;        // 0: one line per "\n"
    std::string align = "left";  // within the wrap width: left, center, right
    bool bitmap = false;         // bitmap-font text (same face, same metrics)
    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    // Re-measures after font, size or wrap width change.
    void measure();

  private:
    std::string text_;
};
using TextPtr = std::shared_ptr<Text>;

// A group drawn into a texture, redrawn on request; touchable like an image of its size.
class Snapshot : public DisplayObject {
  public:
    Snapshot(double w, double h);
    GroupPtr group;  // what the snapshot shows, centred on its origin
    void invalidate() { dirty = true; }
    bool dirty = true;
    uint64_t texture_id = 0;  // the renderer's texture, when drawn
  protected:
    void mark_removed() override;
};
using SnapshotPtr = std::shared_ptr<Snapshot>;

// ---- the display's functions -----------------------------------------------------------------------

namespace display {

// Content area metrics, in content units. The origin may be clamped once; every later reader sees it.
struct Metrics {
    double contentWidth = 320, contentHeight = 480;
    double contentCenterX = 160, contentCenterY = 240;
    double contentScale = 0.5;                    // content units per device pixel
    double pixelsPerUnit = 2;                     // the inverse
    double screenOriginX = 0, screenOriginY = 0;  // visible area origin (<= 0)
    double viewableContentWidth = 320, viewableContentHeight = 480;
    int pixelWidth = 640, pixelHeight = 960;
    // Where content x = 0, y = 0 really lies on the screen, unaffected by clamping (for drawing and input):
    // pixel = (content - realOrigin) * pixelsPerUnit.
    double realOriginX = 0, realOriginY = 0;
    bool landscape() const { return viewableContentWidth > viewableContentHeight; }
};
const Metrics& metrics();
// Computes the letterbox for a screen in pixels (the window may resize).
void set_screen(int pixel_w, int pixel_h);
void clamp_origin(double min_x, double min_y);

GroupPtr stage();
void setDefault_background(double r, double g, double b, double a = 1);
Color background();
void set_status_bar_hidden(bool hidden);  // nothing to hide on this machine; recorded for completeness

// The "-hd" rule: "name-hd.ext" at 1.75 or more pixels per content unit when it exists, else the file.
// Returns the full path and the file's pixels per content unit (2 for the "-hd" twin, else 1).
std::pair<std::string, double> choose_variant(const std::string& file, Dir dir);

// A parameter of a named fill effect: its name, its default and the range the renderer keeps it in.
struct EffectParameter {
    std::string name;
    double fallback = 0, min = 0, max = 0;
};
// The parameters of a fill effect the renderer draws; nothing when it does not offer the effect.
// "filter.blurGaussian": "horizontal.blurSize" and "vertical.blurSize", the blur's width across each axis
// in content units (default 8, 0 to 256).
std::optional<std::vector<EffectParameter>> effect_parameters(const std::string& effect);
// The value an object's effect parameter is drawn with: given and finite, kept in range; else the default.
double effect_value(const DisplayObject& object, const std::string& parameter);

// Every factory inserts the new object into `parent` (the stage when null) on top.
GroupPtr newGroup(const GroupPtr& parent = nullptr);
std::shared_ptr<Container> newContainer(const GroupPtr& parent, double w, double h);
ImagePtr newImageRect(const GroupPtr& parent, const std::string& file, Dir dir, double w, double h);
ImagePtr newImageRect(const GroupPtr& parent, const std::string& file, double w, double h);
ImagePtr newImage(const GroupPtr& parent, const std::string& file, Dir dir = Dir::Resource);  // natural size
SheetPtr newImageSheet(const std::string& file, Dir dir, std::vector<Frame> frames);
SheetPtr newImageSheetGrid(const std::string& file, Dir dir, int frame_w, int frame_h, int num_frames);
ImagePtr newImageRect(const GroupPtr& parent, const SheetPtr& sheet, int frame, double w, double h);
SpritePtr newSprite(const GroupPtr& parent, const SheetPtr& sheet, std::vector<SpriteSequence> sequences);
RectPtr newRect(const GroupPtr& parent, double x, double y, double w, double h);
RectPtr newRoundedRect(const GroupPtr& parent, double x, double y, double w, double h, double corner);
CirclePtr newCircle(const GroupPtr& parent, double x, double y, double r);
LinePtr newLine(const GroupPtr& parent, std::vector<std::pair<double, double>> points);
struct TextOptions {
    std::string text;
    double x = 0, y = 0;
    double width = 0;  // wrap width, 0 for none
    std::string font = kSystemFont;
    double fontSize = 14;
    std::string align = "left";
};
TextPtr newText(const GroupPtr& parent, const TextOptions& options);
TextPtr newBitmapText(const GroupPtr& parent, const std::string& text, const std::string& font, double size);
SnapshotPtr newSnapshot(const GroupPtr& parent, double w, double h);

// Objects that are not removed: every image and sprite currently in the tree under `root` (tests, scripts).
std::vector<ObjectPtr> find_all(const GroupPtr& root, const std::function<bool(const DisplayObject&)>& pred);

// Draws `object` (and its subtree) as it looks now into the JPEG file `name` of a directory, written whole;
// synchronous. Traces `file_write` {name, dir} like every other file the system writes. False when the name
// would leave its directory or the picture cannot be written.
bool capture_to_file(const ObjectPtr& object, const std::string& name, Dir dir);
// Draws the whole screen as it looks now into a PNG file.
bool save_screen(const std::string& full_path);
// Draws the whole screen as it looks now into the JPEG file `name` of a directory, traced as capture_to_file.
bool capture_screen_to_file(const std::string& name, Dir dir);

// Called for each object of a removed subtree, so tweens, timers and focus can drop it.
void add_remove_hook(std::function<void(DisplayObject*)> hook);
void notify_removed(DisplayObject* object);

// Per-frame work of the display (sprites).
void update(double now);
// Drops every object and cached texture (a fresh start for tests).
void reset();

}  // namespace display
}  // namespace platform
