// The `tavrello` program: the platform's command line around the game's start-up.
#include <string>
#include <vector>

#include "platform/program.hpp"
#include "root/root.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::run_program(args, root::start_game);
}
