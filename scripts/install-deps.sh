#!/usr/bin/env bash
# Installs, from Debian packages, everything both games and their tools need to build,
# run and be tested. Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential g++ clang cmake ninja-build pkg-config git
  libsdl2-dev libgl-dev libegl-dev libgles-dev libgl1-mesa-dri
  libfreetype-dev zlib1g-dev libogg-dev libvorbis-dev
  libdevil-dev libjpeg62-turbo-dev libssl-dev
  libopenmpt-dev libcurl4-openssl-dev libimgui-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core libclang-rt-14-dev
  libx11-dev xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
