// The coin wallet: the player's coin balance, kept in "credits.dat" as {"credits": N} and written whole on
// every change, with the star particles of the coin counter. The balance in memory and the flight flag
// (one coin flies to a counter at a time) live for a run.
#pragma once

#include <string>

#include "platform/core.hpp"

namespace lib_coins {

inline constexpr const char* kFieldName = "credits";
inline constexpr int kMaxCoins = 999999;
inline constexpr int kStartingCoins = 0;

struct InitOptions {
    bool no_particles = false;
};

// Loads the balance, clears the flight flag and, unless told not to, defines the star particles.
void init(InitOptions options = {});

// The wallet file's name (the `credits_data_file` setting).
std::string file_name();
// The balance a wallet table holds: the whole part of its "credits" number, within 0 to 999999; 0 when the
// field is missing or not a number, or the table is not an object.
int balance_of(const platform::Json& table);

// The balance from the file. A missing file gives the starting balance and is written at once; a file
// that does not decode reads as 0 and is left as it is until the next change.
int load_coins();
void save_coins();

int get_coins();
// Stores n as it is, and saves.
int set_coins(int n = 0);
// Adds n, up to 999999, and saves; the new balance.
int give_coins(int n = 1);
// Takes n, down to 0, and saves; the new balance.
int take_coins(int n = 1);

// Whether a coin is on its way to a counter.
bool coin_flying();
void set_coin_flying(bool flying);

// The star particles: the types "LC_P_Star" and "LC_P_Star_take" and their emitters "LC_E_Stars" and
// "LC_E_Stars_take" in the app's particle library. Nothing when there is no library.
void create_particles();
void delete_particles();

// Drops the wallet's run state.
void reset();

}  // namespace lib_coins
