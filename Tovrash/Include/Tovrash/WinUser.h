#pragma once
// Message boxes and the few window-message calls in use. Message boxes are
// the application shell's alerts; this system has no windows yet, so
// posting to a window fails.

#include "Tovrash/WinTypes.h"

namespace Tovrash {

// Message-box types: the buttons (low four bits), the icon ((type >> 4) & 0xF)
// and the default button.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCONTINUE = 11;

inline constexpr UINT WM_QUIT = 0x12;

// A modal alert: the caption ("Error" when missing or empty) is its main
// text, the text its explanation. The owner is not used. Answers the value
// of the chosen button.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Both texts from the multi-byte encoding, then MessageBoxW without owner.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// No window is a dialog: FALSE, last error 1420.
BOOL EndDialog(HWND window, INT_PTR result);
// Queues a message for a window's thread. No window exists yet: FALSE with
// ERROR_INVALID_WINDOW_HANDLE.
BOOL PostMessageA(HWND window, UINT message, WPARAM first, LPARAM second);

}  // namespace Tovrash
