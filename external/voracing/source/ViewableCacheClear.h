#pragma once
// Clears the vehicles' viewable caches once per step. No vehicle caches
// anything in this build.

#include "update/VoUpdateable.h"

namespace voRacing {

class VehicleSystem;

class ViewableCacheClear : public vorn::VoUpdateable {
public:
    explicit ViewableCacheClear(VehicleSystem& vehicleSystem) : m_vehicleSystem(vehicleSystem) {}
    ViewableCacheClear(const ViewableCacheClear&) = delete;
    ViewableCacheClear& operator=(const ViewableCacheClear&) = delete;

    void update(const double&) override {}
    VehicleSystem& getVehicleSystem() const { return m_vehicleSystem; }

private:
    VehicleSystem& m_vehicleSystem;
};

}  // namespace voRacing
