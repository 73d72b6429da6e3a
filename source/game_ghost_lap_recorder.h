#pragma once
// Records the player's laps for ghosts. No race session reaches it yet: its
// update records nothing and only counts the frames it was stepped in.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace game {

class RecordManager;

class GhostLapRecorder : public vorn::VoUpdateable {
public:
    explicit GhostLapRecorder(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    GhostLapRecorder(const GhostLapRecorder&) = delete;
    GhostLapRecorder& operator=(const GhostLapRecorder&) = delete;

    void update(const double&) override { ++m_updateCount; }
    unsigned int getUpdateCount() const { return m_updateCount; }
    void setRecordManager(RecordManager* recordManager) { m_recordManager = recordManager; }
    RecordManager* getRecordManager() const { return m_recordManager; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    RecordManager* m_recordManager = nullptr;
    unsigned int m_updateCount = 0;
};

}  // namespace game
