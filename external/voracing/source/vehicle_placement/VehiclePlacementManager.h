#pragma once
// Places the race's vehicles on the starting grids and keeps them apart.
// No grid is prepared in this build: nothing is placed.

#include <cstdint>

#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class VehicleRaceProgressData;
class VehicleSystem;

namespace vehiclePlacement {

class Manager : public vorn::VoUpdateable {
public:
    struct Settings {
        std::int32_t first;
        std::int32_t second;
    };

    Manager(vorn::VoIAllocPool& pool, VehicleSystem& vehicleSystem, VehicleRaceProgressData& progressData,
            const vorn::VoStringBase& broadcasterName, const Settings& settings)
        : m_pool(pool), m_vehicleSystem(vehicleSystem), m_progressData(progressData), m_settings(settings) {
        m_broadcasterName = broadcasterName.c_str();
    }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void update(const double&) override {}
    const Settings& getSettings() const { return m_settings; }
    // True when it placed the vehicles itself; with none, nothing to place.
    bool resetForRace(bool, bool) { return true; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] VehicleSystem& m_vehicleSystem;
    [[maybe_unused]] VehicleRaceProgressData& m_progressData;
    vorn::VoStringStatic<32> m_broadcasterName;
    Settings m_settings;
};

}  // namespace vehiclePlacement
}  // namespace voRacing
