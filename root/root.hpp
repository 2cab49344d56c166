// The composition root: the one place that knows every layer of the game. It gives the app's start-up the
// ad library and the scenes, and hands the workshop its step installers. The program and the test harness
// start the game through it, so both run the same start-up.
//
// What the game keeps, and for how long:
// - for the process: nothing but the item catalogue (constant data) and the root's one reset hook;
// - for a run, one owner per layer, all dropped by the root's reset before each start-up and when the
//   platform stops: the app's frame (app/frame.hpp), the toolkit's flags, the installed ad library, the
//   puzzle's settings and open puzzle, and the workshop's step tables and visit pointer;
// - for a visit of a scene: the scene itself (the title scene's controls; the workshop's `game::Workshop`,
//   which holds the step modules' state);
// - for a step: the timers and tweens started through `game::step_timer` and `game::step_tween`.
#pragma once

namespace root {

// The game's start-up for a run.
void start_game();

}  // namespace root
