/*
 * Builds the on-screen view of one creative from two JSON objects, a layout template and its
 * assets, and runs it until it is closed or clicked. new_creative_view sorts the template's items
 * by `z` and takes them one at a time through the helpers that find a parent, make the object,
 * place it and adjust it; a later item can move an earlier one through the view's maps of items,
 * layers and groups. Template values are read through small helpers that turn missing or mistyped
 * ones into defaults. Once running, the back key and touches lead to close(), which calls on_close
 * before it destroys the view.
 */
#include "lib_ads/lib_ads_zorbil_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_device.hpp"
#include "toolkit/parental_gate.hpp"

namespace lib_ads_zorbil_view {

namespace display = platform::display;
using platform::Bounds;
using platform::DisplayObject;
using platform::GroupPtr;
using platform::ObjectPtr;

namespace {

constexpr const char* kStarSheet = "lib_ads/lib_ads_zorbil/star_rate.png";
constexpr const char* kPersonIcon = "lib_ads/lib_ads_zorbil/person_icon.png";
constexpr const char* kFont = "open_sans_regular_64";
// How long after start(true) key events are swallowed, so a key pressed while the view opens
// cannot dismiss it.
constexpr double kBackKeyLockMs = 1000;

// A finite number, or nothing: texts, booleans, infinities and NaN count as absent.
std::optional<double> finite(const Json& object, const char* key) {
    auto it = object.find(key);
    // The type is tested before the conversion, so get is asked only for values that are numbers.
    if (it == object.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

double number_or(const Json& object, const char* key, double fallback) {
    return finite(object, key).value_or(fallback);
}

// A size: a finite number that is not negative.
std::optional<double> size_of(const Json& object, const char* key) {
    // A negative size counts as absent, so callers use their fallback, while 0 is kept as a real
    // size.
    std::optional<double> v = finite(object, key);
    return v && *v >= 0 ? v : std::nullopt;
}

bool flag(const Json& object, const char* key) {
    return lib_ads_utils::given(object, key);
}

std::string text_or(const Json& object, const char* key, const std::string& fallback) {
    // An empty text counts as absent, so a template cannot use "" to override a default.
    std::string t = lib_ads_utils::text_field(object, key);
    return t.empty() ? fallback : t;
}

// Colour components 0 to 1 from a list of 3 or 4 numbers; nothing for anything else.
std::optional<platform::Color> color_of(const Json& list) {
    if (!list.is_array() || (list.size() != 3 && list.size() != 4)) return std::nullopt;
    // Alpha starts at 1, so a list of three numbers gives an opaque colour. For example [2, 0.5,
    // -1] becomes 1, 0.5, 0, 1.
    std::array<double, 4> c = {1, 1, 1, 1};
    for (size_t i = 0; i < list.size(); ++i) {
        // One bad component rejects the whole colour, and the caller then keeps or picks its own.
        if (!list[i].is_number() || !std::isfinite(list[i].get<double>())) return std::nullopt;
        c[i] = std::clamp(list[i].get<double>(), 0.0, 1.0);
    }
    return platform::Color{c[0], c[1], c[2], c[3]};
}

// The object's bounds in the coordinates of `space` (no rotation in between).
Bounds bounds_in(const DisplayObject& object, const DisplayObject& space) {
    Bounds b = object.contentBounds();
    Bounds out;
    // Two opposite corners are enough to carry a box over only while no rotation lies between the
    // two spaces.
    space.contentToLocal(b.xMin, b.yMin, out.xMin, out.yMin);
    space.contentToLocal(b.xMax, b.yMax, out.xMax, out.yMax);
    // A negative scale mirrors the box, so the corners are put back in order before anyone
    // computes an extent from them.
    if (out.xMin > out.xMax) std::swap(out.xMin, out.xMax);
    if (out.yMin > out.yMax) std::swap(out.yMin, out.yMax);
    return out;
}

Bounds bounds_in_parent(const DisplayObject& object) {
    return object.parent() ? bounds_in(object, *object.parent()) : object.contentBounds();
}

bool is_group(const DisplayObject& object) {
    return object.kind == DisplayObject::Kind::Group;
}

// One axis of a relative placement: the block's edges along it and the item's keys for that axis.
struct Axis {
    // Block edges in the layout's coordinates: left and right for x, top and bottom for y. The
    // names below are the template keys read for that axis.
    double low, high;
    const char *align, *anchor, *low_edge, *high_edge;
};

// Places the object along one axis; `x` chooses which.
void place_axis(DisplayObject& o, const Json& item, const Axis& a, bool x, bool aligned) {
    double& position = x ? o.x : o.y;
    double& anchor = x ? o.anchorX : o.anchorY;
    if (aligned) {
        // The object is measured at position 0, so origin_to_centre is the distance from its
        // origin to the middle of what it draws. This lets a group, whose content need not
        // surround its origin, be centred like a plain object.
        position = 0;
        Bounds b = bounds_in_parent(o);
        double low = x ? b.xMin : b.yMin, high = x ? b.xMax : b.yMax;
        double extent = high - low, origin_to_centre = (low + high) / 2 - position;
        double block = a.high - a.low, fraction = number_or(item, a.align, 0.5);
        // In "space" mode the fraction divides the room left over, so 0 and 1 keep the object
        // flush inside the block; otherwise it places the centre itself. For a block from -100 to
        // 100 and an extent of 40, fraction 0 gives a centre of -80 in "space" mode and -100
        // without it. An object larger than the block has no room to divide and starts at the low
        // edge.
        double centre = text_or(item, "align_mode", "") == "space"
                            ? a.low + extent / 2 + std::max(0.0, block - extent) * fraction
                            : a.low + block * fraction;
        position = centre - origin_to_centre;
    } else if (flag(item, a.low_edge)) {
        // The default anchor of 0 makes the object's own low edge touch the block's. The low edge
        // wins when the item names both.
        anchor = number_or(item, a.anchor, 0);
        position = a.low;
    } else if (flag(item, a.high_edge)) {
        anchor = number_or(item, a.anchor, 1);
        position = a.high;
    } else {
        // With neither edge named the block plays no part: the object sits on its parent's origin.
        anchor = number_or(item, a.anchor, 0.5);
        position = 0;
    }
}

// Moves the object back inside the visible screen, `w` x `h` about the view's origin.
void fix_coords(DisplayObject& o, const DisplayObject& view, double w, double h) {
    // At most one correction is made per axis, with the low side first, so an object too wide for
    // the screen that sticks out on the left is lined up with the left edge. With w = 320, an xMin
    // of -170 moves the object right by 10.
    Bounds b = bounds_in(o, view);
    if (b.xMin < -w / 2)
        o.x += -w / 2 - b.xMin;
    else if (b.xMax > w / 2)
        o.x -= b.xMax - w / 2;
    if (b.yMin < -h / 2)
        o.y += -h / 2 - b.yMin;
    else if (b.yMax > h / 2)
        o.y -= b.yMax - h / 2;
}

// The effect's parameters from a template's `params`, nested objects walked into dotted names; only the
// parameters the effect has, with finite numbers, are taken.
void take_effect_params(DisplayObject& o, const std::vector<platform::display::EffectParameter>& known,
                        const Json& params, const std::string& prefix, int depth) {
    // The depth limit bounds the recursion on a deeply nested template: objects below the fifth
    // level are ignored.
    if (!params.is_object() || depth > 4) return;
    for (auto& [key, value] : params.items()) {
        // Nesting becomes a dotted name: {"horizontal": {"blurSize": 8}} is looked up as
        // "horizontal.blurSize".
        std::string name = prefix.empty() ? key : prefix + "." + key;
        if (value.is_object()) {
            take_effect_params(o, known, value, name, depth + 1);
            continue;
        }
        bool offered =
            std::any_of(known.begin(), known.end(),
                        [&](const platform::display::EffectParameter& p) { return p.name == name; });
        if (offered && value.is_number() && std::isfinite(value.get<double>()))
            o.effect_params[name] = value.get<double>();
    }
}

void apply_fill_effect(DisplayObject& o, const Json& item) {
    // A `blur` that is present and not null takes precedence over `effect`. A value that is not a
    // usable size, such as a text or a negative number, still blurs, with size 64.
    if (item.contains("blur") && !item["blur"].is_null()) {
        std::optional<double> size = size_of(item, "blur");
        o.effect = "filter.blurGaussian";
        o.effect_params["horizontal.blurSize"] = size.value_or(64);
        o.effect_params["vertical.blurSize"] = size.value_or(64);
        return;
    }
    const Json effect = item.value("effect", Json());
    if (!effect.is_object()) return;
    std::string name = lib_ads_utils::text_field(effect, "name");
    auto known = display::effect_parameters(name);
    // An effect name without a known parameter list leaves the object's fill as it was.
    if (!known) return;
    o.effect = name;
    take_effect_params(o, *known, effect.value("params", Json()), "", 0);
}

// Only these properties may be written from a template.
void apply_custom_params(DisplayObject& o, const Json& params) {
    static constexpr std::array kNumbers = {"x",      "y",     "alpha",  "rotation", "xScale",
                                            "yScale", "width", "height", "anchorX",  "anchorY"};
    if (!params.is_object()) return;
    for (auto& [key, value] : params.items()) {
        if (key == "color") {
            if (auto c = color_of(value)) o.fill = *c;
        } else if (key == "isVisible") {
            if (value.is_boolean()) o.isVisible = value.get<bool>();
        } else if (std::find(kNumbers.begin(), kNumbers.end(), key) != kNumbers.end()) {
            if (!value.is_number() || !std::isfinite(value.get<double>())) continue;
            double v = value.get<double>();
            // A negative width or height is skipped, while negative positions and scales pass
            // through.
            if ((key == "width" || key == "height") && v < 0) continue;
            o.set(key, v);
        }
    }
}

// The items of a layout sorted by `z` (stable, so equal values keep the template's order).
std::vector<Json> sorted_items(const Json& layout) {
    std::vector<Json> items;
    const Json list = layout.value("items", Json());
    // The items may come as a list or as an object, whose values are then taken; entries that are
    // not objects are dropped.
    if (list.is_array() || list.is_object())
        for (const Json& item : list)
            if (item.is_object()) items.push_back(item);
    std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
        // An item without a numeric `z` counts as 1. The order reached here also fixes the numbers
        // by which control items refer to others.
        return number_or(a, "z", 1) < number_or(b, "z", 1);
    });
    return items;
}

}  // namespace

// ---- helpers ----------------------------------------------------------------------------------------------

std::optional<std::string> cache_name(const std::string& address) {
    // Keeps what follows the last slash, so "a/b/star.png" gives "star.png" and an address ending
    // in a slash gives nothing. A query part, if present, stays in the name.
    size_t slash = address.rfind('/');
    std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    // "." and ".." name directories, and 255 is the usual limit for one file name, so these are
    // refused instead of altered.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
    // The bytes are read as unsigned because, where char is signed, the bytes of non-ASCII UTF-8
    // letters would be negative and fail the control-character test.
    for (unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
    return name;
}

bool opens_outside(const std::string& url, const std::string& target) {
    // A blank or control character anywhere refuses the whole address, before its scheme is looked
    // at.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // Schemes are case-insensitive, so the comparison below is made on a lower-case copy; an
    // address without a colon has already been refused.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* s : {"https", "http", "market", "itms-apps", "itms", "amzn"})
        if (scheme == s) return true;
    return scheme == "zune" && target == "windows";
}

std::string format_thousands(double value) {
    std::string text = utils::number_text(value);
    size_t start = text[0] == '-' ? 1 : 0;
    size_t end = start;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end < text.size() && text[end] != '.') return text;  // an exponent form has no groups to show
    // Works from the last digit back, so an insertion does not shift the places still to be
    // visited: "1234567" becomes "1234 567" and then "1 234 567". Starting after the sign keeps
    // "-123" from gaining a space.
    for (size_t i = end; i > start + 3; i -= 3) text.insert(i - 3, " ");
    return text;
}

std::vector<int> star_frames(double rating) {
    // Rounds to the nearest tenth and limits the result to 0 to 5, so 4.26 is handled as 4.3.
    double r = std::clamp(std::floor(rating * 10 + 0.5) / 10, 0.0, 5.0);
    // Rounded, not truncated, because a value such as 4.3 times 10 may fall just short of 43.
    int tenths_total = static_cast<int>(std::lround(r * 10));
    int n = tenths_total / 10, tenths = tenths_total % 10;
    std::vector<int> frames;
    // Frame 1 stands for no tenths and frame 11 for a full star. A rating of 4.3 gives 11, 11, 11,
    // 11, 4; a rating of 5 has no partly filled star.
    for (int i = 1; i <= 5; ++i) frames.push_back(i <= n ? 11 : i == n + 1 ? tenths + 1 : 1);
    return frames;
}

std::vector<Block> blocks_of(const Json& given, double width, double height) {
    const Json layout = given.is_object() ? given : Json::object();
    std::string type = text_or(layout, "type", "portrait");
    bool portrait = type == "portrait";
    std::vector<Block> blocks;
    const Json list = layout.value("blocks", Json());
    if ((portrait || type == "landscape") && list.is_array()) {
        double extent = portrait ? height : width;
        // Blocks are laid end to end from the top in portrait or from the left in landscape, and
        // span the full screen the other way. With a height of 480, a block of 100 followed by one
        // without a size gives -240 to -140 and -140 to 240.
        double edge = -extent / 2, total = 0;
        for (const Json& b : list) {
            std::optional<double> size = b.is_object() ? finite(b, portrait ? "h" : "w") : std::nullopt;
            double start = edge, end;
            if (size && *size > 0) {
                edge += *size;
                total += *size;
                // A block that would run past the screen is cut at its edge.
                end = std::min(edge, extent / 2);
            } else {
                // A block without a positive size takes all that is left, and setting the total to
                // the extent ends the loop after it.
                end = extent / 2;
                total = extent;
            }
            if (portrait)
                blocks.push_back({-width / 2, start, width / 2, end});
            else
                blocks.push_back({start, -height / 2, end, height / 2});
            if (total >= extent) break;
        }
    }
    // There is at least one block in the result: an unknown type or an empty list yields the whole
    // screen.
    if (blocks.empty()) blocks.push_back({-width / 2, -height / 2, width / 2, height / 2});
    return blocks;
}

GroupPtr new_rating_view(const Json& given, const GroupPtr& parent) {
    const Json params = given.is_object() ? given : Json::object();
    GroupPtr view = display::newGroup(parent);
    double item_width = number_or(params, "item_width", 205);
    // The view's origin is the middle of the item's width, so the `min_x` distances are counted
    // from this left edge.
    double left = -item_width / 2;
    std::optional<double> rating = finite(params, "rating_value");
    // Only the boolean true shows the stars; 1 or "true" does not, and a rating that is not a
    // finite number hides them too.
    if (params.value("rating_show", Json()) == Json(true) && rating) {
        double scale = number_or(params, "stars_scale", 0.695);
        double min_x = number_or(params, "stars_min_x", 7), max_x = number_or(params, "stars_max_x", 74);
        std::vector<platform::Frame> frames;
        // The frames are 20 high with a margin of 2 around them, which makes a step of 24 down the
        // sheet: the first starts at 2 and the eleventh at 242.
        for (int k = 1; k <= 11; ++k) frames.push_back({2, 2 + 24 * (k - 1), 20, 20});
        platform::SheetPtr sheet = display::newImageSheet(kStarSheet, platform::Dir::Resource, frames);
        // Here s is the drawn image size and c the width used for spacing, without a scaled margin
        // of 2 on either side. At the default scale s is 13.9 and c is 11.12.
        double s = 20 * scale, m = 2 * scale, c = s - 2 * m;
        double first = left + min_x + c / 2;
        double room = (max_x - min_x) - 5 * c;
        // The leftover width is shared among the four gaps between five stars: by default 67 -
        // 55.6 = 11.4, or 2.85 each. When the stars need more than the range, they stand side by
        // side and run past its end.
        double gap = room > 0 ? room / 4 : 0;
        std::vector<int> star = star_frames(*rating);
        for (int i = 0; i < 5; ++i) {
            platform::ImagePtr image = display::newImageRect(view, sheet, star[i], s, s);
            image->x = first + i * (c + gap);
            image->y = -c / 2;
        }
    }
    std::optional<double> users = finite(params, "users_value");
    if (params.value("users_show", Json()) == Json(true) && users) {
        platform::ImagePtr icon = display::newImageRect(view, kPersonIcon, platform::Dir::Resource, 11, 11);
        icon->anchorX = 0;
        icon->anchorY = 1;
        icon->x = left + number_or(params, "text_min_x", 81);
        icon->y = 0;
        platform::TextPtr text =
            display::newBitmapText(view, format_thousands(*users), kFont, number_or(params, "font_size", 15));
        text->anchorX = 0;
        text->anchorY = 1;
        // Counted from the icon's left edge, so the default 14 leaves 3 beyond the icon's width of
        // 11.
        text->x = icon->x + number_or(params, "text_offset_x", 14);
        text->y = number_or(params, "text_offset_y", 3);
        double grey = 191.0 / 255;
        text->fill =
            color_of(params.value("font_color", Json())).value_or(platform::Color{grey, grey, grey, 1});
    }
    return view;
}

// ---- the view ---------------------------------------------------------------------------------------------

CreativeView::CreativeView(double width, double height) : lib_object::Object(width, height) {
    on_destroy = [](lib_object::Object& self) {
        auto& view = static_cast<CreativeView&>(self);
        // Guards against a second run. The timer and key listener are stopped before the owner is
        // told, and the callback is moved out first, so it is not held by the view while it runs.
        if (view.destroyed()) return;
        view.start(false);
        if (auto gone = std::move(view.on_destroyed)) gone();
    };
}

CreativeView::~CreativeView() {
    // Covers a view that is dropped without being destroyed, so its listener does not stay
    // registered.
    if (key_listener_) platform::remove_listener(platform::kKeyEvent, *key_listener_);
}

void CreativeView::close(bool clicked) {
    if (destroyed()) return;
    // The callback may release the owner's last pointer to this view, so a reference is held until
    // destroy() has returned.
    auto keep = shared_from_this();
    // The callback is moved out before it is called, so closing again from inside it does not
    // report twice. It runs while the view still exists.
    if (auto closing = std::move(on_close)) closing(clicked);
    destroy();
}

void CreativeView::start(bool flag) {
    // Old timer and listener go first whatever the flag, so repeated start(true) calls leave one
    // of each and begin the lock time anew.
    cancel_timer("enable_back_button");
    if (key_listener_) platform::remove_listener(platform::kKeyEvent, *key_listener_);
    key_listener_.reset();
    back_button_enabled = false;
    if (!flag || destroyed()) return;
    // The listener and the timer hold weak references, so neither keeps the view alive; after it
    // is gone, the listener lets keys through.
    std::weak_ptr<DisplayObject> self = weak_from_this();
    key_listener_ = platform::add_listener(platform::kKeyEvent, [self](const Json& event) {
        auto view = std::static_pointer_cast<CreativeView>(self.lock());
        return view && view->onKeyEvent(event);
    });
    timers["enable_back_button"] = platform::timer_after(
        kBackKeyLockMs,
        [self](const platform::TimerEvent&) {
            if (auto view = std::static_pointer_cast<CreativeView>(self.lock()))
                view->back_button_enabled = true;
        },
        1, "house ad back key");
}

bool CreativeView::onKeyEvent(const Json& event) {
    if (destroyed() || !event.is_object()) return false;
    // While the lock lasts, any key event is consumed, not just the back key; true means handled.
    if (!back_button_enabled) return true;
    std::string key = event.value("keyName", "");
    platform::native::DeviceInfo device = platform::native::device_info();
    bool back = (key == "back" && device.platform_name == "Android") ||
                (key == "q" && device.environment == "simulator");
    if (!back) return false;
    // Closing happens on the press, but other phases of the back key are consumed as well, so they
    // do not reach another handler.
    if (event.value("phase", "") == "down") close(false);
    return true;
}

bool CreativeView::on_touch(DisplayObject& item, const platform::TouchEvent& event) {
    const TouchId* touch = item.findUserData<TouchId>();
    // Touches are consumed on every path, so nothing beneath the item reacts. The id "block" does
    // just that and takes no focus.
    if (!touch || touch->id == "block" || destroyed()) return true;
    if (event.phase == "began") {
        platform::input::set_focus(item.shared_from_this(), event.id);
    } else if (event.phase == "ended" || event.phase == "cancelled") {
        // The release counts only for the item that took the focus when the touch began, so
        // sliding onto a button does not press it.
        if (platform::input::focus(event.id).get() != &item) return true;
        // The focus is given up before acting, because closing destroys the item that holds it.
        platform::input::set_focus(nullptr, event.id);
        if (touch->id == "close")
            close(false);
        else if (touch->id == "action")
            take_action();
    }
    return true;
}

void CreativeView::take_action() {
    std::string target = settings::text("targetPlatform");
    // An address that may not be opened ends the view as an ordinary close, not as a click.
    if (!opens_outside(action_url, target)) {
        platform::log("HOUSE ADS: refused the click-through \"" + action_url + "\"");
        close(false);
        return;
    }
    // The gate's dialog may outlast the view, so its success callback looks the view up again and
    // does nothing if it is gone or destroyed.
    std::weak_ptr<DisplayObject> self = weak_from_this();
    parental_gate::Options gate;
    gate.success_callback = [self] {
        auto view = std::static_pointer_cast<CreativeView>(self.lock());
        if (!view || view->destroyed()) return;
        platform::native::open_url(view->action_url);
        view->close(true);
    };
    parental_gate::show_dialog(gate);
}

namespace {

// Makes one item's object in `parent`; null when the item makes none.
ObjectPtr make_item(CreativeView& view, const Json& item, const GroupPtr& parent, const Json& assets_data,
                    double w, double h) {
    std::string type = text_or(item, "type", "image");
    if (type == "rect") {
        auto rect =
            display::newRect(parent, 0, 0, size_of(item, "w").value_or(w), size_of(item, "h").value_or(h));
        rect->fill = color_of(item.value("color", Json())).value_or(platform::Color{1, 1, 1, 1});
        return rect;
    }
    if (type == "image") {
        const Json assets = assets_data.value("assets", Json());
        std::string key = lib_ads_utils::text_field(item, "asset");
        if (key.empty() || !assets.is_object() || !assets.contains(key) || !assets[key].is_string())
            return nullptr;
        // The file is looked up by the last part of the asset's address; an asset that is missing
        // or has no usable name makes no object, and the item is skipped.
        std::optional<std::string> name = cache_name(assets[key].get<std::string>());
        if (!name) return nullptr;
        return display::newImageRect(parent, "xpcache/" + *name, platform::Dir::Documents,
                                     size_of(item, "w").value_or(w), size_of(item, "h").value_or(h));
    }
    if (type == "rating") {
        Json params = item;
        // The rating and user figures come from the assets and replace same-named keys in the
        // template, even with null when the assets lack them. The template decides the looks
        // alone.
        for (const char* key : {"rating_value", "users_value", "rating_show", "users_show"})
            params[key] = assets_data.value(key, Json());
        return new_rating_view(params, parent);
    }
    if (type == "control") {
        std::string registry = lib_ads_utils::text_field(item, "object");
        // A control makes nothing new: it returns an object already in the view, which the caller
        // then places and adjusts again. An item must therefore sort before the control that names
        // it.
        std::string id = lib_ads_utils::text_form(item.value("object_id", Json()));
        if (registry == "items") {
            auto it = view.items.find(id);
            return it != view.items.end() ? it->second : nullptr;
        }
        if (registry == "layers" || registry == "groups") {
            auto& map = registry == "layers" ? view.layers : view.groups;
            auto it = map.find(id);
            return it != map.end() ? it->second : nullptr;
        }
    }
    return nullptr;
}

// The layer (made above the others when missing) and group the item goes into, with their offsets set.
GroupPtr parent_of(CreativeView& view, const Json& item) {
    std::string layer_name = text_or(item, "layer", "main");
    GroupPtr layer = view.layers.count(layer_name) ? view.layers[layer_name] : view.add_layer(layer_name);
    // The offsets are set anew for every item that uses the layer, so the last such item decides,
    // and one that gives no offset puts the layer back at 0.
    layer->x = number_or(item, "layer_x", 0);
    layer->y = number_or(item, "layer_y", 0);
    std::string group_name = lib_ads_utils::text_field(item, "group");
    if (group_name.empty()) return layer;
    GroupPtr group = view.add_group(group_name, layer_name);
    if (!group) return layer;
    group->x = number_or(item, "group_x", 0);
    group->y = number_or(item, "group_y", 0);
    return group;
}

void place(DisplayObject& o, const Json& item, const std::vector<Block>& blocks, double w, double h,
           bool in_group) {
    bool control = text_or(item, "type", "image") == "control";
    std::string position = text_or(item, "position", "fixed");
    // Inside a group, positions are relative to the group, so blocks do not apply even when the
    // item asks for "relative". A control is exempt because the object it moves need not be in
    // that group.
    if (position != "relative" || (in_group && !control)) {
        o.anchorX = number_or(item, "anchor_x", 0.5);
        o.anchorY = number_or(item, "anchor_y", 0.5);
        o.x = number_or(item, "x", 0);
        o.y = number_or(item, "y", 0);
        return;
    }
    Block block{-w / 2, -h / 2, w / 2, h / 2};
    std::optional<double> n = finite(item, "block");
    // Block numbers start at 1. A number such as 0, 2.5 or one above the count leaves the whole
    // screen as the block.
    if (n && *n >= 1 && *n <= blocks.size() && std::floor(*n) == *n)
        block = blocks[static_cast<size_t>(*n) - 1];
    // A group is placed by its measured bounds even without `block_align`.
    bool aligned = is_group(o) || flag(item, "block_align");
    place_axis(o, item, {block.left, block.right, "align_x", "anchor_x", "left", "right"}, true, aligned);
    place_axis(o, item, {block.top, block.bottom, "align_y", "anchor_y", "top", "bottom"}, false, aligned);
}

}  // namespace

ViewPtr new_creative_view(const Json& assets_data, const Json& template_data) {
    // Both objects are checked before anything is put on the stage, so a null result leaves
    // nothing to clean up.
    if (!template_data.is_object() || !template_data.value("layout", Json()).is_object()) return nullptr;
    if (!assets_data.is_object() || !assets_data.value("assets", Json()).is_object()) return nullptr;
    const Json& layout = template_data["layout"];
    const display::Metrics& mt = display::metrics();
    double w = mt.viewableContentWidth, h = mt.viewableContentHeight;
    auto view = std::make_shared<CreativeView>(w + 2, h + 2);
    display::stage()->insert(view);
    lib_object::add_sound_functions(view.get());
    // Made in this order so that "front" lies above "main" and "main" above "back".
    for (const char* name : {"back", "main", "front"}) view->add_layer(name);
    view->action_url = lib_ads_utils::text_field(assets_data, "url");
    std::vector<Block> blocks = blocks_of(layout, w, h);
    std::vector<Json> items = sorted_items(layout);
    for (size_t index = 0; index < items.size(); ++index) {
        const Json& item = items[index];
        GroupPtr parent = parent_of(*view, item);
        ObjectPtr o = make_item(*view, item, parent, assets_data, w, h);
        // A skipped item still uses up its number, so the numbers of later items do not depend on
        // which assets were found.
        if (!o) continue;
        place(*o, item, blocks, w, h, parent != view->layers[text_or(item, "layer", "main")]);
        // The offsets come before fix_coords, so the correction works on the shifted position.
        o->x += number_or(item, "offset_x", 0);
        o->y += number_or(item, "offset_y", 0);
        if (flag(item, "fix_coords")) fix_coords(*o, *view, w, h);
        std::string touch_id = lib_ads_utils::text_field(item, "touch_id");
        if (!touch_id.empty()) {
            o->userData<TouchId>().id = touch_id;
            std::weak_ptr<DisplayObject> self = view->weak_from_this();
            // A plain pointer is enough because the listener belongs to the object it points to;
            // the view is held weakly, since owning it from its own child would keep both alive.
            DisplayObject* target = o.get();
            o->addTouchListener([self, target](const platform::TouchEvent& e) {
                auto alive = std::static_pointer_cast<CreativeView>(self.lock());
                return alive ? alive->on_touch(*target, e) : true;
            });
        }
        bool filled = o->kind == DisplayObject::Kind::Image || o->kind == DisplayObject::Kind::Rect;
        if (filled) apply_fill_effect(*o, item);
        // Applied last, so a custom x, y or size overrides the placement and the screen
        // correction.
        apply_custom_params(*o, item.value("custom_params", Json()));
        // Keyed by place in the sorted order, starting at "1", which is what a control's
        // `object_id` refers to. Controls are left out because their object is already registered.
        if (text_or(item, "type", "image") != "control") view->items[std::to_string(index + 1)] = o;
    }
    // Started once the items are in place, so the back-key lock is counted from the finished view.
    view->start(true);
    return view;
}

}  // namespace lib_ads_zorbil_view
