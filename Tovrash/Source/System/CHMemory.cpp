// Virtual memory, the memory status and the run-time library's aligned
// allocations.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "System/MachineFacts.h"
#include "System/MemoryStatus.h"
#include "Tovrash/AlignedMalloc.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

std::recursive_mutex& GetVirtualAllocMutex() {
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

// Region address -> requested size.
std::map<void*, SIZE_T>& GetVirtualAllocMap() {
    static auto* map = new std::map<void*, SIZE_T>();
    return *map;
}

std::size_t PageSize() {
    static const std::size_t size = [] {
        long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

constexpr DWORDLONG kTotalVirtual = 1ull << 37;  // 128 GiB

void GetMemoryStatus(MEMORYSTATUSEX& status) {
    platform::system::MemoryStatus memory;
    platform::system::ReadMemoryStatus(memory);
    status.ullTotalPhys = platform::system::ReadPhysicalMemoryBytes();
    status.ullAvailPhys = memory.availablePhysical;
    status.ullTotalPageFile = memory.totalSwap;
    status.ullAvailPageFile = memory.availableSwap;
    status.ullTotalVirtual = kTotalVirtual;
    auto used = static_cast<DWORDLONG>(platform::system::ReadVirtualMemorySize());
    status.ullAvailVirtual = used <= kTotalVirtual ? kTotalVirtual - used : 0;
    status.ullAvailExtendedVirtual = 0;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD) {
    std::lock_guard<std::recursive_mutex> hold(GetVirtualAllocMutex());
    bool reserve = (allocationType & MEM_RESERVE) || ((allocationType & MEM_COMMIT) && !address);
    if (!reserve) return address;  // committing inside a region reserved earlier

    const std::size_t page = PageSize();
    if (size > SIZE_MAX - page) {
        SetLastError(ERROR_NOACCESS);
        return nullptr;
    }
    std::size_t blockSize = size + page;
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, blockSize));
    if (!block) {
        SetLastError(ERROR_NOACCESS);
        return nullptr;
    }
    // The first page boundary that leaves room for the two header words.
    auto start = (reinterpret_cast<std::uintptr_t>(block) + 16 + page - 1) & ~(page - 1);
    if (start + size > reinterpret_cast<std::uintptr_t>(block) + blockSize) {
        // calloc's block starts less than 16 bytes before a page boundary
        // only when it is not 16-aligned; never on glibc, but stay safe.
        std::free(block);
        block = static_cast<std::uint8_t*>(std::calloc(1, blockSize += page));
        if (!block) {
            SetLastError(ERROR_NOACCESS);
            return nullptr;
        }
        start = (reinterpret_cast<std::uintptr_t>(block) + 16 + page - 1) & ~(page - 1);
    }
    auto* region = reinterpret_cast<std::uint8_t*>(start);
    std::memcpy(region - 8, &block, sizeof block);
    std::memcpy(region - 16, &blockSize, sizeof blockSize);
    GetVirtualAllocMap()[region] = size;
    return region;
}

BOOL VirtualFree(LPVOID address, SIZE_T, DWORD freeType) {
    if (freeType == MEM_DECOMMIT) return TRUE;  // pages stay
    if (freeType != MEM_RELEASE) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(GetVirtualAllocMutex());
    auto& map = GetVirtualAllocMap();
    auto found = map.find(address);
    if (found == map.end()) return FALSE;
    void* block;
    std::memcpy(&block, static_cast<std::uint8_t*>(address) - 8, sizeof block);
    map.erase(found);
    std::free(block);
    return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    std::memset(status, 0, sizeof *status);
    GetMemoryStatus(*status);
    status->dwLength = sizeof *status;
    status->dwMemoryLoad = status->ullTotalPhys == 0 ? 0
        : static_cast<DWORD>((status->ullTotalPhys - std::min(status->ullAvailPhys, status->ullTotalPhys)) * 100 /
                             status->ullTotalPhys);
    return TRUE;
}

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE, LPVOID, DWORD) { return nullptr; }

BOOL UnregisterDeviceNotification(HDEVNOTIFY) { return FALSE; }

void* _aligned_malloc(std::size_t size, std::size_t alignment) {
    // The run-time library refuses alignments that are not powers of two.
    if (alignment & (alignment - 1)) return nullptr;
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment < 8 ? 8 : alignment, size) != 0) return nullptr;
    return memory;
}

void _aligned_free(void* memory) { std::free(memory); }

std::size_t _aligned_msize(void* memory, std::size_t, std::size_t) {
    return memory ? malloc_usable_size(memory) : 0;
}

}  // namespace Tovrash
