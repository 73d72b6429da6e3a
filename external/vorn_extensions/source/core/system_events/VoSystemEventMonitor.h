#pragma once
// The process-wide source of system events, reached through
// VoSingleton<VoSystemEventMonitor>::it(). The application initialises it
// at start-up, sets the real (unscaled) frame time before each frame and
// the update manager steps it once per frame.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoSingleton.h"
#include "core/system_events/VoSystemEvent.h"
#include "core/system_events/VoSystemEventRetrieverSteam.h"
#include "update/VoUpdateable.h"

namespace vorn {

class VoContentManager;
class VoIAllocPool;
class VoTitleID;

class VoSystemEventMonitor : public VoUpdateable {
public:
    VoSystemEventMonitor() = default;
    ~VoSystemEventMonitor() override = default;

    // The title id is not used; a valid Steam id as security id (the lobby
    // from the command line) becomes an accepted invitation.
    VOerrno initialise(VoIAllocPool& pool, const VoTitleID* titleId, std::uint64_t securityId);
    void setContentManager(VoContentManager* manager);

    // Steps the retriever by the real frame time, whatever step it is given.
    void update(const double& timeStep) override;

    void setRealTimeStep(float timeStep) { m_realTimeStep = timeStep; }
    float getRealTimeStep() const { return m_realTimeStep; }

    // The current events in a fixed order; empty before initialise.
    std::uint32_t getEventCount() const { return m_retriever.getEventCount(); }
    VoISystemEvent* getEvent(std::uint32_t index) const { return m_retriever.getEvent(index); }
    VoISystemEvent* findEvent(std::uint32_t type) const { return m_retriever.findEvent(type); }

    VoSystemEventRetrieverSteam& getRetriever() { return m_retriever; }

private:
    VoSystemEventRetrieverSteam m_retriever;

public:
    // The frame time the application writes before each frame.
    float m_realTimeStep = 0.0f;
};

}  // namespace vorn

extern template class vorn::VoSingleton<vorn::VoSystemEventMonitor>;
