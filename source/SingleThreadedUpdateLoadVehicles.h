#pragma once
#include <cstdint>

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoUpdateManager;
class VoMemoryMapDirectory;
class VoDataSetManager;
}  // namespace vorn

namespace TZK4 {
class RenderTask;
}

namespace game {
namespace SingleThreadedUpdate {

// Stage "LoadVehicles": loads the race's vehicles between frames. Nothing
// is loaded yet; a reload request is accepted and completes at once.
class LoadVehicles : public vorn::VoUpdateable {
public:
    LoadVehicles(vorn::VoGameResource& gameResource, TZK4::RenderTask& renderTask,
                 vorn::VoUpdateManager& updateManager, vorn::VoMemoryMapDirectory& memoryMapDirectory,
                 vorn::VoDataSetManager& dataSetManager);
    ~LoadVehicles() override;

    void update(const double& timeStep) override;

    int reload(bool frontEndVehicleReload, bool, bool reloadAllVehicleSlots);
    bool hasReloaded(int id) const;

    static LoadVehicles* m_singleton;

private:
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    [[maybe_unused]] TZK4::RenderTask& m_renderTask;
    [[maybe_unused]] vorn::VoUpdateManager& m_updateManager;
    [[maybe_unused]] vorn::VoMemoryMapDirectory& m_memoryMapDirectory;
    [[maybe_unused]] vorn::VoDataSetManager& m_dataSetManager;
    bool m_reloadRequested = false;
    bool m_frontEndVehicleReload = false;
    bool m_reloadAllVehicleSlots = false;
    std::uint32_t m_nextReloadId = 0;
    int m_firstCompletedReloadId = -1;
    int m_lastCompletedReloadId = -1;
};

}  // namespace SingleThreadedUpdate
}  // namespace game
