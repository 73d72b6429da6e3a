#include "render/FlatteningSystem.h"

#include "Vehicle.h"
#include "Viewable.h"

namespace voRacing {

const FlatteningSystem::VehicleDetails* FlatteningSystem::findVehicle(const Vehicle& vehicle) const {
    for (int i = 0; i < m_count; ++i)
        if (m_vehicles[i].vehicle == &vehicle) return &m_vehicles[i];
    return nullptr;
}

void FlatteningSystem::updateVehicleDetails(const Vehicle& vehicle) {
    auto* entry = const_cast<VehicleDetails*>(findVehicle(vehicle));
    if (!entry) {
        if (m_count == kMaxVehicles) return;
        entry = &m_vehicles[m_count++];
        entry->vehicle = &vehicle;
    }
    const Vectormath::Aos::Vector4 position = vehicle.getViewable().getPosition();
    entry->position[0] = position.getX();
    entry->position[1] = position.getY();
    entry->position[2] = position.getZ();
}

}  // namespace voRacing
