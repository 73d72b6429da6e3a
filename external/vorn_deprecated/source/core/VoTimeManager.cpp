#include "core/VoTimeManager.h"

#include "core/parallel/VoTimer.h"

namespace vorn {

VoTimeManager::Clock VoTimeManager::performanceCounter() {
    // The frequency is read once, here.
    return Clock{&voGetTickCount, voGetTickFrequencyHz()};
}

VoTimeManager::VoTimeManager(Mode mode) : VoTimeManager(mode, performanceCounter()) {}

VoTimeManager::VoTimeManager(Mode mode, const Clock& clock) : m_mode(mode), m_clock(clock) {
    if (!m_clock.counter) m_clock = performanceCounter();
    if (m_clock.frequencyHz <= 0) m_clock.frequencyHz = 1;
    m_start = m_clock.counter();
}

VoTimeManager::~VoTimeManager() = default;

double VoTimeManager::measureAndRestart() {
    const std::int64_t now = m_clock.counter();
    const double seconds = static_cast<double>(now - m_start) / static_cast<double>(m_clock.frequencyHz);
    m_start = now;
    return seconds;
}

void VoTimeManager::update() {
    const double m = m_multiplierOn ? m_multiplier : 1.0;
    const double elapsed = measureAndRestart();
    double step;
    switch (m_mode) {
        case MODE_ELAPSED:
            step = elapsed * m;
            break;
        case MODE_SMOOTHED:
            if (m_firstFrame) {
                step = elapsed * m;
                m_firstFrame = false;
            } else {
                step = m_timeStep + (elapsed * m - m_timeStep) * m_smoothing;
            }
            break;
        case MODE_FIXED:
            step = m * m_fixedTimeStep;
            break;
        case MODE_AVERAGED: {
            m_frameTimes[m_sampleCount % kAverageFrames] = elapsed * m;
            ++m_sampleCount;
            double sum = 0.0;
            for (double t : m_frameTimes) sum += t;
            step = sum * 0.1428571492433548;  // the float 1/7
            break;
        }
        default:
            step = 0.0;
            break;
    }
    if (m_capOn && step > m_timeStepCap) step = m_timeStepCap;
    m_timeStep = step;
}

VoTimeManager::Mode VoTimeManager::setMode(Mode mode) {
    const Mode previous = m_mode;
    if (mode == MODE_SMOOTHED && previous != MODE_SMOOTHED) m_firstFrame = true;
    m_mode = mode;
    return previous;
}

void VoTimeManager::reset() {
    m_start = m_clock.counter();
    m_firstFrame = true;
}

}  // namespace vorn
