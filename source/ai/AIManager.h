#pragma once
// The AI drivers of the race and their mediator. No race registers a
// vehicle in this build: there is no AI driver and its update does nothing.

#include "ai/Mediator.h"
#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoDebugRenderingInterface;
class VoGameResource;
class VoMemoryMapDirectory;
class VoPolyList2d;
class VoSliderMenuList;
class VoUpdateManager;
class VoWorkerMap;
}  // namespace vorn
namespace voRacing {
class CameraController;
class RaceManagerProgressGlue;
class VehicleSystem;
namespace driverAssists {
class Manager;
}
namespace vehiclePlacement {
class Manager;
}
}  // namespace voRacing
namespace TZK4 {
class PhysicsUpdateableStage1;
class VehiclePFXUpdateManager;
}  // namespace TZK4

namespace game::ai {

class Manager : public vorn::VoUpdateable {
public:
    Manager(vorn::VoMemoryMapDirectory& maps, vorn::VoWorkerMap& workers, voRacing::CameraController& camera,
            voRacing::RaceManagerProgressGlue& glue, voRacing::VehicleSystem& vehicles,
            TZK4::VehiclePFXUpdateManager& vehicleParticles, TZK4::PhysicsUpdateableStage1& physics,
            voRacing::vehiclePlacement::Manager& placement, vorn::VoGameResource& resource,
            const vorn::VoStringBase& broadcasterName, const voRacing::driverAssists::Manager& assists)
        : m_maps(maps), m_workers(workers), m_camera(camera), m_glue(glue), m_vehicles(vehicles),
          m_vehicleParticles(vehicleParticles), m_physics(physics), m_placement(placement), m_resource(resource),
          m_assists(assists) {
        m_broadcasterName = broadcasterName.c_str();
    }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void update(const double&) override {}
    voRacing::ai::Mediator* getMediator() { return &m_mediator; }
    // Nothing to draw in this build.
    void setDebugItems(vorn::VoDebugRenderingInterface*, vorn::VoPolyList2d*, vorn::VoSliderMenuList*,
                       vorn::VoUpdateManager*, vorn::VoUpdateManager*) {}
    void resetForRace() {}
    void deinitialiseRace() {}

private:
    [[maybe_unused]] vorn::VoMemoryMapDirectory& m_maps;
    [[maybe_unused]] vorn::VoWorkerMap& m_workers;
    [[maybe_unused]] voRacing::CameraController& m_camera;
    [[maybe_unused]] voRacing::RaceManagerProgressGlue& m_glue;
    [[maybe_unused]] voRacing::VehicleSystem& m_vehicles;
    [[maybe_unused]] TZK4::VehiclePFXUpdateManager& m_vehicleParticles;
    [[maybe_unused]] TZK4::PhysicsUpdateableStage1& m_physics;
    [[maybe_unused]] voRacing::vehiclePlacement::Manager& m_placement;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    vorn::VoStringStatic<32> m_broadcasterName;
    [[maybe_unused]] const voRacing::driverAssists::Manager& m_assists;
    voRacing::ai::Mediator m_mediator;
};

}  // namespace game::ai
