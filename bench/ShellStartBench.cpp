// Wall time from posix_spawn of the bundle's executable to its
// "InitialiseRegion" line on the porting log, against spawning the same
// executable with a main that returns at once (the process floor). Also the
// registry's and the virtual file system's shares of the start, from the
// log's own time stamps. Each start uses the same private home, so every
// start after the first finds its registry and folders in place.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include "BenchRatios.h"
#include "BundleLaunch.h"

namespace {

const std::string kExecutable = std::string(TZ_BUILD_DIR) + "/tzk4.app/Contents/MacOS/tzk4";

using bench::ReadUntil;
using bench::Reap;
using bench::Spawned;

Spawned Spawn(bool floor) { return bench::SpawnBundle(kExecutable, {}, floor ? TZ_SHELL_START_FLOOR : nullptr); }

// Microseconds of the day of the log line holding `message`; -1 when absent.
double StampOf(const std::string& out, const std::string& message) {
    const std::regex line(R"(\[(\d\d):(\d\d):(\d\d):(\d{6})\] [^\n]*, )" + message);
    std::smatch match;
    if (!std::regex_search(out, match, line)) return -1;
    return ((std::stod(match[1]) * 60 + std::stod(match[2])) * 60 + std::stod(match[3])) * 1e6 + std::stod(match[4]);
}

void BM_StartToRegion(benchmark::State& state) {
    double registry = 0, vfs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Spawned child = Spawn(false);
        const std::string out = ReadUntil(child.out, "InitialiseRegion");
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        if (out.find("InitialiseRegion") == std::string::npos) {
            state.SkipWithError("no InitialiseRegion line");
            Reap(child);
            break;
        }
        const double registryFrom = StampOf(out, "Initialise: linkage"), registryTo = StampOf(out, "Initialise: registry");
        const double vfsFrom = StampOf(out, "data root:"), vfsTo = StampOf(out, "virtual file system:");
        if (registryFrom >= 0 && registryTo >= registryFrom) registry += registryTo - registryFrom;
        if (vfsFrom >= 0 && vfsTo >= vfsFrom) vfs += vfsTo - vfsFrom;
        ++runs;
        Reap(child);
    }
    if (runs) {
        state.counters["registry_ms"] = registry / runs / 1000.0;
        state.counters["vfs_ms"] = vfs / runs / 1000.0;
    }
}
BENCHMARK(BM_StartToRegion)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ProcessFloor(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Spawned child = Spawn(true);
        Reap(child);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_ProcessFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double start = times["BM_StartToRegion/min_time:3.000/manual_time"];
        const double floor = times["BM_ProcessFloor/min_time:3.000/manual_time"];
        if (start > 0 && floor > 0)
            std::printf("  start to InitialiseRegion / process floor: %.2f (%.1f ms over the floor)\n", start / floor,
                        start - floor);
    });
}
