// Hook procedures by type, oldest first, each handing on with CallNextHookEx.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinHooks.h"

namespace {

using namespace Tovrash;

std::string gCalls;
HHOOK gOlder = nullptr;
bool gHandOn = false;

LRESULT Older(int code, WPARAM wParam, LPARAM lParam) {
    gCalls += "older ";
    return gHandOn ? CallNextHookEx(gOlder, code, wParam, lParam) : 1;
}
LRESULT Newer(int, WPARAM wParam, LPARAM) {
    gCalls += "newer ";
    return static_cast<LRESULT>(wParam);
}

TEST(Hooks, OnlyTheOldestRunsUnlessItHandsOn) {
    gCalls.clear();
    gOlder = SetWindowsHookExA(WH_KEYBOARD, &Older, nullptr, 0);
    HHOOK newer = SetWindowsHookExA(WH_KEYBOARD, &Newer, nullptr, GetCurrentThreadId());
    ASSERT_NE(gOlder, nullptr);
    ASSERT_NE(newer, nullptr);
    EXPECT_TRUE(VrashIsHookActive(WH_KEYBOARD));
    EXPECT_FALSE(VrashIsHookActive(WH_MOUSE));

    gHandOn = false;
    EXPECT_EQ(VrashInvokeHook(WH_KEYBOARD, HC_ACTION, 7, 0), 1);
    EXPECT_EQ(gCalls, "older ");
    gCalls.clear();
    gHandOn = true;
    EXPECT_EQ(VrashInvokeHook(WH_KEYBOARD, HC_ACTION, 7, 0), 7);
    EXPECT_EQ(gCalls, "older newer ");
    // The newer hook is this thread's: another thread's chain ends with the older.
    gCalls.clear();
    LRESULT other = -1;
    std::thread([&] { other = VrashInvokeHook(WH_KEYBOARD, HC_ACTION, 7, 0); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(gCalls, "older ");

    EXPECT_EQ(UnhookWindowsHookEx(gOlder), 1);
    EXPECT_EQ(UnhookWindowsHookEx(gOlder), 0);  // already gone
    EXPECT_EQ(CallNextHookEx(gOlder, HC_ACTION, 7, 0), 0);
    gCalls.clear();
    EXPECT_EQ(VrashInvokeHook(WH_KEYBOARD, HC_ACTION, 9, 0), 9);
    EXPECT_EQ(gCalls, "newer ");
    EXPECT_EQ(UnhookWindowsHookEx(newer), 1);
    EXPECT_FALSE(VrashIsHookActive(WH_KEYBOARD));
    EXPECT_EQ(VrashInvokeHook(WH_KEYBOARD, HC_ACTION, 9, 0), 0);
}

TEST(Hooks, RefusedRequests) {
    EXPECT_EQ(UnhookWindowsHookEx(nullptr), 0);
    EXPECT_EQ(SetWindowsHookExA(-1, &Newer, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExA(15, &Newer, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD_LL, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CallNextHookEx(nullptr, HC_ACTION, 1, 0), 0);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(UnhookWindowsHookEx(static_cast<HHOOK>(event)), 0);  // not a hook
    CloseHandle(event);
}

}  // namespace
