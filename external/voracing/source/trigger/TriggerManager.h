#pragma once
// The track's triggers that follow one vehicle. No track is loaded in this
// build: there are no triggers and no followed vehicle.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoPhysicsWorld;
}  // namespace vorn

namespace voRacing {

class RaceManagerProgressGlue;
class Vehicle;

class TriggerManager : public vorn::VoUpdateable {
public:
    TriggerManager(vorn::VoIAllocPool& pool, vorn::VoPhysicsWorld* world, RaceManagerProgressGlue& glue)
        : m_pool(pool), m_world(world), m_glue(glue) {}
    TriggerManager(const TriggerManager&) = delete;
    TriggerManager& operator=(const TriggerManager&) = delete;

    void update(const double&) override {}
    void registerVehicle(const Vehicle* vehicle) { m_vehicle = vehicle; }
    void unregisterAllVehicles() { m_vehicle = nullptr; }
    void restartRace() {}
    void release() {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoPhysicsWorld* m_world;
    [[maybe_unused]] RaceManagerProgressGlue& m_glue;
    const Vehicle* m_vehicle = nullptr;
};

}  // namespace voRacing
