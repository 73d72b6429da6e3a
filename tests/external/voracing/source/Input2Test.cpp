#include "Input2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "InputActions.h"
#include "InputTestSupport.h"
#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace voRacing;
using tztest::FakeInputLibrary;
using tztest::inputDataFile;
using tztest::inputPool;
using tztest::ReaderPackage;
using vorn::VoInput2DeviceId;
using vorn::VoInput2NameId;

namespace {

VoInput2NameId id(const char* text) { return VoInput2NameId(text); }

std::vector<std::string> axesOf(Input2& input, unsigned handle, const VoInput2NameId& action) {
    vorn::VoArray<vorn::VoInput2AxisSpecifier> specs(inputPool());
    input.getAxes(handle, action, specs, false);
    std::vector<std::string> out;
    for (const auto& spec : specs)
        out.push_back(std::string(spec.axisId.c_str()) + "@" + spec.device.getDeviceTypeId().c_str());
    return out;
}

class Input2Test : public ::testing::Test {
protected:
    Input2Test() : input(inputPool(), false) {
        auto& devices = input.getSystem().getDeviceManager();
        keyboardLibrary = new FakeInputLibrary("lib_keyboard");
        padLibrary = new FakeInputLibrary("lib_xinput");
        fakeLibrary = new FakeInputLibrary("lib_fake");
        devices.addLibrary(keyboardLibrary);
        devices.addLibrary(padLibrary);
        devices.addLibrary(fakeLibrary);
        ReaderPackage presets(inputDataFile("presets.xml"), "presets");
        EXPECT_EQ(input.process(presets.package), vorn::VO_EOK);
        keyboard = keyboardLibrary->addDevice(
            "keyboard", 0, {"vk_code_0x1B", "vk_code_0x13", "vk_code_0x0D", "vk_code_0x08", "vk_code_0x26", "vk_code_0x42"});
        pad = padLibrary->addDevice("xinput_pad", 0,
                                    {"xinput_right_trigger", "xinput_button_start", "xinput_button_a",
                                     "xinput_left_stick_x"});
    }

    Input2 input;
    FakeInputLibrary* keyboardLibrary;
    FakeInputLibrary* padLibrary;
    FakeInputLibrary* fakeLibrary;
    VoInput2DeviceId keyboard, pad;
};

}  // namespace

TEST(InputActions, NamesAndLists) {
    const struct {
        const VoInput2NameId& name;
        const char* text;
    } names[] = {{InputActions::s_menuButton3, "Menu Button3"},
                 {InputActions::s_radioTeamMatePush, "Radio TeamMate Push"},
                 {InputActions::s_3dSeparationInc, "SeparationInc"},
                 {InputActions::s_3dViewPlaneDec, "ViewPlaneDec"},
                 {InputActions::s_feTweakViewLeft, "Fe View Tweak Left"},
                 {InputActions::s_replayYoutube, "Replay Youtube"}};
    for (const auto& n : names) EXPECT_EQ(n.name, id(n.text)) << n.text;

    for (const VoInput2NameId& action : InputActions::s_allActions) {
        EXPECT_NE(action, InputActions::s_menuLeftShoulder);
        EXPECT_NE(action, InputActions::s_menuRightShoulder);
        EXPECT_FALSE(action.isEmpty());
    }
    EXPECT_EQ(InputActions::s_allActions[69], InputActions::s_pushToSpeak);
    EXPECT_EQ(InputActions::s_gameActions[26], InputActions::s_pushToSpeak);
    EXPECT_EQ(InputActions::s_requiredKbActions[38], InputActions::s_pushToSpeak);

    const struct {
        int transmission;
        unsigned count;
        const VoInput2NameId* last;
    } lists[] = {{0, 7, &InputActions::s_pause}, {1, 9, &InputActions::s_pause}, {2, 12, &InputActions::s_pause},
                 {3, 13, &InputActions::s_pause}, {4, 10, &InputActions::s_pause}, {5, 0, nullptr}};
    for (const auto& l : lists) {
        unsigned count = 99;
        const VoInput2NameId* list = InputActions::getEssentialControls(l.transmission, count);
        EXPECT_EQ(count, l.count);
        if (l.last) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list[count - 1], *l.last);
        } else {
            EXPECT_EQ(list, nullptr);
        }
    }
    unsigned count = 0;
    const VoInput2NameId* individual = InputActions::getEssentialControls(2, count);
    for (unsigned i = 0; i < count; ++i) EXPECT_NE(individual[i], InputActions::s_gear5);
}

