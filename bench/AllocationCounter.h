#pragma once
// Counts heap allocations while gCounting is set, by standing in for the C
// library's allocator, aligned forms included (operator new goes through
// malloc). Include it in one benchmark executable's source only. Under a
// sanitizer, which owns malloc, nothing is counted and TZ_COUNT_ALLOCATIONS stays undefined.

#include <atomic>
#include <cstddef>

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};

[[maybe_unused]] void Count() {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TZ_COUNT_ALLOCATIONS 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    void* moved = __libc_realloc(block, size);
    if (moved != block) Count();
    return moved;
}
// The aligned forms too: the engine's and the scene graph's allocators use them.
int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1))) return 22;  // EINVAL
    Count();
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return 12;  // ENOMEM
    *block = memory;
    return 0;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
void free(void* block) { __libc_free(block); }
}
#endif
