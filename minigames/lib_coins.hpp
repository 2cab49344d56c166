// The coin wallet: the player's coin balance, kept in "credits.dat" as {"credits": N} and written whole on
// every change, with the star particles of the coin counter. The balance in memory and the flight flag
// (one coin flies to a counter at a time) live for a run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core.hpp"
#include "toolkit/lib_object.hpp"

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

// ---- the coin counter ------------------------------------------------------------------------------------

struct CounterParams {
    double x = 0, y = 0;  // the coin icon's left edge and the top of the bar it sits on (42 high)
    bool update_effect_on_create = true;
    bool update_effect = true;
};

struct AddOptions {
    bool animation = false;
    platform::GroupPtr group;  // where the flying coin and its stars go; the counter's parent when null
    double collect_time = 500;
    std::optional<double> x, y;  // where the coin pops up; the content area's centre when not given
};

// The balance on screen: a faint coin icon and the number, 10 units apart, centred on the bar's
// mid-height; the number grows to the right. It lives until its owner destroys it; its destroy drops a
// coin still flying (never credited) and deletes the star particles.
class Counter : public std::enable_shared_from_this<Counter> {
  public:
    lib_object::ObjectPtr object;
    CounterParams params;
    double start_x = 0, start_y = 0;
    double collect_x = 0, collect_y = 0;  // the coin icon's centre in content units
    bool is_hidden = false;

    // Shows the balance and lays the counter out; bounces unless `effect` is false.
    void update(std::optional<bool> effect = std::nullopt);
    void update_effect();
    // Credits n coins, flying one coin from the options' point when asked and no coin flies; returns
    // the time in ms until it lands (0 when credited at once).
    double add_coins(int n = 1, const AddOptions& options = {});
    void show(bool flag = true);
};
using CounterPtr = std::shared_ptr<Counter>;

// Makes a counter in `parent`.
CounterPtr new_coins_display(const CounterParams& params, const platform::GroupPtr& parent);

// Drops the wallet's run state.
void reset();

}  // namespace lib_coins
