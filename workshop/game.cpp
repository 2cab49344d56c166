/*
 * Drives the ten steps of the workshop as one composer scene. The scene owns the visit, and
 * `workshop` hands it to the other modules while it lasts. The buttons set `step` and `last_step`;
 * `go_to_step` then either lets a back exception take over, or leaves the old step, draws the new
 * background and runs the builder's init and the entry function. Step modules plug in through
 * tables that `register_scene` empties and refills, so this has to happen before the scene is
 * shown. Timers and tweens started for a step are cancelled on leaving it.
 */
#include "workshop/game.hpp"

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads.hpp"
#include "platform/composer.hpp"
#include "platform/input.hpp"
#include "toolkit/ui_effects.hpp"
#include "workshop/item_menu.hpp"

namespace game {

// Rows must stay in step order, since `go_to_step` reads index target - 1: step 6 is at index 5.
// "cloth" is no file but a marker for `draw_background`.
const std::array<StepRow, kHighestStep> step_table = {{
    {1, false, "background1_1.png", true, "step1", "step1", true, false},
    {2, false, "background2.png", true, "step2", "step2", true, false},
    {3, true, "background2.png", true, "step3", "step3", true, false},
    {4, false, "oven_background.png", false, "step4", "step4", false, false},
    {5, true, "background2.png", false, "step5", "step5", true, true},
    {6, true, "background2.png", false, "step6", "fillings", true, true},
    {7, true, "background2.png", false, "step7", "fillings", true, true},
    {8, true, "background2.png", false, "step8", "fillings", true, true},
    {9, true, "cloth", false, "step9", "fillings", true, true},
    {10, false, "cloth", false, "step10", "fillings", true, false},
}};

// The step named is the one being entered: going back from 5 to 4 matches the first row, and
// `unbake` leads on to step 3.
const std::array<StepException, 5> step_exceptions = {{
    {4, "back", "unbake"},
    {5, "back", "step6"},
    {6, "back", "undo_addon"},
    {7, "back", "undo_addon"},
    {8, "back", "destroy_cloth"},
}};

namespace {

using platform::ObjectPtr;
namespace display = platform::display;

struct ExceptionMethod {
    const char* name;
    void (*method)();
};
// The names must match those in `step_exceptions`; a name not found here would swallow the move
// with nothing done.
constexpr std::array<ExceptionMethod, 4> kExceptionMethods = {
    {{"unbake", unbake}, {"step6", step6}, {"undo_addon", undo_addon}, {"destroy_cloth", destroy_cloth}}};

// The sounds the workshop adds to the bank: key and file base name.
constexpr std::array<std::pair<const char*, const char*>, 15> kSounds = {{
    {"ball", "ball"},
    {"phone", "phone"},
    {"flashlight", "flashlight"},
    {"xylophone", "xylophone"},
    {"train", "train"},
    {"turntable", "turntable"},
    {"ufo", "ufo"},
    {"ladybug", "ladybug"},
    {"success", "success"},
    {"oven_ring", "oven_ring"},
    {"oven_slide", "oven_slide"},
    {"oven_timer", "oven_timer"},
    {"oven_ventilation", "oven_ventilation"},
    {"sound1", "roll1"},
    {"sound2", "roll2"},
}};

// The step tables the installers fill.
struct Steps {
    std::map<std::string, StepFunction> enter, exit;
    std::map<std::string, ItemHandler> handlers;
    std::map<std::string, StepBuilder> builders;
    std::function<void(const std::string&)> tablecloth;
};

// The workshop's state for a run: the step tables and the visit under way.
struct Run {
    Steps steps;
    // Weak, because the scene owns the visit and ends it.
    std::weak_ptr<Workshop> visit;
};

Run& run_state() {
    static Run run;
    return run;
}

Steps& steps() {
    return run_state().steps;
}

std::string step_key(int step) {
    return "step" + std::to_string(step);
}

void call(const std::map<std::string, StepFunction>& table, const std::string& key) {
    auto it = table.find(key);
    if (it != table.end() && it->second) it->second();
}

const StepBuilder* builder(const std::string& key) {
    auto it = steps().builders.find(key);
    return it == steps().builders.end() ? nullptr : &it->second;
}

void remove_object(ObjectPtr& object) {
    if (object) object->removeSelf();
    object = nullptr;
}

// Cancelled, never completed: their targets may be gone with the step.
void cancel_step_work(Workshop& w) {
    for (auto& t : w.step_timers) t.cancel();
    for (auto& t : w.step_tweens) t.cancel();
    w.step_timers.clear();
    w.step_tweens.clear();
}

void remove_background(Workshop& w) {
    if (w.background) w.background->removeSelf();
    w.background = nullptr;
    remove_object(w.background_art);
}

void draw_background(Workshop& w, const StepRow& row) {
    const auto& m = display::metrics();
    bool cloth = std::string(row.background) == "cloth";
    std::string file = cloth ? "background2.png" : row.background;
    w.background = display::newImageRect(w.layers.background_group, settings::img_folder + file, 360, 570);
    w.background->x = m.contentCenterX;
    w.background->y = m.contentCenterY;
    // The new background was added on top of its group, over a cloth kept from before, so the
    // cloth is raised again.
    if (cloth && w.tablecloth) w.tablecloth->toFront();
    if (row.background_helper) {
        const StepBuilder* b = builder(step_key(row.step));
        if (b && b->background_helper) w.background_art = b->background_helper(w.cookie_state);
        if (w.background_art) w.layers.table_group->insert(w.background_art);
    }
    if (w.plate) w.plate->toFront();
}

void set_buttons(Workshop& w, const StepRow& row) {
    if (w.button_back) w.button_back->isVisible = row.button_back;
    if (w.button_next) w.button_next->isVisible = row.button_next;
}

void remove_buttons(Workshop& w) {
    for (ui::ButtonPtr* b : {&w.button_back, &w.button_next}) {
        if (*b) (*b)->removeSelf();
        *b = nullptr;
    }
}

// The scene's `hide` cleans up once more after this. The pieces are null by then, but the exit of
// step1 runs a second time and must bear it.
void leave_for_title(Workshop& w) {
    remove_background(w);
    remove_buttons(w);
    run_step_exit("step1");
    platform::composer::gotoScene("menu");
}

ui::ButtonPtr step_button(Workshop& w, const std::string& name, double x, void (*action)()) {
    ui::ButtonParams p;
    p.defaultSrc = "button_" + name + "_11.png";
    p.overSrc = "button_" + name + "_12.png";
    p.defaultX = p.defaultY = p.overX = p.overY = 50;
    p.x = x;
    p.y = utils::calcYBottom(445);
    p.multiClick = true;
    p.onRelease = [action](const platform::TouchEvent&) {
        playSound("button");
        // Needed although `exit_step` does it too: `undo_addon` can return without leaving the
        // step.
        item_menu::destroy_menu();
        action();
        return true;
    };
    auto b = ui::newButton(p, w.layers.interface_group);
    b->isVisible = false;
    return b;
}

void make_layers(Workshop& w, const platform::GroupPtr& view) {
    Layers& l = w.layers;
    // Groups made later are drawn over earlier ones. The background group sits inside the table
    // group, so art added to the table group lies over the background.
    l.table_group = display::newGroup(view);
    l.background_group = display::newGroup(l.table_group);
    l.cookie_group = display::newGroup(view);
    l.toys_group = display::newGroup(view);
    l.interface_group = display::newGroup(view);
    l.topmenu_group = display::newGroup(view);
    l.particles_group = display::newGroup(view);
}

CookieState new_cookie() {
    CookieState c;
    c.x = display::metrics().contentCenterX;
    // Midway between two bounds; 25 is half the height of a step button, so the lower bound is the
    // buttons' top edge. If the helpers gave 45 and 445, y would be (77 + 420) / 2 = 248.5.
    c.y = ((utils::calcY(45) + 32) + (utils::calcYBottom(445) - 25)) / 2;
    c.plate = 6;
    return c;
}

// Kept from the first visit: loading them again would only replace equal sounds.
void load_sounds() {
    for (auto [key, file] : kSounds)
        if (!sound_bank::sounds().count(key)) sound_bank::load(key, file);
}

class WorkshopScene : public platform::composer::Scene {
  public:
    WorkshopScene() : visit_(std::make_shared<Workshop>()) {
        load_sounds();
        run_state().visit = visit_;
        onBackButtonPressed = game::onBackButtonPressed;
    }

