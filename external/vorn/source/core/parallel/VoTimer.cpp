#include "core/parallel/VoTimer.h"

#include "Tovrash/WinTime.h"

namespace vorn {

std::int64_t voGetTickFrequencyHz() {
    // A function-local static: first uses on several threads read it once.
    static const std::int64_t frequency = [] {
        Tovrash::LARGE_INTEGER value{};
        Tovrash::QueryPerformanceFrequency(&value);
        return value.QuadPart > 0 ? static_cast<std::int64_t>(value.QuadPart) : std::int64_t{1};
    }();
    return frequency;
}

std::int64_t voGetTickCount() {
    Tovrash::LARGE_INTEGER value{};
    Tovrash::QueryPerformanceCounter(&value);
    return static_cast<std::int64_t>(value.QuadPart);
}

VoTimer::VoTimer() : m_start(voGetTickCount()) {}

void VoTimer::pause(bool pause) {
    if (pause) {
        if (m_pausedAt != 0) return;
        const std::int64_t now = voGetTickCount();
        m_pausedAt = now == 0 ? -1 : now;
    } else {
        if (m_pausedAt == 0) return;
        m_start += voGetTickCount() - pausedCounter();
        m_pausedAt = 0;
    }
}

void VoTimer::reset() {
    const std::int64_t now = voGetTickCount();
    m_start = now;
    if (m_pausedAt != 0) m_pausedAt = now == 0 ? -1 : now;
}

}  // namespace vorn
