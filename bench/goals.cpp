// goals.cpp -- the benchmarks' main: every run as Google Benchmark prints it, then each goal's
// figure, floor, ratio and verdict in one table
//
// The table takes a benchmark's median over its repetitions (the median aggregate when there is
// one). It is printed under the console format only, so that JSON and CSV stay machine-readable.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/floors.h"

namespace {

// Built on the first call, so addGoal finds a ready vector even when it is called while another
// file's globals are still being initialised.
std::vector<Goal>& goals() {
    static std::vector<Goal> registered;
    return registered;
}

// A bound of 0 stands for a goal without a floor and gives "-". Otherwise %g drops trailing zeros:
// atMost with 1.5 gives "<= 1.5".
std::string formatBound(const Goal& goal) {
    if (goal.bound == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%s %g", goal.atMost ? "<=" : ">=", goal.bound);
    return text;
}

struct Figures {
    std::map<std::string, std::vector<double>> counters;  // one value per repetition
    std::map<std::string, double> medians;                // from the median aggregate
};

// Keeps every run's counters, by benchmark, as the console shows them.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    // The base class prints first, so the console output stays as it was; the figures are gathered
    // afterwards. A run that failed adds nothing, so a benchmark whose runs all failed ends up as
    // "not run" in the table.
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            // function_name leaves out arguments and other run settings, so the variants of one
            // benchmark pool their values here. A goal's benchmark must match this name exactly.
            Figures& figures = byBenchmark_[run.run_name.function_name];
            for (const auto& [name, counter] : run.counters) {
                // Each repetition appends its value. Of the aggregates only the median is kept;
                // mean, deviation and the others fall through.
                if (run.run_type == Run::RT_Iteration)
                    figures.counters[name].push_back(counter.value);
                else if (run.aggregate_name == "median")
                    figures.medians[name] = counter.value;
            }
        }
    }

    // The median over the repetitions, or nothing when the benchmark did not run.
    bool median(const std::string& benchmark, const std::string& counter, double& value) const {
        const auto found = byBenchmark_.find(benchmark);
        if (found == byBenchmark_.end()) return false;
        const Figures& figures = found->second;
        // The library's own median wins. It is also the sole source when the flags make the
        // library report aggregates only, since no repetition then reaches ReportRuns.
        if (const auto aggregate = figures.medians.find(counter); aggregate != figures.medians.end()) {
            value = aggregate->second;
            return true;
        }
        const auto values = figures.counters.find(counter);
        if (values == figures.counters.end() || values->second.empty()) return false;
        // Sorted in a copy, because this method is const and the stored values keep the order of
        // the repetitions.
        std::vector<double> sorted = values->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        // Odd: 5, 1, 3 sorts to 1, 3, 5 and gives sorted[1] = 3. Even: 1, 2, 4, 9 gives (2 + 4) /
        // 2 = 3. The empty case has returned above, so middle - 1 is never below 0.
        value = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        return true;
    }

private:
    std::map<std::string, Figures> byBenchmark_;
};

