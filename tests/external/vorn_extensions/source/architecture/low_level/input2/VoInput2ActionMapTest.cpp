#include "architecture/low_level/input2/VoInput2ActionMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "architecture/low_level/input2/VoInput2System.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace vorn;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

// Reads one ActionMap element from XML text.
VOerrno readMap(VoInput2ActionMap& map, const std::string& xml) {
    VoStreamMemoryRO stream(xml.data(), xml.size());
    VoXmlTextOrBinaryReader reader(stream, pool(), 4096);
    if (VOerrno result = reader.documentBegin()) return result;
    const VOerrno result = map.configure(reader);
    reader.documentEnd();
    return result;
}

std::vector<std::string> names(const VoInput2ActionMap& map) {
    VoArray<VoInput2NameId> ids(pool());
    map.getActionIds(ids);
    std::vector<std::string> out;
    for (const VoInput2NameId& id : ids) out.push_back(id.c_str());
    return out;
}

}  // namespace

TEST(VoInput2NameId, InternedByText) {
    const VoInput2NameId a("Menu Select"), b(std::string("Menu Select").c_str()), other("Menu Back");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_NE(a, other);
    EXPECT_TRUE(VoInput2NameId("").isEmpty());
    EXPECT_TRUE(VoInput2NameId(nullptr).isEmpty());
    EXPECT_STREQ(VoInput2NameId().c_str(), "");
    // djb2 with exclusive or, bytes as signed values.
    EXPECT_EQ(VoInput2NameIdManager::hash(""), 5381u);
    EXPECT_EQ(VoInput2NameIdManager::hash("a"), (5381u * 33) ^ 97u);
    EXPECT_EQ(VoInput2NameIdManager::hash("\xC3"), (5381u * 33) ^ 0xFFFFFFC3u);
}

TEST(VoInput2NameId, ThreadsInterningOneTextShareOneCopy) {
    std::vector<const char*> copies(8, nullptr);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < copies.size(); ++i)
        threads.emplace_back([&copies, i] {
            for (int n = 0; n < 100; ++n) VoInput2NameId(("filler " + std::to_string(i * 100 + n)).c_str());
            copies[i] = VoInput2NameId("Interned By Eight").c_str();
        });
    for (std::thread& thread : threads) thread.join();
    for (const char* copy : copies) EXPECT_EQ(copy, copies[0]);
}

TEST(VoInput2DeviceId, ValidityAndOrder) {
    EXPECT_FALSE(VoInput2DeviceId().isValid());
    const VoInput2DeviceId keyboard(VoInput2NameId("lib_keyboard"), VoInput2NameId("keyboard"), 0);
    EXPECT_TRUE(keyboard.isValid());
    const VoInput2DeviceId retyped(VoInput2NameId("lib_keyboard"), VoInput2NameId("other"), 0);
    EXPECT_FALSE(keyboard == retyped);
    EXPECT_FALSE(keyboard < retyped);
    EXPECT_FALSE(retyped < keyboard);
}

