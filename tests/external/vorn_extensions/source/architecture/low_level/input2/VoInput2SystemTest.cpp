#include "architecture/low_level/input2/VoInput2System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace vorn;
using tztest::FakeInputLibrary;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }
const unsigned kDefault = VoInput2System::s_defaultActionMapHandle;
const VoInput2DeviceId kNoDevice;

std::string dataFile(const char* name) {
    std::ifstream in(std::string(TZ_SOURCE_DIR) + "/tests/external/vorn_extensions/source/architecture/low_level/input2/data/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Xml {
    explicit Xml(const std::string& text) : data(text), stream(data.data(), data.size()), reader(stream, pool(), 4096) {}
    std::string data;
    VoStreamMemoryRO stream;
    VoXmlTextOrBinaryReader reader;
};

VoInput2NameId id(const char* text) { return VoInput2NameId(text); }
VoInput2AxisSpecifier spec(const char* axis, const VoInput2DeviceId& device = VoInput2DeviceId(),
                           VoInput2CalibratorSettings::Type type = VoInput2CalibratorSettings::uniDirPos) {
    return VoInput2AxisSpecifier(id(axis), device, type);
}

// Action -> its axis specifiers, as text, to compare two maps.
std::string describe(VoInput2System& input, unsigned handle) {
    VoArray<VoInput2NameId> actions(pool());
    input.getActionIds(handle, actions);
    std::vector<std::string> lines;
    for (const VoInput2NameId& action : actions) {
        VoArray<VoInput2AxisSpecifier> specs(pool());
        input.getAxisSpecs(handle, action, specs, false);
        std::string line = action.c_str();
        for (const auto& s : specs)
            line += std::string(" ") + s.axisId.c_str() + "@" + s.device.getDeviceTypeId().c_str() + "/" +
                    std::to_string(static_cast<int>(s.type));
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

struct Listener {
    void bound(bool isBound, unsigned handle, const VoInput2DeviceId& device) {
        events.push_back(std::string(isBound ? "bound " : "unbound ") + std::to_string(static_cast<int>(handle)) + " " +
                         device.getDeviceTypeId().c_str() + std::to_string(device.getUniqueId()));
    }
    void created(bool isCreated, unsigned handle) {
        events.push_back(std::string(isCreated ? "created " : "destroyed ") + std::to_string(static_cast<int>(handle)));
    }
    void connected(bool isConnected, const VoInput2DeviceId& device) {
        events.push_back(std::string(isConnected ? "connected " : "disconnected ") + device.getDeviceTypeId().c_str());
    }
    std::vector<std::string> events;
};

}  // namespace

// Raw readings replayed through a library, the real device manager and the
// per-frame update; expected values from the calibration rules.
TEST(VoInput2Axis, CalibratesRawReadingsFrameByFrame) {
    using S = VoInput2CalibratorSettings;
    const float nan = std::nanf("");
    const struct Row {
        S::Type type;
        float deadZone, saturation, threshold;
        std::vector<float> raw;
        std::vector<float> value;
        const char* flags;  // per frame: H held, P pressed+held, R released, - none
    } rows[] = {
        {S::uniDirPos, 0.5f, 1.0f, 0.5f, {0.25f, 0.75f, 1.0f, 1.0f, 0.75f}, {0, 0.5f, 1, 1, 0.5f}, "--PHR"},
        {S::biDirLower, 0.5f, 1.0f, 0.5f, {0.0f, 0.125f, 0.25f, 0.5f, 0.9f}, {1, 0.5f, 0, 0, 0}, "PR---"},
        {S::uniDirNeg, 0.0f, 1.0f, 0.5f, {0.0f, 1.0f}, {1, 0}, "PR"},
        {S::biDirUpper, 0.0f, 1.0f, 0.5f, {0.5f, 1.0f, 0.75f}, {0, 1, 0.5f}, "-PR"},
        // A switch: 0 below the dead zone, 1 from it on.
        {S::uniDirPos, 0.3f, 0.3f, 0.5f, {0.29f, 0.3f, 0.9f}, {0, 1, 1}, "-PH"},
        // -1.0 and NaN mean no reading: everything clears, no release.
        {S::uniDirPos, 0.0f, 1.0f, 0.5f, {1.0f, -1.0f, 1.0f, nan, 0.9f}, {1, 0, 1, 0, 0.9f}, "P-P-P"},
        // Threshold 1: never held.
        {S::uniDirPos, 0.0f, 1.0f, 1.0f, {1.0f, 0.5f}, {1, 0.5f}, "--"},
    };
    for (const Row& row : rows) {
        VoInput2System input(pool());
        auto* library = new FakeInputLibrary("lib_scripted");
        ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
        const VoInput2DeviceId device = library->addDevice("pad", 0, {"stick"});
        unsigned handle = 0;
        ASSERT_EQ(input.createActionMap(handle), VO_EOK);
        ASSERT_EQ(input.addAction(handle, id("Steer")), VO_EOK);
        S settings;
        settings.type = row.type, settings.deadZone = row.deadZone, settings.saturation = row.saturation;
        settings.threshold = row.threshold;
        ASSERT_EQ(input.addAxis(handle, id("Steer"), spec("stick"), settings), VO_EOK);
        ASSERT_EQ(input.bindDevice(handle, device), VO_EOK);
        for (std::size_t frame = 0; frame < row.raw.size(); ++frame) {
            library->setValue(device, "stick", row.raw[frame]);
            input.updateActionMaps();
            const std::string where = "type " + std::to_string(row.type) + " frame " + std::to_string(frame);
            EXPECT_NEAR(input.getCurrentValue(handle, id("Steer")), row.value[frame], 1e-6) << where;
            const char flag = row.flags[frame];
            EXPECT_EQ(input.isActionHeld(handle, id("Steer")), flag == 'H' || flag == 'P') << where;
            EXPECT_EQ(input.isActionPressed(handle, id("Steer")), flag == 'P') << where;
            EXPECT_EQ(input.isActionReleased(handle, id("Steer")), flag == 'R') << where;
        }
    }
}

TEST(VoInput2Axis, ValueAboveThresholdAndLargestAxis) {
    VoInput2System input(pool());
    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    const VoInput2DeviceId device = library->addDevice("pad", 0, {"a", "b"});
    unsigned handle = 0;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    input.addAction(handle, id("Accelerate"));
    VoInput2CalibratorSettings settings;
    settings.deadZone = 0.0f;
    input.addAxis(handle, id("Accelerate"), spec("a"), settings);
    input.addAxis(handle, id("Accelerate"), spec("b"), settings);
    input.addAxis(handle, id("Accelerate"), spec("unbound"), settings);
    input.bindDevice(handle, device);
    library->setValue(device, "a", 0.25f);
    library->setValue(device, "b", 0.75f);
    input.updateActionMaps();
    EXPECT_FLOAT_EQ(input.getCurrentValue(handle, id("Accelerate")), 0.75f);
    EXPECT_FLOAT_EQ(input.getCurrentValueAboveThreshold(handle, id("Accelerate")), 0.5f);
    EXPECT_TRUE(input.isAxisHeld(handle, id("Accelerate"), spec("b", device)));
    EXPECT_FALSE(input.isAxisHeld(handle, id("Accelerate"), spec("a", device)));
    // Missing handle or action.
    EXPECT_EQ(input.getCurrentValue(7, id("Accelerate")), 0.0f);
    EXPECT_EQ(input.getCurrentValue(handle, id("Missing")), 0.0f);
    EXPECT_EQ(input.getForcedWheelSetting(7), -1);
    EXPECT_EQ(input.getCurrentValue(VoInput2DeviceId(id("lib_missing"), id("pad"), 0), id("a")), -1.0f);
    EXPECT_EQ(input.getCurrentValue(VoInput2DeviceId(id("lib_scripted"), id("pad"), 9), id("a")), -1.0f);
}

TEST(VoInput2Action, AxisLimitBindingAndCalibration) {
    VoInput2DeviceManager manager(pool());
    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(manager.addLibrary(library), VO_EOK);
    const VoInput2DeviceId pad = library->addDevice("pad", 1, {"a0", "a1"});
    VoInput2Action action(pool(), &manager, id("Jump"));
    VoInput2CalibratorSettings settings;
    for (const char* axis : {"a0", "a1", "a2", "a3", "a4"}) ASSERT_EQ(action.addAxis(spec(axis), settings), VO_EOK);
    EXPECT_EQ(action.addAxis(spec("a5"), settings), VO_ENOMEM);
    EXPECT_EQ(action.getAxes().size(), 5u);
    EXPECT_EQ(action.addAxis(spec("a0"), settings), VO_EALREADY);

    EXPECT_EQ(action.bindAxis(spec("a0"), VoInput2DeviceId()), VO_EINVAL);
    EXPECT_EQ(action.bindAxis(spec("missing"), pad), VO_ENOENT);
    EXPECT_EQ(action.bindAxis(spec("a2"), pad), VO_EINVAL);  // the pad lacks a2
    EXPECT_EQ(action.bindAxis(spec("a0"), pad), VO_EOK);
    EXPECT_EQ(action.bindAxis(spec("a0", pad), pad), VO_EALREADY);
    VoInput2Action orphan(pool(), nullptr, id("Orphan"));
    orphan.addAxis(spec("a0"), settings);
    EXPECT_EQ(orphan.bindAxis(spec("a0"), pad), VO_EFAULT);
    EXPECT_EQ(orphan.bindDevice(pad), VO_EFAULT);

    // Connected only: bound and the library says the device is there.
    VoArray<VoInput2AxisSpecifier> specs(pool());
    action.getAxisSpecs(specs, true);
    ASSERT_EQ(specs.size(), 1u);
    library->removeDevice(pad);
    specs.clear();
    action.getAxisSpecs(specs, true);
    EXPECT_EQ(specs.size(), 0u);

    VoInput2CalibratorSettings other;
    other.type = VoInput2CalibratorSettings::none;
    other.deadZone = 0.9f;
    ASSERT_EQ(action.setCalibrationSettings(spec("a1"), other), VO_EOK);
    EXPECT_FLOAT_EQ(action.getAxes()[1].m_lower, 0.2f);  // a type outside the four keeps the range
    EXPECT_EQ(action.setCalibrationSettings(spec("a1"), other), VO_ENOENT);  // its type is none now
}

TEST(VoInput2DeviceManager, CreatesTheFourLibrariesInOrder) {
    VoInput2System input(pool());
    VoInput2DeviceManager& manager = input.getDeviceManager();
    ASSERT_EQ(manager.createLibrary<VoInput2LibraryKeyboardWin>({}), VO_EOK);
    ASSERT_EQ(manager.createLibrary<VoInput2LibraryTiltTouchWin>({}), VO_EOK);
    ASSERT_EQ(manager.createLibrary<VoInput2LibraryXInput>({}), VO_EOK);
    ASSERT_EQ(manager.createLibrary<VoInput2LibraryDirectInput>({}), VO_EOK);
    EXPECT_EQ(manager.createLibrary<VoInput2LibraryXInput>({}), VO_EALREADY);
    ASSERT_EQ(manager.getLibraryCount(), 4u);
    const char* ids[] = {"lib_keyboard", "lib_tilttouch", "lib_xinput", "lib_direct_input"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_STREQ(manager.getLibraryAt(i)->getLibraryId().c_str(), ids[i]);
    EXPECT_EQ(manager.getLibrary(id("lib_xinput")), manager.getLibraryAt(2));
    EXPECT_STREQ(VoInput2LibraryKeyboardWin::getAxisName(0x26).c_str(), "vk_code_0x26");
    EXPECT_STREQ(VoInput2LibraryKeyboardWin::getAxisName(0xFF).c_str(), "vk_code_0xFF");
    EXPECT_TRUE(VoInput2LibraryKeyboardWin::getAxisName(0x100).isEmpty());
    std::set<std::string> names(std::begin(VoInput2LibraryXInput::s_axisNames), std::end(VoInput2LibraryXInput::s_axisNames));
    EXPECT_EQ(names.size(), 20u);
    names = std::set<std::string>(std::begin(VoInput2LibraryTiltTouchWin::s_axisNames), std::end(VoInput2LibraryTiltTouchWin::s_axisNames));
    EXPECT_EQ(names.size(), 28u);
    EXPECT_EQ(input.getNumConnectedDevices(), 0u);
    EXPECT_EQ(input.updateDevices(0.016), VO_EOK);
    EXPECT_EQ(input.getCurrentValue(VoInput2DeviceId(id("lib_xinput"), id("xinput_pad"), 0), id("xinput_button_a")), -1.0f);

    // A library that cannot start is not kept and its code comes back.
    EXPECT_EQ(manager.addLibrary(new FakeInputLibrary("lib_broken", VO_ENXIO)), VO_ENXIO);
    EXPECT_EQ(manager.getLibrary(id("lib_broken")), nullptr);
    EXPECT_EQ(manager.getLibraryCount(), 4u);
}

TEST(VoInput2DeviceManager, ListsDevicesInLibraryOrder) {
    VoInput2System input(pool());
    auto* keyboard = new FakeInputLibrary("lib_keyboard");
    auto* pads = new FakeInputLibrary("lib_xinput");
    ASSERT_EQ(input.getDeviceManager().addLibrary(keyboard), VO_EOK);
    ASSERT_EQ(input.getDeviceManager().addLibrary(pads), VO_EOK);
    const VoInput2DeviceId pad = pads->addDevice("xinput_pad", 2, {"xinput_button_a"});
    const VoInput2DeviceId board = keyboard->addDevice("keyboard", 0, {"vk_code_0x0D"});
    VoArray<VoInput2DeviceId> devices(pool());
    ASSERT_EQ(input.getAllConnectedDevices(devices), VO_EOK);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], board);
    EXPECT_EQ(devices[1], pad);
    EXPECT_EQ(input.getNumConnectedDevices(), 2u);
    EXPECT_EQ(input.getDeviceId(id("lib_xinput"), 2), pad);
    EXPECT_FALSE(input.getDeviceId(id("lib_xinput"), 5).isValid());
    EXPECT_FALSE(input.getDeviceId(id("lib_direct_input"), 0).isValid());
    VoArray<VoInput2NameId> axes(pool());
    input.getAxisIds(pad, axes);
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_STREQ(axes[0].c_str(), "xinput_button_a");
}

TEST(VoInput2System, LibraryConfigFindsTheLibrary) {
    VoInput2System input(pool());
    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    const struct {
        const char* xml;
        VOerrno result;
    } cases[] = {
        {R"(<LibConfig id="lib_scripted"><Deadzone value="1"/></LibConfig>)", VO_EOK},
        {R"(<LibConfig id="lib_nowhere"/>)", VO_ENOENT},
        {R"(<LibConfig/>)", VO_ENOATTR},
        {R"(<Other id="lib_scripted"/>)", VO_EINVAL},
    };
    for (const auto& c : cases) {
        Xml xml(c.xml);
        EXPECT_EQ(input.libraryConfig(xml.reader), c.result) << c.xml;
    }
    EXPECT_EQ(library->configured(), 1);
}

// Presets written by make_input_data.py; the preset each device should get
// was worked out there.
TEST(VoInput2System, PresetsFromThePackage) {
    VoInput2System input(pool());
    {
        Xml xml(dataFile("presets.xml"));
        EXPECT_EQ(input.createPresets(xml.reader), VO_EALREADY);  // the last element repeats a name
    }
    EXPECT_EQ(input.getPriorityForPreset(id("pad_low")), 1u);  // the first of that name stays
    EXPECT_EQ(input.getPriorityForPreset(id("wheel_pair")), 16u);
    EXPECT_EQ(input.getPriorityForPreset(id("missing")), 0xFFFFFFFFu);
    bool bindAll = false;
    ASSERT_EQ(input.getShouldBindAllDevicesForPreset(id("wheel_pair"), bindAll), VO_EOK);
    EXPECT_TRUE(bindAll);
    EXPECT_EQ(input.getShouldBindAllDevicesForPreset(id("missing"), bindAll), VO_ENOENT);
    VoArray<VoInput2NameId> names(pool());
    EXPECT_EQ(input.getDeviceTypeIdsForPreset(id("wheel_pair"), names), VO_EOK);
    EXPECT_EQ(names.size(), 2u);
    names.clear();
    input.getLocaleIdsForPreset(id("kb_de"), names);
    EXPECT_EQ(names.size(), 2u);

    // Bind-all: offered only for the first device type.
    VoArray<VoInput2NameId> types(pool()), offered(pool());
    types.pushBack(id("xinput_speed_wheel"));
    input.getPresetNames(offered, types);
    EXPECT_EQ(offered.size(), 0u);
    types.pushBack(id("xinput_wheel"));
    input.getPresetNames(offered, types);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_STREQ(offered[0].c_str(), "wheel_pair");

    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    std::istringstream choices(dataFile("preset_choice.txt"));
    std::string type, locale, chosen;
    unsigned unique = 0, rows = 0;
    while (choices >> type >> locale >> chosen) {
        ++rows;
        unsigned byDevice = 0, byPreset = 0;
        ASSERT_EQ(input.createActionMap(byDevice), VO_EOK);
        ASSERT_EQ(input.createActionMap(byPreset), VO_EOK);
        const VoInput2DeviceId device = library->addDevice(
            type.c_str(), unique++, {"xinput_right_trigger", "xinput_left_stick_y", "xinput_button_a",
                                     "xinput_button_b", "vk_code_0x57", "vk_code_0x26"},
            locale == "-" ? nullptr : locale.c_str());
        ASSERT_EQ(input.mergeActionMaps(byDevice, device), VO_EOK);
        if (chosen == "-") {
            EXPECT_EQ(describe(input, byDevice), "") << type;
        } else {
            ASSERT_EQ(input.setActionMapToPreset(byPreset, id(chosen.c_str())), VO_EOK);
            input.bindDevice(byPreset, device);
            EXPECT_EQ(describe(input, byDevice), describe(input, byPreset)) << type << " " << locale;
            EXPECT_NE(describe(input, byDevice), "");
        }
        input.destroyActionMap(byDevice);
        input.destroyActionMap(byPreset);
    }
    EXPECT_EQ(rows, 7u);
    // Connections fed the default map: a restricted keyboard axis only binds
    // to a keyboard.
    EXPECT_EQ(input.getForcedWheelSetting(kDefault), 1);
    EXPECT_EQ(input.buildDefaultActionMap(kDefault), VO_EOK);
    VoArray<VoInput2DeviceId> bound(pool());
    input.getBoundDevices(kDefault, bound);
    // Accelerate collects one axis per device until its fifth: the speed
    // wheel's would be the sixth and is dropped.
    EXPECT_EQ(bound.size(), 5u);
    EXPECT_EQ(input.getForcedWheelSetting(kDefault), 1);
}

TEST(VoInput2System, BadPresetsKeepWhatCameBefore) {
    {
        VoInput2System input(pool());
        Xml xml(dataFile("presets_bad_map.xml"));
        EXPECT_EQ(input.createPresets(xml.reader), VO_ENOATTR);
        EXPECT_EQ(input.getPriorityForPreset(id("pad_low")), 1u);
        EXPECT_EQ(input.getPriorityForPreset(id("no_priority")), 0xFFFFFFFFu);
        EXPECT_EQ(input.getPriorityForPreset(id("kb_de")), 0xFFFFFFFFu);
    }
    VoInput2System input(pool());
    Xml xml(dataFile("presets_bad_inner.xml"));
    EXPECT_EQ(input.createPresets(xml.reader), VO_EOK);
    EXPECT_EQ(input.getPriorityForPreset(id("kb_de")), 0u);
    unsigned handle = 0;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    ASSERT_EQ(input.setActionMapToPreset(handle, id("inner")), VO_EOK);
    EXPECT_EQ(describe(input, handle), "Before xinput_button_a@/0 xinput_button_x@/0\nPush To Speak\n");
    EXPECT_EQ(input.setActionMapToPreset(handle, id("missing")), VO_ENOENT);
    EXPECT_EQ(describe(input, handle), "Before xinput_button_a@/0 xinput_button_x@/0\nPush To Speak\n");

    // Adding named actions from a preset: missing names and empty actions add nothing.
    VoArray<VoInput2NameId> wanted(pool());
    wanted.pushBack(id("Push To Speak"));
    wanted.pushBack(id("Before"));
    wanted.pushBack(id("Nowhere"));
    unsigned other = 0;
    ASSERT_EQ(input.createActionMap(other), VO_EOK);
    ASSERT_EQ(input.addActionsFromPreset(other, id("inner"), wanted), VO_EOK);
    EXPECT_EQ(describe(input, other), "Before xinput_button_a@/0 xinput_button_x@/0\n");
    EXPECT_EQ(input.addActionsFromPreset(other, id("missing"), wanted), VO_ENOENT);
}

TEST(VoInput2System, LimitsOnDeviceTypesAndLocales) {
    std::string xml = R"(<ActionMap name="m" priority="0")";
    for (int i = 0; i < 6; ++i) xml += " device_type" + std::to_string(i) + "=\"t" + std::to_string(i) + "\"";
    for (int i = 0; i < 11; ++i) xml += " locale" + std::to_string(i) + "=\"l" + std::to_string(i) + "\"";
    xml += "/>";
    VoInput2System input(pool());
    Xml reader(xml);
    ASSERT_EQ(input.createPresets(reader.reader), VO_EOK);
    VoArray<VoInput2NameId> out(pool());
    ASSERT_EQ(input.getDeviceTypeIdsForPreset(id("m"), out), VO_EOK);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_STREQ(out[4].c_str(), "t4");
    out.clear();
    input.getLocaleIdsForPreset(id("m"), out);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_STREQ(out[9].c_str(), "l9");
}

TEST(VoInput2System, HandlesAndListeners) {
    VoInput2System input(pool());
    Listener listener;
    EXPECT_TRUE(input.addActionMapCreationDelegate({&listener, &Listener::created}));
    EXPECT_FALSE(input.addActionMapCreationDelegate({&listener, &Listener::created}));
    EXPECT_TRUE(input.addDeviceBoundDelegate({&listener, &Listener::bound}));
    EXPECT_TRUE(input.addDeviceConnectionDelegate({&listener, &Listener::connected}));
    EXPECT_TRUE(input.actionMapExists(kDefault));
    VoArray<VoInput2NameId> ids(pool());
    EXPECT_EQ(input.getActionIds(0, ids), VO_ENOENT);
    unsigned h[4];
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_EQ(input.createActionMap(h[i]), VO_EOK);
        EXPECT_EQ(h[i], i);
    }
    ASSERT_EQ(input.destroyActionMap(1), VO_EOK);
    ASSERT_EQ(input.createActionMap(h[3]), VO_EOK);
    EXPECT_EQ(h[3], 1u);
    EXPECT_EQ(input.destroyActionMap(kDefault), VO_EINVAL);
    EXPECT_EQ(input.destroyActionMap(9), VO_ENOENT);
    VoArray<unsigned> handles(pool());
    input.getActionMapHandles(handles);
    ASSERT_EQ(handles.size(), 4u);
    EXPECT_EQ(handles[3], kDefault);

    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    const VoInput2DeviceId pad0 = library->addDevice("pad", 0, {"a"});
    const VoInput2DeviceId pad1 = library->addDevice("pad", 1, {"b"});
    for (unsigned handle : {0u, 2u}) {
        input.addAction(handle, id("Jump"));
        input.addAxis(handle, id("Jump"), spec("a"), VoInput2CalibratorSettings());
        input.addAxis(handle, id("Jump"), spec("b"), VoInput2CalibratorSettings());
    }
    EXPECT_EQ(input.bindDevice(0, pad0), VO_EOK);
    EXPECT_EQ(input.bindDevice(0, pad1), VO_EOK);
    EXPECT_EQ(input.bindDevice(2, pad0), VO_EOK);
    listener.events.clear();
    ASSERT_EQ(input.destroyActionMap(0), VO_EOK);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"unbound 0 pad0", "unbound 0 pad1", "destroyed 0"}));

    listener.events.clear();
    library->removeDevice(pad0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"disconnected pad", "unbound 2 pad0"}));
    bool has = true;
    ASSERT_EQ(input.hasBoundDevice(2, pad0, has), VO_EOK);
    EXPECT_FALSE(has);
    EXPECT_EQ(input.bindDevice(2, kNoDevice), VO_ENODEV);
    EXPECT_EQ(input.bindDevice(2, pad1), VO_EOK);
    ASSERT_EQ(input.unbindAllAxes(2), VO_EOK);
    VoArray<VoInput2DeviceId> bound(pool());
    ASSERT_EQ(input.getBoundDevices(2, bound), VO_EOK);
    EXPECT_EQ(bound.size(), 0u);
}

