#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "System/CHGlobal.h"
#include "System/MemoryStatus.h"
#include "TovrashWindows.h"

namespace {

bool AllZero(const void* memory, std::size_t size) {
    auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST(LocalMemory, FixedGivesAlignedZeroedMemoryAndFreesByPointer) {
    HLOCAL memory = LocalAlloc(LMEM_FIXED, 10);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 8, 0u);
    EXPECT_TRUE(AllZero(memory, 10));
    std::memset(memory, 0xAB, 10);
    EXPECT_EQ(LocalFree(memory), nullptr);
}

TEST(LocalMemory, MoveableGivesTheObjectAndFreesByHandle) {
    HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, 10);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(CHObject::IsObject(handle));
    CHGlobal* global = CHGlobal::RetainObject(handle);
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(AllZero(global->GetMemory(), 10));
    global->Release();
    EXPECT_EQ(LocalFree(handle), nullptr);
    EXPECT_FALSE(CHObject::IsObject(handle));
}

TEST(LocalMemory, FreeOfForeignOrFreedMemoryGivesItBack) {
    char notLocal[32] = {};
    EXPECT_EQ(LocalFree(notLocal + 16), notLocal + 16);
    HLOCAL memory = LocalAlloc(LMEM_FIXED, 8);
    ASSERT_EQ(LocalFree(memory), nullptr);
    EXPECT_EQ(LocalFree(memory), memory);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(VirtualMemory, ReserveCommitDecommitRelease) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* region = static_cast<unsigned char*>(VirtualAlloc(nullptr, 100000, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % page, 0u);
    EXPECT_TRUE(AllZero(region, 100000));
    region[0] = 1;
    region[99999] = 2;  // writable in spite of the protection asked for
    EXPECT_EQ(VirtualAlloc(region + 4096, 4096, MEM_COMMIT, PAGE_READWRITE), region + 4096);
    EXPECT_EQ(VirtualFree(region, 4096, MEM_DECOMMIT), TRUE);
    region[4096] = 3;  // decommitted pages stay usable
    EXPECT_EQ(VirtualFree(region + 4096, 0, MEM_RELEASE), FALSE);  // not a region start
    EXPECT_EQ(VirtualFree(region, 0, MEM_RELEASE | MEM_DECOMMIT), FALSE);
    EXPECT_EQ(VirtualFree(region, 0, MEM_RELEASE), TRUE);
    EXPECT_EQ(VirtualFree(region, 0, MEM_RELEASE), FALSE);

    void* committed = VirtualAlloc(nullptr, 10, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(committed, nullptr);
    EXPECT_EQ(VirtualFree(committed, 0, MEM_RELEASE), TRUE);
    EXPECT_EQ(VirtualAlloc(nullptr, 10, MEM_RESET, PAGE_READWRITE), nullptr);
}

TEST(VirtualMemory, ImpossibleSizeFailsWithNoAccess) {
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX - 16, MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
}

TEST(HeapInformation, ClassesAndNaming) {
    EXPECT_EQ(HeapSetInformation(nullptr, HeapCompatibilityInformation, nullptr, 0), TRUE);
    EXPECT_EQ(HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0), TRUE);
    EXPECT_EQ(HeapSetInformation(nullptr, HeapOptimizeResources, nullptr, 0), FALSE);
    char name[] = "render";
    EXPECT_EQ(HeapSetInformation(nullptr, static_cast<HEAP_INFORMATION_CLASS>(kHeapNameInformation), name, 7),
              FALSE);
    CHHeap heap(0);
    EXPECT_EQ(HeapSetInformation(&heap, static_cast<HEAP_INFORMATION_CLASS>(kHeapNameInformation), name, 7), TRUE);
    char expected[100];
    std::snprintf(expected, sizeof expected, "CHHeap render_%p", static_cast<void*>(&heap));
    EXPECT_EQ(heap.GetZoneName(), expected);
    heap.SetName("");
    std::snprintf(expected, sizeof expected, "CHHeap_%p", static_cast<void*>(&heap));
    EXPECT_EQ(heap.GetZoneName(), expected);
}

TEST(MemoryStatus, ReportsTheMachineAndFixedVirtualSpace) {
    MEMORYSTATUSEX status;
    std::memset(&status, 0xFF, sizeof status);
    ASSERT_EQ(GlobalMemoryStatusEx(&status), TRUE);
    EXPECT_EQ(status.dwLength, 64u);
    EXPECT_EQ(status.ullTotalVirtual, 1ull << 37);
    EXPECT_EQ(status.ullAvailExtendedVirtual, 0u);
    EXPECT_EQ(status.ullTotalPhys,
              static_cast<DWORDLONG>(sysconf(_SC_PHYS_PAGES)) * static_cast<DWORDLONG>(sysconf(_SC_PAGESIZE)));
    EXPECT_GT(status.ullAvailPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_EQ(status.dwMemoryLoad, (status.ullTotalPhys - status.ullAvailPhys) * 100 / status.ullTotalPhys);
    EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
}

TEST(MemoryStatus, ParsesMemInfo) {
    const char* text =
        "MemTotal:       16318156 kB\n"
        "MemFree:         1017428 kB\n"
        "MemAvailable:   11489556 kB\n"
        "SwapTotal:       1000000 kB\n"
        "SwapFree:         999000 kB\n";
    platform::system::MemoryStatus status;
    ASSERT_TRUE(platform::system::ParseMemInfo(text, status));
    EXPECT_EQ(status.totalPhysical, 16318156ull * 1024);
    EXPECT_EQ(status.availablePhysical, 11489556ull * 1024);
    EXPECT_EQ(status.totalSwap, 1000000ull * 1024);
    EXPECT_EQ(status.availableSwap, 999000ull * 1024);
    // Old kernels have no MemAvailable: the free count stands in.
    ASSERT_TRUE(platform::system::ParseMemInfo("MemTotal: 100 kB\nMemFree: 40 kB\n", status));
    EXPECT_EQ(status.availablePhysical, 40ull * 1024);
    EXPECT_EQ(status.totalSwap, 0u);
    EXPECT_FALSE(platform::system::ParseMemInfo("MemFree: 40 kB\n", status));
}

TEST(AlignedMalloc, AlignsToAtLeastEightBytes) {
    for (std::size_t alignment : {std::size_t{1}, std::size_t{4}, std::size_t{8}, std::size_t{64}, std::size_t{4096}}) {
        void* memory = _aligned_malloc(10, alignment);
        ASSERT_NE(memory, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % std::max<std::size_t>(alignment, 8), 0u) << alignment;
        EXPECT_GE(_aligned_msize(memory, alignment, 0), 10u);
        _aligned_free(memory);
    }
    EXPECT_EQ(_aligned_malloc(10, 24), nullptr);  // not a power of two
}

TEST(DeviceNotification, RegistersNothing) {
    EXPECT_EQ(RegisterDeviceNotificationW(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(UnregisterDeviceNotification(nullptr), FALSE);
}

}  // namespace