    ~WorkshopScene() override {
        // A newer scene may already have published its own visit, which must not be cleared here.
        if (run_state().visit.lock() == visit_) run_state().visit.reset();
    }

    void create(const platform::composer::SceneEvent&) override {
        Workshop& w = *visit_;
        make_layers(w, view);
        w.cookie_state = new_cookie();
        const auto& m = display::metrics();
        w.button_back = step_button(w, "back", m.screenOriginX + 35, previous_step);
        w.button_next = step_button(w, "next", m.screenOriginX + m.viewableContentWidth - 35, next_step);
        item_menu::create_bar();
    }

    void show(const platform::composer::SceneEvent& ev) override {
        if (ev.phase != "did") return;
        Workshop& w = *visit_;
        // Equal numbers rule out an exception, so step 1 is entered directly. `exit_step` still
        // runs first, so the exit of step1 must work before the step was ever entered.
        w.step = w.last_step = 1;
        go_to_step(1);
        w.puzzle_open = false;
        if (auto* particles = startup::Particles()) particles->StartAutoUpdate();
        utils::logScreen("game");
    }

    void hide(const platform::composer::SceneEvent& ev) override {
        if (ev.phase == "did") {
            platform::composer::removeScene("game");
            return;
        }
        Workshop& w = *visit_;
        cancel_step_work(w);
        remove_tablecloth();
        remove_decorations();
        remove_icing();
        remove_background(w);
        remove_buttons(w);
        // The exit of step10 runs whatever the step; on leaving from step 10 it runs twice.
        run_step_exit("step10");
        run_step_exit(step_key(w.step));
        w.step = w.last_step = 1;
        w.cookie_state.plate.reset();
        if (auto* particles = startup::Particles()) particles->CleanUp();
    }

