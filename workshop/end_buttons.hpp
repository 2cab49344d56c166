// The buttons of the last step: home, the slide puzzle cut from a picture of the finished table, and the
// match-3 game in its overlay.
#pragma once

namespace end_buttons {

// Makes the buttons, hidden, in the interface layer of the current visit; once per visit.
void create();
// At step 10 the back button takes the same visibility.
void show_end_buttons(bool visible = false);
void start_puzzle();
void open_cookiecrush();

}  // namespace end_buttons
