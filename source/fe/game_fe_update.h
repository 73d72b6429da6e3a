#pragma once
// The front end's update hub. No front-end flow is built yet: it holds no
// front-end resource and its update steps nothing. It keeps the services
// the flow will need.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoMemoryMapDirectory;
class VoMessageQueue;
class VoSignal;
class VoUpdateManager;
}  // namespace vorn

namespace voRacing {
class Input2;
}

namespace FRONTIX {
class Resource;
}

namespace TZK4 {
class NetManager;
}

namespace game {

class LanguageDataManager;
class OzunetManager;
class RaceHistory;
class SystemEventManager;
class Unlocks;
namespace career {
class CareerManager;
}
namespace database {
class Database;
}

namespace FE {

class Update : public vorn::VoUpdateable {
public:
    Update(vorn::VoIAllocPool& pool, vorn::VoMessageQueue* glueQueue, career::CareerManager* careerManager,
           vorn::VoUpdateManager& updateManager, LanguageDataManager& languages, database::Database* database,
           TZK4::NetManager* netManager, OzunetManager* ozunetManager, RaceHistory* raceHistory,
           voRacing::Input2& input, SystemEventManager* systemEventManager, vorn::VoGameResource* gameResource,
           vorn::VoMemoryMapDirectory& memoryMaps)
        : m_pool(pool),
          m_glueQueue(glueQueue),
          m_careerManager(careerManager),
          m_updateManager(updateManager),
          m_languages(languages),
          m_database(database),
          m_netManager(netManager),
          m_ozunetManager(ozunetManager),
          m_raceHistory(raceHistory),
          m_input(input),
          m_systemEventManager(systemEventManager),
          m_gameResource(gameResource),
          m_memoryMaps(memoryMaps) {}
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

    void update(const double&) override {}

    // Raised towards the render side and the update side when the front
    // end has finished its part of a frame.
    void setSignals(vorn::VoSignal* renderSignal, vorn::VoSignal* updateSignal) {
        m_renderSignal = renderSignal;
        m_updateSignal = updateSignal;
    }
    vorn::VoSignal* getRenderSignal() const { return m_renderSignal; }
    vorn::VoSignal* getUpdateSignal() const { return m_updateSignal; }
    FRONTIX::Resource* getResource() const { return nullptr; }
    // Given once the persistent data is in.
    void setUnlocks(Unlocks* unlocks) { m_unlocks = unlocks; }
    Unlocks* getUnlocks() const { return m_unlocks; }

private:
    Unlocks* m_unlocks = nullptr;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoMessageQueue* m_glueQueue;
    [[maybe_unused]] career::CareerManager* m_careerManager;
    [[maybe_unused]] vorn::VoUpdateManager& m_updateManager;
    [[maybe_unused]] LanguageDataManager& m_languages;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] TZK4::NetManager* m_netManager;
    [[maybe_unused]] OzunetManager* m_ozunetManager;
    [[maybe_unused]] RaceHistory* m_raceHistory;
    [[maybe_unused]] voRacing::Input2& m_input;
    [[maybe_unused]] SystemEventManager* m_systemEventManager;
    [[maybe_unused]] vorn::VoGameResource* m_gameResource;
    [[maybe_unused]] vorn::VoMemoryMapDirectory& m_memoryMaps;
    vorn::VoSignal* m_renderSignal = nullptr;
    vorn::VoSignal* m_updateSignal = nullptr;
};

}  // namespace FE
}  // namespace game
