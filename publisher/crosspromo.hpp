// The cross-promotion icon strip (first version): a row of icons of the publisher's other games on the
// title scene that can be dragged and flung sideways; the icon nearest the screen's centre is drawn largest.
// A tap hands the game's position in the list to the host. The list comes from the game-list server and is
// kept as key-value files in the documents directory ("crossPromo.data", "crossPromoVersion.data"), with the
// icons beside them; a default list and its icons ship with the app.
//
// What it keeps (the strip's group and icons, the list shown, the movement, the poll) lives for a run and is
// dropped by `reset`; `destroy` ends the visit's part. A list request or icon download under way when the
// strip is destroyed still stores what comes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace crosspromo {

using platform::Json;

inline const std::string lib_version = "v1";

struct InitParams {
    platform::GroupPtr parent_group;   // the strip makes its own group inside it
    double size_x = 96, size_y = 130;  // icon size
    // Receives the tapped icon's position in the list (from 1).
    std::function<void(const Json&)> item_callback;
    std::optional<double> start_x;  // x of the first icon; the screen's centre when unset
    double start_y = 0;             // y of the strip
};

void init(const InitParams& params);
// Opens the store page of the game at that position of the list shown ("zune:" on "windows").
void openDownloadURL(const Json& position);
// Safe without `init`.
void destroy();
// Asks the server for its list version when the one kept is a week old, and tells whether it differs from
// the version of the list kept.
bool newAppsExist();
// Both stop the strip's movement.
void addSlideListener();
void removeSlideListener();
// Drops the run's state (the composition root's reset).
void reset();

// ---- the strip's geometry and movement, apart from the display ---------------------------------------

struct Placement {
    double x = 0;
    double scale = 1;
};

struct Strip {
    std::vector<Placement> icons;
    double size_x = 96;
    double centre = 160;  // the screen's centre x
    size_t active = 0;
    double velocity = 0;
};

// 1 - d / 500 for an icon whose origin lies d from the centre; 0.01 when that is 0 or less.
double scale_at(const Strip& strip, double x);
// Scales icon k where it stands and places the others side by side outwards from it, 10 apart.
void layoutAroundIcon(Strip& strip, size_t k);
// When the strip is pulled past an end, puts that end's icon at the centre and lays out around it. Returns
// -1 for the first icon, +1 for the last, 0 when neither.
int snap_ends(Strip& strip);
// One frame of the movement, `f` nominal frames (33.333 ms) long: the active icon moves, the velocity
// decays, an end snap pushes back inwards. False when the movement ends after this frame.
bool onSlideFrame(Strip& strip, double f);

}  // namespace crosspromo
