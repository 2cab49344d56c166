// The `tavrello` program: the platform's command line around the game's start-up.
#include <string>
#include <vector>

#include "platform/composer.hpp"
#include "platform/program.hpp"

namespace {

// The title scene is still empty: the game opens it as it will open the real one.
void start_game() {
    platform::display::setDefault_background(1, 1, 1);
    platform::composer::register_scene("menu", [] { return std::make_shared<platform::composer::Scene>(); });
    platform::composer::gotoScene("menu", {"fade", 400, {}, false});
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::run_program(args, start_game);
}
