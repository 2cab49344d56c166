#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# As root it runs apt-get; otherwise it prints the one command to run.
set -euo pipefail
PACKAGES=(
  cmake g++ make pkg-config clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libegl-mesa0 libgl1-mesa-dri
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev openssl zlib1g-dev
  libcairo2-dev libvorbis-dev
  fonts-dejavu-core fonts-liberation2 fonts-comfortaa fonts-open-sans
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth
)
# The fuzz targets (scripts/fuzz.sh) build with clang and libFuzzer.
if [ "${TAVRELLO_FUZZ:-0}" = 1 ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null || apt-get update
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:"
  echo "sudo apt-get install -y ${missing[*]}"
  exit 1
fi
