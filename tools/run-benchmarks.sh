#!/usr/bin/env bash
# run-benchmarks.sh -- builds the benchmarks optimised in build-bench/ and runs them
#
# Usage: tools/run-benchmarks.sh [--profile] [Google Benchmark flags...]
#        tools/run-benchmarks.sh --count
#        tools/run-benchmarks.sh --against REVISION [--rounds N] [Google Benchmark flags...]
#   --profile  afterwards shows where a frame of play goes: perf's clock samples of every thread
#              by shared object, then callgrind's instruction counts of the timed frames with
#              llvmpipe drawing on the main thread (about two minutes).
#   --count    the busy frame against its floor in counted instructions rather than seconds:
#              callgrind counts the timed frames of each (llvmpipe drawing on the main thread), which
#              repeat to the instruction whatever else the machine does (about three minutes).
#   --against  also builds REVISION's benchmarks, from a git worktree in build-bench-<commit>/,
#              and runs both builds in turn N times (default 5), the order swapped every round,
#              each with its benchmarks' repetitions randomly interleaved. For every benchmark
#              both have it prints each side's median and the ratio REVISION / working tree,
#              taken round by round: above 1 means the working tree is faster. The flags default
#              to --benchmark_filter=busyWorldStep --benchmark_repetitions=20.
# A plain run ends with a table of every goal: the figure, its floor (or peer) timed in the same
# iterations, the ratio, the goal and whether it is met. The machine's cores and load come first,
# since every figure moves with them. The figures and what they mean are in docs/PERFORMANCE.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

profile=0
count=0
against=""
rounds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --profile) profile=1; shift ;;
    --count) count=1; shift ;;
    --against) against=${2:?--against needs a revision}; shift 2 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift 2 ;;
    *) break ;;
  esac
done
if [ $profile = 1 ] || [ $count = 1 ]; then tools/setup.sh --profiling; else tools/setup.sh; fi
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
build_bench() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=ON >/dev/null
  cmake --build "$2" -j"$jobs" --target tarvenna_bench >/dev/null
}
build_bench "$root" build-bench
# The start's floor, which tools/probes/pacing-probe.py times beside the game's start.
cmake --build build-bench -j"$jobs" --target tarvenna_bare_window >/dev/null

export SDL_VIDEODRIVER=offscreen
echo "$(nproc) cores; $(uptime | sed 's/.*\(load average\)/\1/')"
bench=build-bench/bench/tarvenna_bench

