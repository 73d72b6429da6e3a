#pragma once
// What the stream tests share: memory-stream names and the switch that
// makes the scene graph's allocations fail (the hooks of this test program
// read it; the declaration matches theirs token for token).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {
inline std::atomic<long> g_zndxAllocationsLeft{-1};
}  // namespace testsupport

namespace stream_test {

// Every allocation after the next `count` fails until the scope ends.
class FailAllocationsAfter {
public:
    explicit FailAllocationsAfter(long count) { testsupport::g_zndxAllocationsLeft = count; }
    ~FailAllocationsAfter() { testsupport::g_zndxAllocationsLeft = -1; }
    FailAllocationsAfter(const FailAllocationsAfter&) = delete;
    FailAllocationsAfter& operator=(const FailAllocationsAfter&) = delete;
};

// The memory stream's name of a block: "(%x:%u)" at pointer width.
inline std::string MemoryName(const void* address, std::size_t length) {
    char name[64];
    std::snprintf(name, sizeof name, "(%llx:%zu)",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)), length);
    return name;
}

}  // namespace stream_test
