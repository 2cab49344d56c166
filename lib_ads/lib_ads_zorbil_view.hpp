// The house ad's full-screen creative view: a layout template places images, rectangles and a star
// rating over the visible screen or the blocks the template divides it into; the player closes it or takes
// the action behind the parental gate, and the view handles the back key itself while it is open. A view
// lives from `new_creative_view` until it closes or its provider destroys it; its timer and key listener go
// with it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "toolkit/lib_object.hpp"

namespace lib_ads_zorbil_view {

using platform::Json;

// What an item's touches do: "close", "action" or "block".
struct TouchId {
    std::string id;
};

class CreativeView : public lib_object::Object {
  public:
    // A clipping container of `width` x `height` centred on its origin, with its three layers.
    CreativeView(double width, double height);
    ~CreativeView() override;

    std::string action_url;
    bool back_button_enabled = false;
    // Set by the provider: called by `close` with whether the action was taken.
    std::function<void(bool clicked)> on_close;
    // Set by the provider: called once when the view is destroyed by any path.
    std::function<void()> on_destroyed;

    // Calls `on_close` with the flag, then destroys the view.
    void close(bool clicked);
    // Stops the back key's timer and listener; with true starts them again (keys locked for 1000 ms).
    void start(bool flag);
    bool onKeyEvent(const Json& event);
    // The handler of every item with a touch id.
    bool on_touch(platform::DisplayObject& item, const platform::TouchEvent& event);

  private:
    void take_action();
    std::optional<platform::ListenerId> key_listener_;
};
using ViewPtr = std::shared_ptr<CreativeView>;

// Made on the stage above the scenes, at the stage's origin, built and listening; null when the template
// has no `layout` object or the assets data no `assets` map.
ViewPtr new_creative_view(const Json& assets_data, const Json& template_data);

// A block of the layout, in view coordinates (the visible screen's centre is the origin).
struct Block {
    double left = 0, top = 0, right = 0, bottom = 0;
};
// The blocks of a layout over a visible screen of `width` x `height`; one whole-screen block when none.
std::vector<Block> blocks_of(const Json& layout, double width, double height);

// The rating widget of a rating item's fields, inserted into `parent`.
platform::GroupPtr new_rating_view(const Json& params, const platform::GroupPtr& parent);
// The star frame (1 empty to 11 full) of each of the five stars for a rating.
std::vector<int> star_frames(double rating);
// The user count: groups of three digits of the whole part separated by blanks ("9 876 543").
std::string format_thousands(double value);

// A cache name as the house ads store it: the text after the address's last "/", or nothing when that is
// empty, "." or "..", holds "\" or a control character, or is longer than 255 bytes.
std::optional<std::string> cache_name(const std::string& address);
// Whether a click-through may be handed to the platform's opener on this target.
bool opens_outside(const std::string& url, const std::string& target);

}  // namespace lib_ads_zorbil_view
