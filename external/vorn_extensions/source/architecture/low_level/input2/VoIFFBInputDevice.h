#pragma once
// A device the force-feedback task drives: the task writes its output
// fields under its own lock, the device turns them into hardware commands
// in update. The platform hooks talk to the device layer; until that layer
// offers force-feedback effects they set nothing up.

#include <cstdint>

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoInput2System;

class VoIFFBInputDevice {
public:
    static constexpr unsigned kPredictionTicks = 10;

    VoIFFBInputDevice(VoIAllocPool& pool, const VoInput2DeviceId& id, VoInput2System& input);
    virtual ~VoIFFBInputDevice();
    VoIFFBInputDevice(const VoIFFBInputDevice&) = delete;
    VoIFFBInputDevice& operator=(const VoIFFBInputDevice&) = delete;

    // VO_EDOOFUS for a device no platform layer drives.
    virtual VOerrno initialisePlatform();
    virtual void deinitialisePlatform();
    virtual bool isWheel() const;
    virtual void updateSteeringPrediction(double dt, bool polled);
    virtual void update(double dt);

    float getPredictedSteering(float t) const { return m_steeringPosition + t * m_predictedRate; }
    const VoInput2DeviceId& getDeviceId() const { return m_deviceId; }
    void setDeviceId(const VoInput2DeviceId& id);
    bool getVibration() const { return m_vibration; }
    int getConnectionKind() const { return m_connectionKind; }
    // Zeroes what the task writes per frame.
    void zeroOutputs() {
        m_effect[0] = m_effect[1] = 0.0f;
        m_friction = 0.0f;
        m_steeringTarget = 0.0f;
        m_force = 0.0f;
    }

    // Written by the force-feedback task.
    float m_effect[2] = {0.0f, 0.0f};
    float m_friction = 0.0f;
    float m_steeringTarget = 0.0f;
    float m_force = 0.0f;
    bool m_nativeFriction = false;
    float m_springEffectMultiplier = 0.0f;
    float m_springEffectOffCentreMultiplier = 0.0f;
    float m_springEffectCentreZone = 0.0f;
    float m_wirelessScale[2] = {1.0f, 1.0f};
    // The player's settings.
    float m_forceFraction = 1.0f;
    float m_frictionFraction = 1.0f;
    float m_effectsFraction = 1.0f;

    // What the last update sent: the constant-force magnitude (-10000 to
    // 10000) of a force device, the two motor speeds of a vibrating one.
    float m_sentMagnitude = 0.0f;
    std::uint16_t m_sentMotors[2] = {0, 0};

protected:
    VoIAllocPool& m_pool;
    VoInput2System& m_input;
    VoInput2DeviceId m_deviceId;
    VoInput2NameId m_steeringAxis;
    bool m_vibration = false;
    bool m_hasEffect = false;
    // The DirectInput library's driving-type answer, asked when the id is set.
    bool m_drivingType = false;
    int m_connectionKind = 0;

    float m_steeringPosition = 0.0f;
    float m_steeringVelocity = 0.0f;
    float m_predictedRate = 0.0f;
    float m_velocities[kPredictionTicks] = {};
    unsigned m_warmUp = 0;
    unsigned m_nextVelocity = 0;
    float m_smoothedVelocity = 0.0f;
    float m_damping = 0.0f;
};

}  // namespace vorn
