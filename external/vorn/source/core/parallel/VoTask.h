#pragma once
#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"

#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThreePhaseProcess.h"

namespace vorn {

class VoILog;

// An engine task: a three-phase process with a name and a log that runs on
// a VoThread started with threadFunction and the task as data. Its two
// manual-reset signals tell others that initialise has finished and that the
// loop has ended. A failed initialise raises the initialised signal too (after
// cleanup), so nobody waiting on it hangs; waitUntilInitialised tells the two
// outcomes apart.
class VoTask : public VoThreePhaseProcess {
public:
    static constexpr std::uint32_t kNameCapacity = 64;

    VoTask(const char* name, VoILog* log);
    ~VoTask() override;

    void onInitialised() override;
    void onInitialiseFailed() override;
    void onStopped() override;

    // VO_EOK once initialise succeeded, VO_ECANCELED when it failed (the run
    // has then cleaned up), VO_ETIMEDOUT when neither happened in time.
    VOerrno waitUntilInitialised(std::uint32_t timeoutMs);
    bool hasInitialiseFailed() const { return m_initialiseFailed.load(std::memory_order_acquire); }

    // The VoThread function of every task: runs the task's process on the
    // calling thread; 1 when it ran, 0 when initialise failed (or no task).
    static std::uint32_t threadFunction(VoIWaitable& stopSignal, void* process);

    const char* getName() const { return m_name; }
    VoILog* getLog() const { return m_log; }
    VoSignal& getInitialisedSignal() { return m_initialised; }
    VoSignal& getStoppedSignal() { return m_stopped; }

private:
    char m_name[kNameCapacity] = {};
    VoILog* m_log;
    // Set before the initialised signal is raised for a failed run.
    std::atomic<bool> m_initialiseFailed{false};
    // Destroyed in reverse: the stopped signal first.
    VoSignal m_initialised{false, false};
    VoSignal m_stopped{false, false};
};

}  // namespace vorn
