// allocations.h -- heap allocations counted over a benchmark, reported per iteration
//
// Two counts: operator new (what the game's own code would use; it uses none per frame) and every
// call into the C heap, which includes the OpenGL driver's and the picture reader's malloc.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

uint64_t newCalls();
uint64_t mallocCalls();
bool countsMalloc();  // false in a sanitizer build, whose malloc is the sanitizer's

// Counts from construction to report(), which adds them to the benchmark as per-iteration rates.
class AllocationCount {
public:
    AllocationCount() : new_(newCalls()), malloc_(mallocCalls()) {}
    void report(benchmark::State& state) const {
        // Both read before the counters' own map nodes are allocated.
        const double newCount = double(newCalls() - new_), mallocCount = double(mallocCalls() - malloc_);
        const auto perIteration = benchmark::Counter::kAvgIterations;
        state.counters["new"] = benchmark::Counter(newCount, perIteration);
        if (countsMalloc()) state.counters["malloc"] = benchmark::Counter(mallocCount, perIteration);
    }

private:
    uint64_t new_, malloc_;
};
