#pragma once
// The player's race history (per track, vehicle and livery records and the
// online and offline statistics), kept in the save. No race has been run
// yet: it holds no records and saves nothing.

#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoLiveProtectedBuffer;
}  // namespace vorn

namespace voRacing {
class VehicleSystem;
}

namespace TZK4 {
class ResetLinesManager;
class UpdateTask;
}  // namespace TZK4

namespace game {

class Awards;
class GhostLapRecorder;
class Unlocks;
namespace achievements {
class Achievements;
}
namespace career {
class CareerManager;
class CareerProgressHelper;
}  // namespace career
namespace database {
class Database;
}
namespace objective {
class ObjectiveManager;
}

class RaceHistory : public vorn::VoUpdateable, public voRacing::savegame::Component {
public:
    RaceHistory(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool, const char* name,
                database::Database* database, Unlocks* unlocks, career::CareerManager* careerManager,
                TZK4::ResetLinesManager* resetLinesManager, const char* broadcasterName,
                GhostLapRecorder* ghostLapRecorder, vorn::VoLiveProtectedBuffer* protectedBuffer,
                voRacing::VehicleSystem* vehicleSystem, TZK4::UpdateTask* updateTask)
        : Component(name, pool), m_temporaryPool(temporaryPool) {
        static_cast<void>(database);
        static_cast<void>(unlocks);
        static_cast<void>(careerManager);
        static_cast<void>(resetLinesManager);
        static_cast<void>(broadcasterName);
        static_cast<void>(ghostLapRecorder);
        static_cast<void>(protectedBuffer);
        static_cast<void>(vehicleSystem);
        static_cast<void>(updateTask);
    }

    void update(const double&) override {}
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    void clearDeltas() {}
    // The manually tracked statistics of the online (true) or offline set.
    int getRaceHistoryIntManualValue(bool, int) const { return 0; }

    void setAchievements(achievements::Achievements* achievements) { m_achievements = achievements; }
    achievements::Achievements* getAchievements() const { return m_achievements; }
    void setAwards(Awards* awards) { m_awards = awards; }
    Awards* getAwards() const { return m_awards; }
    void setProgressHelper(career::CareerProgressHelper* helper) { m_progressHelper = helper; }
    career::CareerProgressHelper* getProgressHelper() const { return m_progressHelper; }
    void setObjectiveManager(objective::ObjectiveManager* manager) { m_objectiveManager = manager; }
    objective::ObjectiveManager* getObjectiveManager() const { return m_objectiveManager; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    achievements::Achievements* m_achievements = nullptr;
    Awards* m_awards = nullptr;
    career::CareerProgressHelper* m_progressHelper = nullptr;
    objective::ObjectiveManager* m_objectiveManager = nullptr;
};

}  // namespace game
