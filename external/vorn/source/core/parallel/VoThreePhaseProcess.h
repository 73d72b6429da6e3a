#pragma once
#include <atomic>
#include <cstdint>

namespace vorn {

// Runs as initialise, repeated update, cleanup on one thread; any thread may
// ask it to stop, and the loop ends after the update in progress. A stop
// asked for before the run has begun is kept for that run (it then does no
// update), so a stop that races the thread's start is not lost.
class VoThreePhaseProcess {
public:
    VoThreePhaseProcess() = default;
    virtual ~VoThreePhaseProcess() = default;
    VoThreePhaseProcess(const VoThreePhaseProcess&) = delete;
    VoThreePhaseProcess& operator=(const VoThreePhaseProcess&) = delete;

    virtual bool initialise() = 0;
    virtual void update() = 0;
    virtual void cleanup() = 0;
    virtual void onInitialised() {}
    // Called after cleanup when initialise failed, before onStopped.
    virtual void onInitialiseFailed() {}
    virtual void onStopped() {}

    // False when initialise failed (cleanup and onStopped have run anyway).
    bool run();
    void stop() { m_running.store(kStopRequested, std::memory_order_release); }
    bool isRunning() const { return m_running.load(std::memory_order_acquire) == kRunning; }

private:
    enum : std::uint8_t { kIdle = 0, kRunning = 1, kStopRequested = 2 };
    // Written by stop on another thread while the loop reads it.
    std::atomic<std::uint8_t> m_running{kIdle};
};

}  // namespace vorn
