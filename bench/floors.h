// floors.h -- a benchmark's floor timed in the same iterations as the code it measures
//
// An iteration times the measured code, then its floor (and a peer, where there is one), one after
// the other, so that their ratio is taken under the same conditions even while the machine's
// speed drifts. The measured code's time is the iteration's (manual time); the others and the
// ratios are counters on the same line: name_us is microseconds per iteration, a/b a ratio of
// the two totals.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// Seconds spent in the calls it timed, over the whole benchmark.
class Timed {
public:
    template <typename Work>
    double time(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total_ += seconds;
        return seconds;
    }
    double total() const { return total_; }

private:
    double total_ = 0;
};

inline void reportMicroseconds(benchmark::State& state, const std::string& name, const Timed& timed) {
    state.counters[name + "_us"] = benchmark::Counter(timed.total() * 1e6, benchmark::Counter::kAvgIterations);
}

inline void reportRatio(benchmark::State& state, const std::string& name, const Timed& over, const Timed& under) {
    state.counters[name] = benchmark::Counter(under.total() > 0 ? over.total() / under.total() : 0);
}
