#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Input2.h"
#include "InputActions.h"
#include "InputTestSupport.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace voRacing;
using tztest::FakeInputLibrary;
using tztest::inputDataFile;
using tztest::inputPool;
using tztest::ReaderPackage;
using vorn::VoInput2DeviceId;
using vorn::VoInput2NameId;

namespace {

const std::string kModel = std::string(TZ_SOURCE_DIR) + "/tests/external/voracing/source/input_save.py";

std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    *status = pclose(pipe);
    return out;
}

std::string tempPath(const char* name) {
    return testing::TempDir() + "input_save_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + name;
}

// The Python model's reading of saved bytes, one line per item.
std::vector<std::string> modelLines(const std::vector<unsigned char>& bytes) {
    const std::string path = tempPath("decode.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int status = -1;
    std::istringstream out(run("python3 '" + kModel + "' decode '" + path + "'", &status));
    std::remove(path.c_str());
    EXPECT_EQ(status, 0) << "the model could not read the save";
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

// Bytes the Python model writes for a description (see input_save.py).
std::vector<unsigned char> modelBytes(const std::string& description) {
    const std::string in = tempPath("description.json"), out = tempPath("encode.bin");
    std::ofstream(in) << description;
    int status = -1;
    run("python3 '" + kModel + "' encode '" + in + "' '" + out + "'", &status);
    EXPECT_EQ(status, 0) << description;
    std::ifstream file(out, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(in.c_str());
    std::remove(out.c_str());
    return bytes;
}

std::string describeDevice(const VoInput2DeviceId& device) {
    return std::string(device.getLibraryId().c_str()) + " " + device.getDeviceTypeId().c_str() + " " +
           std::to_string(device.getUniqueId());
}

class Input2SaveTest : public ::testing::Test {
protected:
    Input2SaveTest() : input(inputPool(), false) {
        auto& devices = input.getSystem().getDeviceManager();
        devices.addLibrary(keyboards);
        devices.addLibrary(pads);
        ReaderPackage presets(inputDataFile("presets.xml"), "presets");
        EXPECT_EQ(input.process(presets.package), vorn::VO_EOK);
        keyboard = keyboards->addDevice("keyboard", 0,
                                        {"vk_code_0x1B", "vk_code_0x13", "vk_code_0x0D", "vk_code_0x08", "vk_code_0x26",
                                         "vk_code_0x42"});
        pad = pads->addDevice("xinput_pad", 0,
                              {"xinput_right_trigger", "xinput_button_start", "xinput_button_a", "xinput_left_stick_x"});
    }

    // The player whose mapping is saved, filled from the pad's preset.
    unsigned makePrimaryPadPlayer() {
        unsigned handle = 99;
        EXPECT_EQ(input.addPlayerActionMap(handle, true), vorn::VO_EOK);
        input.m_pressStartDevice = pad;
        EXPECT_EQ(input.setPlayerActionMapToDefaultForDevice(handle, pad), vorn::VO_EOK);
        return handle;
    }

    // The pad works the menus too, as a loaded mapping must let it.
    void padWorksTheMenus(unsigned handle) {
        for (const VoInput2NameId& action : InputActions::s_requiredPressStartActions) {
            input.getSystem().addAction(handle, action);
            EXPECT_EQ(input.addAxis(handle, action,
                                    vorn::VoInput2AxisSpecifier(VoInput2NameId("xinput_button_a"), pad,
                                                                vorn::VoInput2CalibratorSettings::uniDirPos),
                                    vorn::VoInput2CalibratorSettings()),
                      vorn::VO_EOK);
        }
    }

    std::vector<unsigned char> save() {
        std::vector<unsigned char> bytes(1 << 16);
        vorn::VoSerialiseBuffer buffer(bytes.data(), bytes.size());
        EXPECT_EQ(input.serialiseInternal(buffer), vorn::VO_EOK);
        bytes.resize(buffer.getPosition());
        return bytes;
    }

    vorn::VOerrno load(std::vector<unsigned char> bytes) {
        vorn::VoSerialiseBuffer buffer(bytes.data(), bytes.size(), bytes.size());
        return input.deserialiseInternal(buffer);
    }

    // Every axis of the map: action, axis, device, type and calibration.
    std::vector<std::string> mapping(unsigned handle) {
        vorn::VoInput2System& system = input.getSystem();
        vorn::VoArray<VoInput2NameId> actions(inputPool());
        system.getActionIds(handle, actions);
        std::vector<std::string> out;
        for (const VoInput2NameId& action : actions) {
            vorn::VoArray<vorn::VoInput2AxisSpecifier> specs(inputPool());
            system.getAxisSpecs(handle, action, specs, false);
            for (const auto& spec : specs) {
                vorn::VoInput2CalibratorSettings c;
                system.getCalibrationSettings(handle, action, spec, c);
                char values[64];
                std::snprintf(values, sizeof values, "%d %.6g %.6g %.6g", c.type, c.deadZone, c.saturation, c.threshold);
                out.push_back(std::string(action.c_str()) + " | " + spec.axisId.c_str() + " | " +
                              describeDevice(spec.device) + " | " + values);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A save whose menu actions sit on one device of the given type, with
    // extra actions before them.
    static std::string menusOn(int version, const char* library, const char* type, unsigned unique, const char* axis,
                               const std::string& extraActions = "") {
        std::string actions = extraActions;
        for (const VoInput2NameId& action : InputActions::s_requiredPressStartActions)
            actions += std::string(actions.empty() ? "" : ",") + "[\"" + action.c_str() + "\", [[\"" + axis +
                       "\", 0, 0.2, 1, 0.5, 0]]]";
        return "{\"version\": " + std::to_string(version) + ", \"settings\": [[3, 900, 1]], \"devices\": [[\"" +
               library + "\", \"" + type + "\", " + std::to_string(unique) + "]], \"actions\": [" + actions + "]}";
    }

    Input2 input;
    FakeInputLibrary* keyboards = new FakeInputLibrary("lib_keyboard");
    FakeInputLibrary* pads = new FakeInputLibrary("lib_xinput");
    VoInput2DeviceId keyboard, pad;
};

}  // namespace

TEST_F(Input2SaveTest, ThePythonModelReadsTheSaveAndTheMappingComesBackWhole) {
    const unsigned handle = makePrimaryPadPlayer();
    padWorksTheMenus(handle);
    unsigned second = 0;
    input.addPlayerActionMap(second, false);
    vorn::VoInput2CalibratorSettings calibration;
    calibration.deadZone = 0.05f;
    calibration.saturation = 0.95f;
    calibration.threshold = 0.3f;
    ASSERT_EQ(input.setCalibratorSettings(handle, InputActions::s_accelerate, calibration), vorn::VO_EOK);
    const std::vector<std::string> before = mapping(handle);
    ASSERT_FALSE(before.empty());

    const std::vector<unsigned char> bytes = save();
    EXPECT_EQ(input.calcFileSize(true), bytes.size());
    const std::vector<std::string> lines = modelLines(bytes);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "version 4");
    EXPECT_EQ(lines[1], "setting 0 -1 0");
    EXPECT_EQ(lines[2], "setting 1 -1 0");
    // Both devices of the map; the accelerator's axis with its calibration.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "device lib_xinput xinput_pad 0") +
                  std::count(lines.begin(), lines.end(), "device lib_keyboard keyboard 0"),
              2);
    const int padIndex = lines[3] == "device lib_xinput xinput_pad 0" ? 0 : 1;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "axis xinput_right_trigger 0 0.05 0.95 0.3 " + std::to_string(padIndex)),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "action 'Push To Speak' 0"), lines.end());

    // Another mapping, then the save back: the same axes, calibration and devices.
    ASSERT_EQ(input.setPlayerActionMapToDefaultForDevice(handle, keyboard), vorn::VO_EOK);
    ASSERT_NE(mapping(handle), before);
    EXPECT_EQ(load(bytes), vorn::VO_EOK);
    EXPECT_EQ(mapping(handle), before);
    EXPECT_FALSE(input.getSystem().haveActionMapBackup(handle));
}

