#!/usr/bin/env bash
# run-fuzz.sh -- builds the TGA reader's libFuzzer target with clang in build-fuzz/ and runs it
# Usage: tools/fuzz/run-fuzz.sh [seconds]   (default 20). Exits non-zero when the fuzzer finds a fault;
# the input that shows it is left as build-fuzz/tga-crash-*.
set -euo pipefail

seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVENNA_FUZZ=ON -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF >/dev/null
cmake --build "$build" --target tga_fuzz -j"$(nproc)"

# New inputs go to the working corpus, kept between runs; the seeds are only read.
corpus=$build/tga-corpus
mkdir -p "$corpus"
seeds=("$root/tests/fuzz/corpus")
if compgen -G "$root/Data/*.tga" >/dev/null; then seeds+=("$root/Data"); fi

# 200 KB is about three of the reader's 64 KB blocks, so packets straddle its refills, and holds
# most of each shipped picture. A valid file of that size decodes to under 21 MB, so anything near
# the malloc limit is a reader that trusted a header.
"$build/tests/fuzz/tga_fuzz" "$corpus" "${seeds[@]}" \
  -max_total_time="$seconds" -max_len=200000 -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=10 \
  -artifact_prefix="$build/tga-crash-" -print_final_stats=1
