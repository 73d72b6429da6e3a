#pragma once
// What the stream tests share: memory-stream names and the switch that
// makes the scene graph's allocations fail (the hooks of this test program
// read it).

#include <cstdint>
#include <cstdio>
#include <string>

#include "TestSupport/ZNDXAllocationHooks.h"

namespace stream_test {

// Every allocation after the next `count` fails until the scope ends.
using FailAllocationsAfter = testsupport::ZNDXFailAllocationsAfter;

// The memory stream's name of a block: "(%x:%u)" at pointer width.
inline std::string MemoryName(const void* address, std::size_t length) {
    char name[64];
    std::snprintf(name, sizeof name, "(%llx:%zu)",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)), length);
    return name;
}

}  // namespace stream_test
