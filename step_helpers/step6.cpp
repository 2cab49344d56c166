/*
 * Registers the same builder, an empty function with the fillings background, for each step from 6
 * to game::kHighestStep.
 */
#include "step_helpers/step6.hpp"

#include <string>

#include "step_helpers/fillings.hpp"
#include "workshop/game.hpp"

namespace step6 {

void install() {
    for (int n = 6; n <= game::kHighestStep; ++n)
        game::set_step_builder("step" + std::to_string(n), {[] {}, fillings::background_helper});
}

}  // namespace step6
