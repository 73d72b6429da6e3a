#pragma once
// Aligned allocation of the Windows run-time library.

#include <cstddef>

namespace Tovrash {

void* _aligned_malloc(std::size_t size, std::size_t alignment);
void _aligned_free(void* memory);
std::size_t _aligned_msize(void* memory, std::size_t alignment, std::size_t offset);

}  // namespace Tovrash
