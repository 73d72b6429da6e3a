#include "InputStringManager.h"

#include <gtest/gtest.h>

#include "Input2.h"
#include "InputTestSupport.h"

using namespace voRacing;
using tztest::inputDataFile;
using tztest::inputPool;
using tztest::ReaderPackage;
using vorn::VoInput2CalibratorSettings;
using vorn::VoInput2DeviceId;
using vorn::VoInput2NameId;

namespace {

VoInput2NameId id(const char* text) { return VoInput2NameId(text); }

class InputStringsTest : public ::testing::Test {
protected:
    InputStringsTest() : input(inputPool(), false) {
        library = new tztest::FFBTestLibrary();
        input.getSystem().getDeviceManager().addLibrary(library);
        ReaderPackage strings(inputDataFile("strings.xml"), "strings");
        EXPECT_EQ(input.getStringManager().process(strings.package), vorn::VO_EOK);
    }
    Input2 input;
    tztest::FFBTestLibrary* library;
};

}  // namespace

TEST_F(InputStringsTest, IconsAndKeysFromThePythonWrittenPackage) {
    const InputStringManager& strings = input.getStringManager();
    const VoInput2DeviceId wheel = tztest::FFBTestLibrary::device("fake_wheel", 0);
    const VoInput2DeviceId pad = tztest::FFBTestLibrary::device("fake_pad", 1);
    const VoInput2DeviceId otherPad = tztest::FFBTestLibrary::device("other_pad", 2);
    const VoInput2DeviceId xinputPad(id("lib_xinput"), id("xinput_pad"), 0);
    const auto lower = VoInput2CalibratorSettings::biDirLower;

    const struct {
        VoInput2DeviceId device;
        const char* axis;
        int type;
        const char* icon;
    } icons[] = {
        {xinputPad, "xinput_button_a", 0, "icon_a"},
        {xinputPad, "xinput_button_a", 1, ""},
        // "sideways" is stored as the first calibrator type.
        {pad, "pad_trigger", 0, "icon_sideways"},
        // A wheel without an icon for its own type gets the generic wheel's.
        {wheel, "wheel_x", lower, "icon_wheel_left"},
        {pad, "wheel_x", lower, "icon_pad_stick_left"},
        {otherPad, "wheel_x", lower, ""},
        {VoInput2DeviceId(), "wheel_x", lower, ""},
        {xinputPad, "no_icon", 0, ""},
        {xinputPad, "skipped", 0, ""},
    };
    for (const auto& c : icons)
        EXPECT_STREQ(strings.getAxisIcon(c.device, id(c.axis), c.type).c_str(), c.icon)
            << c.device.getDeviceTypeId().c_str() << " " << c.axis << " " << c.type;

    // The first of two icons for one action stays; misplaced entries are not read.
    EXPECT_STREQ(strings.getActionIcon(id("Pause")).c_str(), "icon_pause");
    EXPECT_TRUE(strings.getActionIcon(id("Boost")).isEmpty());
    EXPECT_STREQ(strings.getAxisLngKey(id("xinput_pad"), id("xinput_left_stick_x")).c_str(), "lng_pad_stick");
    EXPECT_STREQ(strings.getAxisLngKey(VoInput2NameId(), id("xinput_left_stick_x")).c_str(), "lng_any_stick");
    EXPECT_TRUE(strings.getAxisLngKey(VoInput2NameId(), id("vk_code_0x1B")).isEmpty());
    EXPECT_STREQ(strings.getActionLngKey(id("Pause")).c_str(), "lng_pause");
    EXPECT_TRUE(strings.getActionLngKey(id("Boost")).isEmpty());
}

TEST_F(InputStringsTest, PackagesOtherThanStringsAreRefused) {
    InputStringManager& strings = input.getStringManager();
    const struct {
        const char* kind;
        vorn::VOerrno expected;
    } cases[] = {{"presets", vorn::VO_EINVAL}, {"", vorn::VO_EFAULT}};
    for (const auto& c : cases) {
        ReaderPackage package("<InputIcons/>", c.kind);
        EXPECT_EQ(strings.process(package.package), c.expected) << c.kind;
    }
    vorn::VoDataSetDataPackageError error(nullptr, nullptr, nullptr, vorn::VO_EIO);
    EXPECT_EQ(strings.process(error), vorn::VO_EIO);
    vorn::VoDataSetDataPackageDataSet done(nullptr, nullptr, nullptr);
    EXPECT_EQ(strings.process(done), vorn::VO_EINVAL);
    // A document that cannot begin is reported and leaves the maps as they were.
    ReaderPackage broken("", "strings");
    EXPECT_NE(strings.process(broken.package), vorn::VO_EOK);
    EXPECT_STREQ(strings.getActionIcon(id("Pause")).c_str(), "icon_pause");
}

TEST(InputStrings, DirectionKeysOfCalibrationTypes) {
    const struct {
        const char* axis;
        int type;
        const char* key;
    } cases[] = {
        {"di_x_axis", 2, "lng_right"},          {"di_x_axis_torque", 3, "lng_left"},
        {"di_x_axis_ang_acc", 2, "lng_right"},  {"xinput_right_stick_x", 3, "lng_left"},
        {"di_y_axis_rotation", 2, "lng_up"},    {"xinput_left_stick_y", 3, "lng_down"},
        {"di_z_axis", 2, "lng_upper"},          {"di_slider_0", 3, "lng_lower"},
        {"di_x_axis", 1, "lng_inverse"},        {"di_x_axis", 0, ""},
        {"di_x_axis", -1, ""},                  {"di_x_axis", 7, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(InputStringManager::getAxisDescriptionKey(id(c.axis), c.type).c_str(), c.key)
            << c.axis << " " << c.type;
}