void printSummary(const SummaryReporter& results) {
    if (goals().empty()) return;
    std::printf("\nGoals (medians over repetitions; times in ms per iteration, both sides timed in the same iterations)\n");
    std::printf("%-16s %-10s %9s  %-10s %9s  %-16s %7s  %-6s %s\n", "benchmark", "figure", "ms", "against", "ms",
                "ratio", "", "goal", "");
    int met = 0, missed = 0;
    for (const Goal& goal : goals()) {
        const std::string ratioName = goal.over + "/" + goal.under;
        double over = 0, under = 0, ratio = 0;
        // The ratio is a counter of its own, not the quotient of the two medians, which can differ
        // from the median of the ratios. If one of the three counters is absent, the row says "not
        // run" and counts as neither met nor missed.
        if (!results.median(goal.benchmark, goal.over + "_us", over) ||
            !results.median(goal.benchmark, goal.under + "_us", under) ||
            !results.median(goal.benchmark, ratioName, ratio)) {
            std::printf("%-16s not run\n", goal.benchmark.c_str());
            continue;
        }
        const bool ok = goal.atMost ? ratio <= goal.bound : ratio >= goal.bound;
        // ok is worked out for a bound of 0 too, but means nothing there, so such a goal stays out
        // of both counts and gets no verdict.
        if (goal.bound != 0) (ok ? met : missed)++;
        // The counters are in microseconds, hence the division: 2500 prints as 2.500 ms.
        std::printf("%-16s %-10s %9.3f  %-10s %9.3f  %-16s %7.2f  %-6s %s\n", goal.benchmark.c_str(), goal.over.c_str(),
                    over / 1000, goal.under.c_str(), under / 1000, ratioName.c_str(), ratio,
                    formatBound(goal).c_str(), goal.bound == 0 ? "" : ok ? "met" : "MISSED");
    }
    std::printf("%d met, %d missed. Against what:\n", met, missed);
    std::vector<std::pair<std::string, std::string>> explained;  // what the other side is, and who has it
    // Goals with the same explanation share one line, in order of first appearance, with their
    // benchmarks joined by commas. A linear search keeps that order, which a map would lose. Goals
    // that did not run are listed too.
    for (const Goal& goal : goals()) {
        const std::string what = goal.under + " is " + goal.floorIs;
        auto same = std::find_if(explained.begin(), explained.end(), [&](const auto& entry) { return entry.first == what; });
        if (same == explained.end())
            explained.emplace_back(what, goal.benchmark);
        else
            same->second += ", " + goal.benchmark;
    }
    for (const auto& [what, benchmarks] : explained) std::printf("  %s: %s\n", benchmarks.c_str(), what.c_str());
}

// What the library's own console would do with these flags: colour on a terminal unless told
// otherwise, counters in columns only when asked.
benchmark::ConsoleReporter::OutputOptions consoleOptions(int argc, char** argv) {
    bool color = isatty(STDOUT_FILENO) != 0, tabular = false;
    // Later flags overwrite earlier ones, so the last colour flag wins over both the terminal
    // check and those before it.
    for (int i = 1; i < argc; i++) {
        const std::string flag = argv[i];
        if (flag == "--benchmark_color=false") color = false;
        if (flag == "--benchmark_color=true") color = true;
        if (flag == "--benchmark_counters_tabular=true") tabular = true;
    }
    return benchmark::ConsoleReporter::OutputOptions((color ? benchmark::ConsoleReporter::OO_Color : 0) |
                                                     (tabular ? benchmark::ConsoleReporter::OO_Tabular : 0));
}

bool consoleFormat(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        const char* flag = argv[i];
        // 19 is the length of "--benchmark_format=", so flag + 19 is the value. The first such
        // flag decides, and without one the format is console.
        if (std::strncmp(flag, "--benchmark_format=", 19) == 0) return std::strcmp(flag + 19, "console") == 0;
    }
    return true;
}

}  // namespace

// The first goal registered for a benchmark stays and later ones are dropped, though the text
// returned always describes the goal passed in, such as "goal a/b <= 1.5".
std::string addGoal(const Goal& goal) {
    const bool known = std::any_of(goals().begin(), goals().end(),
                                   [&](const Goal& other) { return other.benchmark == goal.benchmark; });
    if (!known) goals().push_back(goal);
    if (goal.bound == 0) return "no goal";
    return "goal " + goal.over + "/" + goal.under + " " + formatBound(goal);
}

int main(int argc, char** argv) {
    // Both readings come before Initialize, which removes the flags it recognises from argv.
    const bool console = consoleFormat(argc, argv);
    const auto options = consoleOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Whatever Initialize left in argv is unknown to the library, so the program stops before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        SummaryReporter reporter(options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::fflush(stdout);
        printSummary(reporter);
    }
    benchmark::Shutdown();
    return 0;
}
