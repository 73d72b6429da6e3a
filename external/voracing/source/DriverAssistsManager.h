#pragma once
// Driver assists of the race's vehicles. No race registers vehicles yet:
// no vehicle has an assist record.

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class Vehicle;

namespace driverAssists {

class AssistsVehicle;

class Manager {
public:
    explicit Manager(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void initialise() {}
    void deinitialise() {}
    void restartRace() {}
    AssistsVehicle* findVehicle(const Vehicle*) const { return nullptr; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace driverAssists
}  // namespace voRacing
