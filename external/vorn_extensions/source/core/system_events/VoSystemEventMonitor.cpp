#include "core/system_events/VoSystemEventMonitor.h"

namespace vorn {

VOerrno VoSystemEventMonitor::initialise(VoIAllocPool& pool, const VoTitleID* titleId, std::uint64_t securityId) {
    return m_retriever.initialise(pool, titleId, securityId);
}

void VoSystemEventMonitor::setContentManager(VoContentManager* /*manager*/) {}

void VoSystemEventMonitor::update(const double& /*timeStep*/) {
    const double realTimeStep = m_realTimeStep;
    m_retriever.update(realTimeStep);
}

}  // namespace vorn

// The one holder of the monitor in the program.
template class vorn::VoSingleton<vorn::VoSystemEventMonitor>;