TEST(VoInput2System, RedirectsAndBackups) {
    VoInput2System input(pool());
    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    const VoInput2DeviceId pad = library->addDevice("pad", 0, {"a", "b"});
    unsigned handle = 0;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    for (const char* action : {"Menu Select", "Menu Back"}) input.addAction(handle, id(action));
    input.addAxis(handle, id("Menu Select"), spec("a"), VoInput2CalibratorSettings());
    input.addAxis(handle, id("Menu Back"), spec("b"), VoInput2CalibratorSettings());
    input.bindDevice(handle, pad);
    ASSERT_EQ(input.redirectAction(handle, id("Menu Select"), id("Menu Back")), VO_EOK);
    EXPECT_EQ(input.redirectAction(handle, id("Menu Select"), id("Menu Back")), VO_EALREADY);
    library->setValue(pad, "b", 1.0f);
    library->setValue(pad, "a", 0.0f);
    input.updateActionMaps();
    EXPECT_TRUE(input.isActionPressed(handle, id("Menu Select")));
    VoArray<VoInput2AxisSpecifier> specs(pool());
    input.getAxisSpecs(handle, id("Menu Select"), specs, false);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_STREQ(specs[0].axisId.c_str(), "a");
    VoInput2NameId asked = id("Menu Select");
    ASSERT_EQ(input.getActionRedirect(handle, asked), VO_EOK);
    EXPECT_STREQ(asked.c_str(), "Menu Back");

    bool equal = false;
    EXPECT_EQ(input.actionMapEqualsBackup(handle, equal), VO_ENOENT);
    ASSERT_EQ(input.createActionMapBackup(handle), VO_EOK);
    ASSERT_EQ(input.redirectAction(handle, id("Menu Select"), VoInput2NameId()), VO_EOK);
    EXPECT_EQ(input.createActionMapBackup(handle), VO_EALREADY);  // the first stays
    ASSERT_EQ(input.actionMapEqualsBackup(handle, equal), VO_EOK);
    EXPECT_FALSE(equal);
    ASSERT_EQ(input.restoreActionMapFromBackup(handle), VO_EOK);
    ASSERT_EQ(input.actionMapEqualsBackup(handle, equal), VO_EOK);
    EXPECT_TRUE(equal);
    // A dead-zone change is not a difference.
    VoInput2CalibratorSettings softer;
    softer.deadZone = 0.05f;
    ASSERT_EQ(input.setCalibrationSettings(handle, id("Menu Back"), spec("b", pad), softer), VO_EOK);
    ASSERT_EQ(input.actionMapEqualsBackup(handle, equal), VO_EOK);
    EXPECT_TRUE(equal);
    VoInput2DeviceId device;
    EXPECT_EQ(input.getBoundDevice(handle, id("Menu Back"), spec("b", pad), device), VO_EOK);
    EXPECT_EQ(device, pad);
    EXPECT_EQ(input.getBoundDevice(handle, id("Menu Back"), spec("zz", pad), device), VO_ENOENT);
    ASSERT_EQ(input.destroyActionMapBackup(handle), VO_EOK);
    EXPECT_FALSE(input.haveActionMapBackup(handle));
    EXPECT_EQ(input.restoreActionMapFromBackup(handle), VO_ENOENT);
}

