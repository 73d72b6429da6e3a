#pragma once
#include <cstdint>

namespace vorn {

// Performance-counter ticks per second, read once.
std::int64_t voGetTickFrequencyHz();
// The performance counter now.
std::int64_t voGetTickCount();

// A pausable stopwatch on the performance counter; belongs to one thread.
class VoTimer {
public:
    VoTimer();
    virtual ~VoTimer() = default;

    // true pauses a running timer, false resumes a paused one; the paused
    // span is not counted. Repeating either changes nothing.
    virtual void pause(bool pause);
    virtual bool isPaused() const { return m_pausedAt != 0; }
    // Back to zero; a paused timer stays paused at zero.
    virtual void reset();

    double getElapsedMilliseconds() const {
        const std::int64_t end = isPaused() ? pausedCounter() : voGetTickCount();
        return static_cast<double>(end - m_start) * 1000.0 / static_cast<double>(voGetTickFrequencyHz());
    }

private:
    // -1 stands for a pause taken when the counter read 0.
    std::int64_t pausedCounter() const { return m_pausedAt == -1 ? 0 : m_pausedAt; }

    std::int64_t m_start;
    std::int64_t m_pausedAt = 0;
};

}  // namespace vorn