TEST_F(Input2Test, ProcessRoutesDataPackages) {
    vorn::VoArray<VoInput2NameId> names(inputPool()), types(inputPool());
    types.pushBack(id("keyboard"));
    input.getSystem().getPresetNames(names, types);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], id("keyboard_default"));

    const std::string libConfig = "<LibConfig id=\"lib_none\"/>";
    const struct {
        const char* kind;
        vorn::VOerrno expected;
    } cases[] = {{"lib_config", vorn::VO_ENOENT}, {"strings", vorn::VO_EINVAL}, {"", vorn::VO_EFAULT}};
    for (const auto& c : cases) {
        ReaderPackage package(libConfig, c.kind);
        EXPECT_EQ(input.process(package.package), c.expected) << c.kind;
    }
    vorn::VoDataSetDataPackageError error(nullptr, nullptr, nullptr, vorn::VO_EIO);
    EXPECT_EQ(input.process(error), vorn::VO_EIO);
    vorn::VoDataSetDataPackageCall call(nullptr, nullptr, nullptr);
    EXPECT_EQ(input.process(call), vorn::VO_EINVAL);
    // A finished data set builds the default map from the connected devices.
    vorn::VoDataSetDataPackageDataSet done(nullptr, nullptr, nullptr);
    EXPECT_EQ(input.process(done), vorn::VO_EOK);
    EXPECT_TRUE(input.isDeviceBoundToActionMap(keyboard, vorn::VoInput2System::s_defaultActionMapHandle));
}

TEST_F(Input2Test, PrimaryPadPlayerKeepsKeyboardMenusAndOnlyThePrimaryPausesWithEscape) {
    unsigned first = 99, second = 99;
    ASSERT_EQ(input.addPlayerActionMap(first, true), vorn::VO_EOK);
    ASSERT_EQ(input.addPlayerActionMap(second, false), vorn::VO_EOK);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(input.m_primaryActionMapHandle, first);

    EXPECT_EQ(input.setPlayerActionMapToDefaultForDevice(first, pad), vorn::VO_EOK);
    EXPECT_TRUE(input.isDeviceBoundToActionMap(pad, first));
    // The required keyboard actions come from "keyboard_default"; driving
    // actions do not.
    EXPECT_TRUE(input.isDeviceBoundToActionMap(keyboard, first));
    EXPECT_EQ(axesOf(input, first, InputActions::s_menuSelect), std::vector<std::string>{"vk_code_0x0D@keyboard"});
    EXPECT_FALSE(input.keyboardGameActionsBoundToPlayer(first));
    EXPECT_TRUE(input.steeringDeviceTest(first, nullptr) == false);
    EXPECT_EQ(input.getSteeringDevice(first), pad);

    EXPECT_EQ(input.setPlayerActionMapToDefaultForDevice(second, keyboard), vorn::VO_EOK);
    EXPECT_EQ(axesOf(input, second, InputActions::s_pause), std::vector<std::string>{"vk_code_0x13@keyboard"});
    EXPECT_TRUE(input.keyboardGameActionsBoundToAnyPlayer());

    // Escape pauses for the primary player only.
    keyboardLibrary->setValue(keyboard, "vk_code_0x1B", 1.0f);
    input.update(0.016);
    EXPECT_TRUE(input.isActionHeld(first, InputActions::s_pause));
    EXPECT_FALSE(input.isActionHeld(second, InputActions::s_pause));
    keyboardLibrary->setValue(keyboard, "vk_code_0x13", 1.0f);
    input.update(-0.016);
    EXPECT_TRUE(input.isActionHeld(second, InputActions::s_pause));
    EXPECT_DOUBLE_EQ(input.getElapsedTime(), 0.032);

    // Removing the primary map falls back to the default handle.
    EXPECT_EQ(input.removePlayerActionMap(vorn::VoInput2System::s_defaultActionMapHandle), vorn::VO_EINVAL);
    EXPECT_EQ(input.removePlayerActionMap(first), vorn::VO_EOK);
    EXPECT_EQ(input.m_primaryActionMapHandle, vorn::VoInput2System::s_defaultActionMapHandle);
}

