#pragma once
// Reference pace data of the race's vehicles. No race is loaded in this
// build: it holds no vehicle's data.

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class VehicleSystem;

class VehicleRaceProgressData {
public:
    VehicleRaceProgressData(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool, VehicleSystem& vehicleSystem)
        : m_pool(pool), m_temporaryPool(temporaryPool), m_vehicleSystem(vehicleSystem) {}
    VehicleRaceProgressData(const VehicleRaceProgressData&) = delete;
    VehicleRaceProgressData& operator=(const VehicleRaceProgressData&) = delete;

    int getVehicleCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    [[maybe_unused]] VehicleSystem& m_vehicleSystem;
};

}  // namespace voRacing
