// The present pop-up: a modal panel over a darkened screen showing the publisher's other games four at a
// time, with paging arrows; a tap on a game opens its store page behind the adult check. It keeps its own
// copy of the game list ("moreGames.data", with its version in "moreGamesVersion.data" and the server's in
// "remoteVersion.data") and downloads each game's icon as `app_id` + suffix + ".png" into the documents.
// Nothing in the game opens it; a host can. What is on screen and the pending requests live for a run.
#pragma once

#include <optional>
#include <string>

#include "platform/core.hpp"

namespace more_games {

inline constexpr const char* kGamesFile = "moreGames.data";
inline constexpr const char* kVersionFile = "moreGamesVersion.data";
inline constexpr const char* kRemoteVersionFile = "remoteVersion.data";

// Opens the pop-up on page 1 for icons of the image suffix ("", "-hd" or "-xhd"); false when it is open.
bool generateMoreGamesMenu(const std::string& suffix);
// Sends the list request; the answer's icons are fetched only when asked.
void getMoreGames(bool fetch_icons = true);
// The stored list of game records, in order; empty when "moreGames.data" is missing.
platform::Json loadGamesFile();
// Whether a newer list exists (also kept for the next page shown); asks the server's list version when
// none is stored or it is a week old, and the list itself when none is stored.
bool newAppsExist();
// A list answer: its version (a number or a text; anything else reads 0) and its game records (the
// objects of its `games`, in order).
struct ListAnswer {
    platform::Json version;
    platform::Json records;
};
// The list answer of a body; nothing when the body is not a JSON object.
std::optional<ListAnswer> read_list_answer(const std::string& body);
// An icon's file name for a game id and suffix; empty for an id that could leave the documents directory
// (empty, starting with ".", or holding anything but letters, digits, "_", "-" and ".").
std::string icon_file(const std::string& app_id, const std::string& suffix);
// Drops the run's state (the composition root's reset).
void reset();

}  // namespace more_games
