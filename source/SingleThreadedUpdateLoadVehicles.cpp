#include "SingleThreadedUpdateLoadVehicles.h"

namespace game {
namespace SingleThreadedUpdate {

LoadVehicles* LoadVehicles::m_singleton = nullptr;

LoadVehicles::LoadVehicles(vorn::VoGameResource& gameResource, TZK4::RenderTask& renderTask,
                           vorn::VoUpdateManager& updateManager, vorn::VoMemoryMapDirectory& memoryMapDirectory,
                           vorn::VoDataSetManager& dataSetManager)
    : m_gameResource(gameResource),
      m_renderTask(renderTask),
      m_updateManager(updateManager),
      m_memoryMapDirectory(memoryMapDirectory),
      m_dataSetManager(dataSetManager) {
    m_singleton = this;
}

LoadVehicles::~LoadVehicles() {
    if (m_singleton == this) m_singleton = nullptr;
}

void LoadVehicles::update(const double&) {}

int LoadVehicles::reload(bool frontEndVehicleReload, bool, bool reloadAllVehicleSlots) {
    m_frontEndVehicleReload = frontEndVehicleReload;
    m_reloadAllVehicleSlots = reloadAllVehicleSlots;
    m_reloadRequested = true;
    return m_nextReloadId;
}

bool LoadVehicles::hasReloaded(int id) const {
    if (m_lastCompletedReloadId >= m_firstCompletedReloadId)
        return id >= m_firstCompletedReloadId && id <= m_lastCompletedReloadId;
    return id >= m_firstCompletedReloadId || id <= m_lastCompletedReloadId;
}

}  // namespace SingleThreadedUpdate
}  // namespace game
