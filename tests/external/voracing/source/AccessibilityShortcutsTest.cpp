// The game's switch of the accessibility shortcuts and the Windows keys.

#include <gtest/gtest.h>

#include "AccessibilityShortcuts.h"
#include "Tovrash/WinHooks.h"

namespace {

using voRacing::AccessibilityShortcuts;

Tovrash::LRESULT Key(Tovrash::DWORD key, Tovrash::WPARAM message = 256, int code = Tovrash::HC_ACTION) {
    Tovrash::DWORD record[6] = {key, 0, 0, 0, 0, 0};
    return Tovrash::VrashInvokeHook(Tovrash::WH_KEYBOARD_LL, code, message,
                                    reinterpret_cast<Tovrash::LPARAM>(record));
}

TEST(AccessibilityShortcuts, TheWindowsKeysAreSwallowedOnlyWhileDisabled) {
    // Enabling what was never disabled does nothing.
    AccessibilityShortcuts::enable();
    EXPECT_FALSE(AccessibilityShortcuts::isDisabled());
    EXPECT_FALSE(Tovrash::VrashIsHookActive(Tovrash::WH_KEYBOARD_LL));

    AccessibilityShortcuts::disable();
    AccessibilityShortcuts::disable();  // once only: one hook, one saved state
    EXPECT_TRUE(AccessibilityShortcuts::isDisabled());
    ASSERT_TRUE(Tovrash::VrashIsHookActive(Tovrash::WH_KEYBOARD_LL));
    EXPECT_EQ(Key(91), 1);
    EXPECT_EQ(Key(92, 257), 1);
    EXPECT_EQ(Key(65), 0);           // other keys go on
    EXPECT_EQ(Key(91, 260), 0);      // a system key message is not swallowed
    EXPECT_EQ(Key(91, 256, 3), 0);   // nor is anything but an action

    AccessibilityShortcuts::enable();
    EXPECT_FALSE(AccessibilityShortcuts::isDisabled());
    EXPECT_FALSE(Tovrash::VrashIsHookActive(Tovrash::WH_KEYBOARD_LL));
    // The hook's procedure itself lets the keys through once enabled.
    Tovrash::DWORD record[6] = {91, 0, 0, 0, 0, 0};
    EXPECT_EQ(AccessibilityShortcuts::keyboardHook(Tovrash::HC_ACTION, 256, reinterpret_cast<Tovrash::LPARAM>(record)),
              0);
}

// A crash turns the shortcuts back on and answers what the replaced filter
// answers (none here: 0).
TEST(AccessibilityShortcuts, TheExceptionFilterRestoresTheSettings) {
    AccessibilityShortcuts::disable();
    EXPECT_EQ(AccessibilityShortcuts::restoreAccessibilityShortcutsHandler(nullptr), 0);
    AccessibilityShortcuts::enable();
    EXPECT_EQ(AccessibilityShortcuts::restoreAccessibilityShortcutsHandler(nullptr), 0);
    EXPECT_FALSE(Tovrash::VrashIsHookActive(Tovrash::WH_KEYBOARD_LL));
}

}  // namespace
