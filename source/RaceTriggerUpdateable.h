#pragma once
#include "trigger/TriggerUpdateable.h"

namespace voRacing {
class RaceManager;
class VehicleSystem;
class DynamicRoutes;
}  // namespace voRacing

namespace game {

class PlayerManager;
class EntityCollisionTriggerManager;
namespace career {
class CareerManager;
}
namespace component {
class ObjectManager;
}
namespace CarSequenceReplay {
class TimeControlManager;
}

// The race's trigger updateable: the racing layer's one with the game's
// trigger types and race objects. None of them exists yet.
class RaceTriggerUpdateable : public voRacing::trigger::Updateable {
public:
    RaceTriggerUpdateable(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& delayedPool, vorn::VoIAllocPool& unusedPool,
                          voRacing::RaceManager* raceManager, voRacing::VehicleSystem* vehicleSystem,
                          career::CareerManager* careerManager, PlayerManager& playerManager,
                          component::ObjectManager& objectManager,
                          EntityCollisionTriggerManager* entityCollisionTriggerManager,
                          CarSequenceReplay::TimeControlManager* timeControlManager,
                          voRacing::DynamicRoutes* dynamicRoutes)
        : voRacing::trigger::Updateable(pool, delayedPool, unusedPool),
          m_careerManager(careerManager),
          m_playerManager(playerManager) {
        static_cast<void>(raceManager);
        static_cast<void>(vehicleSystem);
        static_cast<void>(objectManager);
        static_cast<void>(entityCollisionTriggerManager);
        static_cast<void>(timeControlManager);
        static_cast<void>(dynamicRoutes);
    }

private:
    [[maybe_unused]] career::CareerManager* m_careerManager;
    [[maybe_unused]] PlayerManager& m_playerManager;
};

}  // namespace game
