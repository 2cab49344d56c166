// The workshop scene "game": one cookie made in ten fixed steps. The step machine builds and leaves steps
// under `step_table` and the back exceptions of `step_exceptions`; what each step builds and removes comes
// from the step modules through the step tables (entry, exit, item handler and builder of each step).
//
// A step module registers itself by filling its keys of those tables in an `install` function
// (`on_step_enter("step3", ...)`, `on_step_exit("step3", ...)`, `on_item_chosen("step3", ...)`,
// `set_step_builder("step3", ...)`) and adding that function to the step installers of the composition root.
//
// Lifetimes: the step tables live for a run (the scene's registration fills them); everything of one visit
// of the scene, the step modules' own state included, lives in its `Workshop` and goes with it; what a step
// starts through `step_timer` and `step_tween` ends with the step.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/transition.hpp"
#include "step_helpers/step1.hpp"
#include "step_helpers/step2.hpp"
#include "step_helpers/step3.hpp"
#include "step_helpers/step4.hpp"
#include "toolkit/ui.hpp"
#include "workshop/decorating.hpp"
#include "workshop/eat_module.hpp"
#include "workshop/end_buttons.hpp"
#include "workshop/items.hpp"
#include "workshop/step10.hpp"
#include "workshop/toys.hpp"

namespace game {

inline constexpr int kHighestStep = 10;

// The cookie being made, one per visit.
struct CookieState {
    double x = 0, y = 0;
    std::optional<int> dough;  // the chosen bowl, 1 to 6
    std::optional<int> model;  // the chosen cutter: its position in the step-3 list minus 4
    platform::ObjectPtr image;
    platform::ObjectPtr cookie_raw, cookie_baked;
    platform::ObjectPtr base;    // the baked cookie from step 5 on
    std::optional<int> plate;    // position in the step-5 list; 6 when none is chosen
    std::optional<int> topping;  // position in the step-6 list
};

struct StepRow {
    int step;
    bool show_selector;
    const char* background;  // "cloth": "background2.png" with the chosen tablecloth above it
    bool background_helper;
    const char* helper;
    const char* helper_module;
    bool button_back;
    bool button_next;
};

extern const std::array<StepRow, kHighestStep> step_table;

struct StepException {
    int step;  // the target
    const char* direction;
    const char* step_exception_helper_method;
};

extern const std::array<StepException, 5> step_exceptions;

// The scene's drawing layers, bottom to top.
struct Layers {
    platform::GroupPtr table_group;       // the background layer, the step's extra background art, the plate
    platform::GroupPtr background_group;  // the background image and the tablecloth
    platform::GroupPtr cookie_group;
    platform::GroupPtr toys_group;
    platform::GroupPtr interface_group;
    platform::GroupPtr topmenu_group;
    platform::GroupPtr particles_group;
};

// The selector bar and the item popup (see item_menu).
struct MenuPieces {
    platform::ImagePtr bar, bar_back, bar_next;
    std::vector<platform::ObjectPtr> selector_buttons, selector_icons;
    platform::ImagePtr window;
    ui::ButtonPtr close_button, page_back, page_next;
    std::vector<platform::ObjectPtr> item_buttons, item_icons;
    bool popup_open = false;
    int page_start = 1;
};

// One visit of the workshop.
struct Workshop {
    Layers layers;
    CookieState cookie_state;
    int step = 1, last_step = 1;
    bool in_oven = false;
    bool puzzle_open = false;
    MenuPieces menu;
    // Placed decorations of steps 7 and 8, oldest first.
    std::map<int, std::vector<platform::ObjectPtr>> decorations;
    platform::ImagePtr background;
    platform::ObjectPtr background_art;
    platform::ObjectPtr plate, icing, tablecloth;
    // The stamping touch handler of steps 7 and 8 on the background image.
    std::optional<platform::ListenerId> stamp_listener;
    ui::ButtonPtr button_back, button_next;
    // Timers and tweens of the current step; leaving the step cancels them without completions.
    std::vector<platform::TimerHandle> step_timers;
    std::vector<platform::transition::Handle> step_tweens;
    // What the step modules and the last step's pieces keep for the visit.
    step1::State step1;
    step2::State step2;
    step3::State step3;
    step4::State step4;
    decorating::Stamp stamp;
    step10::State step10;
    eat_module::State eating;
    toys::State toys;
    end_buttons::Buttons end_buttons;
};

// The current visit; null outside the workshop.
std::shared_ptr<Workshop> workshop();

// ---- the step tables the step modules fill ------------------------------------------------------------
using StepFunction = std::function<void()>;
using ItemHandler = std::function<void(const items::ItemRecord&)>;
struct StepBuilder {
    std::function<void()> init;
    // The step's extra background art, or null for none.
    std::function<platform::ObjectPtr(CookieState&)> background_helper;
};
// Each replaces what the key held; `step` is "step1" to "step10", a builder's key may also be "fillings".
void on_step_enter(const std::string& step, StepFunction enter);
void on_step_exit(const std::string& step, StepFunction exit);
void on_item_chosen(const std::string& step, ItemHandler handler);
void set_step_builder(const std::string& key, StepBuilder builder);
// Step 9's tablecloth of a colour, chosen in the bar's "cloth" categories.
void on_set_tablecloth(std::function<void(const std::string& colour)> set);

// What the tables hold, run; nothing happens for a key without an entry.
void run_step_exit(const std::string& step);
void run_item_handler(const std::string& step, const items::ItemRecord& record);
void set_tablecloth(const std::string& colour);

// ---- the step machine -----------------------------------------------------------------------------------
void go_to_step(int target);
void next_step();
void previous_step();
bool check_step_exception(int target, int last);
void exit_step();
void pop_bounce(const platform::ObjectPtr& object);

// The back exceptions.
void unbake();
void step6();
void undo_addon();
void destroy_cloth();

// Timers and tweens a step starts through these end when the step is left, without completions.
platform::TimerHandle step_timer(double delay_ms, std::function<void()> fn);
platform::transition::Handle step_tween(const platform::ObjectPtr& target,
                                        platform::transition::Params params);

// The pieces of the cookie the back exceptions and the scene's exit remove.
void destroy_cookie();
void destroy_plate();
void remove_icing();
void remove_tablecloth();
void remove_decorations();

// The back key of the workshop.
void onBackButtonPressed();

// Registers the scene "game" with the composer and fills the step tables by running `installers` in their
// order.
using StepInstaller = void (*)();
void register_scene(const std::vector<StepInstaller>& installers);

// Drops the workshop's state of the run: the step tables and the visit pointer.
void reset();

}  // namespace game
