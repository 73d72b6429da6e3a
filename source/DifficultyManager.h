#pragma once
// Difficulty and assist settings between the career and the menus. No
// career is loaded in this build: the AI difficulty is 0 and the pace
// ratio 1.

namespace TZK4 {
class UpdateTask;
}

namespace game {

namespace database {
class Database;
}

class DifficultyManager {
public:
    DifficultyManager(database::Database& database, TZK4::UpdateTask* task) : m_database(database), m_task(task) {}
    DifficultyManager(const DifficultyManager&) = delete;
    DifficultyManager& operator=(const DifficultyManager&) = delete;

    int getAIDifficultyForCurrentCareer() const { return 0; }
    float getAIRatio() const { return 1.0f; }

private:
    [[maybe_unused]] database::Database& m_database;
    [[maybe_unused]] TZK4::UpdateTask* m_task;
};

}  // namespace game
