#!/usr/bin/env bash
# fuzz-coverage.sh -- how much of the TGA reader the fuzzer's corpus reaches, line by line
#
# Usage: tools/fuzz/fuzz-coverage.sh   (after tools/fuzz/run-fuzz.sh has grown build-fuzz/tga-corpus)
# Builds the fuzz target with clang's source coverage in build-fuzz-coverage/, replays the seeds
# and the working corpus once, and prints llvm-cov's report for assets/tga.cpp.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz-coverage
"$root/tools/setup.sh" --profiling  # llvm-profdata and llvm-cov
flags="-fprofile-instr-generate -fcoverage-mapping"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVENNA_FUZZ=ON -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" --target tga_fuzz -j"$(nproc)" >/dev/null

corpora=("$root/tests/fuzz/corpus")
[ -d "$root/build-fuzz/tga-corpus" ] && corpora+=("$root/build-fuzz/tga-corpus")
if compgen -G "$root/Data/*.tga" >/dev/null; then corpora+=("$root/Data"); fi
rm -f "$build"/tga-*.profraw
if ! LLVM_PROFILE_FILE="$build/tga-%p.profraw" "$build/tests/fuzz/tga_fuzz" -runs=0 -max_len=200000 \
    -malloc_limit_mb=64 "${corpora[@]}" >"$build/replay.log" 2>&1; then
  tail -n 40 "$build/replay.log"
  echo "An input of the corpus makes the reader fail: see above"
  exit 1
fi
grep -E 'INITED|DONE' "$build/replay.log"
llvm-profdata merge -sparse "$build"/tga-*.profraw -o "$build/tga.profdata"
llvm-cov report "$build/tests/fuzz/tga_fuzz" -instr-profile="$build/tga.profdata" "$root/assets/tga.cpp"
echo "Lines never reached:"
llvm-cov show "$build/tests/fuzz/tga_fuzz" -instr-profile="$build/tga.profdata" "$root/assets/tga.cpp" \
  -show-line-counts | grep -E '^ +[0-9]+\| +0\|' || echo "  none"
