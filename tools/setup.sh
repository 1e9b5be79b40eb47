#!/usr/bin/env bash
# setup.sh -- installs the Debian packages the game, its tests and its picture tools need
# Usage: tools/setup.sh [--profiling]
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0
  googletest libgtest-dev libbenchmark-dev libstb-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils xfonts-base imagemagick libx11-6 libxfixes3
  librsvg2-bin librsvg2-common fonts-dejavu-core fonts-dejavu-extra python3
)

# The benchmarks' profiles and the fuzzer's coverage need perf, valgrind and LLVM's tools; the
# tests do not.
if [ "${1:-}" = --profiling ]; then packages+=(linux-perf valgrind llvm); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
