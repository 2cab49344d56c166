// Until the match-3 game lands: the overlay "cookiecrush_scene" holds only the game's background and closes
// by its back handler. Its removal offers "end_cookiecrush", as the game's own overlay will.
#pragma once

namespace cookiecrush_stopgap {

// Registers the overlay scene with the composer.
void register_scene();

}  // namespace cookiecrush_stopgap
