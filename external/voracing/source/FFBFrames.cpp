#include "FFBFrames.h"

#include <algorithm>
#include <cmath>

#include "GameFFBSetup.h"
#include "Vehicle.h"
#include "architecture/low_level/input2/VoIFFBInputDevice.h"
#include "physics_vehicle/Car.h"

namespace voRacing {

using Vectormath::Aos::Vector4;

namespace {

float lengthOf(const Vector4& v) {
    const float squared = dot(v, v);
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

float limit(float value, float low, float high) { return std::max(low, std::min(high, value)); }

// Frame wheel i is car wheel kCarWheel[i]: the front pair first.
constexpr int kCarWheel[4] = {2, 3, 0, 1};

}  // namespace

FFBInputFrame::FFBInputFrame(Vehicle* vehicle, vorn::VoIFFBInputDevice* device, vorn::VoInput2NameId deviceTypeName,
                             bool suppressGroundEffects, const FFBInputFrame* previous)
    : m_deviceTypeName(deviceTypeName), m_device(device) {
    const vorn::vehiclePhysics::Car* car = vehicle ? vehicle->getPhysicsCar() : nullptr;
    if (car) {
        m_carTypeName = car->typeName.c_str();
        m_gear = car->gear;
        m_steeringLock = car->steeringLock;
        const float steering = car->getControlFloat();
        m_commandedAngle = -car->steeringLock * steering;
        m_steeringInputPosition = -steering;
        m_desiredSteeringAngle = car->desiredSteeringAngle;
        m_frontPeakSlipAngle = car->frontPeakSlipAngle;
        m_desiredRatio = car->steeringLock != 0.0f ? car->desiredSteeringAngle / car->steeringLock : 0.0f;
        const float range = car->maxEngineSpeed - car->idleEngineSpeed;
        const float revs = std::min(car->engineSpeed, 1.1f * car->maxEngineSpeed);
        m_normalisedRevs = range != 0.0f ? (revs - car->idleEngineSpeed) / range : 0.0f;
        m_handbrake = car->handbrake;
    }
    // Without a body there are no velocities or axes: the wheels stay zero
    // and no collision is recorded.
    const vorn::vehiclePhysics::RigidBody* body = car ? car->getRigidBody() : nullptr;
    if (body) {
        m_worldMatrix = body->worldMatrix;
        m_speed = lengthOf(body->linearVelocity);
        m_angularVelocity = body->angularVelocity;
        m_mass = body->mass;
        const float perMass = m_mass != 0.0f ? kFFBLoadNormaliser / m_mass : 0.0f;
        const Vector4 x = m_worldMatrix.getCol0(), y = m_worldMatrix.getCol1(), z = m_worldMatrix.getCol2();
        for (int i = 0; i < 4; ++i) {
            const vorn::vehiclePhysics::Wheel& source = car->wheels[kCarWheel[i]];
            FFBWheelState& wheel = m_wheels[i];
            wheel.sideAxis = x * source.steerCos - z * source.steerSin;
            wheel.upAxis = y;
            wheel.forwardAxis = x * source.steerSin + z * source.steerCos;
            wheel.normalisedForces =
                Vector4(source.lateralForce, source.verticalLoad, source.longitudinalForce, 0.0f) * perMass;
            const Vector4 atWheel = body->velocityAtLocalPoint(source.localPosition);
            wheel.slipSpeed = lengthOf(atWheel - wheel.forwardAxis * (source.angularSpeed * source.radius));
            wheel.surface = source.surface;
            if (!suppressGroundEffects) {
                const float load = source.verticalLoad * perMass;
                wheel.groundLoad = load < 0.1f ? 0.0f : load;
                wheel.suspensionVelocity = source.suspensionVelocity;
            }
            wheel.damage = source.burst ? 1.0f : source.damage;
            wheel.rotationRate = source.angularSpeed * 0.15915494f;
            wheel.detached = source.detached;
        }
        if (body->hasCollisionImpulse) {
            const float change = m_mass != 0.0f ? lengthOf(body->collisionImpulse) / m_mass : 0.0f;
            if (change > 0.5f || m_speed > 2.0f) {
                m_hasCollision = true;
                m_collision.velocityChange = change;
            }
        }
    } else if (car) {
        m_mass = 1000.0f;
    }
    recordGearChange(previous);
}

FFBInputFrame::FFBInputFrame(const FFBInputFrame& other, const FFBInputFrame* previous) : FFBInputFrame(other) {
    recordGearChange(previous);
}

void FFBInputFrame::recordGearChange(const FFBInputFrame* previous) {
    if (!previous || previous->m_gear == m_gear) return;
    // Neutral to first and back is not a shift the driver feels.
    if ((m_gear == 0 || m_gear == 1) && (previous->m_gear == 0 || previous->m_gear == 1)) return;
    m_hasGearChange = true;
    m_gearChange.newGear = m_gear;
}

void FFBOutputFrame::combineAndDriveDevice(const FFBDeviceConfig* config, vorn::VoIFFBInputDevice* device) {
    m_force = limit((m_wheels[0].casterForce * m_wheels[0].grip + m_wheels[1].casterForce * m_wheels[1].grip) *
                        m_forceScale,
                    -1.0f, 1.0f);
    float friction = (m_wheels[0].grip + m_wheels[1].grip) * m_friction * m_frictionScale;
    if (config) {
        m_force *= config->scaleForce;
        friction = friction * config->scaleFriction + config->baseFriction;
        m_friction = friction;
        m_frictionOut = friction > config->maxFriction ? config->maxFriction : std::max(friction, config->baseFriction);
        m_effectsScale *= config->scaleEffects;
        if (device) {
            device->m_springEffectMultiplier = config->springEffectMultiplier;
            device->m_springEffectOffCentreMultiplier = config->springEffectOffCentreMultiplier;
            device->m_springEffectCentreZone = config->springEffectCentreZone;
            device->m_friction = m_frictionOut;
            device->m_nativeFriction = config->nativeFriction != 0;
        }
    } else {
        m_friction = friction;
        m_frictionOut = friction;
        if (device) {
            device->m_friction = friction;
            device->m_nativeFriction = false;
        }
    }
    if (device) {
        device->m_steeringTarget = m_steeringTarget;
        device->m_force = m_force;
    }
}

}  // namespace voRacing
