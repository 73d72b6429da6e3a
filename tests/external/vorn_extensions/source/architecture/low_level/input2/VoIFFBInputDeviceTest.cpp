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

namespace {

// The library's own device records, opened as its enumeration would.
class OpenedDevices : public VoInput2LibraryDirectInput {
public:
    OpenedDevices() : VoInput2LibraryDirectInput(pool(), {}) {}
    VoInput2DeviceId open(const char* product, std::uint32_t type, std::uint32_t capabilities, std::uint16_t productId) {
        VoInput2DeviceDirectInput* device = makeDevice();
        const std::uint8_t tail[8] = {0, 0, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44};  // "PIDVID"
        device->setProductGuid((std::uint32_t(productId) << 16) | 0x046D, 0, 0, tail);
        device->describe(product, type, capabilities);
        return insertDevice(device);
    }
    const char* productName(const VoInput2DeviceId& id) const { return findDevice(id)->getProductName(); }
    using VoInput2LibraryDirectInput::closeDevice;
};

}  // namespace

TEST(VoIFFBInputDevice, DirectInputWheelsKnownByTheirProductNames) {
    VoInput2System input(pool());
    auto* library = new OpenedDevices;
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    const struct {
        const char* product;
        std::uint32_t type, capabilities;
        const char* trimmed;
        bool driving, forceFeedback, vibration;
    } cases[] = {
        // Named wheels whatever type they report; the first has real force.
        {"Porsche Wheel   ", 0x14, 0x100, "Porsche Wheel", true, true, false},
        {"porsche wheel", 0x14, 0, "porsche wheel", true, false, false},
        {"SIDEWINDER Force Feedback Wheel (USB)", 0x14, 0, "SIDEWINDER Force Feedback Wheel (USB)", true, true, false},
        // Driving by type (low byte), sub-type bits above it.
        {"Wheel GT", 0x0116, 0x100, "Wheel GT", true, true, false},
        // Pads that claim force feedback but only rumble.
        {"Logitech RumblePad 2 USB", 0x15, 0x100, "Logitech RumblePad 2 USB", false, false, true},
        {"dual trigger 3-in-1 ", 0x15, 0x100, "dual trigger 3-in-1", false, false, true},
        {"Joystick", 0x14, 0x100, "Joystick", false, true, true},
        {"   ", 0x14, 0, " ", false, false, true},
    };
    std::uint16_t productId = 1;
    for (const auto& c : cases) {
        const VoInput2DeviceId id = library->open(c.product, c.type, c.capabilities, productId++);
        ASSERT_TRUE(id.isValid()) << c.product;
        EXPECT_STREQ(library->productName(id), c.trimmed);
        EXPECT_EQ(library->deviceTypeDriving(id), c.driving) << c.product;
        EXPECT_EQ(input.deviceSupportsForceFeedback(id), c.forceFeedback) << c.product;
        EXPECT_EQ(input.deviceSupportsVibration(id), c.vibration) << c.product;
        // A force-feedback device is a wheel when it drives; without real
        // force it rumbles.
        VoIFFBInputDevice device(pool(), id, input);
        EXPECT_EQ(device.isWheel(), c.driving) << c.product;
        EXPECT_EQ(device.getVibration(), !c.forceFeedback) << c.product;
    }
    EXPECT_STREQ(library->open("Pad", 0x15, 0, 0xC218).getDeviceTypeId().c_str(),
                 "{C218046D-0000-0000-0000-504944564944}");
}

TEST(VoIFFBInputDevice, DirectInputDevicesTakeTheSmallestFreeUniqueId) {
    VoInput2System input(pool());
    auto* library = new OpenedDevices;
    input.getDeviceManager().addLibrary(library);
    std::vector<std::pair<bool, std::uint32_t>> reports;
    struct Listener {
        std::vector<std::pair<bool, std::uint32_t>>* reports;
        void connection(bool connected, const VoInput2DeviceId& id) { reports->push_back({connected, id.getUniqueId()}); }
    } listener{&reports};
    input.addDeviceConnectionDelegate(VoInput2System::DeviceConnectionDelegate(&listener, &Listener::connection));

    const VoInput2DeviceId first = library->open("Wheel GT", 0x16, 0x100, 7);
    const VoInput2DeviceId second = library->open("Wheel GT", 0x16, 0x100, 7);
    EXPECT_EQ(first.getUniqueId(), 0u);
    EXPECT_EQ(second.getUniqueId(), 1u);
    EXPECT_EQ(first.getDeviceTypeId(), second.getDeviceTypeId());
    EXPECT_EQ(input.getNumConnectedDevices(), 2u);
    library->closeDevice(0);
    EXPECT_FALSE(library->getDeviceConnected(first));
    EXPECT_FALSE(library->deviceTypeDriving(first));
    EXPECT_EQ(library->open("Other", 0x14, 0, 8).getUniqueId(), 0u);
    // A listed unique id with another product's type is not that device.
    EXPECT_FALSE(library->getDeviceConnected(first));
    EXPECT_TRUE(library->getDeviceConnected(second));
    EXPECT_EQ(reports, (std::vector<std::pair<bool, std::uint32_t>>{{true, 0}, {true, 1}, {false, 0}, {true, 0}}));
    // Cleanup reports the rest gone.
    library->cleanup();
    EXPECT_EQ(input.getNumConnectedDevices(), 0u);
    EXPECT_EQ(reports.size(), 6u);
}
