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
    std::uint64_t pauseEndCounter = 0;  // tick at which the last pause ended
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
    state.pauseEndCounter = NTimeUtilities::GetClockTime();
    state.pauseTotalDeltaCount += state.pauseEndCounter - state.pauseStartCounter;
    state.isPaused = false;
}

std::uint64_t CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(std::uint64_t now) {
    auto& state = Pause();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.isPaused) {
        // A tick read during the pause that has just ended counts only the
        // paused time up to it, so readings never go backwards.
        if (now != 0 && now >= state.pauseStartCounter && now < state.pauseEndCounter)
            return state.pauseTotalDeltaCount - (state.pauseEndCounter - now);
        return state.pauseTotalDeltaCount;
    }
    if (now == 0) now = NTimeUtilities::GetClockTime();
    // A tick read just before the pause began counts no paused time.
    const std::uint64_t paused = now > state.pauseStartCounter ? now - state.pauseStartCounter : 0;
    return state.pauseTotalDeltaCount + paused;
}
