// The buttons of the last step: home, the slide puzzle cut from a picture of the finished table, and the
// match-3 game in its overlay. They are made once per visit and kept in it.
#pragma once

#include "toolkit/ui.hpp"

namespace end_buttons {

struct Buttons {
    bool created = false;
    ui::ButtonPtr puzzle, home, cookiecrush;
};

// Makes the buttons, hidden, in the interface layer of the current visit; once per visit.
void create();
// At step 10 the back button takes the same visibility.
void show_end_buttons(bool visible = false);
void start_puzzle();
void open_cookiecrush();

}  // namespace end_buttons
