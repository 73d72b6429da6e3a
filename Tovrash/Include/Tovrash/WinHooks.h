#pragma once
// Win32 hooks of the Windows emulation: procedures kept per hook type
// (WH_ values 0 to 14), oldest first. The emulation's posting code runs the
// keyboard, mouse and message hooks; other types are kept and can be
// removed, but nothing calls them.

#include "Tovrash/WinTypes.h"

namespace Tovrash {

using HOOKPROC = LRESULT(CALLBACK*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_KEYBOARD = 2;
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int WH_MOUSE = 7;
inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int HC_ACTION = 0;

// Thread 0 hooks every thread. Null for a type outside 0 to 14 or without a
// procedure. The module is not used.
HHOOK SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE module, DWORD thread);
// 0 for null or a handle that is no hook; otherwise removes and frees it, 1.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Runs the first hook after `hook` in its type's list that hooks the calling
// thread; 0 when there is none or the hook is not installed.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// For the posting code: runs the oldest hook of the type that hooks the
// calling thread; 0 when none does.
LRESULT VrashInvokeHook(int type, int code, WPARAM wParam, LPARAM lParam);
bool VrashIsHookActive(int type);

}  // namespace Tovrash