// Three threads query while the update runs; others register listeners
// while devices come and go.
TEST(VoInput2System, QueriesDuringUpdatesAndListenersDuringReports) {
    VoInput2System input(pool());
    auto* library = new FakeInputLibrary("lib_scripted");
    ASSERT_EQ(input.getDeviceManager().addLibrary(library), VO_EOK);
    const VoInput2DeviceId pad = library->addDevice("pad", 0, {"a"});
    unsigned handle = 0;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    input.addAction(handle, id("Jump"));
    input.addAxis(handle, id("Jump"), spec("a"), VoInput2CalibratorSettings());
    input.bindDevice(handle, pad);
    std::atomic<bool> done{false};
    std::atomic<int> answers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!done) {
                const float value = input.getCurrentValue(handle, id("Jump"));
                if (value == 0.0f || value == 1.0f) ++answers;
                input.isActionPressed(handle, id("Jump"));
            }
        });
    std::vector<Listener> listeners(50);
    std::thread registrar([&] {
        for (Listener& listener : listeners) input.addDeviceConnectionDelegate({&listener, &Listener::connected});
    });
    // At least 300 frames, and on until the query threads have answered (on a
    // loaded machine the frames can end before they first run).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0; frame < 300 || (answers.load() == 0 && std::chrono::steady_clock::now() < limit); ++frame) {
        library->setValue(pad, "a", frame % 2 ? 1.0f : 0.0f);
        input.updateActionMaps();
        if (frame % 50 == 0) library->removeDevice(library->addDevice("extra", 5, {"a"}));
    }
    registrar.join();
    done = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_GT(answers.load(), 0);
}

