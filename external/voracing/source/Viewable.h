#pragma once
// What a camera view looks at or rides on: a car, with its pose and motion
// cached once per frame so every view sees the same snapshot.

#include "vectormath/vectormath_aos.h"

namespace vorn::vehiclePhysics {
class Car;
}

namespace voRacing {

class Vehicle;

class Viewable {
public:
    Viewable() = default;

    void setVehicle(const Vehicle& vehicle);
    void setCar(vorn::vehiclePhysics::Car* car);

    vorn::vehiclePhysics::Car* getCar() const { return m_car; }
    const Vehicle* getVehicle() const { return m_vehicle; }
    const char* getVehicleName() const { return m_vehicleName; }

    void populateCache() const;
    void clearCache() const { m_cacheValid = false; }
    bool isCacheValid() const { return m_cacheValid; }

    // The cached values, filled first when the cache is not valid.
    const Vectormath::Aos::Matrix4& getWorldMatrix() const;
    Vectormath::Aos::Vector4 getPosition() const { return getWorldMatrix().getCol3(); }
    const Vectormath::Aos::Vector4& getLinearVelocity() const;
    const Vectormath::Aos::Vector4& getAngularVelocity() const;
    const Vectormath::Aos::Vector4& getHalfExtents() const;
    const Vectormath::Aos::Quat& getOrientation() const;
    float getSpeed() const;

    int getWheelsCount() const;

private:
    vorn::vehiclePhysics::Car* m_car = nullptr;
    const Vehicle* m_vehicle = nullptr;
    const char* m_vehicleName = nullptr;
    // Filled lazily by the const getters on the update thread.
    mutable bool m_cacheValid = false;
    mutable Vectormath::Aos::Matrix4 m_worldMatrix = Vectormath::Aos::Matrix4::identity();
    mutable Vectormath::Aos::Vector4 m_linearVelocity{0.0f};
    mutable Vectormath::Aos::Vector4 m_angularVelocity{0.0f};
    mutable Vectormath::Aos::Vector4 m_halfExtents{0.0f};
    mutable Vectormath::Aos::Quat m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    mutable float m_speed = 0.0f;
};

}  // namespace voRacing