TEST(Input2Save, AnEmptyMapIsTheSettingsAndTwoZeroCounts) {
    // No player and no device: the primary handle is the empty default map.
    Input2 input(inputPool(), false);
    const std::vector<unsigned char> expected = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned char> bytes(64);
    vorn::VoSerialiseBuffer buffer(bytes.data(), bytes.size());
    EXPECT_EQ(input.serialiseInternal(buffer), vorn::VO_EOK);
    bytes.resize(buffer.getPosition());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(modelLines(bytes), std::vector<std::string>{"version 4"});
    EXPECT_EQ(input.calcFileSize(false), expected.size());
}

TEST_F(Input2SaveTest, SavesOfOtherPadsOfTheSameTypeLoadOntoTheConnectedOne) {
    const unsigned handle = makePrimaryPadPlayer();
    // A pad that was number 5, names padded to the reader's limit, empty
    // names that carry nothing, in both string forms.
    const std::string longName(200, 'x');
    const std::string extra = "[\"\", []], [\"" + longName + "\", [[\"\"], [\"xinput_button_a\", 1, 0.1, 0.9, 0.4, 0]]]";
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        input.setPlayerActionMapToDefaultForDevice(handle, keyboard);
        EXPECT_EQ(load(modelBytes(menusOn(version, "lib_xinput", "xinput_pad", 5, "xinput_button_start", extra))),
                  vorn::VO_EOK);
        const std::vector<std::string> loaded = mapping(handle);
        EXPECT_NE(std::find(loaded.begin(), loaded.end(),
                            "Menu Select | xinput_button_start | lib_xinput xinput_pad 0 | 0 0.2 1 0.5"),
                  loaded.end());
        EXPECT_NE(std::find(loaded.begin(), loaded.end(),
                            std::string(127, 'x') + " | xinput_button_a | lib_xinput xinput_pad 0 | 1 0.1 0.9 0.4"),
                  loaded.end());
        EXPECT_EQ(loaded.size(), 11u);
        std::int32_t angle = 0;
        bool multiturn = false;
        EXPECT_EQ(input.getSettings().getSteeringAngle(3, angle), vorn::VO_EOK);
        EXPECT_EQ(input.getSettings().getMultiturnEnabled(3, multiturn), vorn::VO_EOK);
        EXPECT_EQ(angle, 900);
        EXPECT_TRUE(multiturn);
    }
    // Reset clears the settings but not the mapping.
    const std::vector<std::string> loaded = mapping(handle);
    EXPECT_EQ(input.reset(), vorn::VO_EOK);
    std::int32_t angle = 0;
    input.getSettings().getSteeringAngle(3, angle);
    EXPECT_EQ(angle, -1);
    EXPECT_EQ(mapping(handle), loaded);
}

