// Wall time from posix_spawn of the bundle's executable to the end of the
// game's first frame (the porting layer's "frames: first frame" line), against
// spawning the same executable with a main that returns at once: launch to
// main. Each start uses the same private home.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchRatios.h"
#include "BundleLaunch.h"

namespace {

const std::string kExecutable = std::string(TZ_BUILD_DIR) + "/tzk4.app/Contents/MacOS/tzk4";

using bench::ReadUntil;
using bench::Reap;
using bench::Spawned;

Spawned Spawn(bool floor) { return bench::SpawnBundle(kExecutable, {"-noavx"}, floor ? TZ_STARTUP_FLOOR : nullptr); }

void BM_LaunchToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Spawned child = Spawn(false);
        const std::string out = ReadUntil(child.out, "frames: first frame");
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        kill(child.pid, SIGTERM);
        Reap(child);
        if (out.find("frames: first frame") == std::string::npos) {
            state.SkipWithError("the game turned no frame");
            break;
        }
    }
}
BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LaunchToMain(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Spawned child = Spawn(true);
        Reap(child);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_LaunchToMain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double frame = times["BM_LaunchToFirstFrame/min_time:3.000/manual_time"];
        const double floor = times["BM_LaunchToMain/min_time:3.000/manual_time"];
        if (frame > 0 && floor > 0)
            std::printf("  launch to first frame %.1f ms, launch to main %.1f ms, ratio %.2f\n", frame, floor,
                        frame / floor);
    });
}
