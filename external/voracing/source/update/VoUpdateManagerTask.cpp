#include "update/VoUpdateManagerTask.h"

namespace vorn {

VoUpdateManagerTask::VoUpdateManagerTask(const char* name, VoILog* log) : VoTask(name, log) {}

VoUpdateManagerTask::~VoUpdateManagerTask() = default;

void VoUpdateManagerTask::update() {
    std::uint32_t index = 0;
    if (voWaitForMultiple(m_waitables, 2, VO_INFINITE, false, &index) != VO_EOK) return;
    if (index == 0) {
        if ((m_manager.getUpdateFlags1() & m_onUpdateFlags1) != 0 &&
            (m_manager.getUpdateFlags2() & m_onUpdateFlags2) != 0)
            onUpdate();
        m_manager.update(m_timeStep);
        m_doneSignal.raise();
    } else if (index == 1) {
        stop();
        m_doneSignal.raise();
    }
}

void VoUpdateManagerTask::startUpdate(double timeStep, bool minTimeStepEnabled) {
    m_timeStep = timeStep;
    m_manager.setMinTimeStepEnabled(minTimeStepEnabled);
    m_startSignal.raise();
}

void VoUpdateManagerTask::waitUntilUpdateComplete() { m_doneSignal.wait(VO_INFINITE); }

}  // namespace vorn
