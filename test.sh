#!/usr/bin/env bash
# test.sh -- installs what is missing, builds with sanitizers and runs every test, headless
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTARVENNA_SANITIZE=ON -DTARVENNA_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1"
ctest --test-dir build-test --output-on-failure -j"$jobs"
