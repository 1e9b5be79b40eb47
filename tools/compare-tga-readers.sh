#!/usr/bin/env bash
# compare-tga-readers.sh -- the TGA reader of the working tree against the one of a git revision
#
# Usage: tools/compare-tga-readers.sh [REVISION] [INPUTS] [SEED]   (defaults: HEAD, 200000, 1)
# Builds tools/tga_compare.cpp in build-compare/ with the sanitizers, the earlier reader taken from
# REVISION into a temporary file and renamed, and runs it on INPUTS generated files, valid and
# damaged, through files, memory streams, pipes and streams that fail once. Exits non-zero at the
# first input the two readers treat differently, which it keeps as build-compare/difference.tga.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:-HEAD}
inputs=${2:-200000}
seed=${3:-1}
build=$root/build-compare

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENNA_SANITIZE=ON \
  -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF >/dev/null
cmake --build "$build" --target tarvenna_reader -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git -C "$root" show "$revision:assets/tga.cpp" >"$scratch/tga_earlier.cpp"

flags=(-std=c++20 -O2 -g -Wall -Wextra -ffp-contract=off -fsanitize=address,undefined -fno-sanitize-recover=all
  -I"$root")
g++ "${flags[@]}" -DreadTgaFile=earlierReadTgaFile -DreadTgaStream=earlierReadTgaStream \
  -DreadTgaPlainBody=earlierReadTgaPlainBody -DreadTgaRunLengthBody=earlierReadTgaRunLengthBody \
  -c "$scratch/tga_earlier.cpp" -o "$scratch/tga_earlier.o"
g++ "${flags[@]}" "$root/tools/tga_compare.cpp" "$scratch/tga_earlier.o" "$build/libtarvenna_reader.a" \
  -lpthread -o "$build/tga_compare"

echo "comparing assets/tga.cpp of the working tree with $revision's ($(git -C "$root" rev-parse --short "$revision"))"
"$build/tga_compare" "$inputs" "$seed" "$build"
