#include "debug/DevInputSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"
#include "global/VoGlobalStorageManager.h"

using namespace vorn;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

std::set<std::string> ids(VoInput2System& input, unsigned int handle) {
    VoArray<VoInput2NameId> names(pool());
    EXPECT_EQ(input.getActionIds(handle, names), VO_EOK);
    std::set<std::string> out;
    for (const VoInput2NameId& name : names) out.insert(name.c_str());
    return out;
}

// The devices an action's axes are bound to, by type.
std::set<std::string> boundTypes(VoInput2System& input, unsigned int handle, const char* action) {
    VoArray<VoInput2AxisSpecifier> specs(pool());
    input.getAxisSpecs(handle, VoInput2NameId(action), specs, false);
    std::set<std::string> out;
    for (const VoInput2AxisSpecifier& spec : specs) out.insert(spec.device.getDeviceTypeId().c_str());
    return out;
}

// The action ids of the developer file as Python's XML parser reads them.
std::set<std::string> idsInTheFile() {
    const std::string command = "python3 -c \"import xml.etree.ElementTree as E; "
                                "print('\\n'.join(a.get('id') for a in E.parse('" TZ_DATA_DIR
                                "/actionmap/devInput.xml').getroot().iter('Action')))\"";
    std::set<std::string> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string id(line);
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
        out.insert(id);
    }
    pclose(pipe);
    return out;
}

class DevInputTest : public testing::Test {
protected:
    DevInputTest() : input(pool()) {
        VoGlobalStorageManager::initialise(pool(), true);
        auto* keyboardLibrary = new tztest::FakeInputLibrary("lib_keyboard");
        std::set<std::string> keys;
        for (int code = 0; code < 256; ++code) {
            char name[16];
            std::snprintf(name, sizeof name, "vk_code_0x%02X", code);
            keys.insert(name);
        }
        keyboard = keyboardLibrary->addDevice("keyboard", 0, keys);
        auto* padLibrary = new tztest::FakeInputLibrary("lib_xinput");
        pad = padLibrary->addDevice("xinput_pad", 2,
                                    {"xinput_dpad_up", "xinput_dpad_down", "xinput_dpad_left", "xinput_dpad_right",
                                     "xinput_button_start", "xinput_button_back", "xinput_button_left_stick",
                                     "xinput_button_right_stick", "xinput_button_left_shoulder",
                                     "xinput_button_right_shoulder", "xinput_button_a", "xinput_button_b",
                                     "xinput_button_x", "xinput_button_y", "xinput_left_trigger",
                                     "xinput_right_trigger", "xinput_left_stick_x", "xinput_left_stick_y",
                                     "xinput_right_stick_x", "xinput_right_stick_y"});
        input.getDeviceManager().addLibrary(keyboardLibrary);
        input.getDeviceManager().addLibrary(padLibrary);
    }
    ~DevInputTest() override {
        if (mount) VoGlobalStorageManager::it()->unmount(mount, ~0u);
    }

    void mountData() {
        tztest::TestStorageParams params(&pool());
        params.root = TZ_DATA_DIR;
        ASSERT_EQ(VoGlobalStorageManager::it()->mount("/data/", params, false, false, mount, ~0u), VO_EOK);
    }

    VoInput2System input;
    VoInput2DeviceId keyboard, pad;
    const VoStorageManager::Mount* mount = nullptr;
};

TEST_F(DevInputTest, TheDeveloperFileHoldsTheDeveloperActions) {
    std::set<std::string> expected;
    for (unsigned i = 0; i < DevInputActions::kCount; ++i) expected.insert(DevInputActions::getAll()[i]->c_str());
    EXPECT_EQ(expected.size(), 127u);
    EXPECT_EQ(idsInTheFile(), expected);

    mountData();
    DevInputSystem dev(pool(), input);
    VoArray<VoInput2NameId> names(pool());
    dev.getDevActionMap().getActionIds(names);
    std::set<std::string> loaded;
    for (const VoInput2NameId& name : names) loaded.insert(name.c_str());
    expected.insert("Push To Speak");
    EXPECT_EQ(loaded, expected);
    EXPECT_STREQ(DevInputActions::s_squareOrX.c_str(), "dev_square_or_x");
    EXPECT_STREQ(DevInputActions::s_keyNumpad9.c_str(), "dev_key_numpad_9");
}

