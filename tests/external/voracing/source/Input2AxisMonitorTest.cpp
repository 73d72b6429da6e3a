#include "Input2AxisMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Input2.h"
#include "InputTestSupport.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace voRacing;
using tztest::FakeInputLibrary;
using tztest::inputPool;
using vorn::VoInput2DeviceId;

namespace {

struct Move {
    FakeInputLibrary* library;
    VoInput2DeviceId device;
    const char* axis;
    float before, after;
    const char* reported;  // "" when nothing is reported
};

std::vector<std::string> describe(const vorn::VoArray<Input2AxisChange>& changes) {
    std::vector<std::string> out;
    for (const Input2AxisChange& change : changes)
        out.push_back(std::string(change.device.getLibraryId().c_str()) + " " + change.axis.c_str() + " " +
                      std::to_string(change.type));
    return out;
}

class AxisMonitorTest : public ::testing::Test {
protected:
    AxisMonitorTest() : input(inputPool(), false) {
        auto& devices = input.getSystem().getDeviceManager();
        for (FakeInputLibrary* library : {pads, keyboards, directInput, other}) devices.addLibrary(library);
        pad = pads->addDevice("xinput_pad", 0,
                              {"xinput_left_stick_x", "xinput_left_stick_y", "xinput_right_trigger",
                               "xinput_button_a", "xinput_dpad_up"});
        keyboard = keyboards->addDevice("keyboard", 0, {"vk_code_0x0D", "vk_code_0x20"});
        joystick = directInput->addDevice("joystick", 0,
                                          {"di_button_5", "di_button_127", "di_dpad_2_left", "di_x_axis", "di_pov_0"});
        wheel = other->addDevice("wheel", 3, {"trigger", "pedal", "stick", "stick_small", "unread", "unread_now"});
    }

    Input2 input;
    FakeInputLibrary* pads = new FakeInputLibrary("lib_xinput");
    FakeInputLibrary* keyboards = new FakeInputLibrary("lib_keyboard");
    FakeInputLibrary* directInput = new FakeInputLibrary("lib_direct_input");
    FakeInputLibrary* other = new FakeInputLibrary("lib_other");
    VoInput2DeviceId pad, keyboard, joystick, wheel;
};

}  // namespace

TEST_F(AxisMonitorTest, MovesAreClassifiedAndOnlyBindableOnesReported) {
    const float none = -1.0f;
    const Move moves[] = {
        // Any library other than the three known ones: every axis, any type.
        {other, wheel, "trigger", 0.0f, 0.5f, "lib_other trigger 0"},
        {other, wheel, "pedal", 1.0f, 0.2f, "lib_other pedal 1"},
        {other, wheel, "stick", 0.5f, 0.7f, "lib_other stick 2"},
        {other, wheel, "stick_small", 0.5f, 0.2f, "lib_other stick_small 3"},
        {other, wheel, "unread", none, 0.9f, ""},
        {other, wheel, "unread_now", 0.0f, none, ""},
        // Pads: buttons, d-pad and triggers pressed; sticks moved from centre.
        {pads, pad, "xinput_left_stick_x", 0.0f, 0.5f, ""},
        {pads, pad, "xinput_left_stick_y", 0.5f, 0.9f, "lib_xinput xinput_left_stick_y 2"},
        {pads, pad, "xinput_right_trigger", 0.0f, 1.0f, "lib_xinput xinput_right_trigger 0"},
        {pads, pad, "xinput_button_a", 1.0f, 0.0f, ""},
        {pads, pad, "xinput_dpad_up", 0.0f, 1.0f, "lib_xinput xinput_dpad_up 0"},
        // Keys pressed only.
        {keyboards, keyboard, "vk_code_0x0D", 1.0f, 0.0f, ""},
        {keyboards, keyboard, "vk_code_0x20", 0.0f, 1.0f, "lib_keyboard vk_code_0x20 0"},
        // DirectInput buttons and hat directions pressed only; other axes any way.
        {directInput, joystick, "di_button_5", 1.0f, 0.0f, ""},
        {directInput, joystick, "di_button_127", 0.0f, 1.0f, "lib_direct_input di_button_127 0"},
        {directInput, joystick, "di_dpad_2_left", 1.0f, 0.0f, ""},
        {directInput, joystick, "di_x_axis", 1.0f, 0.0f, "lib_direct_input di_x_axis 1"},
        {directInput, joystick, "di_pov_0", 0.5f, 0.1f, "lib_direct_input di_pov_0 3"},
    };
    for (const Move& m : moves) m.library->setValue(m.device, m.axis, m.before);
    Input2AxisMonitor& monitor = input.getAxisMonitor();
    monitor.reset();
    // A device connected after the snapshot is never reported.
    VoInput2DeviceId late = other->addDevice("late", 4, {"trigger"});
    other->setValue(late, "trigger", 0.0f);
    for (const Move& m : moves) m.library->setValue(m.device, m.axis, m.after);
    other->setValue(late, "trigger", 1.0f);

    std::vector<std::string> expected;
    for (const Move& m : moves)
        if (*m.reported) expected.push_back(m.reported);
    vorn::VoArray<Input2AxisChange> changes(inputPool());
    ASSERT_EQ(monitor.getChangedAxes(changes), vorn::VO_EOK);
    std::vector<std::string> found = describe(changes);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    // The list is appended to, not cleared.
    const auto first = changes.size();
    monitor.getChangedAxes(changes);
    EXPECT_EQ(changes.size(), 2 * first);

    // Blocked input reports nothing through Input2; a new snapshot, no moves.
    vorn::VoArray<Input2AxisChange> viaInput(inputPool());
    input.m_inputEnabled = false;
    input.getChangedAxes(viaInput);
    EXPECT_TRUE(viaInput.empty());
    input.m_inputEnabled = true;
    input.getChangedAxes(viaInput);
    EXPECT_EQ(viaInput.size(), first);
    monitor.reset();
    viaInput.clear();
    input.getChangedAxes(viaInput);
    EXPECT_TRUE(viaInput.empty());
}

TEST_F(AxisMonitorTest, ThresholdEdgesAndUnreadableValues) {
    const struct {
        float before, after;
        int type;  // -1: nothing
    } cases[] = {
        {0.0f, 0.333f, 0},   {0.0f, 0.3329f, -1}, {0.3329f, 1.0f, 0},  {0.666f, 0.6659f, 1},
        {0.666f, 0.666f, -1}, {0.333f, 0.666f, 2}, {0.333f, 0.3329f, 3}, {0.6659f, 0.0f, 3},
        {0.5f, NAN, -1},     {NAN, 1.0f, -1},
    };
    for (const auto& c : cases) {
        other->setValue(wheel, "stick", c.before);
        input.getAxisMonitor().reset();
        other->setValue(wheel, "stick", c.after);
        vorn::VoArray<Input2AxisChange> changes(inputPool());
        input.getAxisMonitor().getChangedAxes(changes);
        if (c.type < 0) {
            EXPECT_TRUE(changes.empty()) << c.before << " -> " << c.after;
        } else {
            ASSERT_EQ(changes.size(), 1u) << c.before << " -> " << c.after;
            EXPECT_EQ(changes[0].type, c.type) << c.before << " -> " << c.after;
            EXPECT_EQ(changes[0].device, wheel);
        }
    }
}
