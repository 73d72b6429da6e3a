#include "architecture/low_level/input2/VoIFFBInputDevice.h"

#include <algorithm>
#include <cmath>

#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "architecture/low_level/input2/VoInput2System.h"

namespace vorn {

namespace {
float clampTo(float value, float limit) { return std::max(-limit, std::min(limit, value)); }
}  // namespace

VoIFFBInputDevice::VoIFFBInputDevice(VoIAllocPool& pool, const VoInput2DeviceId& id, VoInput2System& input)
    : m_pool(pool), m_input(input) {
    setDeviceId(id);
    initialisePlatform();
}

void VoIFFBInputDevice::setDeviceId(const VoInput2DeviceId& id) {
    m_deviceId = id;
    m_drivingType = false;
    if (id.isValid() && id.getLibraryId() == VoInput2LibraryDirectInput::s_libraryId) {
        auto* library = dynamic_cast<VoInput2LibraryDirectInput*>(m_input.getLibrary(id.getLibraryId()));
        m_drivingType = library && library->deviceTypeDriving(id);
    }
}

VoIFFBInputDevice::~VoIFFBInputDevice() = default;

VOerrno VoIFFBInputDevice::initialisePlatform() {
    m_hasEffect = false;
    const VoInput2NameId library = m_deviceId.getLibraryId();
    if (library == VoInput2LibraryXInput::s_libraryId) {
        m_vibration = true;
        m_steeringAxis = VoInput2NameId(VoInput2LibraryXInput::s_leftStickXAxis);
        return VO_EOK;
    }
    if (library == VoInput2LibraryDirectInput::s_libraryId) {
        // The device layer offers no force effects yet, so a force device
        // gets none; others rumble on two axes.
        if (!m_input.deviceSupportsForceFeedback(m_deviceId)) m_vibration = true;
        m_steeringAxis = VoInput2NameId(VoInput2LibraryDirectInput::s_xAxis);
        return VO_EOK;
    }
    return VO_EDOOFUS;
}

void VoIFFBInputDevice::deinitialisePlatform() {
    m_hasEffect = false;
    m_sentMagnitude = 0.0f;
    m_sentMotors[0] = m_sentMotors[1] = 0;
}

bool VoIFFBInputDevice::isWheel() const {
    if (m_hasEffect && !m_vibration) return true;
    const VoInput2NameId type = m_deviceId.getDeviceTypeId();
    if (type.isEmpty()) return false;
    if (type == VoInput2LibraryXInput::s_wheelTypeId || type == VoInput2LibraryXInput::s_speedWheelTypeId)
        return true;
    return m_drivingType;
}

void VoIFFBInputDevice::updateSteeringPrediction(double dt, bool polled) {
    if (!m_deviceId.isValid() || !isWheel()) return;
    const float value = m_input.getCurrentValue(m_deviceId, m_steeringAxis);
    const float position = std::max(-1.0f, std::min(1.0f, (value - 0.5f) * -2.0f));
    if (!polled || value < 0.0f) {
        m_steeringPosition = position;
        m_steeringVelocity = 0.0f;
        m_predictedRate = 0.0f;
        m_warmUp = kPredictionTicks;
        m_nextVelocity = 0;
        return;
    }
    const float velocity = dt > 0.0 ? static_cast<float>((position - m_steeringPosition) / dt) : 0.0f;
    m_steeringPosition = position;
    m_steeringVelocity = velocity;
    m_velocities[m_nextVelocity] = velocity;
    m_nextVelocity = (m_nextVelocity + 1) % kPredictionTicks;
    if (m_warmUp > 0) {
        --m_warmUp;
        m_predictedRate = 0.0f;
        return;
    }
    float sum = 0.0f;
    for (float v : m_velocities) sum += v;
    m_predictedRate = sum / static_cast<float>(kPredictionTicks);
}

void VoIFFBInputDevice::update(double dt) {
    if (!m_deviceId.isValid()) return;
    if (m_vibration) {
        for (int motor = 0; motor < 2; ++motor) {
            const float level = std::fabs(clampTo(m_effect[motor] * m_effectsFraction, m_effectsFraction));
            m_sentMotors[motor] = static_cast<std::uint16_t>(std::min(1.0f, level) * 65535.0f);
        }
        return;
    }
    float force = m_force * m_forceFraction *
                  std::max(-1.0f, std::min(1.0f, 10.0f * (m_steeringTarget - m_steeringPosition)));
    force = clampTo(force, m_forceFraction);
    const float friction = m_friction * m_frictionFraction;
    if (!m_nativeFriction) {
        const float weight = std::min(1.0f, 40.0f * static_cast<float>(dt));
        m_smoothedVelocity += weight * (m_steeringVelocity - m_smoothedVelocity);
        float damping = m_smoothedVelocity * friction;
        if ((damping < 0.0f) != (m_damping < 0.0f)) damping = 0.5f * (damping + m_damping);
        m_damping = damping;
        force -= static_cast<float>(dt) * damping;
    }
    const float total = force + clampTo(m_effect[0] * m_effectsFraction, m_effectsFraction);
    m_sentMagnitude = std::max(-10000.0f, std::min(10000.0f, total * 10000.0f));
}

}  // namespace vorn
