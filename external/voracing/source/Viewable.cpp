#include "Viewable.h"

#include "Vehicle.h"
#include "physics_vehicle/Car.h"

namespace voRacing {

using namespace Vectormath::Aos;

void Viewable::setVehicle(const Vehicle& vehicle) {
    m_vehicle = &vehicle;
    m_car = vehicle.getPhysicsCar();
    m_cacheValid = false;
}

void Viewable::setCar(vorn::vehiclePhysics::Car* car) {
    m_car = car;
    m_vehicle = nullptr;
    m_vehicleName = nullptr;
    m_cacheValid = false;
}

void Viewable::populateCache() const {
    const vorn::vehiclePhysics::RigidBody* body = m_car ? m_car->getRigidBody() : nullptr;
    if (body) {
        m_worldMatrix = body->worldMatrix;
        m_linearVelocity = body->linearVelocity;
        m_angularVelocity = body->angularVelocity;
        m_speed = length(body->linearVelocity.getXYZ());
        m_orientation = Quat(m_worldMatrix.getUpper3x3());
    } else {
        m_worldMatrix = Matrix4::identity();
        m_linearVelocity = m_angularVelocity = Vector4(0.0f);
        m_speed = 0.0f;
        m_orientation = Quat::identity();
    }
    m_halfExtents = Vector4(0.0f);
    m_cacheValid = true;
}

const Matrix4& Viewable::getWorldMatrix() const {
    if (!m_cacheValid) populateCache();
    return m_worldMatrix;
}
const Vector4& Viewable::getLinearVelocity() const {
    if (!m_cacheValid) populateCache();
    return m_linearVelocity;
}
const Vector4& Viewable::getAngularVelocity() const {
    if (!m_cacheValid) populateCache();
    return m_angularVelocity;
}
const Vector4& Viewable::getHalfExtents() const {
    if (!m_cacheValid) populateCache();
    return m_halfExtents;
}
const Quat& Viewable::getOrientation() const {
    if (!m_cacheValid) populateCache();
    return m_orientation;
}
float Viewable::getSpeed() const {
    if (!m_cacheValid) populateCache();
    return m_speed;
}

int Viewable::getWheelsCount() const { return m_car ? 4 : 0; }

bool Viewable::rayCast(const Vectormath::Aos::Vector4&, const Vectormath::Aos::Vector4&, Vectormath::Aos::Vector4&,
                       float& fraction, const unsigned char**) const {
    if (!m_car) return false;
    fraction = 2.0f;
    return false;
}

Vectormath::Aos::Vector4 Viewable::getTrackPosition(float) const { return getPosition(); }

}  // namespace voRacing
