/*
 * Draws the workshop's category bar and the popup that opens from it, and passes the player's
 * choice to the current step. show_selectors turns the step's catalogue list into bar buttons; a
 * press leads through selector_touch to open_item_menu, which builds the popup and fills its first
 * page, and a pressed item goes through choose_item to the step's handler. Items are passed around
 * as 1-based list positions. The pieces and the page position are kept in the visit's MenuPieces,
 * and without a visit nothing happens. create_bar must run before show_selectors.
 */
#include "workshop/item_menu.hpp"

#include <array>

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "toolkit/ui.hpp"
#include "toolkit/ui_effects.hpp"
#include "workshop/game.hpp"

namespace item_menu {

namespace {

using platform::GroupPtr;
using platform::ObjectPtr;
namespace display = platform::display;

struct Spot {
    double dx, dy;  // from (content centre x, popup centre y)
};
// The lower row of item slots sits 2 units to the right of the upper row.
constexpr std::array<Spot, 4> kItemSlots = {{{-68, -79}, {68, -79}, {-66, 71}, {70, 71}}};
// Must equal the number of kItemSlots, because show_item_page limits the slot index with it. The
// literal 3 in set_arrows is this size less one and has to change with it.
constexpr int kPageSize = 4;
constexpr double kBarIconSize = 60;

double centre_x() {
    return display::metrics().contentCenterX;
}

double bar_y() {
    return utils::calcY(45);
}

// build_popup and add_item both place their pieces from this height, so they line up as long as
// the cookie keeps its y while the popup is open.
double popup_y(const game::Workshop& w) {
    return w.cookie_state.y + 25;
}

// Null on the steps without a catalogue list: 1, 2, 4 and 10.
const items::StepList* step_list(const game::Workshop& w) {
    return items::catalogue().step(w.step);
}

platform::ImagePtr image_at(const GroupPtr& parent, const std::string& file, double w, double h, double x,
                            double y) {
    auto image = display::newImageRect(parent, file, w, h);
    image->x = x;
    image->y = y;
    return image;
}

ui::ButtonPtr button_at(const GroupPtr& parent, const std::string& normal, const std::string& pressed,
                        double w, double h, double x, double y, std::function<void()> on_release) {
    ui::ButtonParams p;
    p.defaultSrc = normal;
    p.overSrc = pressed;
    p.defaultX = p.overX = w;
    p.defaultY = p.overY = h;
    p.x = x;
    p.y = y;
    p.multiClick = true;
    p.onRelease = [on_release](const platform::TouchEvent&) {
        on_release();
        return true;
    };
    return ui::newButton(p, parent);
}

void remove_all(std::vector<ObjectPtr>& objects) {
    for (auto& o : objects) o->removeSelf();
    objects.clear();
}

// Takes its own copy of the pointer, so the caller's field still refers to the removed object
// until the caller clears it, as destroy_menu does.
void remove_piece(ObjectPtr piece) {
    if (piece) piece->removeSelf();
}

// Every icon grows out of nothing with a small overshoot; all start together on the next frame.
void pop_in(const std::vector<ObjectPtr>& icons) {
    ui_effects::Params pop;
    pop.times = {150, 100, 50};
    pop.scales = {1.1, 0.95, 1};
    for (auto& icon : icons) icon->xScale = icon->yScale = 0.01;
    // The bar can be refilled before the timer fires; weak pointers let the callback skip icons
    // that are gone instead of keeping them alive.
    std::vector<std::weak_ptr<platform::DisplayObject>> weak(icons.begin(), icons.end());
    game::step_timer(0, [weak, pop] {
        for (auto& w : weak)
            if (auto icon = w.lock()) ui_effects::bounce(icon, pop);
    });
}

void pulse(const ObjectPtr& arrow) {
    ui_effects::Params p;
    p.times = {175, 175, 175};
    p.scales = {1.4, 0.6, 1};
    ui_effects::bounce(arrow, p);
}

void category_pressed(const items::Entry& entry, bool shape_filtered) {
    playSound("button");
    // A "cloth" entry has no items to list: its name is the colour and is applied at once, without
    // a popup. The shape-filtered bar ignores the exception.
    if (!shape_filtered && entry.exception == "cloth") {
        game::set_tablecloth(entry.name);
        return;
    }
    selector_touch(entry.name);
}

void add_category(game::Workshop& w, const items::Entry& entry, int n, bool shape_filtered) {
    auto& m = w.menu;
    // n counts from 1, so four categories sit at -90, -30, 30 and 90 from the centre. A fifth
    // would land at 150, past the arrow image at 136.
    double x = centre_x() - 90 + 60 * (n - 1);
    auto button = button_at(w.layers.topmenu_group, "topmenu_icobg_11.png", "topmenu_icobg_12.png", 60, 60, x,
                            bar_y(), [entry, shape_filtered] { category_pressed(entry, shape_filtered); });
    double iw = shape_filtered ? kBarIconSize : entry.image_width;
    double ih = shape_filtered ? kBarIconSize : entry.image_height;
    auto icon =
        image_at(w.layers.topmenu_group, settings::img_folder + entry.image_file_name, iw, ih, x, bar_y());
    m.selector_buttons.push_back(button);
    m.selector_icons.push_back(icon);
}

// page_start is the 1-based rank of the page's first item. With 9 items, "next" shows at 1 and 5
// (both below 6) and hides at 9; with 8 items it already hides at 5.
void set_arrows(game::MenuPieces& m, int count) {
    if (!m.page_next || !m.page_back) return;
    m.page_next->isVisible = count > kPageSize && m.page_start < count - 3;
    m.page_back->isVisible = count > kPageSize && m.page_start > 1;
}

void turn_page(const std::string& category, int count, const std::string& direction) {
    playSound("button");
    // This moves page_start, so set_arrows has to come after it to judge the new page.
    show_item_page(category, count, direction);
    if (auto w = game::workshop()) set_arrows(w->menu, count);
}

void item_pressed(int position) {
    playSound("button");
    auto w = game::workshop();
    if (!w) return;
    // The button holds just the position; the record is made at the press from the list of the
    // step current at that moment.
    if (const items::StepList* list = step_list(*w)) choose_item(items::record(*list, position));
}

void add_item(game::Workshop& w, const items::Entry& entry, int position, int slot) {
    double x = centre_x() + kItemSlots[slot].dx;
    double y = popup_y(w) + kItemSlots[slot].dy;
    auto button = button_at(w.layers.topmenu_group, "menu_icobg_11.png", "menu_icobg_12.png", 120, 120, x, y,
                            [position] { item_pressed(position); });
    auto icon = image_at(w.layers.topmenu_group, settings::img_folder + entry.image_file_name,
                         entry.image_width, entry.image_height, x, y);
    w.menu.item_buttons.push_back(button);
    w.menu.item_icons.push_back(icon);
}

std::vector<int> listed(const game::Workshop& w, const std::string& category) {
    const items::StepList* list = step_list(w);
    if (!list) return {};
    // The cutter is passed along because step 6 lists its icings per cutter; entries without a
    // shape ignore it.
    return items::listed_items(*list, category, w.cookie_state.model);
}

void build_popup(game::Workshop& w, const std::string& category, int count) {
    auto& m = w.menu;
    const GroupPtr& layer = w.layers.topmenu_group;
    double p = popup_y(w);
    m.window = image_at(layer, "menu_bg.png", 305, 335, centre_x(), p);
    // Returning true marks the touch as handled, which keeps taps on the window from reaching what
    // lies under it.
    m.window->addTouchListener([](const platform::TouchEvent&) { return true; });
    m.close_button =
        button_at(layer, "menu_close_11.png", "menu_close_12.png", 44, 44, centre_x() + 137, p - 145, [] {
            playSound("button");
            destroy_menu();
        });
    m.page_back = button_at(layer, "menu_back_11.png", "menu_back_12.png", 40, 57, centre_x() - 140, p,
                            [category, count] { turn_page(category, count, "back"); });
    m.page_next = button_at(layer, "menu_next_11.png", "menu_next_12.png", 40, 57, centre_x() + 136, p,
                            [category, count] { turn_page(category, count, "next"); });
    // Both arrows start hidden; open_item_menu shows the needed ones through set_arrows once the
    // page is filled.
    m.page_back->isVisible = m.page_next->isVisible = false;
}

}  // namespace

void create_bar() {
    auto w = game::workshop();
    if (!w) return;
    auto& m = w->menu;
    const GroupPtr& layer = w->layers.topmenu_group;
    m.bar = image_at(layer, "topmenu_bg.png", 304, 64, centre_x(), bar_y());
    m.bar_back = image_at(layer, "topmenu_back_14.png", 32, 64, centre_x() - 136, bar_y());
    m.bar_next = image_at(layer, "topmenu_next_14.png", 32, 64, centre_x() + 136, bar_y());
    layer->isVisible = false;
}

void show_selectors(bool shape_filtered) {
    auto w = game::workshop();
    if (!w) return;
    // Clearing first keeps a second call in the same step from stacking buttons on the old ones.
    clear_selectors();
    auto& m = w->menu;
    w->layers.topmenu_group->isVisible = true;
    // The three pieces are dereferenced without a test, hence the need for create_bar beforehand.
    for (auto& piece : {m.bar, m.bar_back, m.bar_next}) piece->y = bar_y();
    const items::StepList* list = step_list(*w);
    if (!list) return;
    std::vector<int> positions = shape_filtered
                                     ? items::selectors_for_shape(*list, w->cookie_state.model.value_or(0))
                                     : items::selectors(*list);
    int n = 0;
    for (int position : positions) add_category(*w, list->at(position), ++n, shape_filtered);
    pop_in(m.selector_icons);
}

void clear_selectors() {
    auto w = game::workshop();
    if (!w) return;
    remove_all(w->menu.selector_buttons);
    remove_all(w->menu.selector_icons);
}

void hide_selectors() {
    auto w = game::workshop();
    if (!w) return;
    clear_selectors();
    w->layers.topmenu_group->isVisible = false;
}

void selector_touch(const std::string& category) {
    // open_item_menu overwrites the piece pointers without removing the old pieces, and starts
    // from the stored page_start. Closing first removes them and resets the page to 1.
    destroy_menu();
    open_item_menu(category);
}

void open_item_menu(const std::string& category) {
    auto w = game::workshop();
    if (!w) return;
    w->menu.popup_open = true;
    int count = static_cast<int>(listed(*w, category).size());
    // The arrow callbacks keep this count for as long as the popup is open, so it is taken once,
    // before the popup is built.
    build_popup(*w, category, count);
    show_item_page(category, count);
    set_arrows(w->menu, count);
}

void show_item_page(const std::string& category, int count, const std::optional<std::string>& direction) {
    auto w = game::workshop();
    if (!w) return;
    auto& m = w->menu;
    remove_all(m.item_buttons);
    remove_all(m.item_icons);
    for (auto& arrow : {m.page_back, m.page_next})
        if (arrow) pulse(arrow);
    // The page moves before the items are picked. With 9 sprinkles, "next" from page_start 1 gives
    // 5, and items 5 to 8 fill slots 0 to 3; the next turn gives 9 and fills slot 0 alone.
    if (count > kPageSize && direction == "next") m.page_start += kPageSize;
    if (count > kPageSize && direction == "back") m.page_start -= kPageSize;
    // May be null, but then listed returns no positions and the loop that dereferences it does not
    // run.
    const items::StepList* list = step_list(*w);
    std::vector<int> positions = listed(*w, category);
    int k = 0, placed = 0;
    for (int position : positions) {
        ++k;
        if (k < m.page_start || placed >= kPageSize) continue;
        add_item(*w, list->at(position), position, placed++);
    }
}

void destroy_menu() {
    auto w = game::workshop();
    if (!w) return;
    auto& m = w->menu;
    // A reopened popup starts on its first page. The pointers are nulled below so that a second
    // call, or set_arrows, finds nothing to act on.
    m.page_start = 1;
    m.popup_open = false;
    remove_piece(m.window);
    remove_piece(m.close_button);
    remove_piece(m.page_back);
    remove_piece(m.page_next);
    m.window = nullptr;
    m.close_button = m.page_back = m.page_next = nullptr;
    remove_all(m.item_buttons);
    remove_all(m.item_icons);
}

void choose_item(const items::ItemRecord& record) {
    // The popup closes before the handler runs, so a handler that changes the step or opens a menu
    // does not have its work undone here.
    destroy_menu();
    auto w = game::workshop();
    if (!w) return;
    game::run_item_handler("step" + std::to_string(w->step), record);
}

}  // namespace item_menu