    void overlayEnded(const platform::composer::SceneEvent& ev) override {
        if (ev.sceneName == "cookiecrush_scene") lib_ads::show_interstitial("minigame");
    }

  private:
    std::shared_ptr<Workshop> visit_;
};

}  // namespace

std::shared_ptr<Workshop> workshop() {
    return run_state().visit.lock();
}

void on_step_enter(const std::string& step, StepFunction enter) {
    steps().enter[step] = std::move(enter);
}

void on_step_exit(const std::string& step, StepFunction exit) {
    steps().exit[step] = std::move(exit);
}

void on_item_chosen(const std::string& step, ItemHandler handler) {
    steps().handlers[step] = std::move(handler);
}

void set_step_builder(const std::string& key, StepBuilder builder) {
    steps().builders[key] = std::move(builder);
}

void on_set_tablecloth(std::function<void(const std::string& colour)> set) {
    steps().tablecloth = std::move(set);
}

void run_step_exit(const std::string& step) {
    call(steps().exit, step);
}

void run_item_handler(const std::string& step, const items::ItemRecord& record) {
    auto it = steps().handlers.find(step);
    if (it != steps().handlers.end() && it->second) it->second(record);
}

void set_tablecloth(const std::string& colour) {
    if (steps().tablecloth) steps().tablecloth(colour);
}

void go_to_step(int target) {
    auto w = workshop();
    if (!w || target < 1 || target > kHighestStep) return;
    // Checked before anything is torn down: an exception may stay on the present step or call
    // `go_to_step` itself, and carrying on would then undo its work.
    if (check_step_exception(target, w->last_step)) return;
    exit_step();
    const StepRow& row = step_table[target - 1];
    draw_background(*w, row);
    if (row.show_selector) item_menu::show_selectors(target == 6);
    set_buttons(*w, row);
    if (const StepBuilder* b = builder(row.helper_module); b && b->init) b->init();
    call(steps().enter, row.helper);
}

void exit_step() {
    auto w = workshop();
    if (!w) return;
    cancel_step_work(*w);
    // Goes by `last_step`, because `step` already names the target.
    run_step_exit(step_key(w->last_step));
    item_menu::destroy_menu();
    item_menu::hide_selectors();
    remove_background(*w);
}

// True means the move has been dealt with and the caller must stop. Target 6 with last 7 gives
// "back" and runs `undo_addon`; the same target with last 5 gives "next" and matches no row.
bool check_step_exception(int target, int last) {
    if (target == last) return false;
    std::string direction = last < target ? "next" : "back";
    for (const StepException& e : step_exceptions) {
        if (e.step != target || direction != e.direction) continue;
        for (const ExceptionMethod& m : kExceptionMethods)
            if (std::string(m.name) == e.step_exception_helper_method) m.method();
        return true;
    }
    return false;
}

void next_step() {
    auto w = workshop();
    if (!w) return;
    if (w->step < kHighestStep) {
        w->last_step = w->step;
        w->step += 1;
        go_to_step(w->step);
        lib_ads::show_interstitial("step_" + std::to_string(w->step));
    }
    if (w->step == 2) lib_ads::hide_banner();
    if (w->step == 3) lib_ads::show_banner();
}

void previous_step() {
    auto w = workshop();
    if (!w) return;
    if (w->step > 1) {
        w->last_step = w->step;
        // Lowered before the exception check, so an exception method finds the target in `step`
        // and must correct it when it leads elsewhere.
        w->step -= 1;
        go_to_step(w->step);
    } else {
        leave_for_title(*w);
    }
    // `step` is read after the move because an exception may have changed it: going back from 5
    // ends at 3 and touches no banner.
    if (w->step == 2) lib_ads::hide_banner();
    if (w->step == 1) lib_ads::show_banner();
}

void pop_bounce(const ObjectPtr& object) {
    if (!object) return;
    object->xScale = object->yScale = 0.95;
    // One slot per object lets a second bounce cancel the first, so two tweens don't fight over
    // the scale. A full bounce goes from 0.95 to 1.1 and then to 1 in 290 + 145 = 435 ms, after
    // which the slot is emptied.
    auto& slot = ui_effects::tween_slot(object.get(), "toy_transition");
    slot.cancel();
    platform::transition::Params grow;
    grow.to = {{"xScale", 1.1}, {"yScale", 1.1}};
    grow.time = 290;
    grow.transition = "inQuad";
    grow.onComplete = [](const ObjectPtr& o) {
        platform::transition::Params settle;
        settle.to = {{"xScale", 1}, {"yScale", 1}};
        settle.time = 145;
        settle.transition = "outQuad";
        settle.onComplete = [](const ObjectPtr& done) {
            ui_effects::tween_slot(done.get(), "toy_transition") = {};
        };
        ui_effects::tween_slot(o.get(), "toy_transition") = platform::transition::to(o, settle);
    };
    slot = platform::transition::to(object, grow);
}

// ---- the back exceptions --------------------------------------------------------------------------------

void unbake() {
    // `last_step` is still 5 here, so the exit of step5 runs; no exception is listed for step 3,
    // so the second `go_to_step` goes through.
    auto w = workshop();
    if (!w) return;
    destroy_cookie();
    destroy_plate();
    w->step = 3;
    go_to_step(3);
}

void step6() {
    auto w = workshop();
    if (!w) return;
    remove_icing();
    destroy_cookie();
    // With 4 as the last step the move counts as "next", so the rule for step 5 does not match
    // again and call itself forever. The exit that runs is therefore that of step4. Entering step
    // 5 loads a new cookie, hence the removal above.
    w->last_step = 4;
    w->step = 5;
    go_to_step(5);
}

// Back removes one decoration per press. `previous_step` has already lowered `step`, so the step
// being left is target + 1. With two stamps at step 7, two presses each remove the newest and
// restore step 7; the third finds none and moves to step 6.
void undo_addon() {
    auto w = workshop();
    if (!w) return;
    int target = w->step;
    int left = target + 1;
    auto& placed = w->decorations[left];
    if (!placed.empty()) {
        w->step = left;
        w->last_step = left - 1;
        placed.back()->removeSelf();
        placed.pop_back();
        return;
    }
    // Comes before `go_to_step`, which removes the background the listener hangs on.
    if (w->stamp_listener && w->background) w->background->removeTouchListener(*w->stamp_listener);
    w->stamp_listener.reset();
    platform::input::set_focus(nullptr);
    placed.clear();
    // Posing as a forward move keeps `go_to_step` from coming back here.
    w->last_step = target - 1;
    go_to_step(target);
}

void destroy_cloth() {
    auto w = workshop();
    if (!w) return;
    w->last_step = 7;
    w->step = 8;
    go_to_step(8);
    // Leaving a step keeps the cloth, so that steps 9 and 10 can share it; going back to step 8
    // has to remove it explicitly.
    remove_tablecloth();
}

// ---- step work and cookie pieces ----------------------------------------------------------------------

platform::TimerHandle step_timer(double delay_ms, std::function<void()> fn) {
    auto w = workshop();
    if (!w) return {};
    auto handle = platform::timer_after(delay_ms, [fn](const platform::TimerEvent&) { fn(); });
    // Kept with the step, so leaving it cancels the timer and `fn` does not run on pieces already
    // gone. Without a visit nothing is scheduled and the handle is empty.
    w->step_timers.push_back(handle);
    return handle;
}

platform::transition::Handle step_tween(const ObjectPtr& target, platform::transition::Params params) {
    auto w = workshop();
    if (!w) return {};
    auto handle = platform::transition::to(target, std::move(params));
    w->step_tweens.push_back(handle);
    return handle;
}

void destroy_cookie() {
    if (auto w = workshop()) remove_object(w->cookie_state.base);
}

void destroy_plate() {
    if (auto w = workshop()) remove_object(w->plate);
}

void remove_icing() {
    if (auto w = workshop()) remove_object(w->icing);
}

void remove_tablecloth() {
    if (auto w = workshop()) remove_object(w->tablecloth);
}

void remove_decorations() {
    auto w = workshop();
    if (!w) return;
    for (auto& [step, placed] : w->decorations) {
        for (auto& d : placed) d->removeSelf();
        placed.clear();
    }
}

void onBackButtonPressed() {
    auto w = workshop();
    if (!w) return;
    // The topmost thing open takes the key: the popup, then the overlay, then the step itself. In
    // the oven or during a puzzle the press does nothing.
    if (w->menu.popup_open) {
        item_menu::destroy_menu();
        return;
    }
    auto crush = platform::composer::getScene("cookiecrush_scene");
    if (crush && crush->onBackButtonPressed) {
        crush->onBackButtonPressed();
        return;
    }
    if (!w->in_oven && !w->puzzle_open) previous_step();
}

void register_scene(const std::vector<StepInstaller>& installers) {
    // Emptied first, so registering again leaves no handler from an earlier set of installers.
    steps() = Steps{};
    for (StepInstaller install : installers) install();
    platform::composer::register_scene("game", [] { return std::make_shared<WorkshopScene>(); });
}

void reset() {
    // From here on `workshop` returns null, even if a scene is still alive, until a new scene is
    // made.
    run_state() = Run{};
}

}  // namespace game
