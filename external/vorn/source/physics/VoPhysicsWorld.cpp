#include "physics/VoPhysicsWorld.h"

vorn::VoPhysicsProfileBeginFn g_PhysicsProfileBeginFn = nullptr;
vorn::VoPhysicsProfileEndFn g_PhysicsProfileEndFn = nullptr;
vorn::VoPhysicsAssertFn g_PhysicsAssertFn = nullptr;

namespace vorn {

VoPhysicsWorld::VoPhysicsWorld(VoPhysicsWorldInit& init)
    : m_init(init), m_freeGeometries(init.geometryCapacity > 0 ? static_cast<std::uint32_t>(init.geometryCapacity) : 0) {}

void VoPhysicsWorld::getItemsRemaining(VoPhysicsDataContents& remaining) const {
    remaining = VoPhysicsDataContents{};
    remaining.counts[VoPhysicsDataContents::kGeometryIndex] = m_freeGeometries;
}

void VoPhysicsWorld::reserveItems(VoPhysicsDataContents& wanted) {
    std::uint32_t n = wanted.counts[VoPhysicsDataContents::kGeometryIndex];
    if (n > m_freeGeometries) n = m_freeGeometries;
    m_freeGeometries -= n;
    m_reservedGeometries += n;
}

void VoPhysicsWorld::updateToFirstStage(float step) {
    m_lastStep = step;
    m_stage = 1;
}

void VoPhysicsWorld::updateToNextStage() {
    if (m_stage == 0) return;
    if (++m_stage >= kStageCount) updateRemainingStages();
}

void VoPhysicsWorld::updateRemainingStages() {
    if (m_stage == 0) return;
    m_stage = 0;
    ++m_completedSteps;
}

}  // namespace vorn
