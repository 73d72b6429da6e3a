#pragma once
// Records the race and plays it back. What is here: the replay's state and
// its broadcast, its clock (the real frame step and the replay's own step),
// recording on or off, and the mini recorder that plays the replay career's
// short recording. The recording itself comes later.

#include <cstdint>

#include "ReplayHighlightManager.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class CameraController;
class ReplayCameraSystem;

namespace replay {

// A short recording played from a file; its end time is the last recorded
// time (0 while nothing is loaded).
class MiniRecorder {
public:
    double getEndTime() const { return m_endTime; }
    void setEndTime(double time) { m_endTime = time; }

private:
    double m_endTime = 0.0;
};

}  // namespace replay

class ReplaySystem {
public:
    // States: 0 = no replay shown; a new system starts in 7; the others
    // are the playback and highlight states.
    using State = int;
    static constexpr State kStateLive = 0;
    static constexpr State kStateInitial = 7;
    // Mini-recorder operations.
    static constexpr int kMiniNone = 0;
    static constexpr int kMiniRecord = 2;
    static constexpr int kMiniPlay = 1;

    ReplaySystem(vorn::VoIAllocPool& pool, std::uint32_t frameBufferSize, const char* folder,
                 CameraController* cameraController, ReplayCameraSystem& cameraSystem, const char* broadcasterName,
                 std::uint64_t highlightBufferSize, bool flag, std::uint64_t instantBufferSize,
                 vorn::VoIAllocPool& instantPool, vorn::VoIAllocPool& fullPool);
    ReplaySystem(const ReplaySystem&) = delete;
    ReplaySystem& operator=(const ReplaySystem&) = delete;

    // A change of state is broadcast as "ReplayStateChange"; setting the
    // state it has already broadcasts nothing.
    void setState(State state);
    State getState() const { return m_state; }
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    // The step of the frame before any replay scaling.
    void setRealTimeStep(double step) { m_realTimeStep = step; }
    double getRealTimeStep() const { return m_realTimeStep; }
    // Live play runs at the frame's pace; a replay shown runs at its
    // shuttle speed (negative plays backwards).
    double getTimeStep(double frameTime) const;
    void setShuttleSpeed(float speed) { m_shuttleSpeed = speed; }
    float getShuttleSpeed() const { return m_shuttleSpeed; }
    double getCurrentTime() const { return m_currentTime; }
    void setCurrentTime(double time) { m_currentTime = time; }

    void setMiniRecorderOperation(int operation) { m_miniRecorderOperation = operation; }
    int getMiniRecorderOperation() const { return m_miniRecorderOperation; }
    replay::MiniRecorder& getMiniRecorder() { return m_miniRecorder; }
    const replay::MiniRecorder& getMiniRecorder() const { return m_miniRecorder; }

    // Back to the state of a new system, the mini recorder closed.
    void reset();

    ReplayCameraSystem& getReplayCameraSystem() const { return m_cameraSystem; }
    CameraController* getCameraController() const { return m_cameraController; }
    ReplayHighlightManager& getHighlightManager() { return m_highlightManager; }

private:
    ReplayCameraSystem& m_cameraSystem;
    CameraController* m_cameraController;
    char m_broadcasterName[64] = {};
    State m_state = kStateInitial;
    bool m_active = false;
    double m_realTimeStep = 0.0;
    double m_currentTime = 0.0;
    float m_shuttleSpeed = 1.0f;
    int m_miniRecorderOperation = kMiniNone;
    replay::MiniRecorder m_miniRecorder;
    ReplayHighlightManager m_highlightManager;
};

}  // namespace voRacing
