#include "architecture/low_level/input2/VoInput2Libraries.h"

#include <cstdio>

namespace vorn {

const VoInput2NameId VoInput2LibraryKeyboardWin::s_libraryId("lib_keyboard");
const VoInput2NameId VoInput2LibraryKeyboardWin::s_deviceTypeId("keyboard");
const VoInput2NameId VoInput2LibraryTiltTouchWin::s_libraryId("lib_tilttouch");
const VoInput2NameId VoInput2LibraryTiltTouchWin::s_deviceTypeId("tilttouch");
const VoInput2NameId VoInput2LibraryXInput::s_libraryId("lib_xinput");
const VoInput2NameId VoInput2LibraryXInput::s_padTypeId("xinput_pad");
const VoInput2NameId VoInput2LibraryXInput::s_wheelTypeId("xinput_wheel");
const VoInput2NameId VoInput2LibraryXInput::s_speedWheelTypeId("xinput_speed_wheel");
const VoInput2NameId VoInput2LibraryDirectInput::s_libraryId("lib_direct_input");
const char* const VoInput2LibraryXInput::s_leftStickXAxis = "xinput_left_stick_x";
const char* const VoInput2LibraryDirectInput::s_xAxis = "di_x_axis";

VoInput2NameId VoInput2LibraryKeyboardWin::getAxisName(unsigned vkCode) {
    if (vkCode > 0xFF) return VoInput2NameId();
    char text[16];
    std::snprintf(text, sizeof text, "vk_code_0x%02X", vkCode);
    return VoInput2NameId(text);
}

const char* const VoInput2LibraryTiltTouchWin::s_axisNames[kAxisCount] = {
    "tilt_touch_axis_menu_a",
    "tilt_touch_axis_menu_b",
    "tilt_touch_axis_menu_dpad_up",
    "tilt_touch_axis_menu_dpad_down",
    "tilt_touch_axis_menu_dpad_left",
    "tilt_touch_axis_menu_dpad_right",
    "tilt_touch_axis_menu_option1",
    "tilt_touch_axis_menu_option2",
    "tilt_touch_axis_menu_option3",
    "tilt_touch_axis_menu_option4",
    "tilt_touch_axis_menu_option5",
    "tilt_touch_axis_in_game_tilt_steer",
    "tilt_touch_axis_in_game_tilt_a",
    "tilt_touch_axis_in_game_tilt_b",
    "tilt_touch_axis_in_game_tilt_pause",
    "tilt_touch_axis_in_game_tilt_flashback",
    "tilt_touch_axis_in_game_touch_steer",
    "tilt_touch_axis_in_game_touch_accelerate_brake",
    "tilt_touch_axis_in_game_touch_camera",
    "tilt_touch_axis_in_game_touch_pause",
    "tilt_touch_axis_in_game_touch_flashback",
    "tilt_touch_axis_in_game_gear_up",
    "tilt_touch_axis_in_game_gear_down",
    "tilt_touch_axis_in_game_replay_exit",
    "tilt_touch_axis_in_game_replay_forward",
    "tilt_touch_axis_in_game_replay_playpause",
    "tilt_touch_axis_in_game_replay_rewind",
    "tilt_touch_axis_in_game_flashback_exit",
};

const char* const VoInput2LibraryXInput::s_axisNames[kAxisCount] = {
    "xinput_button_a",          "xinput_button_b",           "xinput_button_x",
    "xinput_button_y",          "xinput_button_back",        "xinput_button_start",
    "xinput_button_left_shoulder", "xinput_button_right_shoulder", "xinput_button_left_stick",
    "xinput_button_right_stick", "xinput_dpad_up",           "xinput_dpad_down",
    "xinput_dpad_left",         "xinput_dpad_right",         "xinput_left_stick_x",
    "xinput_left_stick_y",      "xinput_right_stick_x",      "xinput_right_stick_y",
    "xinput_left_trigger",      "xinput_right_trigger",
};

}  // namespace vorn
