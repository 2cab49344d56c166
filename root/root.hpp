// The composition root: the one place that knows every layer of the game. It gives the app's start-up the
// ad library and the scenes, and hands the workshop its step installers. The program and the test harness
// start the game through it, so both run the same start-up.
#pragma once

namespace root {

// The game's start-up for a run.
void start_game();

}  // namespace root
