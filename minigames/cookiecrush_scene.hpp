// The overlay scene "cookiecrush_scene": it hosts the match-3 game over the workshop, with the pause button
// and the pause window above it. It lives from the workshop's opening of the overlay until the overlay
// closes; the composer then removes it, which ends the game and offers "end_cookiecrush".
#pragma once

namespace cookiecrush_scene {

// Registers the overlay scene with the composer.
void register_scene();

}  // namespace cookiecrush_scene
