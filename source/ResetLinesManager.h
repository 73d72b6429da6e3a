#pragma once
// Resets vehicles that leave the track or cross its reset lines. No race
// runs in this build: no vehicle is reset.

#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoPhysicsWorld;
}  // namespace vorn
namespace voRacing {
class RaceManagerProgressGlue;
class VehicleSystem;
namespace vehiclePlacement {
class Manager;
}
}  // namespace voRacing
namespace game::career {
class CareerManager;
}

namespace TZK4 {

class ResetLinesManager : public vorn::VoUpdateable {
public:
    ResetLinesManager(vorn::VoIAllocPool& pool, const vorn::VoStringBase& broadcasterName,
                      voRacing::RaceManagerProgressGlue& glue, voRacing::VehicleSystem& vehicles,
                      voRacing::vehiclePlacement::Manager& placement, game::career::CareerManager* career,
                      vorn::VoPhysicsWorld* world, vorn::VoGameResource& resource)
        : m_pool(pool), m_glue(glue), m_vehicles(vehicles), m_placement(placement), m_career(career),
          m_world(world), m_resource(resource) {
        m_broadcasterName = broadcasterName.c_str();
    }
    ResetLinesManager(const ResetLinesManager&) = delete;
    ResetLinesManager& operator=(const ResetLinesManager&) = delete;

    void update(const double&) override {}
    // The reset message's handler comes with the reset process.
    void setupMessage() { m_messageSetUp = true; }
    bool isMessageSetUp() const { return m_messageSetUp; }
    // From the green light on, resets follow the race's rules.
    void setRaceStarted(bool started) { m_raceStarted = started; }
    bool isRaceStarted() const { return m_raceStarted; }

private:
    bool m_raceStarted = false;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    vorn::VoStringStatic<32> m_broadcasterName;
    [[maybe_unused]] voRacing::RaceManagerProgressGlue& m_glue;
    [[maybe_unused]] voRacing::VehicleSystem& m_vehicles;
    [[maybe_unused]] voRacing::vehiclePlacement::Manager& m_placement;
    [[maybe_unused]] game::career::CareerManager* m_career;
    [[maybe_unused]] vorn::VoPhysicsWorld* m_world;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    bool m_messageSetUp = false;
};

}  // namespace TZK4
