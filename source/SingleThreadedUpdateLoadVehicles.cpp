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

void LoadVehicles::update(const double&) {
    if (!m_reloadRequested) return;
    // Accept the request; with no vehicles to load it completes at once.
    m_reloadRequested = false;
    const int current = static_cast<int>(m_nextReloadId);
    ++m_nextReloadId;
    if (m_firstCompletedReloadId == static_cast<int>(m_nextReloadId)) ++m_firstCompletedReloadId;
    if (m_firstCompletedReloadId == -1 && m_lastCompletedReloadId == -1) m_firstCompletedReloadId = current;
    m_lastCompletedReloadId = current;
}

int LoadVehicles::reload(bool frontEndVehicleReload, bool, bool reloadAllVehicleSlots) {
    m_frontEndVehicleReload = frontEndVehicleReload;
    m_reloadAllVehicleSlots = reloadAllVehicleSlots;
    m_reloadRequested = true;
    return static_cast<int>(m_nextReloadId);
}

bool LoadVehicles::hasReloaded(int id) const {
    if (m_lastCompletedReloadId >= m_firstCompletedReloadId)
        return id >= m_firstCompletedReloadId && id <= m_lastCompletedReloadId;
    return id >= m_firstCompletedReloadId || id <= m_lastCompletedReloadId;
}

}  // namespace SingleThreadedUpdate
}  // namespace game