TEST_F(Input2SaveTest, MappingsTheConnectedDevicesCannotCarryAreDroppedQuietly) {
    const unsigned handle = makePrimaryPadPlayer();
    const std::vector<std::string> before = mapping(handle);
    const struct {
        const char* what;
        std::string description;
    } cases[] = {
        // Menus on the keyboard while the title-screen device is the pad.
        {"menus on another device", menusOn(4, "lib_keyboard", "keyboard", 0, "vk_code_0x0D")},
        {"no connected device of the type", menusOn(4, "lib_xinput", "xinput_wheel", 0, "xinput_button_start")},
        {"device index past the list",
         menusOn(4, "lib_xinput", "xinput_pad", 0, "xinput_button_start",
                 "[\"Boost\", [[\"xinput_button_a\", 0, 0.2, 1, 0.5, 1]]]")},
        // Five axes is the most an action takes.
        {"failing axis",
         menusOn(4, "lib_xinput", "xinput_pad", 0, "xinput_button_start",
                 "[\"Boost\", [[\"a1\", 0, 0.2, 1, 0.5, 0], [\"a2\", 0, 0.2, 1, 0.5, 0], [\"a3\", 0, 0.2, 1, 0.5, 0],"
                 " [\"a4\", 0, 0.2, 1, 0.5, 0], [\"a5\", 0, 0.2, 1, 0.5, 0], [\"a6\", 0, 0.2, 1, 0.5, 0]]]")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(modelBytes(c.description)), vorn::VO_EOK) << c.what;
        EXPECT_EQ(mapping(handle), before) << c.what;
        EXPECT_FALSE(input.getSystem().haveActionMapBackup(handle)) << c.what;
    }
}

