#pragma once
// Counts the process's general allocations while counting is on: through the
// sanitizer's malloc hooks when there is a sanitizer, by a replaced operator
// new otherwise. The replacement is a definition: include this header in one
// file of a test executable only.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tztest {

inline std::atomic<bool> gCountingAllocations{false};
inline std::atomic<long> gAllocations{0};

inline void CountAllocation() {
    if (gCountingAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tztest

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                          void (*)(const volatile void*));
namespace tztest {
inline void CountingMallocHook(const volatile void*, std::size_t) { CountAllocation(); }
inline void CountingFreeHook(const volatile void*) {}
inline void InstallAllocationCounter() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&CountingMallocHook, &CountingFreeHook) != 0;
    ASSERT_TRUE(installed);
}
}  // namespace tztest
#else
void* operator new(std::size_t size) {
    tztest::CountAllocation();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
namespace tztest {
inline void InstallAllocationCounter() {}
}  // namespace tztest
#endif
