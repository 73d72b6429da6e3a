#include "AccessibilityShortcuts.h"

#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/WinHooks.h"
#include "Tovrash/WinSysInfo.h"

namespace voRacing {

namespace {

constexpr Tovrash::UINT kSetPowerOffActive = 86;
// Bit 0: the feature is on; bits 2 and 3: its hot key and the hot key's confirmation.
constexpr Tovrash::DWORD kFeatureOn = 0x1;
constexpr Tovrash::DWORD kHotKeyBits = 0x4 | 0x8;
constexpr Tovrash::WPARAM kKeyDown = 256;
constexpr Tovrash::WPARAM kKeyUp = 257;
constexpr Tovrash::DWORD kLeftWindows = 91;
constexpr Tovrash::DWORD kRightWindows = 92;

// The front of the low-level keyboard record.
struct KeyboardRecord {
    Tovrash::DWORD vkCode;
    Tovrash::DWORD scanCode;
    Tovrash::DWORD flags;
};

template <class Settings>
void switchOffHotKey(Tovrash::UINT set, const Settings& saved) {
    if (saved.flags & kFeatureOn) return;  // the user's own choice stays
    Settings copy = saved;
    copy.flags &= ~kHotKeyBits;
    Tovrash::SystemParametersInfoA(set, sizeof copy, &copy, 0);
}

}  // namespace

void AccessibilityShortcuts::disable() {
    if (s_enabled.load(std::memory_order_acquire)) return;
    using namespace Tovrash;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &s_screenSaverActive, 0);
    SystemParametersInfoA(SPI_GETPOWEROFFACTIVE, 0, &s_powerOffActive, 0);
    SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof s_startupStickyKeys, &s_startupStickyKeys, 0);
    SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof s_startupToggleKeys, &s_startupToggleKeys, 0);
    SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof s_startupFilterKeys, &s_startupFilterKeys, 0);
    if (s_screenSaverActive) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    if (s_powerOffActive) SystemParametersInfoA(kSetPowerOffActive, 0, nullptr, 0);
    switchOffHotKey(SPI_SETSTICKYKEYS, s_startupStickyKeys);
    switchOffHotKey(SPI_SETTOGGLEKEYS, s_startupToggleKeys);
    switchOffHotKey(SPI_SETFILTERKEYS, s_startupFilterKeys);
    s_keyboardHook = SetWindowsHookExA(WH_KEYBOARD_LL, &keyboardHook, GetModuleHandleA(nullptr), 0);
    s_originalExceptionFilter = SetUnhandledExceptionFilter(&restoreAccessibilityShortcutsHandler);
    s_enabled.store(true, std::memory_order_release);
}

void AccessibilityShortcuts::restoreSettings() {
    using namespace Tovrash;
    if (s_screenSaverActive) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    if (s_powerOffActive) SystemParametersInfoA(kSetPowerOffActive, 1, nullptr, 0);
    SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof s_startupStickyKeys, &s_startupStickyKeys, 0);
    SystemParametersInfoA(SPI_SETTOGGLEKEYS, sizeof s_startupToggleKeys, &s_startupToggleKeys, 0);
    SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof s_startupFilterKeys, &s_startupFilterKeys, 0);
}

void AccessibilityShortcuts::enable() {
    if (!s_enabled.load(std::memory_order_acquire)) return;
    restoreSettings();
    if (s_keyboardHook) Tovrash::UnhookWindowsHookEx(s_keyboardHook);
    s_keyboardHook = nullptr;
    Tovrash::SetUnhandledExceptionFilter(s_originalExceptionFilter);
    s_originalExceptionFilter = nullptr;
    s_enabled.store(false, std::memory_order_release);
}

Tovrash::LONG AccessibilityShortcuts::restoreAccessibilityShortcutsHandler(void* exceptionPointers) {
    if (s_enabled.load(std::memory_order_acquire)) restoreSettings();
    return s_originalExceptionFilter ? s_originalExceptionFilter(exceptionPointers) : 0;
}

Tovrash::LRESULT AccessibilityShortcuts::keyboardHook(int code, Tovrash::WPARAM wParam, Tovrash::LPARAM lParam) {
    if (code == Tovrash::HC_ACTION && (wParam == kKeyDown || wParam == kKeyUp) &&
        s_enabled.load(std::memory_order_acquire) && lParam) {
        const Tovrash::DWORD key = reinterpret_cast<const KeyboardRecord*>(lParam)->vkCode;
        if (key == kLeftWindows || key == kRightWindows) return 1;
    }
    return Tovrash::CallNextHookEx(s_keyboardHook, code, wParam, lParam);
}

}  // namespace voRacing
