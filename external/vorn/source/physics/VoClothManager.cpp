#include "physics/VoClothManager.h"

namespace vorn {

VoClothManager::VoClothManager(VoIAllocPool& pool, VoWorkerSet* clothWorkers, VoWorkerSet* nonInteractiveWorkers,
                               VoPhysicsWorld* world)
    : m_pool(pool), m_clothWorkers(clothWorkers), m_nonInteractiveWorkers(nonInteractiveWorkers), m_world(world) {}

void VoClothManager::addWakeUpBody(const vehiclePhysics::RigidBody* body) {
    if (body == nullptr || m_wakeUpCount >= kMaxWakeUpBodies) return;
    m_wakeUpBodies[m_wakeUpCount++] = body;
}

void VoClothManager::update(float step, const VoFrustum* const*, std::uint32_t frustumCount,
                            const Vectormath::Aos::Vector4&, int, int, float) {
    ++m_updates;
    m_lastStep = step;
    m_lastFrustumCount = frustumCount;
    // The wake-up bodies hold for one step.
    m_wakeUpCount = 0;
}

}  // namespace vorn
