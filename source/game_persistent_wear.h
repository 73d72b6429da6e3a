#pragma once
// Vehicle wear that persists between events and is applied to the car. No
// wear is recorded yet: nothing is applied.

namespace voRacing {
class VehicleMudUpdate;
}

namespace game {

class RaceHistory;
namespace database {
class Database;
}

class PersistentWear {
public:
    PersistentWear(voRacing::VehicleMudUpdate* mudUpdate, RaceHistory* raceHistory, const database::Database* database)
        : m_mudUpdate(mudUpdate), m_raceHistory(raceHistory), m_database(database) {}
    PersistentWear(const PersistentWear&) = delete;
    PersistentWear& operator=(const PersistentWear&) = delete;

private:
    [[maybe_unused]] voRacing::VehicleMudUpdate* m_mudUpdate;
    [[maybe_unused]] RaceHistory* m_raceHistory;
    [[maybe_unused]] const database::Database* m_database;
};

}  // namespace game
