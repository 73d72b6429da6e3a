// The game's entry when another copy holds the single-instance mutex.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccessibilityShortcuts.h"
#include "Tovrash/WinHooks.h"
#include "TovrashWindows.h"
#include "User Interface/COskelAlert.h"
#include "storage/StorageGlobals.h"

namespace {

// A second start: the mutex exists, so the entry shows the localised
// "already running" box and answers 1 without making the application
// (which would not return).
TEST(ApplicationEntry, SecondCopyShowsAlreadyRunningAndReturns1) {
    std::vector<std::string> boxes;
    COskelAlert::SetResponder([&boxes](const COskelAlert& alert) {
        boxes.push_back(alert.GetMessage().GetString() + " / " + alert.GetExplanation().GetString());
        return alert.GetDefaultButtonIndex();
    });
    Tovrash::HANDLE first = Tovrash::CreateMutexA(nullptr, FALSE, game::StorageGlobals::s_gameMutexName);
    ASSERT_NE(first, nullptr);
    const int result = WinMain(nullptr, nullptr, nullptr, 1);
    Tovrash::CloseHandle(first);
    COskelAlert::SetResponder(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Strevanta / Strevanta is already running!"});
    // The shortcut keys, off while the entry ran, are the system's again.
    EXPECT_FALSE(voRacing::AccessibilityShortcuts::isDisabled());
    EXPECT_FALSE(Tovrash::VrashIsHookActive(Tovrash::WH_KEYBOARD_LL));
}

}  // namespace
