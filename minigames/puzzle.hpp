// The slide puzzle: a snapshot of a view cut into pieces in a framed window, one piece missing, shuffled by
// a random walk of the gap; the player slides pieces into the gap until the picture is whole. The settings
// chosen last and the puzzle open now live for a run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace puzzle {

struct Settings {
    int columns = 2, rows = 3;  // the last size chosen; it stays for the whole run
    double gap = 0;             // space between pieces
    double puzzle_scale = 0.8;  // the window with its level bar
    double shuffle_step_time = 75;
    double shuffle_factor = 2.5;  // shuffle steps per piece
    std::string snapshot_name = "puzzle.jpg";
    double piece_origin_x = 40, piece_origin_y = 40;  // the pieces' area inside the window
    int sound_channel = 16;
};
const Settings& settings();

// Renders `view` into a new JPEG in the temporary directory and remembers its name and size.
void takeSnapshot(const platform::ObjectPtr& view);

// Opens the puzzle in `parent` over the last snapshot. Columns and rows are taken only when both are given;
// `level` (1 when not given) picks the level button shown as selected. False, with a log line, when there is
// no snapshot.
bool startGame(std::optional<int> columns, std::optional<int> rows, std::optional<int> level,
               const platform::GroupPtr& parent, std::function<void()> onEnd = {});

// Closes the puzzle: removes it, frees its sounds, deletes the snapshot and calls the end callback.
void destroy();

// What the puzzle holds now, for tests and tools.
struct Status {
    bool open = false;
    int columns = 0, rows = 0;
    std::vector<int> slots;  // the home slot of the piece in each cell, row by row
    bool input = false;
    int moves = 0;
};
Status status();

// Drops the puzzle's state of the run.
void reset();

}  // namespace puzzle
