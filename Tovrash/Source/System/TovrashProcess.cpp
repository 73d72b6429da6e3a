#include <cstdio>
#include <cstdlib>

#include "Debugging/OskelLog.h"
#include "System/COskelProcess.h"
#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"

namespace Tovrash {

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// The emulation's fast exit: the registered terminators run, nothing of the
// process's own clean-up does, and what was written to the standard streams
// reaches its destination.
[[noreturn]] void ExitFast(int code) {
    COskelProcess& process = COskelProcess::Get();
    process.SetTerminateMode(kTerminateFast);
    process.Terminate(code);
}

}  // namespace

HANDLE GetCurrentProcess() { return kCurrentProcess; }

HANDLE OpenProcess(DWORD, BOOL, DWORD) { return nullptr; }

BOOL SetProcessAffinityMask(HANDLE, DWORD_PTR) { return TRUE; }

BOOL IsWow64Process(HANDLE, PBOOL isWow64) {
    if (isWow64) *isWow64 = FALSE;
    return TRUE;
}

void ExitProcess(UINT exitCode) {
    // Said last, after the other terminators.
    COskelProcess::Get().AddTerminator([exitCode] {
        COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, "ExitProcess", __LINE__, "exit status %u", exitCode);
    });
    ExitFast(static_cast<int>(exitCode));
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process != kCurrentProcess) return FALSE;
    ExitProcess(exitCode);
}

HANDLE CreateToolhelp32Snapshot(DWORD, DWORD) { return nullptr; }
BOOL Process32First(HANDLE, LPPROCESSENTRY32) { return FALSE; }
BOOL Process32Next(HANDLE, LPPROCESSENTRY32) { return FALSE; }

void DebugBreak() {}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER) { return nullptr; }

void RaiseException(DWORD code, DWORD, DWORD, const ULONG_PTR* arguments) {
    if (code != MS_VC_EXCEPTION) {
        std::printf("Exiting due to Structured Exception with code %u\n", code);
        ExitProcess(1);
    }
    if (!arguments) return;
    const auto* record = reinterpret_cast<const THREADNAME_INFO*>(arguments);
    const DWORD id = record->dwThreadID == 0xFFFFFFFFu ? CHThread::GetCurrentThreadID() : record->dwThreadID;
    CHThread* thread = CHThread::GetCHThreadForThreadId(id);
    // The main thread keeps its name "CHThread_Main".
    if (!thread || CHThread::IsMainThread(thread) || !record->szName) return;
    thread->SetThreadName(record->szName);
}

}  // namespace Tovrash