TEST(VoInput2ActionMap, ReadsTheActionMapElement) {
    VoInput2ActionMap map(pool(), nullptr);
    ASSERT_EQ(readMap(map, R"(<ActionMap name="pad" priority="0x10" device_type0="a" device_type1="b" device_type2="c"
        device_type3="d" device_type4="e" device_type5="f" device_type6="g" locale0="" locale1="en" force_wheel="yes"
        shouldbindalldevicetypes="true">
      <Action id="Accelerate">
        <Axis id="xinput_right_trigger" deadzone="0.1"/>
        <Axis id="xinput_right_trigger" deadzone="0.3"/>
        <Axis id="xinput_left_stick_y" type="biDirUpper" saturation="0.9" threshold="0.25"/>
      </Action>
      <Action id="Accelerate"><Axis id="vk_code_0x26" restricted_device="keyboard"/></Action>
      <Action id="Brake"/>
      <Action><Axis id="ignored"/></Action>
      <Action id="After the bad one"/>
    </ActionMap>)"), VO_EOK);
    EXPECT_STREQ(map.getName().c_str(), "pad");
    EXPECT_EQ(map.getPriority(), 16u);
    ASSERT_EQ(map.getDeviceTypeIds().size(), 5u);
    EXPECT_STREQ(map.getDeviceTypeIds()[4].c_str(), "e");
    ASSERT_EQ(map.getLocaleIds().size(), 1u);  // the empty one is skipped
    EXPECT_EQ(map.getForceWheel(), -1);
    EXPECT_TRUE(map.getShouldBindAllDeviceTypes());
    // Actions stop at the one without an id; Push To Speak is always there.
    std::vector<std::string> actions = names(map);
    std::sort(actions.begin(), actions.end());
    EXPECT_EQ(actions, (std::vector<std::string>{"Accelerate", "Brake", "Push To Speak"}));

    VoArray<VoInput2AxisSpecifier> specs(pool());
    ASSERT_EQ(map.getAxisSpecs(VoInput2NameId("Accelerate"), specs, false), VO_EOK);
    ASSERT_EQ(specs.size(), 3u);  // the repeated trigger axis counts once
    EXPECT_STREQ(specs[0].axisId.c_str(), "xinput_right_trigger");
    EXPECT_STREQ(specs[2].axisId.c_str(), "vk_code_0x26");
    VoInput2CalibratorSettings settings;
    ASSERT_EQ(map.getCalibrationSettings(VoInput2NameId("Accelerate"), specs[0], settings), VO_EOK);
    EXPECT_FLOAT_EQ(settings.deadZone, 0.1f);  // the first definition wins
    ASSERT_EQ(map.getCalibrationSettings(VoInput2NameId("Accelerate"), specs[1], settings), VO_EOK);
    EXPECT_EQ(settings.type, VoInput2CalibratorSettings::biDirUpper);
    EXPECT_FLOAT_EQ(settings.saturation, 0.9f);
    EXPECT_FLOAT_EQ(settings.threshold, 0.25f);
    EXPECT_EQ(map.getAxisSpecs(VoInput2NameId("Missing"), specs, false), VO_ENOENT);
}

TEST(VoInput2ActionMap, RefusedElementsStillCarryPushToSpeak) {
    const struct {
        const char* xml;
        VOerrno result;
    } cases[] = {
        {R"(<ActionMap name="x"/>)", VO_ENOATTR},
        {R"(<ActionMap priority="1"/>)", VO_ENOATTR},
        {R"(<ActionMap name="x" priority="one"/>)", VO_ENOATTR},
        {R"(<Other name="x" priority="1"/>)", VO_EINVAL},
    };
    for (const auto& c : cases) {
        VoInput2ActionMap map(pool(), nullptr);
        EXPECT_EQ(readMap(map, c.xml), c.result) << c.xml;
        EXPECT_EQ(names(map), std::vector<std::string>{"Push To Speak"}) << c.xml;
    }
    VoInput2ActionMap forced(pool(), nullptr);
    ASSERT_EQ(readMap(forced, R"(<ActionMap name="w" priority="0" force_wheel="true"/>)"), VO_EOK);
    EXPECT_EQ(forced.getForceWheel(), 1);
}

TEST(VoInput2System, BindsDevicesThatHaveTheAxes) {
    VoInput2System input(pool());
    auto* library = new tztest::FakeInputLibrary("lib_xinput");
    const VoInput2DeviceId pad = library->addDevice("xinput_pad", 0, {"xinput_button_a"});
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);

    EXPECT_TRUE(input.actionMapExists(VoInput2System::s_defaultActionMapHandle));
    unsigned int handle = 99;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(input.destroyActionMap(VoInput2System::s_defaultActionMapHandle), VO_EINVAL);

    const VoInput2NameId jump("Jump");
    ASSERT_EQ(input.addAction(handle, jump), VO_EOK);
    EXPECT_EQ(input.addAction(handle, jump), VO_EALREADY);
    VoInput2CalibratorSettings settings;
    const VoInput2DeviceId unbound;
    ASSERT_EQ(input.addAxis(handle, jump, {VoInput2NameId("xinput_button_a"), unbound, settings.type}, settings), VO_EOK);
    ASSERT_EQ(input.addAxis(handle, jump, {VoInput2NameId("xinput_button_b"), unbound, settings.type}, settings), VO_EOK);
    EXPECT_EQ(input.bindDevice(handle, VoInput2DeviceId()), VO_ENODEV);
    ASSERT_EQ(input.bindDevice(handle, pad), VO_EOK);
    ASSERT_EQ(input.removeUnboundAxes(handle), VO_EOK);  // the pad has no B button
    VoArray<VoInput2AxisSpecifier> specs(pool());
    ASSERT_EQ(input.getAxisSpecs(handle, jump, specs, false), VO_EOK);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].device, pad);
    VoArray<VoInput2DeviceId> devices(pool());
    ASSERT_EQ(input.getBoundDevices(handle, devices), VO_EOK);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(input.getBoundDevices(7, devices), VO_ENOENT);
    ASSERT_EQ(input.getAllConnectedDevices(devices), VO_EOK);
    EXPECT_EQ(devices.size(), 1u);
}
