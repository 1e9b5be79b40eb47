// floors.h -- a benchmark's floor timed in the same iterations as the code it measures
//
// An iteration times the measured code, then its floor (and a peer, where there is one), one after
// the other, so that their ratio is taken under the same conditions even while the machine's
// speed drifts. The measured code's time is the iteration's (manual time); every side's time, its
// page faults and the ratios are counters on the same line: name_us is microseconds per
// iteration, name_faults minor page faults per iteration, a/b a ratio of the two totals.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

// Seconds spent in the calls it timed, and the page faults they took, over the whole benchmark.
// Faults are the process's: a driver thread's count too, which is why they are only shown.
class Timed {
public:
    template <typename Work>
    double time(Work&& work) {
        const long faultsBefore = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        faults_ += minorFaults() - faultsBefore;
        total_ += seconds;
        return seconds;
    }
    double total() const { return total_; }
    double faults() const { return double(faults_); }

private:
    static long minorFaults() {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
    double total_ = 0;
    long faults_ = 0;
};

inline void reportMicroseconds(benchmark::State& state, const std::string& name, const Timed& timed) {
    state.counters[name + "_us"] = benchmark::Counter(timed.total() * 1e6, benchmark::Counter::kAvgIterations);
}

inline void reportFaults(benchmark::State& state, const std::string& name, const Timed& timed) {
    state.counters[name + "_faults"] = benchmark::Counter(timed.faults(), benchmark::Counter::kAvgIterations);
}

inline void reportRatio(benchmark::State& state, const std::string& name, const Timed& over, const Timed& under) {
    state.counters[name] = benchmark::Counter(under.total() > 0 ? over.total() / under.total() : 0);
}

// A ratio's goal, checked in the summary printed after the run (bench/goals.cpp): the figure
// over its floor at most the bound, or a peer over the figure at least it.
struct Goal {
    std::string benchmark;  // as registered, without "/manual_time"
    std::string over, under;  // the two sides' _us counters, without the suffix
    double bound;  // 0: a figure shown beside the others, with no goal
    bool atMost;
    std::string floorIs;  // what the under side is, a few words
};

// Registers the goal for the summary, once however often its benchmark runs, and returns the label
// its benchmark line carries. Goals appear in the summary in the order their benchmarks first ran.
std::string addGoal(const Goal& goal);
