#pragma once
// Results of simulated entrants (race, lap, split, drift and overtake
// results). No session is set up yet: it generates none.

namespace voRacing {
class VehicleRaceProgressData;
class VehicleSystem;
}  // namespace voRacing

namespace game {

class DifficultyManager;
namespace career {
class CareerManager;
}
namespace database {
class Database;
}

class VirtualResultDatabaseInterface {
public:
    VirtualResultDatabaseInterface(const database::Database* database, DifficultyManager* difficultyManager,
                                   voRacing::VehicleRaceProgressData* progressData,
                                   career::CareerManager* careerManager, voRacing::VehicleSystem* vehicleSystem)
        : m_database(database),
          m_difficultyManager(difficultyManager),
          m_progressData(progressData),
          m_careerManager(careerManager),
          m_vehicleSystem(vehicleSystem) {}
    VirtualResultDatabaseInterface(const VirtualResultDatabaseInterface&) = delete;
    VirtualResultDatabaseInterface& operator=(const VirtualResultDatabaseInterface&) = delete;

    unsigned int getVirtualResultCount() const { return 0; }

private:
    [[maybe_unused]] const database::Database* m_database;
    [[maybe_unused]] DifficultyManager* m_difficultyManager;
    [[maybe_unused]] voRacing::VehicleRaceProgressData* m_progressData;
    [[maybe_unused]] career::CareerManager* m_careerManager;
    [[maybe_unused]] voRacing::VehicleSystem* m_vehicleSystem;
};

}  // namespace game
