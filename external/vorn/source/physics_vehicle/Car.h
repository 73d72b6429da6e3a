#pragma once
// The physics car as far as the force-feedback frames read it: the body,
// the drive-train and steering state and the four wheels. The simulation
// fills these each step; a car may have no rigid body yet.

#include <cstdint>

#include "core/kernel/VoString.h"
#include "physics/VoPhysicsMaterialManager.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoWorkerSet;
namespace vehiclePhysics {

struct SurfaceSpec {
    // The force-feedback surface type (0 tarmac to 12 default).
    int ffbSurfaceType = 12;
};

// Every material's surface record starts with the defaults; the MECHANICS
// values are not read yet.
inline void Car_Materials_Initialiser(void* data, const VoXmlTreeNode*) { *static_cast<SurfaceSpec*>(data) = SurfaceSpec{}; }

struct RigidBody {
    Vectormath::Aos::Matrix4 worldMatrix = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Vector4 linearVelocity{0.0f};
    Vectormath::Aos::Vector4 angularVelocity{0.0f};
    float mass = 1000.0f;
    // The net collision impulse of the last step, when there was one.
    bool hasCollisionImpulse = false;
    Vectormath::Aos::Vector4 collisionImpulse{0.0f};

    // Velocity of a point given in body space.
    Vectormath::Aos::Vector4 velocityAtLocalPoint(const Vectormath::Aos::Vector4& local) const {
        using namespace Vectormath::Aos;
        const Vector4 world = worldMatrix * Vector4(local.getXYZ(), 0.0f);
        const Vector3 spin = cross(angularVelocity.getXYZ(), world.getXYZ());
        return linearVelocity + Vector4(spin, 0.0f);
    }
};

struct Wheel {
    float steerCos = 1.0f;
    float steerSin = 0.0f;
    Vectormath::Aos::Vector4 localPosition{0.0f};
    float lateralForce = 0.0f;
    float verticalLoad = 0.0f;
    float longitudinalForce = 0.0f;
    float angularSpeed = 0.0f;  // rad/s
    float radius = 0.3f;
    const SurfaceSpec* surface = nullptr;
    float suspensionVelocity = 0.0f;
    bool burst = false;
    float damage = 0.0f;
    bool detached = false;
};

class Car {
public:
    RigidBody* getRigidBody() const { return m_body; }
    // The simulation steps every car of the table; it is not built yet, so
    // stepping and pushing apart move nothing.
    static void updateAllCars(float step, VoWorkerSet* workers) {
        (void)step;
        (void)workers;
    }
    static void updateAllCarsPushApart(float step) { (void)step; }

    // Each material carries a surface record for the cars; without a
    // manager, or when it takes no more entries, the handle is -1.
    static constexpr unsigned int kSurfaceRecordSize = 192;
    static void registerPhysicsMaterialDataEntries(VoPhysicsMaterialManager* manager) {
        static_assert(sizeof(SurfaceSpec) <= kSurfaceRecordSize);
        s_pPhysicsMaterialManager = manager;
        const unsigned int entry =
            manager ? manager->addDataEntry(kSurfaceRecordSize, &Car_Materials_Initialiser, &Car_Materials_Initialiser)
                    : VoPhysicsMaterialManager::kNoEntry;
        s_materialPropertiesHandle = entry == VoPhysicsMaterialManager::kNoEntry ? -1 : static_cast<int>(entry);
    }
    static VoPhysicsMaterialManager* getPhysicsMaterialManager(int& handle) {
        handle = s_materialPropertiesHandle;
        return s_pPhysicsMaterialManager;
    }
    void updateRenderTransform() {}
    void disableCollisions() { m_collisionsEnabled = false; }
    void enableCollisions() { m_collisionsEnabled = true; }
    bool areCollisionsEnabled() const { return m_collisionsEnabled; }
    // The box that bends vegetation, in the car's frame; none yet.
    const void* getVegetationGeometry() const { return nullptr; }
    float getControlFloat() const { return steering; }

    static inline VoPhysicsMaterialManager* s_pPhysicsMaterialManager = nullptr;
    static inline int s_materialPropertiesHandle = -1;

    RigidBody* m_body = nullptr;
    VoStringStatic<32> typeName;
    int gear = 0;
    float steeringLock = 0.5f;
    float steering = 0.0f;
    float frontPeakSlipAngle = 0.1f;
    float desiredSteeringAngle = 0.0f;
    float engineSpeed = 0.0f;
    float maxEngineSpeed = 700.0f;
    float idleEngineSpeed = 80.0f;
    bool handbrake = false;
    Wheel wheels[4];
    bool m_collisionsEnabled = true;
};

// The cars the simulation steps; an empty slot is null.
inline constexpr int kCarsToUpdate = 24;
inline Car* gapCarsToUpdate[kCarsToUpdate] = {};

}  // namespace vehiclePhysics
}  // namespace vorn
