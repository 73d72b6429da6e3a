#pragma once
// Development view of the dynamic routes (their barriers drawn for the
// debug renderer). Nothing is drawn yet: its update does nothing.

#include "update/VoUpdateable.h"

namespace voRacing {

class CameraController;
class DynamicRoutes;
class VehicleSystem;

class DynamicRoutesExposure : public vorn::VoUpdateable {
public:
    DynamicRoutesExposure(VehicleSystem* vehicleSystem, DynamicRoutes* dynamicRoutes, CameraController* camera)
        : m_vehicleSystem(vehicleSystem), m_dynamicRoutes(dynamicRoutes), m_camera(camera) {}
    DynamicRoutesExposure(const DynamicRoutesExposure&) = delete;
    DynamicRoutesExposure& operator=(const DynamicRoutesExposure&) = delete;

    void update(const double&) override {}
    void finalise() {}
    DynamicRoutes* getDynamicRoutes() const { return m_dynamicRoutes; }

private:
    [[maybe_unused]] VehicleSystem* m_vehicleSystem;
    DynamicRoutes* m_dynamicRoutes;
    [[maybe_unused]] CameraController* m_camera;
};

}  // namespace voRacing
