#include "Threads/CProcessUtilities.h"

#include <atomic>
#include <mutex>

#include "Dizi/NTimeUtilities.h"

namespace {

// The pause changes on the main thread, rarely; every timer of the game reads
// it. Changes are serialised by a lock and bump a sequence number (odd while
// a change is under way); readers take no lock and read again when the
// number moved under them.
struct PauseState {
    std::mutex lock;
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<bool> canPause{true};
    std::atomic<bool> isPaused{false};
    std::atomic<std::uint64_t> pauseStartCounter{0};
    std::atomic<std::uint64_t> pauseTotalDeltaCount{0};

    template <class Fn>
    void Write(Fn change) {
        std::lock_guard<std::mutex> hold(lock);
        sequence.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        change();
        sequence.fetch_add(1, std::memory_order_release);
    }

    // Runs `read` until it saw no change under way; the clock it reads inside
    // belongs to the same consistent state.
    template <class Fn>
    auto Read(Fn read) const {
        for (;;) {
            const std::uint32_t before = sequence.load(std::memory_order_acquire);
            if (before & 1) continue;
            auto result = read();
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) return result;
        }
    }
};

PauseState& Pause() {
    static PauseState state;
    return state;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

bool CProcessUtilities::GetCanPause() { return Pause().canPause.load(); }

void CProcessUtilities::SetCanPause(bool canPause) { Pause().canPause.store(canPause); }

bool CProcessUtilities::IsApplicationPaused() { return Pause().isPaused.load(); }

void CProcessUtilities::PauseApplication() {
    auto& state = Pause();
    state.Write([&state] {
        if (!state.canPause.load(kRelaxed) || state.isPaused.load(kRelaxed)) return;
        state.pauseStartCounter.store(NTimeUtilities::GetClockTime(), kRelaxed);
        state.isPaused.store(true, kRelaxed);
    });
}

void CProcessUtilities::UnpauseApplication() {
    auto& state = Pause();
    state.Write([&state] {
        if (!state.isPaused.load(kRelaxed)) return;
        const std::uint64_t paused = NTimeUtilities::GetClockTime() - state.pauseStartCounter.load(kRelaxed);
        state.pauseTotalDeltaCount.store(state.pauseTotalDeltaCount.load(kRelaxed) + paused, kRelaxed);
        state.isPaused.store(false, kRelaxed);
    });
}

std::uint64_t CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(std::uint64_t now) {
    const auto& state = Pause();
    return state.Read([&state, now]() -> std::uint64_t {
        const std::uint64_t total = state.pauseTotalDeltaCount.load(kRelaxed);
        if (!state.isPaused.load(kRelaxed)) return total;
        const std::uint64_t tick = now ? now : NTimeUtilities::GetClockTime();
        const std::uint64_t start = state.pauseStartCounter.load(kRelaxed);
        // A tick read just before the pause began counts no paused time.
        return total + (tick > start ? tick - start : 0);
    });
}

std::uint64_t CProcessUtilities::GetClockTimeWithoutPauses() {
    const auto& state = Pause();
    return state.Read([&state]() -> std::uint64_t {
        const std::uint64_t total = state.pauseTotalDeltaCount.load(kRelaxed);
        if (state.isPaused.load(kRelaxed)) return state.pauseStartCounter.load(kRelaxed) - total;
        return NTimeUtilities::GetClockTime() - total;
    });
}
