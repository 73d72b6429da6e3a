#include "core/parallel/VoTask.h"

#include <cstring>

namespace vorn {

bool VoThreePhaseProcess::run() {
    m_running.store(true, std::memory_order_release);
    if (!initialise()) {
        cleanup();
        onStopped();
        return false;
    }
    onInitialised();
    while (m_running.load(std::memory_order_acquire)) update();
    cleanup();
    onStopped();
    return true;
}

VoTask::VoTask(const char* name, VoILog* log) : m_log(log) {
    if (name) {
        std::size_t length = std::strlen(name);
        if (length > kNameCapacity - 1) length = kNameCapacity - 1;
        std::memcpy(m_name, name, length);
        m_name[length] = '\0';
    }
}

VoTask::~VoTask() = default;

void VoTask::onInitialised() { m_initialised.raise(); }

void VoTask::onStopped() { m_stopped.raise(); }

std::uint32_t VoTask::threadFunction(VoIWaitable&, void* process) {
    if (!process) {
        voErrnoSilent(VO_EINVAL);
        return 0;
    }
    return static_cast<VoThreePhaseProcess*>(process)->run() ? 1u : 0u;
}

}  // namespace vorn