if [ -n "$against" ]; then
  commit=$(git rev-parse --short "$against^{commit}")
  other=$root/build-bench-$commit
  [ -d "$other/src" ] || git worktree add --detach "$other/src" "$commit" >/dev/null 2>&1
  build_bench "$other/src" "$other/build"
  [ $# -gt 0 ] || set -- --benchmark_filter=busyWorldStep --benchmark_repetitions=20
  results=$(mktemp -d)
  trap 'rm -rf "$results"' EXIT
  for round in $(seq 1 "$rounds"); do
    # Each side runs from its own tree, so that it reads its own Data/.
    run_side() {
      (cd "$2" && "$3" "${@:4}" --benchmark_enable_random_interleaving=true \
        --benchmark_format=json --benchmark_out="$results/$1-$round.json" >/dev/null)
    }
    if [ $((round % 2)) = 1 ]; then
      run_side now "$root" "$root/$bench" "$@"
      run_side then "$other/src" "$other/build/bench/tarvenna_bench" "$@"
    else
      run_side then "$other/src" "$other/build/bench/tarvenna_bench" "$@"
      run_side now "$root" "$root/$bench" "$@"
    fi
  done
  python3 - "$results" "$rounds" "$commit" <<'EOF'
import json, statistics, sys
folder, rounds, commit = sys.argv[1], int(sys.argv[2]), sys.argv[3]
units = {}
def medians(side, round):
    runs = json.load(open(f"{folder}/{side}-{round}.json"))["benchmarks"]
    times = {}
    for run in runs:
        if run.get("run_type") == "iteration":
            times.setdefault(run["run_name"], []).append(run["real_time"])
            units[run["run_name"]] = run["time_unit"]
    return {name: statistics.median(values) for name, values in times.items()}
now = [medians("now", r) for r in range(1, rounds + 1)]
then = [medians("then", r) for r in range(1, rounds + 1)]
print(f"{'benchmark':<28} {commit:>12} {'working tree':>14}   {commit} / working tree, round by round")
for name in now[0]:
    if name not in then[0]:
        continue
    ratios = [t[name] / n[name] for n, t in zip(now, then)]
    print(f"{name:<28} {statistics.median(t[name] for t in then):>9.4g} {units[name]:<2} "
          f"{statistics.median(n[name] for n in now):>11.4g} {units[name]:<2}"
          f"   median {statistics.median(ratios):.3f}  (from {min(ratios):.3f} to {max(ratios):.3f} in {rounds} rounds)")
EOF
  exit 0
fi

if [ $count = 1 ]; then
  echo "== callgrind: instructions of the timed busy frames and of their floor, llvmpipe on the main thread"
  for side in drawTimedFrame drawFloorFrame; do
    LP_NUM_THREADS=0 valgrind -q --tool=callgrind --callgrind-out-file="build-bench/count-$side.out" \
      --toggle-collect="*$side*" "$bench" --benchmark_filter='^busyFrame/' --benchmark_min_time=0.5 \
      >"build-bench/count-$side.log" 2>&1 &
  done
  wait
  python3 - build-bench <<'EOF'
import re, subprocess, sys
folder = sys.argv[1]
def counted(side):
    tree = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller", f"{folder}/count-{side}.out"],
                          capture_output=True, text=True, check=True).stdout
    total = int(re.search(r"([\d,]+) .*PROGRAM TOTALS", tree).group(1).replace(",", ""))
    calls = sum(int(n.replace(",", "")) for n in re.findall(r"< .*\(([\d,]+)x\).*\n.*\*  .*" + side, tree))
    return total, calls
frame, frames = counted("drawTimedFrame")
floor, floors = counted("drawFloorFrame")
log = open(f"{folder}/count-drawTimedFrame.log").read()
goal = re.search(r"goal frame/floor (<=|>=) ([\d.]+)", log)
ratio = (frame / frames) / (floor / floors)
print(f"{'frame':<8} {frame // frames:>12,} instructions a frame ({frames} frames)")
print(f"{'floor':<8} {floor // floors:>12,} instructions a frame ({floors} frames): the same clears and quads from one array")
if goal:
    verdict = "met" if ratio <= float(goal.group(2)) else "MISSED"
    print(f"busyFrame  frame/floor {ratio:.3f}  goal {goal.group(1)} {goal.group(2)}  {verdict}")
else:
    print(f"busyFrame  frame/floor {ratio:.3f}  (the benchmark printed no goal)")
EOF
  exit 0
fi

"$bench" "$@"
[ $profile = 1 ] || exit 0

echo
echo "== perf: clock samples of a busy frame of play, every thread, by shared object"
if perf record -q -e cpu-clock -F 4000 -o build-bench/perf.data -- \
    "$bench" --benchmark_filter='^busyFrameDraw/' --benchmark_min_time=3 >/dev/null 2>&1; then
  perf report -i build-bench/perf.data --sort dso --stdio 2>/dev/null | grep -v -e '^#' -e '^$' | head -8 || true
else
  echo "perf could not sample here (see /proc/sys/kernel/perf_event_paranoid); skipped"
fi

echo
# Under valgrind a frame outlasts the minimum time, so exactly one frame is timed and counted.
echo "== callgrind: instructions of one timed busy frame, llvmpipe on the main thread"
LP_NUM_THREADS=0 valgrind -q --tool=callgrind --callgrind-out-file=build-bench/callgrind.out \
  --toggle-collect='*drawTimedFrame*' \
  "$bench" --benchmark_filter='^busyFrameDraw/' --benchmark_min_time=0.01 >/dev/null 2>&1
python3 tools/summarise-callgrind.py build-bench/callgrind.out tarvenna_bench
