// The exit stage's wind-down: from the frame that sees the exit request to
// its call of ExitProcess (ten frames to wind down, the shutdown on the
// eleventh), against ten bare frames of the same stage with no request.
// ExitProcess is wrapped at link time: the stage's call throws back here,
// and the exit mutex the shutdown keeps is given back.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchRatios.h"
#include "SingleThreadedUpdateExit.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemorySystem.h"
#include "core/system_events/VoSystemEventMonitor.h"

namespace {

struct ProcessEnded {
    unsigned int status;
};

}  // namespace

extern "C" [[noreturn]] void __wrap__ZN7Tovrash11ExitProcessEj(unsigned int status) { throw ProcessEnded{status}; }

namespace {

using TZK4::SingleThreadedUpdate::Exit;

vorn::VoSystemEventMonitor& monitor() {
    static vorn::VoSystemEventMonitor& it = [] () -> vorn::VoSystemEventMonitor& {
        auto& m = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
        m.initialise(*vorn::VoMemorySystem::getSingleton(), nullptr, 0);
        m.setRealTimeStep(1.0f / 60.0f);
        return m;
    }();
    return it;
}

void requestExit(bool requested) {
    auto* event = static_cast<vorn::VoExitEvent*>(monitor().findEvent(vorn::VO_SYSTEM_EVENT_EXIT));
    event->setExitRequested(requested);
    event->setTime(event->getTime() + 1.0);
}

constexpr double kStep = 1.0 / 60.0;

void BM_ExitWindDown(benchmark::State& state) {
    requestExit(true);
    int frames = 0;
    for (auto _ : state) {
        Exit stage;
        try {
            for (;;) {
                ++frames;
                monitor().update(kStep);
                stage.update(kStep);
            }
        } catch (const ProcessEnded& ended) {
            if (ended.status != 0) state.SkipWithError("exit status not 0");
        }
        // The shutdown keeps the mutex until the process ends.
        Exit::m_exitMutex.release();
        Exit::m_exiting = false;
        Exit::m_exitMessageReceived = false;
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    requestExit(false);
}
BENCHMARK(BM_ExitWindDown)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TenBareFrames(benchmark::State& state) {
    requestExit(false);
    for (auto _ : state) {
        Exit stage;
        for (int frame = 0; frame < 10; ++frame) {
            monitor().update(kStep);
            stage.update(kStep);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TenBareFrames)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double windDown = times["BM_ExitWindDown/real_time"];
        const double bare = times["BM_TenBareFrames/real_time"];
        if (windDown > 0 && bare > 0) std::printf("  exit wind-down / ten bare frames: %.2f\n", windDown / bare);
    });
}