TEST_F(Input2Test, EnableTablesBlockingAndQueries) {
    unsigned first = 0, second = 0, third = 0;
    input.addPlayerActionMap(first, true);
    input.addPlayerActionMap(second, false);
    input.addPlayerActionMap(third, false);
    input.setPlayerActionMapToDefaultForDevice(first, keyboard);
    input.getSystem().addAction(first, InputActions::s_replayYoutube);
    input.addAxis(first, InputActions::s_replayYoutube,
                  vorn::VoInput2AxisSpecifier(id("vk_code_0x42"), keyboard, vorn::VoInput2CalibratorSettings::uniDirPos),
                  vorn::VoInput2CalibratorSettings());
    input.bindPlayerActionMapToDevice(first, keyboard, false);
    input.update(0.016);
    keyboardLibrary->setValue(keyboard, "vk_code_0x42", 1.0f);
    input.update(0.016);
    EXPECT_TRUE(input.isActionPressed(first, InputActions::s_boost));
    EXPECT_FLOAT_EQ(input.getCurrentValue(first, InputActions::s_boost), 1.0f);
    // Held but never "pressed".
    EXPECT_TRUE(input.isActionHeld(first, InputActions::s_replayYoutube));
    EXPECT_FALSE(input.isActionPressed(first, InputActions::s_replayYoutube));

    // Handle 0 has its own table; every other handle shares one.
    input.setActionEnabled(second, InputActions::s_boost, false);
    EXPECT_FALSE(input.isActionEnabled(third, InputActions::s_boost));
    EXPECT_FALSE(input.isActionEnabled(vorn::VoInput2System::s_defaultActionMapHandle, InputActions::s_boost));
    EXPECT_TRUE(input.isActionEnabled(first, InputActions::s_boost));
    input.setActionEnabled(first, InputActions::s_boost, false);
    EXPECT_FALSE(input.isActionHeld(first, InputActions::s_boost));
    EXPECT_EQ(input.getCurrentValue(first, InputActions::s_boost), 0.0f);
    input.setActionEnabled(first, InputActions::s_boost, true);
    // Not in the tables: always enabled.
    input.setActionEnabled(first, InputActions::s_menuLeftShoulder, false);
    EXPECT_TRUE(input.isActionEnabled(first, InputActions::s_menuLeftShoulder));

    // A blocking event: every-source queries fail, other sources pass.
    input.setBlockedSources(0x4);
    EXPECT_FALSE(input.isInputEnabled());
    EXPECT_FALSE(input.isActionHeld(first, InputActions::s_boost));
    EXPECT_TRUE(input.isActionHeld(first, InputActions::s_boost, 0x1));
    EXPECT_TRUE(input.isInputEnabled(0x1));
    EXPECT_EQ(input.getCurrentValue(first, InputActions::s_boost), 0.0f);
    EXPECT_EQ(input.getCurrentValue(keyboard, id("vk_code_0x42")), 0.0f);
    input.setBlockedSources(0);
    EXPECT_FLOAT_EQ(input.getCurrentValue(keyboard, id("vk_code_0x42")), 1.0f);
    input.m_inputEnabled = false;
    EXPECT_FALSE(input.isActionHeld(first, InputActions::s_boost, 0));
    EXPECT_FALSE(input.isInputEnabled(0));
}

TEST_F(Input2Test, PresetChoiceFollowsLocaleAndPriority) {
    const VoInput2DeviceId german = fakeLibrary->addDevice("fake_pad", 1, {"pad_trigger"}, "de");
    const VoInput2DeviceId plain = fakeLibrary->addDevice("fake_pad", 2, {"pad_trigger"});
    VoInput2NameId preset;
    ASSERT_EQ(input.getHighestPriorityPresetForDevice(german, preset), vorn::VO_EOK);
    EXPECT_EQ(preset, id("loc_any"));
    ASSERT_EQ(input.getHighestPriorityPresetForDevice(plain, preset), vorn::VO_EOK);
    EXPECT_EQ(preset, id("loc_other"));
    const VoInput2DeviceId mouse = fakeLibrary->addDevice("mouse", 3, {});
    EXPECT_EQ(input.getHighestPriorityPresetForDevice(mouse, preset), vorn::VO_ENOENT);
    unsigned handle = 0;
    input.addPlayerActionMap(handle, false);
    EXPECT_EQ(input.setPlayerActionMapToDefaultForDevice(handle, mouse), vorn::VO_EDOOFUS);
    EXPECT_EQ(input.setPlayerActionMapToPreset(handle, {VoInput2DeviceId(), id("loc_any")}), vorn::VO_EDOOFUS);
}

