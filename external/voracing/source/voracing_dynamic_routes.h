#pragma once
// Routes built at race load from the loaded route set (segments, paths,
// intersections, triggers). No route set reaches it yet: it builds nothing
// and its update steps nothing.

#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class TriggerManager;
namespace ai {
class Mediator;
}
namespace progress {
class Manager;
}

class DynamicRoutes : public vorn::VoUpdateable {
public:
    DynamicRoutes(vorn::VoIAllocPool& pool, progress::Manager* progressManager, ai::Mediator* mediator)
        : m_pool(pool), m_progressManager(progressManager), m_mediator(mediator) {}
    DynamicRoutes(const DynamicRoutes&) = delete;
    DynamicRoutes& operator=(const DynamicRoutes&) = delete;

    void update(const double&) override {}
    void finalise() {}
    void restartRace() {}
    void cleanup() {}

    // The route-setup name; "random" picks a route at random.
    const char* getRouteSetupName() const { return m_routeSetupName.c_str(); }
    void setTriggerManager(TriggerManager* triggerManager) { m_triggerManager = triggerManager; }
    TriggerManager* getTriggerManager() const { return m_triggerManager; }
    progress::Manager* getProgressManager() const { return m_progressManager; }
    ai::Mediator* getMediator() const { return m_mediator; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    progress::Manager* m_progressManager;
    ai::Mediator* m_mediator;
    TriggerManager* m_triggerManager = nullptr;
    vorn::VoStringStatic<32> m_routeSetupName;
};

}  // namespace voRacing
