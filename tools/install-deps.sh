#!/usr/bin/env bash
# Installs the Debian packages the game and its tests build and run with.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
pkgs=(build-essential cmake ninja-build pkg-config clang lld libclang-rt-dev
      libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1 mesa-utils-bin
      libfreetype-dev libpng-dev libjpeg62-turbo-dev libvorbis-dev
      libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
      libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core xvfb xdotool
      fonts-liberation2 openbox)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
