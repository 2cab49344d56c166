// Eating: the cookie layer moved into a snapshot the size of the visible area, where every bite is drawn
// with an erasing blend, so the cookie and everything on it vanish bite by bite. What eating holds lives for
// a visit of the workshop, in it; `init` starts it afresh.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/display.hpp"
#include "platform/transition.hpp"

namespace eat_module {

struct Config {
    platform::GroupPtr front_eat_group;           // the group that is eaten
    platform::GroupPtr insert_snapshot_to_group;  // where the snapshot goes; none: nowhere
    std::optional<int> insert_snapshot_to_pos;    // its position there; none: on top
    platform::GroupPtr interfaceGroup;            // the "mmm" picture and the tap hints
    platform::TouchListener eat_listener;         // the snapshot's touch response
};

struct State {
    Config config;
    platform::GroupPtr eaten;
    platform::SnapshotPtr snapshot;
    std::optional<platform::ListenerId> system_listener;
    // The opening, cancelled as a whole when eating ends before it is over.
    platform::ImagePtr mmm;
    std::vector<platform::TimerHandle> timers;
    std::vector<platform::transition::Handle> tweens;
};

void init(const Config& config);
// The opening: the "mmm" picture, the snapshot at 490 ms, the tap hints and `callback` at 740 ms.
void load(std::function<void()> callback);
// One bite at a content point.
void bite(double x, double y);
// Ends eating: cancels an unfinished opening, puts the eaten group back whole and removes the snapshot.
void bites_toBack();

// The snapshot while eating; null otherwise.
platform::SnapshotPtr snapshot();

}  // namespace eat_module
