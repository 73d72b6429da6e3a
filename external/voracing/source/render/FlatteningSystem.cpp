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
        *entry = VehicleDetails{};  // a slot left by the last race
        entry->vehicle = &vehicle;
    }
    if (!entry->inFrame) {
        entry->inFrame = true;
        ++m_frameBoxCount;
    }
    const Vectormath::Aos::Vector4 position = vehicle.getViewable().getPosition();
    entry->position[0] = position.getX();
    entry->position[1] = position.getY();
    entry->position[2] = position.getZ();
}

void FlatteningSystem::resetForFrame() {
    for (int i = 0; i < m_count; ++i) m_vehicles[i].inFrame = false;
    m_frameBoxCount = 0;
}

}  // namespace voRacing
