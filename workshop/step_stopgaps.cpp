/*
 * Registers empty callbacks for "step1" up to game::kHighestStep, for "fillings" and for the
 * tablecloth; this has to run before the real step modules install theirs, which replace the ones
 * set here.
 */
#include "workshop/step_stopgaps.hpp"

#include "workshop/game.hpp"

namespace step_stopgaps {

void install() {
    // Builders hand back an object; a null one stands for no art.
    auto no_art = [](game::CookieState&) { return platform::ObjectPtr(); };
    for (int n = 1; n <= game::kHighestStep; ++n) {
        std::string key = "step" + std::to_string(n);
        game::on_step_enter(key, [] {});
        game::on_step_exit(key, [] {});
        game::set_step_builder(key, {[] {}, no_art});
    }
    game::set_step_builder("fillings", {[] {}, no_art});
    for (int n : {3, 5, 6, 7, 8})
        game::on_item_chosen("step" + std::to_string(n), [](const items::ItemRecord&) {});
    game::on_set_tablecloth([](const std::string&) {});
}

}  // namespace step_stopgaps
