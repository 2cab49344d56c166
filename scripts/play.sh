#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. Without a display it says so and plays
# a short scripted demo headless, writing its screenshots to demo-screens/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/tavrello "$@"
fi
out="$PWD/demo-screens"
mkdir -p "$out"
echo "No display is available: playing a short scripted demo headless instead."
echo "Its screenshots go to $out"
(cd "$out" && "$OLDPWD/build/tavrello" --headless --documents "$out/documents" \
  --script "$OLDPWD/assets/demo.script" --trace "$out/trace.jsonl" "$@")
ls "$out"/*.png
