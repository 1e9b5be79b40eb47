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
// pause() and resume() leave out what an iteration does besides the code it measures (a floor or
// a peer timed in the same iteration).
class AllocationCount {
public:
    AllocationCount() { resume(); }
    void pause() {
        new_ += newCalls() - newFrom_;
        malloc_ += mallocCalls() - mallocFrom_;
        running_ = false;
    }
    void resume() {
        newFrom_ = newCalls();
        mallocFrom_ = mallocCalls();
        running_ = true;
    }
    void report(benchmark::State& state) {
        if (running_) pause();  // read before the counters' own map nodes are allocated
        const auto perIteration = benchmark::Counter::kAvgIterations;
        state.counters["new"] = benchmark::Counter(double(new_), perIteration);
        if (countsMalloc()) state.counters["malloc"] = benchmark::Counter(double(malloc_), perIteration);
    }

private:
    uint64_t new_ = 0, malloc_ = 0;
    uint64_t newFrom_ = 0, mallocFrom_ = 0;
    bool running_ = false;
};
