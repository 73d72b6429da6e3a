#pragma once
// The times of a run's benchmarks by name, and a main that hands them to the
// benchmark file once every benchmark has run, to print its ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Adjusted real time of each finished benchmark by its full name; 0 for a
// name that did not run.
class TimeTable {
public:
    double operator[](const std::string& name) const {
        const auto found = mTimes.find(name);
        return found == mTimes.end() ? 0 : found->second;
    }
    void Set(const std::string& name, double time) { mTimes[name] = time; }

    // One line: "  ours / peer:  64 B 0.95  256 B 1.02 ..." over "<name>/<size>".
    void PrintSizeRatios(const std::string& ours, const std::string& peer, const std::vector<long>& sizes) const {
        std::printf("  %s / %s:", ours.c_str(), peer.c_str());
        for (long n : sizes) {
            const double a = (*this)[ours + "/" + std::to_string(n)];
            const double b = (*this)[peer + "/" + std::to_string(n)];
            if (a > 0 && b > 0) std::printf("  %ld B %.2f", n, a / b);
        }
        std::printf("\n");
    }

private:
    std::map<std::string, double> mTimes;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using Finish = std::function<void(const TimeTable&)>;
    explicit RatioReporter(Finish finish) : mFinish(std::move(finish)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                mTable.Set(run.benchmark_name(), run.GetAdjustedRealTime());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (mFinish) mFinish(mTable);
    }

private:
    Finish mFinish;
    TimeTable mTable;
};

// A benchmark file's main: runs what the command line selects, then `finish`.
inline int RunWithRatios(int argc, char** argv, RatioReporter::Finish finish) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(finish));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
