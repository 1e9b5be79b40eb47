#!/usr/bin/env bash
# run-benchmarks.sh -- builds the benchmarks optimised in build-bench/ and runs them
#
# Usage: tools/run-benchmarks.sh [--profile] [Google Benchmark flags...]
#   --profile  afterwards shows where a frame of play goes: perf's clock samples of every thread
#              by shared object, then callgrind's instruction counts of the timed frames with
#              llvmpipe drawing on the main thread (about two minutes).
# The figures and what they mean are in docs/PERFORMANCE.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

profile=0
if [ "${1:-}" = --profile ]; then
  profile=1
  shift
fi
if [ $profile = 1 ]; then tools/setup.sh --profiling; else tools/setup.sh; fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target tarvenna_bench >/dev/null

export SDL_VIDEODRIVER=offscreen
bench=build-bench/bench/tarvenna_bench
"$bench" "$@"
[ $profile = 1 ] || exit 0

echo
echo "== perf: clock samples of a busy frame of play, every thread, by shared object"
if perf record -q -e cpu-clock -F 4000 -o build-bench/perf.data -- \
    "$bench" --benchmark_filter=busyFrameDraw --benchmark_min_time=3 >/dev/null 2>&1; then
  perf report -i build-bench/perf.data --sort dso --stdio 2>/dev/null | grep -v -e '^#' -e '^$' | head -8 || true
else
  echo "perf could not sample here (see /proc/sys/kernel/perf_event_paranoid); skipped"
fi

echo
# Under valgrind a frame outlasts the minimum time, so exactly one frame is timed and counted.
echo "== callgrind: instructions of one timed busy frame, llvmpipe on the main thread"
LP_NUM_THREADS=0 valgrind -q --tool=callgrind --callgrind-out-file=build-bench/callgrind.out \
  --toggle-collect='*drawTimedFrame*' \
  "$bench" --benchmark_filter=busyFrameDraw --benchmark_min_time=0.01 >/dev/null 2>&1
python3 tools/summarise-callgrind.py build-bench/callgrind.out tarvenna_bench
