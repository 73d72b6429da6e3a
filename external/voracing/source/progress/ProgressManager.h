#pragma once
// The track progress model. No track is loaded in this build: the manager
// keeps its settings and tracks no vehicle.

#include <cstdint>

namespace vorn {
class VoIAllocPool;
}

namespace voRacing::progress {

class Manager {
public:
    struct Settings {
        std::int32_t trackValue;       // kept with the track, unused by the model
        std::int32_t routeCapacity;
        std::int32_t trackValue2;      // kept with the track, unused by the model
        std::int32_t splitCapacity;    // per route
        std::int32_t vehicleCapacity;
    };

    Manager(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& trackPool, const Settings& settings)
        : m_pool(pool), m_trackPool(trackPool), m_settings(settings) {}
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    const Settings& getSettings() const { return m_settings; }
    int getVehicleCount() const { return 0; }
    void deinitialiseRace() {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_trackPool;
    Settings m_settings;
};

}  // namespace voRacing::progress
