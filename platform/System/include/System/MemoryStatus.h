#pragma once
// Memory figures of the Mac's virtual-memory statistics, read from Linux's
// /proc/meminfo. The Mac's "free" pages have no Linux twin that means the
// same: Linux fills free memory with its page cache, so MemFree stays small
// on a busy machine although most of it can be had at once. MemAvailable
// (the kernel's estimate of what can be allocated without swapping) is what
// the Mac's free count stands for in practice.

#include <cstdint>
#include <string_view>

namespace platform::system {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;      // MemTotal
    std::uint64_t availablePhysical = 0;  // MemAvailable (MemFree on kernels without it)
    std::uint64_t totalSwap = 0;          // SwapTotal
    std::uint64_t availableSwap = 0;      // SwapFree
};

// Parses the text of /proc/meminfo (values in kB); false when MemTotal is missing.
bool ParseMemInfo(std::string_view text, MemoryStatus& status);

// Reads /proc/meminfo; false when it cannot be read.
bool ReadMemoryStatus(MemoryStatus& status);

}  // namespace platform::system
