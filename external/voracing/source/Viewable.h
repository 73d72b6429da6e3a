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

    // A ray from `from` to `to` against the car's own collision geometry:
    // true with the hit point, fraction (and material) when it hits. False
    // without a car; with a car the fraction starts at 2, and a car without
    // collision geometry (none has one yet) is never hit.
    bool rayCast(const Vectormath::Aos::Vector4& from, const Vectormath::Aos::Vector4& to,
                 Vectormath::Aos::Vector4& hitPoint, float& fraction, const unsigned char** material) const;
    // The car has taken damage that ends its race; its handling damage comes
    // with the damage model, so never yet.
    bool getTerminalDamageState() const { return false; }
    // Where the car will be `ahead` metres on along the track; the cached
    // position while the car has no track-progress record (none has yet).
    Vectormath::Aos::Vector4 getTrackPosition(float ahead) const;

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
