#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing.
# Sourced by ./run and ./test.
set -euo pipefail

TESSARK_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libfreeimage-dev libtinygltf-dev nlohmann-json3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  flex bison
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils
  lua5.4 luajit
  python3
  clang-format
  libfreetype-dev fonts-dejavu-core
)

missing=()
for p in "${TESSARK_PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
