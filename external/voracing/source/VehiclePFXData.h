#pragma once
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoPFX_Manager;
}  // namespace vorn

namespace voRacing {

// The vehicles' particle-effect data, stepped by the render task in race
// and paused frames. Without a particle manager there is nothing to emit.
class VehiclePFXData : public vorn::VoUpdateable {
public:
    VehiclePFXData(vorn::VoIAllocPool* pool, vorn::VoPFX_Manager* particleManager)
        : m_pool(pool), m_particleManager(particleManager) {}

    void update(const double&) override { ++m_updates; }
    void deinitialise() { m_particleManager = nullptr; }

    vorn::VoIAllocPool* getPool() const { return m_pool; }
    vorn::VoPFX_Manager* getParticleManager() const { return m_particleManager; }
    unsigned getUpdateCount() const { return m_updates; }

private:
    vorn::VoIAllocPool* m_pool;
    vorn::VoPFX_Manager* m_particleManager;
    unsigned m_updates = 0;
};

}  // namespace voRacing