// Queries remember the map and the action they found last: a map destroyed
// and made again under the same handle, or an action dropped by restoring a
// backup, must not be answered from what was remembered.
TEST(VoInput2SystemLookups, RecreatedMapsAndRestoredBackupsAnswerForThemselves) {
    VoInput2System input(pool());
    const VoInput2NameId a = id("Lookup A"), b = id("Lookup B");
    unsigned handle = 99;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    ASSERT_EQ(input.addAction(handle, a), VO_EOK);
    EXPECT_EQ(input.addAxis(handle, a, spec("axis_a"), VoInput2CalibratorSettings()), VO_EOK);
    ASSERT_EQ(input.destroyActionMap(handle), VO_EOK);
    unsigned again = 99;
    ASSERT_EQ(input.createActionMap(again), VO_EOK);
    ASSERT_EQ(again, handle);
    EXPECT_EQ(input.addAxis(again, a, spec("axis_a"), VoInput2CalibratorSettings()), VO_ENOENT);
    EXPECT_FALSE(input.isActionHeld(again, a));

    ASSERT_EQ(input.createActionMapBackup(again), VO_EOK);
    ASSERT_EQ(input.addAction(again, b), VO_EOK);
    EXPECT_EQ(input.addAxis(again, b, spec("axis_b"), VoInput2CalibratorSettings()), VO_EOK);
    ASSERT_EQ(input.restoreActionMapFromBackup(again), VO_EOK);
    EXPECT_EQ(input.addAxis(again, b, spec("axis_b"), VoInput2CalibratorSettings()), VO_ENOENT);
    EXPECT_FALSE(input.isActionPressed(again, b));
}

