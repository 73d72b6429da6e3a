#pragma once
// Force-feedback frames: an input frame is a self-contained snapshot of one
// car's state taken on the game's update thread for one device; an output
// frame is the scratch record the effects fill for it, turned into the
// device's force, friction and spring values by combineAndDriveDevice.

#include <cstdint>

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/kernel/VoString.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoIFFBInputDevice;
namespace vehiclePhysics {
struct SurfaceSpec;
}
}  // namespace vorn

namespace voRacing {

class Vehicle;
struct FFBSample;
struct FFBDeviceConfig;

// A quarter of the car's weight at 9.81 m/s^2 counts as 1.
inline constexpr float kFFBLoadNormaliser = 0.40774718f;

struct FFBWheelState {
    Vectormath::Aos::Vector4 sideAxis{0.0f};
    Vectormath::Aos::Vector4 upAxis{0.0f};
    Vectormath::Aos::Vector4 forwardAxis{0.0f};
    // (lateral, vertical, longitudinal, 0), normalised.
    Vectormath::Aos::Vector4 normalisedForces{0.0f};
    float slipSpeed = 0.0f;
    const vorn::vehiclePhysics::SurfaceSpec* surface = nullptr;
    float groundLoad = 0.0f;
    float suspensionVelocity = 0.0f;
    float damage = 0.0f;
    float rotationRate = 0.0f;  // revolutions per second
    bool detached = false;
};

class FFBInputFrame {
public:
    struct Collision {
        float velocityChange;
    };
    struct GearChange {
        int newGear;
    };

    FFBInputFrame(Vehicle* vehicle, vorn::VoIFFBInputDevice* device, vorn::VoInput2NameId deviceTypeName,
                  bool suppressGroundEffects, const FFBInputFrame* previous);
    FFBInputFrame(const FFBInputFrame& other, const FFBInputFrame* previous);
    FFBInputFrame(const FFBInputFrame& other) = default;
    FFBInputFrame& operator=(const FFBInputFrame& other) = default;

    bool hasCollision() const { return m_hasCollision; }
    bool hasGearChange() const { return m_hasGearChange; }

    vorn::VoStringStatic<32> m_carTypeName;
    vorn::VoInput2NameId m_deviceTypeName;
    // Front pair first (car wheels 2, 3), then the rear pair (0, 1).
    FFBWheelState m_wheels[4];
    Vectormath::Aos::Matrix4 m_worldMatrix = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Vector4 m_angularVelocity{0.0f};
    float m_speed = 0.0f;
    float m_mass = 1000.0f;
    int m_gear = 0;
    float m_steeringLock = 0.0f;
    float m_commandedAngle = 0.0f;
    float m_steeringInputPosition = 0.0f;
    float m_desiredSteeringAngle = 0.0f;
    float m_frontPeakSlipAngle = 0.0f;
    float m_desiredRatio = 0.0f;
    float m_steeringSaturation = 1.0f;
    float m_normalisedRevs = 0.0f;
    bool m_handbrake = false;
    float m_dueTime = 0.0f;
    vorn::VoIFFBInputDevice* m_device = nullptr;
    bool m_hasCollision = false;
    Collision m_collision{0.0f};
    bool m_hasGearChange = false;
    GearChange m_gearChange{0};

private:
    void recordGearChange(const FFBInputFrame* previous);
};

struct FFBItem {
    const FFBSample* sample = nullptr;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float length = 0.0f;
    vorn::VoIFFBInputDevice* device = nullptr;
};

struct FFBItemList {
    static constexpr unsigned kCapacity = 10;
    unsigned count = 0;
    FFBItem items[kCapacity];
    // A full list drops the item.
    bool add(const FFBItem& item) {
        if (count >= kCapacity) return false;
        items[count++] = item;
        return true;
    }
};

struct FFBOutputWheel {
    float casterForce = 0.0f;
    float grip = 0.0f;
    float skidWeight = 0.0f;
};

class FFBOutputFrame {
public:
    explicit FFBOutputFrame(float skidWeight = 1.0f) {
        for (FFBOutputWheel& wheel : m_wheels) wheel.skidWeight = skidWeight;
    }

    // Either argument may be null.
    void combineAndDriveDevice(const FFBDeviceConfig* config, vorn::VoIFFBInputDevice* device);

    float m_friction = 0.0f;
    FFBOutputWheel m_wheels[4];
    float m_forceScale = 1.0f;
    float m_frictionScale = 1.0f;
    float m_effectsScale = 1.0f;
    FFBItemList m_oneShot;
    FFBItemList m_looping;
    float m_force = 0.0f;
    float m_frictionOut = 0.0f;
    float m_steeringTarget = 0.0f;
};

}  // namespace voRacing
