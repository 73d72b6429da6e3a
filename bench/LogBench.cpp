// Log lines per second of COskelLog writing to its file (flushed after each
// line) against a plain fprintf + fflush loop writing the same lines, prefix
// with time and thread included, to a file in the same folder. Prints the
// ratio after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "Debugging/OskelLog.h"
#include "System/Thread.h"

namespace {

std::string gFolder;

void OskelLogToFile(benchmark::State& state) {
    auto log = std::make_unique<COskelLog>(kLogOutputFile);
    int i = 0;
    for (auto _ : state) {
        log->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__, "frame %d took %.3f ms in %s", i, i * 0.25,
                 "render");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void FprintfToFile(benchmark::State& state) {
    const std::string path = gFolder + "/peer.txt";
    std::FILE* file = std::fopen(path.c_str(), "wt");
    const char* name = std::strrchr(__FILE__, '/');
    name = name ? name + 1 : __FILE__;
    int i = 0;
    for (auto _ : state) {
        std::timespec now{};
        std::timespec_get(&now, TIME_UTC);
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        std::fprintf(file, "[%02d:%02d:%02d:%06ld] %lX %c: %s:%d, frame %d took %.3f ms in %s\n", local.tm_hour,
                     local.tm_min, local.tm_sec, long(now.tv_nsec / 1000), platform::system::CurrentKernelThreadId(),
                     'W', name, __LINE__, i, i * 0.25, "render");
        std::fflush(file);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(file);
}

BENCHMARK(FprintfToFile)->Name("fprintf+fflush/file");
BENCHMARK(OskelLogToFile)->Name("COskelLog/file");

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end()) mRates[run.benchmark_name()] = found->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double log = mRates["COskelLog/file"], peer = mRates["fprintf+fflush/file"];
        if (log > 0 && peer > 0)
            std::printf("\nlines per second, COskelLog / fprintf+fflush: %.0f / %.0f = %.2f\n", log, peer, log / peer);
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/oskel-logbench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gFolder = pattern;
    // The log file goes below the application-support folder: keep it here.
    setenv("XDG_DATA_HOME", pattern, 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string command = "rm -rf '" + gFolder + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
