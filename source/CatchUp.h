#pragma once
// Catch-up keeps the field together in a race. No race registers vehicles
// yet: starting and ending a race change nothing and its update does nothing.

#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace game {

class CatchUp : public vorn::VoUpdateable {
public:
    CatchUp(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool, const vorn::VoStringBase& broadcasterName)
        : m_pool(pool), m_temporaryPool(temporaryPool), m_broadcasterName(broadcasterName) {}
    CatchUp(const CatchUp&) = delete;
    CatchUp& operator=(const CatchUp&) = delete;

    void deregisterAllVehicles() {}
    void setDifficultyLevel(int) {}
    void startRace() {}
    void endRace() {}
    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    [[maybe_unused]] const vorn::VoStringBase& m_broadcasterName;
};

}  // namespace game
