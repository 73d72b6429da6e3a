// The machine description made through the emulation's Direct3D 11 and
// DXGI objects, on a configured GPU and display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zulcraft/Source/Direct3D/ZulTestMachine.h"
#include "core/memory/VoMemorySystem.h"
#include "hardware_settings/VoHardwareInfo.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

using namespace vorn;
using namespace vorn::hardwareSettings;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

class MachineDescription : public zultest::Machine {
protected:
    void SetUp() override {
        zultest::Machine::SetUp();
        VoHardwareInfoWin32::setAdapterQuery(nullptr);  // the Direct3D 11 one
        UseDisplay(2560, 1440,
                   {zultest::Mode(2560, 1440, 60), zultest::Mode(1280, 720, 60), zultest::Mode(1920, 1080, 60),
                    zultest::Mode(640, 480, 60)});
    }
};

std::string text(NodeTrotter node, const char* name) {
    const char* value = nullptr;
    return node.getString(name, value) && value ? value : "<none>";
}

TEST_F(MachineDescription, GeneratedFromTheEmulatedDevice) {
    Info info;
    info.init(&pool());
    ASSERT_FALSE(info.generate());
    NodeTrotter card = info.get("graphics_card");
    EXPECT_EQ(text(card, "name"), "Radeon RX 6600");
    EXPECT_EQ(text(card, "vendorId"), "0x1002");
    EXPECT_EQ(text(card, "deviceId"), "0x73FF");
    EXPECT_EQ(text(card, "memory"), "8176");
    EXPECT_EQ(text(card, "native_width"), "2560");
    EXPECT_EQ(text(card, "native_height"), "1440");

    std::vector<std::string> resolutions, modes;
    const Node& node = *card.getNode();
    for (std::uint64_t i = 0; i < node.getNumChildren(); ++i) {
        const Node& child = *node.getChildAt(i);
        if (std::string(child.getName()) != "resolution") continue;
        resolutions.push_back(std::string(child.getAttribute("width")) + "x" + child.getAttribute("height") + "@" +
                              child.getChildAt(0)->getAttribute("rate"));
    }
    // 640 x 480 is below the smallest size the game offers.
    EXPECT_EQ(resolutions, (std::vector<std::string>{"1280x720@60", "1920x1080@60", "2560x1440@60"}));
    const Node* list = card.get("capabilities").get("multisampling").getNode();
    ASSERT_NE(list, nullptr);
    for (std::uint64_t i = 0; i < list->getNumChildren(); ++i) modes.push_back(list->getChildAt(i)->getAttribute("name"));
    // A device without a GL context multisamples nothing.
    EXPECT_EQ(modes, (std::vector<std::string>{"off", "cmaa"}));

    VoHardwareInfoWin32 hardware(pool());
    ASSERT_TRUE(hardware.hasDevice());
    for (int type = 1; type <= 25; ++type) EXPECT_FALSE(hardware.testMultisampleModeSupport(type)) << type;
}

// With Direct3D 10/11 switched off only 9_x levels exist: no device, and
// the document is left as it was.
TEST_F(MachineDescription, NoDeviceWithoutTheDirect3D1xSwitch) {
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, zultest::kConfigKey, "AllowD3D1x", false);
    Info info;
    info.init(&pool());
    info.getRoot()->addNode("kept");
    EXPECT_TRUE(info.generate());
    EXPECT_TRUE(info.get("kept").valid());
    VoHardwareInfoWin32 hardware(pool());
    EXPECT_FALSE(hardware.hasDevice());
    EXPECT_STREQ(hardware.getAdapter().description, "");
}

}  // namespace
