#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "Files/TovrashRegistry.h"
#include "Threads/MainThread.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinUser.h"

using namespace Tovrash;

namespace {
std::atomic<bool> gInWinMainSeen{false};
std::atomic<bool> gProcedureOnWinMain{true};
std::atomic<int> gProcedureCalls{0};
std::atomic<int> gShowCommand{-1};

bool OnWinMainThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string(name) == "WinMain";
}

LRESULT CALLBACK GameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++gProcedureCalls;
    if (message != WM_QUERYWINDOWATTRIBUTES && !OnWinMainThread()) gProcedureOnWinMain = false;
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

// The game's entry for this test program: makes a window, has the main
// thread post the quit, pumps until WM_QUIT.
int WINAPI WinMain(HINSTANCE, HINSTANCE previous, LPSTR, int showCommand) {
    gInWinMainSeen = IsVrashInWinMain() && previous == nullptr;
    gShowCommand = showCommand;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &GameProc;
    wc.lpszClassName = u"GameWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, u"GameWindow", u"Game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (!window) return -2;
    // As the application shell does on a quit: the main thread posts WM_QUIT
    // to the (null) game window.
    RunOnMainThreadAsync([window] {
        SendMessageW(window, WM_USER, 0, 0);  // from the main thread, answered here
        PostMessageA(nullptr, WM_QUIT, 0, 0);
    });
    MSG message;
    for (;;) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                DestroyWindow(window);
                return 1;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
}

namespace {

int RunHandOff(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
    std::filesystem::create_directories(home + "/legacy");
    _ResetVrashRegistryForTesting("Test/registry.xml", (home + "/legacy").c_str());
    if (IsVrashInWinMain()) return 10;
    VrashInitialize();
    if (IsVrashInWinMain()) return 11;
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tovrash\\Test", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    const int result = VrashWinMain();
    if (result != 1) return 12;
    if (IsVrashInWinMain()) return 13;
    if (!gInWinMainSeen || gShowCommand != 1) return 14;
    if (!gProcedureOnWinMain || gProcedureCalls == 0) return 15;
    if (__argc < 1 || !__argv || !__wargv) return 16;
    VrashTerminate();
    if (!std::filesystem::exists(home + "/share/Test/registry.xml")) return 17;
    return 0;
}

TEST(VrashWinMainDeathTest, WinMainRunsOnItsThreadUntilTheMainThreadPostsQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char pattern[] = "/tmp/vrashwinmainXXXXXX";
    const std::string home = mkdtemp(pattern);
    EXPECT_EXIT(_exit(RunHandOff(home)), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(home);
}

}  // namespace
