// The ad units that stay on screen: the banner, which walks its entries until a network fills it and draws
// a frame behind it, and the panel, which follows the same pattern. One `Banner` lives in the ad library for
// a run and keeps what outlives a restart of the library: the hidden states and the frame. The road maps
// are the library's, lent for each call (null while the unit has none).
#pragma once

#include "lib_ads/lib_ads_waterfall.hpp"
#include "platform/display.hpp"

namespace lib_ads_banner {

using lib_ads_waterfall::Host;
using lib_ads_waterfall::RoadMap;
using platform::Json;

inline constexpr const char* kFrameImage = "lib_ads/lib_ads_banner.png";

class Banner {
  public:
    Banner() = default;
    ~Banner();
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    // Shows the frame and loads the current banner entry, or the next one with `next`. False when the unit
    // is off, the banner is kept hidden or the search came back to its start.
    bool show_banner(RoadMap* map, Host& host, bool next, bool keep_state);
    // Hides (with `destroy`, destroys) every banner of the unit and the frame.
    void hide_banner(RoadMap* map, Host& host, bool destroy, bool keep_state);
    void on_banner_event(RoadMap* map, Host& host, const Json& answer);
    // The frame behind the banner, for an entry of the unit: shown at its edge, hidden, or removed.
    void show_banner_border(RoadMap* map, Host& host, bool show, const Json* entry, bool destroy);

    bool preload_panel(RoadMap* map, Host& host, bool next);
    bool show_panel(RoadMap* map, Host& host, bool hide, bool keep_state);
    void hide_panel(RoadMap* map, Host& host, bool keep_state);
    void on_panel_event(RoadMap* map, Host& host, const Json& answer);
    void set_panel_disabled_on_next_show(bool disabled) { panel_disabled_on_next_show_ = disabled; }

    bool keep_banner_hidden() const { return keep_banner_hidden_; }
    bool keep_panel_hidden() const { return keep_panel_hidden_; }
    // A banner has loaded at least once: later starts wait 5 s for their first banner.
    bool has_shown() const { return has_shown_; }
    // The frame, null before the first show and after a destroy (tests).
    const platform::ImagePtr& frame() const { return frame_; }

  private:
    void make_frame();

    bool keep_banner_hidden_ = false;
    bool keep_panel_hidden_ = true;
    bool panel_disabled_on_next_show_ = false;
    bool has_shown_ = false;
    platform::ImagePtr frame_;
};

}  // namespace lib_ads_banner