TEST_F(Input2Test, BindAllPresetBindsAnAdditionalDeviceOnlyWhenItIsAlone) {
    const VoInput2DeviceId wheel = fakeLibrary->addDevice("fake_wheel", 1, {"wheel_x"});
    const VoInput2DeviceId pedals = fakeLibrary->addDevice("fake_pedals", 2, {"pedal_throttle"});
    unsigned handle = 0;
    input.addPlayerActionMap(handle, true);
    EXPECT_EQ(input.setPlayerActionMapToDefaultForDevice(handle, wheel), vorn::VO_EOK);
    EXPECT_TRUE(input.isDeviceBoundToActionMap(pedals, handle));
    EXPECT_TRUE(input.isDeviceBoundToAnyPlayerActionMap(pedals));

    fakeLibrary->addDevice("fake_pedals", 3, {"pedal_throttle"});
    unsigned other = 0;
    input.addPlayerActionMap(other, false);
    EXPECT_EQ(input.setPlayerActionMapToDefaultForDevice(other, wheel), vorn::VO_EOK);
    EXPECT_FALSE(input.isDeviceBoundToActionMap(pedals, other));
}

TEST_F(Input2Test, SwappedSelectAndBackRedirectNewMaps) {
    input.m_swapSelectAndBack = true;
    unsigned handle = 0;
    input.addPlayerActionMap(handle, false);
    const struct {
        const VoInput2NameId& from;
        const VoInput2NameId& to;
    } redirects[] = {{InputActions::s_menuSelect, InputActions::s_menuBack},
                     {InputActions::s_menuBack, InputActions::s_menuSelect},
                     {InputActions::s_replayPause, InputActions::s_replayExit},
                     {InputActions::s_replayExit, InputActions::s_replayPause}};
    for (const auto& r : redirects) {
        VoInput2NameId action = r.from;
        input.getActionRedirect(handle, action);
        EXPECT_EQ(action, r.to) << r.from.c_str();
    }
}

TEST(Input2, CreatesTheFourLibrariesOnce) {
    Input2 input(inputPool(), true);
    ASSERT_NE(input.getDevSystem(), nullptr);
    EXPECT_EQ(input.createLibraries(true), vorn::VO_EOK);
    for (const VoInput2NameId& library :
         {vorn::VoInput2LibraryKeyboardWin::s_libraryId, vorn::VoInput2LibraryTiltTouchWin::s_libraryId,
          vorn::VoInput2LibraryXInput::s_libraryId, vorn::VoInput2LibraryDirectInput::s_libraryId})
        EXPECT_NE(input.getSystem().getLibrary(library), nullptr) << library.c_str();
    EXPECT_EQ(input.createLibraries(false), vorn::VO_EDOOFUS);
    input.setDirectInputConnectionUpdatesEnabled(false);
    auto* directInput = dynamic_cast<vorn::VoInput2LibraryDirectInput*>(
        input.getSystem().getLibrary(vorn::VoInput2LibraryDirectInput::s_libraryId));
    ASSERT_NE(directInput, nullptr);
    EXPECT_FALSE(directInput->getConnectionUpdatesEnabled());
    // No device connected: "New Input" still updates.
    input.update(0.02);
    EXPECT_EQ(input.getNumConnectedDevices(), 0u);
}