// Held, pressed and released come from the last update until the axes
// change; then the axes themselves answer.
TEST(VoInput2SystemLookups, ButtonStatesFollowAxisChanges) {
    VoInput2System input(pool());
    auto* library = new FakeInputLibrary("lib_fake");
    input.getDeviceManager().addLibrary(library);
    const VoInput2DeviceId pad = library->addDevice("pad", 1, {"button"});
    const VoInput2NameId fire = id("Fire");
    unsigned handle = 0;
    ASSERT_EQ(input.createActionMap(handle), VO_EOK);
    input.addAction(handle, fire);
    input.addAxis(handle, fire, spec("button"), VoInput2CalibratorSettings());
    ASSERT_EQ(input.bindDevice(handle, pad), VO_EOK);
    library->setValue(pad, "button", 1.0f);
    input.updateActionMaps();
    EXPECT_TRUE(input.isActionPressed(handle, fire));
    EXPECT_TRUE(input.isActionHeld(handle, fire));
    input.updateActionMaps();
    EXPECT_FALSE(input.isActionPressed(handle, fire));
    EXPECT_TRUE(input.isActionHeld(handle, fire));
    ASSERT_EQ(input.removeAllAxes(handle, fire), VO_EOK);
    EXPECT_FALSE(input.isActionHeld(handle, fire));
    library->setValue(pad, "button", 0.0f);
    input.addAxis(handle, fire, spec("button"), VoInput2CalibratorSettings());
    input.bindDevice(handle, pad);
    input.updateActionMaps();
    EXPECT_FALSE(input.isActionHeld(handle, fire));
    EXPECT_FALSE(input.isActionReleased(handle, fire));
}

