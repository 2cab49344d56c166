// What the native components would show over the app on a phone, where this machine has no native views:
// a labelled placeholder while a full-screen ad is open, and a labelled strip at its edge while a banner is
// shown. The stand-ins open and close them (platform/native_stand_ins.hpp says when); the renderer draws
// them over everything wherever a person looks (the window, and screenshots), never into the live headless
// frame or the game's own captures, and they are no part of the display tree. While a full-screen ad is open
// it takes every touch that begins, as the real ad covering the screen would; a banner takes none. What it
// holds lives for a run.
#pragma once

#include <string>
#include <vector>

#include "platform/display.hpp"

namespace platform::native_views {

enum class Edge { Top, Bottom };

// One view. `source` names what shows it (one kind of full-screen ad of a component's entry, one banner);
// opening or showing a source again replaces its view.
struct View {
    std::string source;
    std::string network;    // as labelled ("Admob")
    std::string kind;       // "interstitial", "rewarded video", "banner"
    Edge edge = Edge::Top;  // a banner's
};

void open_full_screen(const std::string& source, const std::string& network, const std::string& kind);
void close_full_screen(const std::string& source);
void show_banner(const std::string& source, const std::string& network, Edge edge);
void hide_banner(const std::string& source);

// The full-screen ads open, in the order they opened (the last on top), and the banners shown.
const std::vector<View>& full_screen();
const std::vector<View>& banners();

// Whether touch `id` in `phase` goes to an open full-screen ad instead of the app: a touch that begins while
// one is open, through to its end. A touch that began before the ad opened stays the app's.
bool takes_touch(const std::string& phase, int id);

// The views as display objects in content units over the whole screen (the letterbox too), banners below
// full-screen ads; null when there is nothing to show. Made afresh for each drawing, owned by the caller.
GroupPtr overlay();

void reset();

}  // namespace platform::native_views
