#include "InputPresetListBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Input2.h"
#include "InputTestSupport.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace voRacing;
using tztest::FakeInputLibrary;
using tztest::inputDataFile;
using tztest::inputPool;
using tztest::ReaderPackage;
using vorn::VoInput2DeviceId;

namespace {

class PresetListTest : public ::testing::Test {
protected:
    PresetListTest() : input(inputPool(), false) {
        auto& devices = input.getSystem().getDeviceManager();
        auto* keyboards = new FakeInputLibrary("lib_keyboard");
        auto* pads = new FakeInputLibrary("lib_xinput");
        auto* directInput = new FakeInputLibrary("lib_direct_input");
        devices.addLibrary(keyboards);
        devices.addLibrary(pads);
        devices.addLibrary(directInput);
        ReaderPackage presets(inputDataFile("presets.xml"), "presets");
        EXPECT_EQ(input.process(presets.package), vorn::VO_EOK);
        keyboard = keyboards->addDevice("keyboard", 0, {"vk_code_0x1B", "vk_code_0x0D", "vk_code_0x26"});
        pad = pads->addDevice("xinput_pad", 0, {"xinput_right_trigger", "xinput_button_start"});
        guitar = pads->addDevice("xinput_guitar", 1, {"xinput_button_a"});
        joystick = directInput->addDevice("{00000001-0000-0000-0000-000000000000}", 0, {"di_x_axis"});
    }

    // "type:preset" per pair, "-" for no preset.
    std::vector<std::string> offered(unsigned handle) {
        vorn::VoArray<InputPresetListBuilder::DevicePreset> pairs(inputPool());
        EXPECT_EQ(input.getDevicePresets(handle, pairs), vorn::VO_EOK);
        std::vector<std::string> out;
        for (const auto& pair : pairs)
            out.push_back(std::string(pair.first.getDeviceTypeId().c_str()) + ":" + pair.second.c_str());
        return out;
    }

    Input2 input;
    VoInput2DeviceId keyboard, pad, guitar, joystick;
};

}  // namespace

TEST_F(PresetListTest, PlayersAreOfferedTheDevicesNoOtherPlayerHolds) {
    unsigned first = 0, second = 0;
    input.addPlayerActionMap(first, true);
    input.addPlayerActionMap(second, false);
    ASSERT_EQ(input.setPlayerActionMapToDefaultForDevice(first, pad), vorn::VO_EOK);

    // Player 1 drives with the pad and keeps the keyboard for menus only:
    // player 2 gets the keyboard but not the pad; the DirectInput joystick
    // falls back to "di_default", the guitar has no preset at all.
    EXPECT_EQ(offered(second), (std::vector<std::string>{"keyboard:keyboard_default",
                                                         "{00000001-0000-0000-0000-000000000000}:di_default"}));
    EXPECT_EQ(offered(first), (std::vector<std::string>{"keyboard:keyboard_default", "xinput_pad:pad_default",
                                                        "{00000001-0000-0000-0000-000000000000}:di_default"}));

    // Once player 1 drives with the keyboard, player 2 is not offered it.
    ASSERT_EQ(input.setPlayerActionMapToDefaultForDevice(first, keyboard), vorn::VO_EOK);
    ASSERT_TRUE(input.keyboardGameActionsBoundToPlayer(first));
    EXPECT_EQ(offered(second), (std::vector<std::string>{"xinput_pad:pad_default",
                                                         "{00000001-0000-0000-0000-000000000000}:di_default"}));

    vorn::VoArray<VoInput2DeviceId> usable(inputPool());
    EXPECT_EQ(input.getPresetListBuilder().getUsableDevices(second, usable), vorn::VO_EOK);
    EXPECT_EQ(usable.size(), 3u);  // pad, guitar, joystick
}

TEST(PresetListBuilder, WithoutInputThereIsNothingToBuildFrom) {
    InputPresetListBuilder builder(inputPool(), nullptr);
    vorn::VoArray<InputPresetListBuilder::DevicePreset> pairs(inputPool());
    vorn::VoArray<VoInput2DeviceId> devices(inputPool());
    EXPECT_EQ(builder.getDevicePresets(0, pairs), vorn::VO_EFAULT);
    EXPECT_EQ(builder.getUsableDevices(0, devices), vorn::VO_EFAULT);
    EXPECT_STREQ(InputPresetListBuilder::s_defaultDirectInputPreset.c_str(), "di_default");
}

TEST_F(PresetListTest, SteeringSettingsPerHandleCannotBeChangedHere) {
    unsigned first = 0, second = 0;
    input.addPlayerActionMap(first, true);
    input.addPlayerActionMap(second, false);
    InputSettings& settings = input.getSettings();
    ASSERT_EQ(settings.size(), 2u);

    std::int32_t angle = 0;
    bool multiturn = true;
    EXPECT_EQ(settings.getSteeringAngle(second, angle), vorn::VO_EOK);
    EXPECT_EQ(angle, -1);
    EXPECT_EQ(settings.getMultiturnEnabled(second, multiturn), vorn::VO_EOK);
    EXPECT_FALSE(multiturn);
    EXPECT_EQ(settings.setSteeringAngle(second, 900), vorn::VO_EOPNOTSUPP);
    EXPECT_EQ(settings.setMultiturnEnabled(second, true), vorn::VO_EOPNOTSUPP);
    EXPECT_EQ(settings.getSteeringAngle(second, angle), vorn::VO_EOK);
    EXPECT_EQ(angle, -1);

    // A handle without an entry.
    EXPECT_EQ(settings.getSteeringAngle(7, angle), vorn::VO_ENOATTR);
    EXPECT_EQ(settings.getMultiturnEnabled(7, multiturn), vorn::VO_ENOATTR);
    EXPECT_EQ(settings.setSteeringAngle(7, 900), vorn::VO_ENOATTR);
    EXPECT_EQ(settings.getDefaultSteeringAngle(first, angle), vorn::VO_ENOATTR);
    vorn::VoArray<std::int32_t> angles(inputPool());
    EXPECT_FALSE(settings.steeringAngleSupported(first, angles));
    EXPECT_FALSE(settings.multiturnSupported(first));

    // A removed and recreated map keeps its one entry.
    input.removePlayerActionMap(second);
    input.addPlayerActionMap(second, false);
    EXPECT_EQ(settings.size(), 2u);
}
