#pragma once
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTask.h"
#include "update/VoUpdateManager.h"

namespace vorn {

// Runs an update manager on a thread of its own. The owner sets the flag
// words, calls startUpdate, does other work and waits with
// waitUntilUpdateComplete; it must not start again before that returned.
// Raising the stop signal ends the thread after its current cycle.
class VoUpdateManagerTask : public VoTask {
public:
    VoUpdateManagerTask(const char* name, VoILog* log);
    ~VoUpdateManagerTask() override;

    bool initialise() override { return true; }
    void update() override;
    void cleanup() override {}
    virtual void onUpdate() = 0;

    void startUpdate(double timeStep, bool minTimeStepEnabled);
    void waitUntilUpdateComplete();

    void setUpdateFlags1(int flags) { m_manager.setUpdateFlags1(flags); }
    void setUpdateFlags2(int flags) { m_manager.setUpdateFlags2(flags); }
    int getUpdateFlags1() const { return m_manager.getUpdateFlags1(); }
    void setOnUpdateFlags1(int flags) { m_onUpdateFlags1 = flags; }
    void setOnUpdateFlags2(int flags) { m_onUpdateFlags2 = flags; }

    VoUpdateManager& getUpdateManager() { return m_manager; }
    // The step of the update started last.
    double getTimeStep() const { return m_timeStep; }
    VoSignal& getStopSignal() { return m_stopSignal; }

private:
    VoUpdateManager m_manager;
    double m_timeStep = 0.0;
    VoSignal m_startSignal{true, false};
    VoSignal m_doneSignal{true, false};
    VoSignal m_stopSignal{true, false};
    const VoIWaitable* m_waitables[2] = {&m_startSignal, &m_stopSignal};
    int m_onUpdateFlags1 = 0;
    int m_onUpdateFlags2 = 0;
};

}  // namespace vorn
