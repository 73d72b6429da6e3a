#pragma once
// The race rules: laps, splits, positions and the finish. No vehicle is
// registered in this build; the race manager keeps only its broadcaster's
// name.

#include "core/kernel/VoString.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class RaceManager {
public:
    RaceManager(vorn::VoIAllocPool& pool, const vorn::VoStringBase& broadcasterName) : m_pool(pool) {
        m_broadcasterName = broadcasterName.c_str();
    }
    RaceManager(const RaceManager&) = delete;
    RaceManager& operator=(const RaceManager&) = delete;

    int getVehicleCount() const { return 0; }
    const char* getBroadcasterName() const { return m_broadcasterName.c_str(); }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    vorn::VoStringStatic<32> m_broadcasterName;
};

}  // namespace voRacing
