#pragma once
// Records every car's damage into the replay and restores it on playback.
// No replay records in this build: there is nothing to record.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class VehicleDamageRecorder : public vorn::VoUpdateable {
public:
    explicit VehicleDamageRecorder(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    VehicleDamageRecorder(const VehicleDamageRecorder&) = delete;
    VehicleDamageRecorder& operator=(const VehicleDamageRecorder&) = delete;

    void update(const double&) override {}
    void initialise() {}
    void restartRace() {}
    void cleanUp() {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace voRacing
