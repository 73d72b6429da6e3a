#pragma once
// The system's accessibility shortcut keys, the screen saver, power-off and
// the Windows keys, switched off while the game runs and back on when it
// stops or loses focus. Class-wide state only; both switches are idempotent.

#include <atomic>
#include <cstdint>

#include "Tovrash/WinTypes.h"

namespace voRacing {

class AccessibilityShortcuts {
public:
    // Saves the system's settings, switches the shortcuts, screen saver and
    // power-off off (features the user switched on stay as they are),
    // swallows the Windows keys and installs the exception filter below.
    static void disable();
    // Puts everything back as disable found it.
    static void enable();
    static bool isDisabled() { return s_enabled.load(std::memory_order_acquire); }

    // The exception filter: restores the settings, then answers what the
    // filter it replaced answers (0 without one).
    static Tovrash::LONG restoreAccessibilityShortcutsHandler(void* exceptionPointers);
    // The low-level keyboard hook: swallows the left and right Windows keys.
    static Tovrash::LRESULT keyboardHook(int code, Tovrash::WPARAM wParam, Tovrash::LPARAM lParam);

    // Size and flags: the system's sticky- and toggle-keys record.
    struct KeysSettings {
        Tovrash::DWORD size;
        Tovrash::DWORD flags;
    };
    // The filter-keys record.
    struct FilterKeysSettings {
        Tovrash::DWORD size;
        Tovrash::DWORD flags;
        Tovrash::DWORD waitMSec;
        Tovrash::DWORD delayMSec;
        Tovrash::DWORD repeatMSec;
        Tovrash::DWORD bounceMSec;
    };

private:
    static void restoreSettings();

    // True while the game has the shortcuts off.
    inline static std::atomic<bool> s_enabled{false};
    inline static Tovrash::BOOL s_screenSaverActive = 0;
    inline static Tovrash::BOOL s_powerOffActive = 0;
    inline static KeysSettings s_startupStickyKeys{sizeof(KeysSettings), 0};
    inline static KeysSettings s_startupToggleKeys{sizeof(KeysSettings), 0};
    inline static FilterKeysSettings s_startupFilterKeys{sizeof(FilterKeysSettings), 0, 0, 0, 0, 0};
    inline static Tovrash::LONG (*s_originalExceptionFilter)(void*) = nullptr;
    inline static Tovrash::HHOOK s_keyboardHook = nullptr;
};

}  // namespace voRacing