TEST_F(DevInputTest, TheDefaultMapGetsAllButThePlayerActionsOnEveryDevice) {
    mountData();
    DevInputSystem dev(pool(), input);
    const unsigned int handle = VoInput2System::s_defaultActionMapHandle;
    dev.addDevActions(handle);
    const std::set<std::string> actions = ids(input, handle);
    EXPECT_EQ(actions.size(), 127u - 9 + 1);
    for (const char* player : {"Temp A Button", "Temp Left Stick Down", "dev_select_or_back"})
        EXPECT_EQ(actions.count(player), 0u) << player;
    EXPECT_EQ(boundTypes(input, handle, "dev_key_escape"), std::set<std::string>{"keyboard"});
    EXPECT_EQ(boundTypes(input, handle, "dev_key_numpad_0"), std::set<std::string>{"keyboard"});
    EXPECT_EQ(boundTypes(input, handle, "dev_cross_or_a"), std::set<std::string>{"xinput_pad"});
    // Calibration comes from the developer map.
    VoArray<VoInput2AxisSpecifier> specs(pool());
    input.getAxisSpecs(handle, DevInputActions::s_leftStickDown, specs, false);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].type, VoInput2CalibratorSettings::biDirLower);
}

TEST_F(DevInputTest, APlayersMapGetsOnlyThePlayerActionsOnItsOwnDevices) {
    mountData();
    DevInputSystem dev(pool(), input);
    unsigned int player = 0, nobody = 0;
    ASSERT_EQ(input.createActionMap(player), VO_EOK);
    ASSERT_EQ(input.createActionMap(nobody), VO_EOK);
    const VoInput2NameId accelerate("Accelerate");
    input.addAction(player, accelerate);
    VoInput2CalibratorSettings settings;
    input.addAxis(player, accelerate, {VoInput2NameId("xinput_right_trigger"), VoInput2DeviceId(), settings.type},
                  settings);
    ASSERT_EQ(input.bindDevice(player, pad), VO_EOK);

    dev.addDevActions(player);
    std::set<std::string> expected = {"Accelerate",          "Temp Left Shoulder",     "Temp Right Shoulder",
                                      "Temp Button Left Stick", "Temp Button Right Stick", "Temp A Button",
                                      "Temp B Button",       "dev_select_or_back",     "Temp Left Stick Up",
                                      "Temp Left Stick Down"};
    EXPECT_EQ(ids(input, player), expected);
    EXPECT_EQ(boundTypes(input, player, "Temp A Button"), std::set<std::string>{"xinput_pad"});
    VoArray<VoInput2DeviceId> devices(pool());
    input.getBoundDevices(player, devices);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], pad);  // the keyboard was not brought in

    // A map with no device keeps the actions but no axes.
    dev.addDevActions(nobody);
    EXPECT_EQ(ids(input, nobody).size(), 9u);
    EXPECT_TRUE(boundTypes(input, nobody, "Temp A Button").empty());
}

TEST_F(DevInputTest, AMissingFileLeavesTheMapEmpty) {
    DevInputSystem unmounted(pool(), input);  // nothing at /data/
    VoArray<VoInput2NameId> names(pool());
    unmounted.getDevActionMap().getActionIds(names);
    EXPECT_EQ(names.size(), 0u);

    tztest::TestStorageParams params(&pool());  // a /data/ without the file
    ASSERT_EQ(VoGlobalStorageManager::it()->mount("/data/", params, false, false, mount, ~0u), VO_EOK);
    DevInputSystem empty(pool(), input);
    empty.getDevActionMap().getActionIds(names);
    EXPECT_EQ(names.size(), 0u);
    empty.addDevActions(VoInput2System::s_defaultActionMapHandle);
    EXPECT_TRUE(ids(input, VoInput2System::s_defaultActionMapHandle).empty());
}

}  // namespace
