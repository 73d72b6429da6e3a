#pragma once
// The vehicles' particle effects (smoke, dust, sparks). No vehicle is
// registered in this build, and without a particle manager nothing is
// emitted.

#include "update/VoUpdateable.h"

namespace vorn {
class VoDebugFontQueue;
class VoDebugRenderingInterface;
class VoIAllocPool;
class VoPFX_Manager;
}  // namespace vorn
namespace voRacing {
class CameraController;
class VoMaterialManager;
}  // namespace voRacing

namespace TZK4 {

class VehiclePFXUpdateManager : public vorn::VoUpdateable {
public:
    VehiclePFXUpdateManager(vorn::VoIAllocPool& pool, vorn::VoPFX_Manager* particles,
                            voRacing::VoMaterialManager& materials, voRacing::CameraController* camera,
                            vorn::VoDebugRenderingInterface* debug, vorn::VoDebugFontQueue& fonts)
        : m_pool(pool), m_particles(particles), m_materials(materials), m_camera(camera), m_debug(debug),
          m_fonts(fonts) {}
    VehiclePFXUpdateManager(const VehiclePFXUpdateManager&) = delete;
    VehiclePFXUpdateManager& operator=(const VehiclePFXUpdateManager&) = delete;

    void update(const double&) override {}
    bool initialise() { return true; }
    void deinitialise() {}
    void restartRace() {}
    void reset(bool) {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoPFX_Manager* m_particles;
    [[maybe_unused]] voRacing::VoMaterialManager& m_materials;
    [[maybe_unused]] voRacing::CameraController* m_camera;
    [[maybe_unused]] vorn::VoDebugRenderingInterface* m_debug;
    [[maybe_unused]] vorn::VoDebugFontQueue& m_fonts;
};

}  // namespace TZK4
