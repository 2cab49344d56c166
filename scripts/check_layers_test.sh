#!/usr/bin/env bash
# The layer check against a small tree of its own: one allowed and one forbidden include of each kind.
# Passes when the check fails listing exactly the forbidden ones.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_layers.sh"
tree=$(mktemp -d "${TMPDIR:-/tmp}/tavrello-layers-XXXXXX")
trap 'rm -rf "$tree"' EXIT

# file, then the include as written
includes=(
    # each layer: its own folder, then one it may use and one it may not
    'toolkit/ok.cpp "toolkit/ok.hpp"'
    'toolkit/ok.cpp "platform/core.hpp"'
    'toolkit/bad.cpp "app/settings.hpp"'
    'app/ok.cpp "toolkit/ui.hpp"'
    'app/bad.cpp "workshop/game.hpp"'
    'lib_ads/ok.cpp "app/settings.hpp"'
    'lib_ads/bad.cpp "minigames/puzzle.hpp"'
    'minigames/ok.cpp "lib_ads/lib_ads.hpp"'
    'minigames/bad.cpp "publisher/notice.hpp"'
    'publisher/ok.cpp "toolkit/ui.hpp"'
    'publisher/bad.cpp "minigames/puzzle.hpp"'
    'workshop/ok.cpp "step_helpers/fillings.hpp"'
    'workshop/ok.cpp "minigames/puzzle.hpp"'
    'workshop/bad.cpp "root/root.hpp"'
    'step_helpers/ok.cpp "workshop/game.hpp"'
    'step_helpers/bad.cpp "root/root.hpp"'
    'root/ok.cpp "workshop/game.hpp"'
    'app/main.cpp "root/root.hpp"'
    'app/bad.cpp "root/root.hpp"'
    'platform/ok.cpp "platform/internal/render.hpp"'
    'platform/bad.cpp "app/settings.hpp"'
    # the platform's internals
    'app/ok.cpp "platform/display.hpp"'
    'app/bad.cpp "platform/internal/render.hpp"'
    'root/bad.cpp "platform/backend/sdl/window.hpp"'
    # SDL only in the backends, curl and OpenSSL only in the platform
    'platform/backend/sdl/ok.cpp <SDL.h>'
    'platform/bad.cpp <SDL_image.h>'
    'app/bad.cpp "SDL.h"'
    'platform/ok.cpp <curl/curl.h>'
    'platform/ok.cpp <openssl/evp.h>'
    'publisher/bad.cpp <curl/curl.h>'
    'lib_ads/bad.cpp <openssl/md5.h>'
    # not part of the game: not checked
    'tests/ok.cpp "workshop/game.hpp"'
    'tests/ok.cpp <SDL.h>'
    'tools/ok.cpp <SDL.h>'
    # library headers and includes of a file's own folder
    'toolkit/ok.cpp <nlohmann/json.hpp>'
    'toolkit/ok.cpp "ok.hpp"'
)
for entry in "${includes[@]}"; do
    file=${entry%% *}
    mkdir -p "$tree/$(dirname "$file")"
    echo "#include ${entry#* }" >>"$tree/$file"
done
# Not includes: commented out, or inside text.
echo '// #include "workshop/game.hpp"' >>"$tree/toolkit/ok.cpp"
echo 'const char* s = "#include <SDL.h>";' >>"$tree/toolkit/ok.cpp"

expected='app/bad.cpp:1: app may not include workshop/: "workshop/game.hpp"
app/bad.cpp:2: app may not include root/: "root/root.hpp"
app/bad.cpp:3: the game may not include the platform'"'"'s internals: "platform/internal/render.hpp"
app/bad.cpp:4: SDL, curl and OpenSSL belong to the platform: "SDL.h"
lib_ads/bad.cpp:1: lib_ads may not include minigames/: "minigames/puzzle.hpp"
lib_ads/bad.cpp:2: SDL, curl and OpenSSL belong to the platform: <openssl/md5.h>
minigames/bad.cpp:1: minigames may not include publisher/: "publisher/notice.hpp"
platform/bad.cpp:1: platform may not include app/: "app/settings.hpp"
platform/bad.cpp:2: SDL belongs in platform/backend/: <SDL_image.h>
publisher/bad.cpp:1: publisher may not include minigames/: "minigames/puzzle.hpp"
publisher/bad.cpp:2: SDL, curl and OpenSSL belong to the platform: <curl/curl.h>
root/bad.cpp:1: the game may not include the platform'"'"'s internals: "platform/backend/sdl/window.hpp"
step_helpers/bad.cpp:1: step_helpers may not include root/: "root/root.hpp"
toolkit/bad.cpp:1: toolkit may not include app/: "app/settings.hpp"
workshop/bad.cpp:1: workshop may not include root/: "root/root.hpp"'

status=0
got=$(bash "$check" "$tree") || status=$?
if [ "$status" -ne 1 ] || [ "$got" != "$expected" ]; then
    echo "check_layers.sh exited with $status (expected 1); its output differs from the expected one:"
    diff <(echo "$expected") <(echo "$got") || true
    exit 1
fi
echo "check_layers.sh lists each forbidden include of the fixture and none of the allowed ones"