TEST_F(Input2Test, UpdateCopiesTheLatestUserInterfaceEvent) {
    auto& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    if (monitor.getEventCount() == 0) ASSERT_EQ(monitor.initialise(inputPool(), nullptr, 0), vorn::VO_EOK);
    auto* ui = static_cast<vorn::VoUIEvent*>(monitor.findEvent(vorn::VO_SYSTEM_EVENT_UI));
    ASSERT_NE(ui, nullptr);
    const double start = ui->getTime();
    ui->setFlags(vorn::VoUIEvent::kOverlayActive);
    input.update(0.016);
    // An event not newer than the last one seen changes nothing.
    EXPECT_EQ(input.getBlockedSources(), start > 0.0 ? vorn::VoUIEvent::kOverlayActive : 0u);
    ui->setTime(start + 1.0);
    input.update(0.016);
    EXPECT_EQ(input.getBlockedSources(), vorn::VoUIEvent::kOverlayActive);
    EXPECT_FALSE(input.isInputEnabled());
    ui->clearFlags(vorn::VoUIEvent::kOverlayActive);
    ui->setTime(start + 2.0);
    input.update(0.016);
    EXPECT_TRUE(input.isInputEnabled());
}

TEST_F(Input2Test, CalibrationAndSteeringDeviceTestsPreferTheWheel) {
    input.getSystem().getDeviceManager().addLibrary(new tztest::FFBTestLibrary);
    const VoInput2DeviceId wheel = tztest::FFBTestLibrary::device("fake_wheel", 7);
    unsigned handle = 0;
    input.addPlayerActionMap(handle, false);
    vorn::VoInput2System& system = input.getSystem();
    for (const VoInput2NameId& action : {InputActions::s_steerLeft, InputActions::s_steerRight}) {
        system.addAction(handle, action);
        vorn::VoInput2CalibratorSettings padSettings, wheelSettings;
        padSettings.type = wheelSettings.type = vorn::VoInput2CalibratorSettings::biDirLower;
        padSettings.deadZone = 0.1f;
        wheelSettings.deadZone = 0.4f;
        input.addAxis(handle, action, {id("xinput_left_stick_x"), VoInput2DeviceId(), padSettings.type}, padSettings);
        input.addAxis(handle, action, {id("di_x_axis"), VoInput2DeviceId(), wheelSettings.type}, wheelSettings);
    }
    vorn::VoInput2CalibratorSettings untouched;
    untouched.deadZone = 0.7f;
    EXPECT_EQ(input.getCalibratorSettings(handle, InputActions::s_boost, untouched), vorn::VO_EDOOFUS);
    EXPECT_FLOAT_EQ(untouched.deadZone, 0.7f);
    input.bindPlayerActionMapToDevice(handle, pad, false);
    EXPECT_EQ(input.getSteeringDevice(handle), pad);
    EXPECT_FALSE(input.steeringDeviceSupportsFFB(handle));
    input.bindPlayerActionMapToDevice(handle, wheel, false);
    EXPECT_TRUE(input.steeringDeviceSupportsFFB(handle));
    EXPECT_TRUE(input.steeringDeviceIsWheel(handle));
    EXPECT_FALSE(input.steeringDeviceSupportsVibration(handle));

    // The force-feedback wheel's calibration answers first.
    vorn::VoInput2CalibratorSettings settings;
    ASSERT_EQ(input.getCalibratorSettings(handle, InputActions::s_steerLeft, settings), vorn::VO_EOK);
    EXPECT_FLOAT_EQ(settings.deadZone, 0.4f);
    // Writing keeps each axis's calibration type.
    settings.type = vorn::VoInput2CalibratorSettings::uniDirPos;
    settings.deadZone = 0.25f;
    settings.saturation = 0.9f;
    ASSERT_EQ(input.setCalibratorSettings(handle, InputActions::s_steerLeft, settings), vorn::VO_EOK);
    vorn::VoInput2CalibratorSettings padRead;
    ASSERT_EQ(system.getCalibrationSettings(handle, InputActions::s_steerLeft,
                                            {id("xinput_left_stick_x"), pad, vorn::VoInput2CalibratorSettings::biDirLower},
                                            padRead),
              vorn::VO_EOK);
    EXPECT_EQ(padRead.type, vorn::VoInput2CalibratorSettings::biDirLower);
    EXPECT_FLOAT_EQ(padRead.deadZone, 0.25f);
    EXPECT_FLOAT_EQ(padRead.saturation, 0.9f);
    EXPECT_EQ(input.setCalibratorSettings(handle, InputActions::s_boost, settings), vorn::VO_EDOOFUS);
}
