#!/usr/bin/env bash
# run.sh -- installs what building and playing need, builds the game and starts it from the
# repository root; its arguments go to the game (./run.sh --help)
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --play
mkdir -p build-release
log=$PWD/build-release/run.log
echo "run: building the game"
if ! { cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF &&
       cmake --build build-release -j"$(nproc)" --target tarvenna; } >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "run: the build failed; its whole output is in $log" >&2
  exit 1
fi
echo "run: starting the game"
exec build-release/tarvenna "$@"
