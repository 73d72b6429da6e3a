// Starting the emulation, handing the game's WinMain a thread of its own,
// and ending the emulation.

#include <atomic>

#include "Debugging/OskelLog.h"
#include "System/COskelProcess.h"
#include "Threads/CHThread.h"
#include "Tovrash/CommandLine.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/StaticVariable.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinUser.h"

// Weak: test programs and tools link the emulation without a game.
extern int WinMain(Tovrash::HINSTANCE, Tovrash::HINSTANCE, Tovrash::LPSTR, int) __attribute__((weak));

int __argc = 0;
char** __argv = nullptr;
char16_t** __wargv = nullptr;

namespace Tovrash {

namespace {
// Written by the main thread, read by handlers on any thread.
std::atomic<bool> gVrashInWinMain{false};

void LogLine(const char* text) {
    COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, "%s", text);
}
}  // namespace

void VrashInitialize() {
    LogLine("VrashInitialize");
    IStaticVariable::DelayInitializeAll(true);
}

int VrashWinMain() {
    int count = 0;
    __argv = CommandLineToArgvA(GetCommandLineA(), &count);
    __argc = count;
    __wargv = reinterpret_cast<char16_t**>(CommandLineToArgvW(GetCommandLineW(), &count));
    __argc = count;
    if (!&WinMain) {
        LogLine("VrashWinMain: no WinMain is linked");
        return -1;
    }
    gVrashInWinMain = true;
    LogLine("VrashWinMain: WinMain thread started (4 MiB stack)");
    const int result = CHThread::RunWinMain(&WinMain, GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), 1);
    gVrashInWinMain = false;
    COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, "VrashWinMain returned %d",
                                  result);
    return result;
}

bool IsVrashInWinMain() { return gVrashInWinMain.load(); }

void VrashTerminate() {
    RegFlushKey(nullptr);
    LogLine("VrashTerminate: registry flushed");
    if (!COskelProcess::Get().IsFastTerminate()) IStaticVariable::DestroyAll();
}

}  // namespace Tovrash
