#include "root/root.hpp"

#include "app/frame.hpp"
#include "app/startup.hpp"
#include "lib_ads/lib_ads.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "minigames/cookiecrush.hpp"
#include "minigames/cookiecrush_scene.hpp"
#include "minigames/lib_coins.hpp"
#include "minigames/puzzle.hpp"
#include "publisher/crosspromo.hpp"
#include "publisher/lib_crosspromo_v2.hpp"
#include "publisher/lib_gdpr_notice.hpp"
#include "publisher/more_games.hpp"
#include "step_helpers/fillings.hpp"
#include "step_helpers/step1.hpp"
#include "step_helpers/step2.hpp"
#include "step_helpers/step3.hpp"
#include "step_helpers/step4.hpp"
#include "step_helpers/step5.hpp"
#include "step_helpers/step6.hpp"
#include "toolkit/toolkit.hpp"
#include "workshop/decorating.hpp"
#include "workshop/game.hpp"
#include "workshop/menu.hpp"
#include "workshop/step10.hpp"
#include "workshop/step_stopgaps.hpp"

namespace root {

namespace {

// Each step module fills its keys of the step tables; the stop-gaps come first so a module replaces them.
const std::vector<game::StepInstaller> kStepInstallers = {
    &step_stopgaps::install, &step1::install, &step2::install,    &step3::install,      &step4::install,
    &step5::install,         &step6::install, &fillings::install, &decorating::install, &step10::install};

// The publisher's services need no installing: the title scene reaches them itself.
void install_ad_library() {
    lib_ads::install(lib_ads_v2::load());
}

void register_scenes() {
    menu::register_scene();
    cookiecrush_scene::register_scene();
    game::register_scene(kStepInstallers);
}

// Everything the game keeps for a run, dropped in one place, the layers above first: before a new
// start-up, and when the platform stops.
void reset() {
    game::reset();
    crosspromo::reset();
    lib_crosspromo_v2::reset();
    puzzle::reset();
    cookiecrush::reset();
    lib_coins::reset();
    lib_gdpr_notice::reset();
    more_games::reset();
    lib_ads::install(nullptr);
    frame::reset();
    toolkit::reset();
}

}  // namespace

void start_game() {
    // The platform keeps its reset hooks for the process, so the root's is added once.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        platform::add_reset_hook(reset);
    }
    reset();
    startup::start_game({install_ad_library, register_scenes});
}

}  // namespace root
