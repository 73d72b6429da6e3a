#include "architecture/low_level/input2/VoIFFBInputDevice.h"

#include <gtest/gtest.h>

#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "architecture/low_level/input2/VoInput2System.h"
#include "core/memory/VoMemorySystem.h"

using namespace vorn;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

// A DirectInput library whose "wheel" devices are force-feedback driving
// devices and whose steering axis reads a set value.
class WheelLibrary : public VoInput2LibraryDirectInput {
public:
    WheelLibrary() : VoInput2LibraryDirectInput(pool(), {}) {}
    bool deviceTypeDriving(const VoInput2DeviceId& id) const override {
        return id.getDeviceTypeId() == VoInput2NameId("wheel");
    }
    bool deviceSupportsForceFeedback(const VoInput2DeviceId& id) const override { return deviceTypeDriving(id); }
    float getCurrentValue(const VoInput2DeviceId&, const VoInput2NameId&) const override { return value; }
    float value = 0.5f;
};

}  // namespace

TEST(VoIFFBInputDevice, KindsFromTheirLibrary) {
    VoInput2System input(pool());
    input.getDeviceManager().addLibrary(new WheelLibrary);
    const struct {
        VoInput2DeviceId id;
        VOerrno platform;
        bool vibration, wheel;
    } cases[] = {
        {VoInput2DeviceId(VoInput2LibraryDirectInput::s_libraryId, VoInput2NameId("wheel"), 1), VO_EOK, false, true},
        {VoInput2DeviceId(VoInput2LibraryDirectInput::s_libraryId, VoInput2NameId("pad"), 2), VO_EOK, true, false},
        {VoInput2DeviceId(VoInput2LibraryXInput::s_libraryId, VoInput2LibraryXInput::s_wheelTypeId, 0), VO_EOK, true,
         true},
        {VoInput2DeviceId(VoInput2LibraryKeyboardWin::s_libraryId, VoInput2LibraryKeyboardWin::s_deviceTypeId, 0),
         VO_EDOOFUS, false, false},
        {VoInput2DeviceId(), VO_EDOOFUS, false, false},
    };
    for (const auto& c : cases) {
        VoIFFBInputDevice device(pool(), c.id, input);
        EXPECT_EQ(device.initialisePlatform(), c.platform) << c.id.getDeviceTypeId().c_str();
        EXPECT_EQ(device.getVibration(), c.vibration) << c.id.getDeviceTypeId().c_str();
        EXPECT_EQ(device.isWheel(), c.wheel) << c.id.getDeviceTypeId().c_str();
        EXPECT_EQ(device.getConnectionKind(), 0);
    }
}

TEST(VoIFFBInputDevice, ForceAndRumbleOutputs) {
    VoInput2System input(pool());
    auto* library = new WheelLibrary;
    input.getDeviceManager().addLibrary(library);
    VoIFFBInputDevice wheel(pool(), VoInput2DeviceId(VoInput2LibraryDirectInput::s_libraryId, VoInput2NameId("wheel"), 1),
                            input);
    // Centred wheel: the force pulls towards the target, full beyond 0.1.
    wheel.updateSteeringPrediction(0.01, true);
    const struct {
        float target, force, effect, magnitude;
    } forces[] = {{0.05f, 1.0f, 0.0f, 5000.0f}, {0.5f, 1.0f, 0.0f, 10000.0f}, {-0.5f, 0.5f, 0.0f, -5000.0f},
                  {0.0f, 0.0f, 0.25f, 2500.0f}, {0.5f, 1.0f, 3.0f, 10000.0f}};
    for (const auto& f : forces) {
        wheel.m_steeringTarget = f.target;
        wheel.m_force = f.force;
        wheel.m_effect[0] = f.effect;
        wheel.update(0.01);
        EXPECT_NEAR(wheel.m_sentMagnitude, f.magnitude, 0.5f) << f.target << " " << f.force << " " << f.effect;
    }

    VoIFFBInputDevice pad(pool(), VoInput2DeviceId(VoInput2LibraryXInput::s_libraryId, VoInput2LibraryXInput::s_padTypeId, 0),
                          input);
    pad.m_effect[0] = 0.5f;
    pad.m_effect[1] = -4.0f;
    pad.m_effectsFraction = 0.8f;
    pad.update(0.01);
    EXPECT_EQ(pad.m_sentMotors[0], static_cast<std::uint16_t>(0.4f * 65535.0f));
    EXPECT_EQ(pad.m_sentMotors[1], static_cast<std::uint16_t>(0.8f * 65535.0f));

    // Steering prediction: the mean rate over ten ticks after the warm-up.
    library->value = 0.5f;
    wheel.updateSteeringPrediction(0.01, false);
    for (int i = 1; i <= 20; ++i) {
        library->value = 0.5f - 0.005f * static_cast<float>(i);  // position rises by 0.01 a tick
        wheel.updateSteeringPrediction(0.01, true);
    }
    EXPECT_NEAR(wheel.getPredictedSteering(0.1f), 0.2f + 0.1f * 1.0f, 1e-3);
}
