#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::system {

// Linux keeps at most 15 bytes of a thread's name; the Mac keeps 63. The full
// name stays on the caller's thread object; the kernel gets this cut, which
// never splits a UTF-8 sequence.
inline constexpr std::size_t kKernelThreadNameMax = 15;
std::string KernelThreadName(std::string_view fullName);

// Names the calling thread for the kernel (debuggers, /proc, top). Returns
// false when the kernel refused.
bool SetCurrentThreadKernelName(std::string_view fullName);

// The calling thread's name as the kernel holds it.
std::string GetCurrentThreadKernelName();

// Linux refuses stacks below PTHREAD_STACK_MIN (16 KiB on x86-64); the Mac's
// floor is 8 KiB. Returns a size Linux accepts, rounded up to whole pages.
std::size_t ClampThreadStackSize(std::size_t requested);

// The kernel's id of the calling thread (what /proc/self/task lists).
long CurrentKernelThreadId();

}  // namespace platform::system
