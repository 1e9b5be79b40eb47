#!/usr/bin/env bash
# run.sh -- installs what is missing, builds the game and starts it from the repository root
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target tarvenna
exec build-release/tarvenna
