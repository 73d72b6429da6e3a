#pragma once
// The race telemetry sent to motion platforms and data tools. No exporter
// is configured in this build: entering and leaving the race period only
// mark it, and ending the motion platform's session counts the ends.

namespace TZK4 {

class DataExporters {
public:
    void enterRacePeriod() { m_inRacePeriod = true; }
    void leaveRacePeriod() { m_inRacePeriod = false; }
    bool isInRacePeriod() const { return m_inRacePeriod; }
    // The motion platform object stays; only its session ends.
    void endMotionPlatformSession() { ++m_motionSessionsEnded; }
    int getMotionSessionsEnded() const { return m_motionSessionsEnded; }

private:
    bool m_inRacePeriod = false;
    int m_motionSessionsEnded = 0;
};

}  // namespace TZK4
