// XInput entry points. No controllers are served yet: every call reports
// ERROR_CALL_NOT_IMPLEMENTED and leaves the caller's record alone.

#include "Tovrash/WinError.h"
#include "Zulcraft/XInput.h"

Tovrash::DWORD XInputGetState(Tovrash::DWORD, XINPUT_STATE*) { return Tovrash::ERROR_CALL_NOT_IMPLEMENTED; }

Tovrash::DWORD XInputSetState(Tovrash::DWORD, XINPUT_VIBRATION*) { return Tovrash::ERROR_CALL_NOT_IMPLEMENTED; }
