#include "workshop/step_stopgaps.hpp"

#include "workshop/game.hpp"

namespace step_stopgaps {

void install() {
    for (int n = 1; n <= game::kHighestStep; ++n) {
        std::string key = "step" + std::to_string(n);
        game::step_enter()[key] = [] {};
        game::step_exit()[key] = [] {};
        game::step_builders()[key] = {[] {}, [](game::CookieState&) { return platform::ObjectPtr(); }};
    }
    game::step_builders()["fillings"] = {[] {}, [](game::CookieState&) { return platform::ObjectPtr(); }};
    for (int n : {3, 5, 6, 7, 8})
        game::item_handlers()["step" + std::to_string(n)] = [](const items::ItemRecord&) {};
    game::set_tablecloth() = [](const std::string&) {};
}

}  // namespace step_stopgaps
