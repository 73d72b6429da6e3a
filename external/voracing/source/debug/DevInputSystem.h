#pragma once
// Developer input: the developer action map "/data/actionmap/devInput.xml"
// and the step that adds its actions to a player's action map (or, for the
// default map, to every device's).

#include "architecture/low_level/input2/VoInput2ActionMap.h"
#include "architecture/low_level/input2/VoInput2System.h"

namespace vorn {

// The developer action names, in the order of the developer map.
#define VO_DEV_INPUT_ACTIONS(X) \
    X(s_dpadLeft, "dev_dpad_left") \
    X(s_dpadRight, "dev_dpad_right") \
    X(s_dpadUp, "dev_dpad_up") \
    X(s_dpadDown, "dev_dpad_down") \
    X(s_squareOrX, "dev_square_or_x") \
    X(s_circleOrB, "dev_circle_or_b") \
    X(s_crossOrA, "dev_cross_or_a") \
    X(s_triangleOrY, "dev_triangle_or_y") \
    X(s_leftStickLeft, "dev_left_stick_left") \
    X(s_leftStickRight, "dev_left_stick_right") \
    X(s_leftStickUp, "dev_left_stick_up") \
    X(s_leftStickDown, "dev_left_stick_down") \
    X(s_leftStickButton, "dev_left_stick_button") \
    X(s_rightStickLeft, "dev_right_stick_left") \
    X(s_rightStickRight, "dev_right_stick_right") \
    X(s_rightStickUp, "dev_right_stick_up") \
    X(s_rightStickDown, "dev_right_stick_down") \
    X(s_rightStickButton, "dev_right_stick_button") \
    X(s_selectOrBack, "dev_select_or_back") \
    X(s_start, "dev_start") \
    X(s_leftShoulder, "dev_left_shoulder") \
    X(s_rightShoulder, "dev_right_shoulder") \
    X(s_leftTrigger, "dev_left_trigger") \
    X(s_rightTrigger, "dev_right_trigger") \
    X(s_keyEscape, "dev_key_escape") \
    X(s_keyF1, "dev_key_f1") \
    X(s_keyF2, "dev_key_f2") \
    X(s_keyF3, "dev_key_f3") \
    X(s_keyF4, "dev_key_f4") \
    X(s_keyF5, "dev_key_f5") \
    X(s_keyF6, "dev_key_f6") \
    X(s_keyF7, "dev_key_f7") \
    X(s_keyF8, "dev_key_f8") \
    X(s_keyF9, "dev_key_f9") \
    X(s_keyF10, "dev_key_f10") \
    X(s_keyF11, "dev_key_f11") \
    X(s_keyF12, "dev_key_f12") \
    X(s_keyGrave, "dev_key_grave") \
    X(s_key1, "dev_key_1") \
    X(s_key2, "dev_key_2") \
    X(s_key3, "dev_key_3") \
    X(s_key4, "dev_key_4") \
    X(s_key5, "dev_key_5") \
    X(s_key6, "dev_key_6") \
    X(s_key7, "dev_key_7") \
    X(s_key8, "dev_key_8") \
    X(s_key9, "dev_key_9") \
    X(s_key0, "dev_key_0") \
    X(s_keyMinus, "dev_key_minus") \
    X(s_keyEquals, "dev_key_equals") \
    X(s_keyBackspace, "dev_key_backspace") \
    X(s_keyTab, "dev_key_tab") \
    X(s_keyQ, "dev_key_q") \
    X(s_keyW, "dev_key_w") \
    X(s_keyE, "dev_key_e") \
    X(s_keyR, "dev_key_r") \
    X(s_keyT, "dev_key_t") \
    X(s_keyY, "dev_key_y") \
    X(s_keyU, "dev_key_u") \
    X(s_keyI, "dev_key_i") \
    X(s_keyO, "dev_key_o") \
    X(s_keyP, "dev_key_p") \
    X(s_keyLeftBracket, "dev_key_left_bracket") \
    X(s_keyRightBracket, "dev_key_right_bracket") \
    X(s_keyReturn, "dev_key_return") \
    X(s_keyA, "dev_key_a") \
    X(s_keyS, "dev_key_s") \
    X(s_keyD, "dev_key_d") \
    X(s_keyF, "dev_key_f") \
    X(s_keyG, "dev_key_g") \
    X(s_keyH, "dev_key_h") \
    X(s_keyJ, "dev_key_j") \
    X(s_keyK, "dev_key_k") \
    X(s_keyL, "dev_key_l") \
    X(s_keySemiColon, "dev_key_semi_colon") \
    X(s_keyApostrophe, "dev_key_apostrophe") \
    X(s_keyHash, "dev_key_hash") \
    X(s_keyLeftShift, "dev_key_left_shift") \
    X(s_keyBackSlash, "dev_key_back_slash") \
    X(s_keyZ, "dev_key_z") \
    X(s_keyX, "dev_key_x") \
    X(s_keyC, "dev_key_c") \
    X(s_keyV, "dev_key_v") \
    X(s_keyB, "dev_key_b") \
    X(s_keyN, "dev_key_n") \
    X(s_keyM, "dev_key_m") \
    X(s_keyComma, "dev_key_comma") \
    X(s_keyPeriod, "dev_key_period") \
    X(s_keyForwardSlash, "dev_key_forward_slash") \
    X(s_keyRightShift, "dev_key_right_shift") \
    X(s_keyLeftCtrl, "dev_key_left_ctrl") \
    X(s_keyWin, "dev_key_win") \
    X(s_keyAlt, "dev_key_alt") \
    X(s_keySpace, "dev_key_space") \
    X(s_keyAltGr, "dev_key_alt_gr") \
    X(s_keyRightCtrl, "dev_key_right_ctrl") \
    X(s_keyPrintScreen, "dev_key_print_screen") \
    X(s_keyScrollLock, "dev_key_scroll_lock") \
    X(s_keyPause, "dev_key_pause") \
    X(s_keyInsert, "dev_key_insert") \
    X(s_keyDelete, "dev_key_delete") \
    X(s_keyHome, "dev_key_home") \
    X(s_keyEnd, "dev_key_end") \
    X(s_keyPageUp, "dev_key_page_up") \
    X(s_keyPageDown, "dev_key_page_down") \
    X(s_keyLeftArrow, "dev_key_left_arrow") \
    X(s_keyRightArrow, "dev_key_right_arrow") \
    X(s_keyUpArrow, "dev_key_up_arrow") \
    X(s_keyDownArrow, "dev_key_down_arrow") \
    X(s_keyNumpad0, "dev_key_numpad_0") \
    X(s_keyNumpad1, "dev_key_numpad_1") \
    X(s_keyNumpad2, "dev_key_numpad_2") \
    X(s_keyNumpad3, "dev_key_numpad_3") \
    X(s_keyNumpad4, "dev_key_numpad_4") \
    X(s_keyNumpad5, "dev_key_numpad_5") \
    X(s_keyNumpad6, "dev_key_numpad_6") \
    X(s_keyNumpad7, "dev_key_numpad_7") \
    X(s_keyNumpad8, "dev_key_numpad_8") \
    X(s_keyNumpad9, "dev_key_numpad_9") \
    X(s_tempLeftShoulder, "Temp Left Shoulder") \
    X(s_tempRightShoulder, "Temp Right Shoulder") \
    X(s_tempButtonLeftStick, "Temp Button Left Stick") \
    X(s_tempButtonRightStick, "Temp Button Right Stick") \
    X(s_tempAButton, "Temp A Button") \
    X(s_tempBButton, "Temp B Button") \
    X(s_tempLeftStickUp, "Temp Left Stick Up") \
    X(s_tempLeftStickDown, "Temp Left Stick Down")

struct DevInputActions {
#define VO_DECLARE_DEV_ACTION(member, text) static const VoInput2NameId member;
    VO_DEV_INPUT_ACTIONS(VO_DECLARE_DEV_ACTION)
#undef VO_DECLARE_DEV_ACTION
    static constexpr unsigned kCount = 127;
    // All of them, in the order above.
    static const VoInput2NameId* const* getAll();
    // The nine actions a player's own map receives.
    static bool isPlayerAction(const VoInput2NameId& action);
};

class DevInputSystem {
public:
    static const char* const s_devInputFile;

    // Builds the developer map on the input system's device manager and
    // loads it.
    DevInputSystem(VoIAllocPool& pool, VoInput2System& input);
    virtual ~DevInputSystem() = default;
    DevInputSystem(const DevInputSystem&) = delete;
    DevInputSystem& operator=(const DevInputSystem&) = delete;

    // Reads the developer map through the global storage manager; any
    // failure leaves it empty, silently.
    void loadDevActionMap();
    // The default handle gets every developer action but the nine player
    // actions, bound to every connected device; any other handle gets only
    // those nine, bound to the devices it already has. Unbound axes go.
    void addDevActions(unsigned int actionMapHandle);

    const VoInput2ActionMap& getDevActionMap() const { return m_devActionMap; }

private:
    VoIAllocPool& m_pool;
    VoInput2System& m_input;
    VoInput2ActionMap m_devActionMap;
};

}  // namespace vorn
