#pragma once
// The frame time step: once per frame update() measures the time since the
// previous update in one of four modes, applies an optional multiplier and an
// optional cap, and keeps the result until the next frame.

#include <cstdint>

namespace vorn {

class VoTimeManager {
public:
    enum Mode : std::int32_t {
        MODE_ELAPSED = 1,   // the measured time
        MODE_SMOOTHED = 2,  // a tenth of the way toward the measurement each frame
        MODE_FIXED = 3,     // 1/60 s whatever the frame took
        MODE_AVERAGED = 4,  // the mean of the last seven measurements
    };

    // Where time is read: a counter and its ticks per second. The default is
    // the engine's performance counter (which stands still while the
    // application is paused); tests give a fake one.
    struct Clock {
        std::int64_t (*counter)();
        std::int64_t frequencyHz;
    };
    static Clock performanceCounter();

    explicit VoTimeManager(Mode mode);
    VoTimeManager(Mode mode, const Clock& clock);
    virtual ~VoTimeManager();

    // Computes and keeps the step, then starts measuring the next frame.
    void update();
    // Seconds.
    double getTimeStep() const { return m_timeStep; }

    // Returns the previous mode. Entering the smoothed mode from another one
    // makes its next update take the measurement unsmoothed. Values other
    // than 1 to 4 give steps of 0.
    Mode setMode(Mode mode);
    Mode getMode() const { return m_mode; }
    void setMultiplier(double multiplier) { m_multiplier = multiplier; }
    void setMultiplierOnOff(bool on) { m_multiplierOn = on; }
    void setTimeStepCap(double seconds) { m_timeStepCap = seconds; }
    void setTimeStepCapOnOff(bool on) { m_capOn = on; }
    // Starts measuring afresh; the smoothed mode takes its next measurement
    // unsmoothed.
    void reset();

private:
    static constexpr int kAverageFrames = 7;

    // Seconds since the last restart; restarts at that reading, so no time
    // falls between two frames.
    double measureAndRestart();

    Mode m_mode;
    double m_multiplier = 1.0;
    bool m_multiplierOn = false;
    double m_timeStepCap = 0.5;
    bool m_capOn = false;
    double m_fixedTimeStep = 0.016666666666666666;
    double m_smoothing = 0.10000000149011612;  // the float 0.1
    double m_timeStep = 0.0;
    bool m_firstFrame = true;
    double m_frameTimes[kAverageFrames] = {};
    std::uint32_t m_sampleCount = 0;
    Clock m_clock;
    std::int64_t m_start;
};

}  // namespace vorn