// A listener's owner removes it and then ends (the force-feedback task does
// so); removal must not return while another thread is still inside a call
// to that listener, and the listener must not be called after it returned.
TEST(VoInput2SystemListeners, RemovalWaitsForACallInProgress) {
    VoInput2System input(pool());
    struct Blocking {
        void connected(bool, const VoInput2DeviceId&) {
            ++calls;
            entered = true;
            while (!release) std::this_thread::yield();
            leaving = true;
        }
        std::atomic<int> calls{0};
        std::atomic<bool> entered{false}, release{false}, leaving{false};
    } listener;
    const VoInput2System::DeviceConnectionDelegate delegate(&listener, &Blocking::connected);
    ASSERT_TRUE(input.addDeviceConnectionDelegate(delegate));

    std::thread reporter([&] { input.deviceConnection(false, kNoDevice); });
    while (!listener.entered) std::this_thread::yield();
    std::atomic<bool> removed{false};
    std::atomic<bool> leftBeforeRemoved{false};
    std::thread remover([&] {
        EXPECT_TRUE(input.removeDeviceConnectionDelegate(delegate));
        leftBeforeRemoved = listener.leaving.load();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(removed.load());
    listener.release = true;
    remover.join();
    reporter.join();
    EXPECT_TRUE(leftBeforeRemoved.load());

    input.deviceConnection(true, kNoDevice);
    EXPECT_EQ(listener.calls.load(), 1);
    EXPECT_FALSE(input.removeDeviceConnectionDelegate(delegate));
}

// A listener that removes itself from within its own call must not wait for
// itself; the others in the same report are still called.
TEST(VoInput2SystemListeners, ListenerMayRemoveItselfDuringItsCall) {
    VoInput2System input(pool());
    struct SelfRemoving {
        void connected(bool, const VoInput2DeviceId&) {
            ++calls;
            removed = system->removeDeviceConnectionDelegate({this, &SelfRemoving::connected});
        }
        VoInput2System* system = nullptr;
        int calls = 0;
        bool removed = false;
    } self;
    self.system = &input;
    Listener other;
    ASSERT_TRUE(input.addDeviceConnectionDelegate({&self, &SelfRemoving::connected}));
    ASSERT_TRUE(input.addDeviceConnectionDelegate({&other, &Listener::connected}));
    auto done = std::async(std::launch::async, [&] { input.deviceConnection(false, kNoDevice); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "self-removal hung";
    input.deviceConnection(false, kNoDevice);
    EXPECT_EQ(self.calls, 1);
    EXPECT_TRUE(self.removed);
    EXPECT_EQ(other.events.size(), 2u);
}
