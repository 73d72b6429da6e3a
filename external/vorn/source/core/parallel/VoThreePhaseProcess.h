#pragma once
#include <atomic>

namespace vorn {

// Runs as initialise, repeated update, cleanup on one thread; any thread may
// ask it to stop, and the loop ends after the update in progress.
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
    virtual void onStopped() {}

    // False when initialise failed (cleanup and onStopped have run anyway).
    bool run();
    void stop() { m_running.store(false, std::memory_order_release); }
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

private:
    // Written by stop on another thread while the loop reads it.
    std::atomic<bool> m_running{false};
};

}  // namespace vorn
