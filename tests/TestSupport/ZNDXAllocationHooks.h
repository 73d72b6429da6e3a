#pragma once
// The scene graph's six allocation hooks over the engine's aligned
// allocator, as the program serves them before its scene-graph pools exist:
// the run-time's aligned blocks with alignments below 8 raised to 8, which is
// all vorn::voAllocAligned does (ZNDX sits below the engine library).
// One source file of a test executable defines TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
// before including it; tests include it to make the next allocations fail.

#include <atomic>
#include <cstddef>

#include "Tovrash/AlignedMalloc.h"

namespace testsupport {

// Allocations left before every further one fails; negative: no limit.
inline std::atomic<long> g_zndxAllocationsLeft{-1};

inline bool ZNDXAllocationAllowed() {
    long left = g_zndxAllocationsLeft.load();
    while (left >= 0) {
        if (left == 0) return false;
        if (g_zndxAllocationsLeft.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

// Fails every allocation after the next `count` until the scope ends.
class ZNDXFailAllocationsAfter {
public:
    explicit ZNDXFailAllocationsAfter(long count) { g_zndxAllocationsLeft = count; }
    ~ZNDXFailAllocationsAfter() { g_zndxAllocationsLeft = -1; }
    ZNDXFailAllocationsAfter(const ZNDXFailAllocationsAfter&) = delete;
    ZNDXFailAllocationsAfter& operator=(const ZNDXFailAllocationsAfter&) = delete;
};

}  // namespace testsupport

#ifdef TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
namespace testsupport {

inline void* ZNDXAlignedAlloc(std::size_t size, std::size_t alignment) {
    return Tovrash::_aligned_malloc(size ? size : 1, alignment < 8 ? 8 : alignment);
}

}  // namespace testsupport

namespace ZNDX {

void* PMalloc(std::size_t size, const char*, int) {
    return testsupport::ZNDXAllocationAllowed() ? testsupport::ZNDXAlignedAlloc(size, 16) : nullptr;
}

void* PMalloc(std::size_t size, std::size_t alignment, const char*, int) {
    if (alignment <= 16 && size >= 16) alignment = 16;
    return testsupport::ZNDXAllocationAllowed() ? testsupport::ZNDXAlignedAlloc(size, alignment) : nullptr;
}

void PFree(void* memory) {
    if (memory) Tovrash::_aligned_free(memory);
}

void* PMallocObject(std::size_t size) {
    return testsupport::ZNDXAllocationAllowed() ? testsupport::ZNDXAlignedAlloc(size, 16) : nullptr;
}

void PFreeObject(void* memory) {
    if (memory) Tovrash::_aligned_free(memory);
}

void* PMallocName(std::size_t size) {
    return testsupport::ZNDXAllocationAllowed() ? testsupport::ZNDXAlignedAlloc(size, 1) : nullptr;
}

void PFreeName(void* memory) {
    if (memory) Tovrash::_aligned_free(memory);
}

}  // namespace ZNDX
#endif