TEST_F(Input2SaveTest, ReadErrorsAreReturnedAndRestoreTheMapping) {
    const unsigned handle = makePrimaryPadPlayer();
    const std::vector<std::string> before = mapping(handle);
    const std::vector<unsigned char> whole = save();
    // Cut inside the settings, devices and actions.
    for (std::size_t length : {std::size_t(3), std::size_t(14), std::size_t(30), whole.size() / 2, whole.size() - 1}) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
        EXPECT_EQ(load(cut), vorn::VO_ENOBUFS) << length;
        EXPECT_EQ(mapping(handle), before) << length;
    }
    std::vector<unsigned char> newer = whole;
    newer[0] = 5;
    EXPECT_EQ(load(newer), vorn::VO_E2BIG);

    // An options screen's backup is neither used nor destroyed by a load.
    ASSERT_EQ(input.getSystem().createActionMapBackup(handle), vorn::VO_EOK);
    EXPECT_EQ(load(whole), vorn::VO_EALREADY);
    EXPECT_TRUE(input.getSystem().haveActionMapBackup(handle));
    input.getSystem().destroyActionMapBackup(handle);
}

TEST_F(Input2SaveTest, AnAxisWithoutADeviceEndsTheSave) {
    const unsigned handle = makePrimaryPadPlayer();
    ASSERT_EQ(input.addAxis(handle, InputActions::s_boost,
                            vorn::VoInput2AxisSpecifier(VoInput2NameId("xinput_button_x"), VoInput2DeviceId(),
                                                        vorn::VoInput2CalibratorSettings::uniDirPos),
                            vorn::VoInput2CalibratorSettings()),
              vorn::VO_EOK);
    std::vector<unsigned char> bytes(1 << 16);
    vorn::VoSerialiseBuffer buffer(bytes.data(), bytes.size());
    EXPECT_EQ(input.serialiseInternal(buffer), vorn::VO_ENODEV);
    // A buffer too small for the save.
    vorn::VoSerialiseBuffer small(bytes.data(), 20);
    EXPECT_EQ(input.serialiseInternal(small), vorn::VO_ENOBUFS);
}

TEST_F(Input2SaveTest, SavesAndLoadsHoldTheMapWhileAnotherThreadUpdatesDevices) {
    const unsigned handle = makePrimaryPadPlayer();
    padWorksTheMenus(handle);
    const std::vector<std::string> mapped = mapping(handle);
    std::atomic<bool> done{false};
    std::thread devices([&] {
        // Devices polled, maps updated, a wheel coming and going.
        for (int round = 0; !done.load(); ++round) {
            input.getSystem().updateDevices(0.01);
            input.getSystem().updateActionMaps();
            const VoInput2DeviceId wheel = pads->addDevice("xinput_wheel", 7, {"xinput_left_stick_x"});
            input.getSystem().updateActionMaps();
            pads->removeDevice(wheel);
        }
    });
    for (int round = 0; round < 100; ++round) {
        const std::vector<unsigned char> bytes = save();
        ASSERT_EQ(load(bytes), vorn::VO_EOK);
    }
    done = true;
    devices.join();
    EXPECT_EQ(mapping(handle), mapped);
}
