#include <type_traits>

#include "System/COskelProcess.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {

// The run-time library's start routine and thread id are CreateThread's own.
static_assert(std::is_same_v<_beginthreadex_proc_type, LPTHREAD_START_ROUTINE>);
static_assert(std::is_same_v<unsigned*, LPDWORD>);

std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                              unsigned flags, unsigned* threadId) {
    HANDLE thread = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize, start, argument, flags,
                                 threadId);
    return reinterpret_cast<std::uintptr_t>(thread);
}

void tovrash_exit(int code, bool fast) {
    COskelProcess& process = COskelProcess::Get();
    if (fast) process.SetTerminateMode(kTerminateFast);
    process.Terminate(code);
}

}  // namespace Tovrash
