#include "core/parallel/VoTask.h"

#include <cstring>

namespace vorn {

bool VoThreePhaseProcess::run() {
    std::uint8_t expected = kIdle;
    // A pending stop stays in place and ends the loop before its first update.
    m_running.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel);
    bool initialised = initialise();
    if (initialised) {
        onInitialised();
        while (m_running.load(std::memory_order_acquire) == kRunning) update();
    }
    cleanup();
    // Ready for another run; the stop that ended this one is used up.
    m_running.store(kIdle, std::memory_order_release);
    if (!initialised) onInitialiseFailed();
    onStopped();
    return initialised;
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

void VoTask::onInitialised() {
    m_initialiseFailed.store(false, std::memory_order_release);
    m_initialised.raise();
}

void VoTask::onInitialiseFailed() {
    m_initialiseFailed.store(true, std::memory_order_release);
    m_initialised.raise();
}

VOerrno VoTask::waitUntilInitialised(std::uint32_t timeoutMs) {
    const VOerrno waited = m_initialised.wait(timeoutMs);
    if (waited != VO_EOK) return waited;
    return hasInitialiseFailed() ? VO_ECANCELED : VO_EOK;
}

void VoTask::onStopped() { m_stopped.raise(); }

std::uint32_t VoTask::threadFunction(VoIWaitable&, void* process) {
    if (!process) {
        voErrnoSilent(VO_EINVAL);
        return 0;
    }
    return static_cast<VoThreePhaseProcess*>(process)->run() ? 1u : 0u;
}

}  // namespace vorn
