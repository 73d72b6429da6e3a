#pragma once
// The track's environment and atmospheric particle effects. No track is
// loaded in this build, and without a particle manager nothing is emitted.

#include "update/VoUpdateable.h"

namespace vorn {
class VoDebugFontQueue;
class VoDebugRenderingInterface;
class VoIAllocPool;
class VoPFX_Manager;
}  // namespace vorn
namespace voRacing {
class CameraController;
class VehicleSystem;
class VoMaterialManager;
}  // namespace voRacing

namespace TZK4 {

class EnvironmentPFXUpdateManager : public vorn::VoUpdateable {
public:
    EnvironmentPFXUpdateManager(vorn::VoIAllocPool& pool, vorn::VoPFX_Manager* particles,
                                voRacing::VehicleSystem& vehicles, voRacing::VoMaterialManager& materials,
                                vorn::VoDebugRenderingInterface* debug, vorn::VoDebugFontQueue& fonts)
        : m_pool(pool), m_particles(particles), m_vehicles(vehicles), m_materials(materials), m_debug(debug),
          m_fonts(fonts) {}
    EnvironmentPFXUpdateManager(const EnvironmentPFXUpdateManager&) = delete;
    EnvironmentPFXUpdateManager& operator=(const EnvironmentPFXUpdateManager&) = delete;

    void update(const double&) override {}
    // Not race-ready until a track's effects are loaded.
    bool initialise() {
        m_raceReady = false;
        return true;
    }
    bool deinitialise() { return true; }
    bool raceLoad(bool) { return true; }
    void reset(bool) {}
    void setCameraController(voRacing::CameraController* camera) { m_camera = camera; }
    voRacing::CameraController* getCameraController() const { return m_camera; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoPFX_Manager* m_particles;
    [[maybe_unused]] voRacing::VehicleSystem& m_vehicles;
    [[maybe_unused]] voRacing::VoMaterialManager& m_materials;
    [[maybe_unused]] vorn::VoDebugRenderingInterface* m_debug;
    [[maybe_unused]] vorn::VoDebugFontQueue& m_fonts;
    voRacing::CameraController* m_camera = nullptr;
    bool m_raceReady = false;
};

}  // namespace TZK4
