#pragma once
// XInput entry points ("xinput9_1_0.dll") and the published controller
// records they fill.

#include "Tovrash/WinTypes.h"

inline constexpr Tovrash::DWORD XUSER_MAX_COUNT = 4;

struct XINPUT_GAMEPAD {
    Tovrash::WORD wButtons;
    Tovrash::BYTE bLeftTrigger;
    Tovrash::BYTE bRightTrigger;
    Tovrash::SHORT sThumbLX;
    Tovrash::SHORT sThumbLY;
    Tovrash::SHORT sThumbRX;
    Tovrash::SHORT sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12, "published XINPUT_GAMEPAD layout");

struct XINPUT_STATE {
    Tovrash::DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16, "published XINPUT_STATE layout");

struct XINPUT_VIBRATION {
    Tovrash::WORD wLeftMotorSpeed;
    Tovrash::WORD wRightMotorSpeed;
};
static_assert(sizeof(XINPUT_VIBRATION) == 4, "published XINPUT_VIBRATION layout");

// ERROR_SUCCESS or a Win32 error code.
Tovrash::DWORD XInputGetState(Tovrash::DWORD userIndex, XINPUT_STATE* state);
Tovrash::DWORD XInputSetState(Tovrash::DWORD userIndex, XINPUT_VIBRATION* vibration);
