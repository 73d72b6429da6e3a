#include "Threads/CProcessUtilities.h"

#include <mutex>

#include "Dizi/NTimeUtilities.h"

namespace {

// The pause is changed on the main thread but read by every timer, so the
// three values are read and written together under one lock.
struct PauseState {
    std::mutex lock;
    bool canPause = true;
    bool isPaused = false;
    std::uint64_t pauseStartCounter = 0;
    std::uint64_t pauseTotalDeltaCount = 0;
};

PauseState& Pause() {
    static PauseState state;
    return state;
}

}  // namespace

bool CProcessUtilities::GetCanPause() {
    std::lock_guard<std::mutex> hold(Pause().lock);
    return Pause().canPause;
}

void CProcessUtilities::SetCanPause(bool canPause) {
    std::lock_guard<std::mutex> hold(Pause().lock);
    Pause().canPause = canPause;
}

bool CProcessUtilities::IsApplicationPaused() {
    std::lock_guard<std::mutex> hold(Pause().lock);
    return Pause().isPaused;
}

void CProcessUtilities::PauseApplication() {
    auto& state = Pause();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.canPause || state.isPaused) return;
    state.isPaused = true;
    state.pauseStartCounter = NTimeUtilities::GetClockTime();
}

void CProcessUtilities::UnpauseApplication() {
    auto& state = Pause();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.isPaused) return;
    state.pauseTotalDeltaCount += NTimeUtilities::GetClockTime() - state.pauseStartCounter;
    state.isPaused = false;
}

std::uint64_t CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(std::uint64_t now) {
    auto& state = Pause();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.isPaused) return state.pauseTotalDeltaCount;
    if (now == 0) now = NTimeUtilities::GetClockTime();
    // A tick read just before the pause began counts no paused time.
    const std::uint64_t paused = now > state.pauseStartCounter ? now - state.pauseStartCounter : 0;
    return state.pauseTotalDeltaCount + paused;
}

std::uint64_t CProcessUtilities::GetClockTimeWithoutPauses() {
    auto& state = Pause();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::uint64_t now = NTimeUtilities::GetClockTime();
    if (!state.isPaused) return now - state.pauseTotalDeltaCount;
    return state.pauseStartCounter - state.pauseTotalDeltaCount;
}
