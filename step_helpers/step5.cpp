/*
 * Keeps at most one plate on the table: generate_plate removes the plate shown, makes the one of
 * the given entry and stores it in the workshop, where destroy_plate finds it.
 */
#include "step_helpers/step5.hpp"

#include "app/settings.hpp"
#include "step_helpers/fillings.hpp"
#include "workshop/game.hpp"
#include "workshop/items.hpp"

namespace step5 {

platform::ImagePtr generate_plate(int n) {
    auto w = game::workshop();
    if (!w) return nullptr;
    destroy_plate();
    const items::Entry& e = items::catalogue().step5.at(n);
    auto plate = platform::display::newImageRect(
        w->layers.table_group, settings::img_folder + e.model_file_name, e.model_width, e.model_height);
    w->plate = plate;
    return plate;
}

void destroy_plate() {
    auto w = game::workshop();
    // Having no plate is normal here, since generate_plate calls this before the first one too.
    if (!w || !w->plate) return;
    w->plate->removeSelf();
    w->plate = nullptr;
}

void destroy_assets() {
    destroy_plate();
}

void install() {
    game::set_step_builder("step5", {[] {}, fillings::background_helper});
}

}  // namespace step5
