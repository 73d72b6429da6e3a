#pragma once
// Processor facts the Mac gives through sysctl (hw.optional.sse*,
// hw.cacheconfig, hw.cachesize), read from Linux: cpuid for the instruction
// sets, /sys/devices/system/cpu/cpu0/cache for the caches.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::system {

enum class ProcessorFeature { kSSE, kSSE2, kSSE3 };

// Whether the processor has the instruction set. False when Linux cannot
// tell (a processor without cpuid): the Mac's sysctl read fails there too.
bool ReadProcessorFeature(ProcessorFeature feature, bool& present);

// The shape of hw.cacheconfig and hw.cachesize. Index 0 is the machine
// (logical processors, memory bytes); 1 to 3 are the level-1 data (or
// unified) cache, level 2 and level 3: how many logical processors share
// one such cache, and its size in bytes. A level the processor lacks is 0.
struct CacheHierarchy {
    std::uint64_t sharing[4] = {};
    std::uint64_t size[4] = {};
};

// Reads the caches of the first processor; false when `cacheRoot` has no
// cache entries at all (index 0 is filled either way).
bool ReadCacheHierarchy(CacheHierarchy& caches,
                        const std::string& cacheRoot = "/sys/devices/system/cpu/cpu0/cache");

// Pieces of the reader, for the tests: "0-3,8,10-11" counts 7 processors;
// "32K" is 32,768 bytes ("M" and "G" too; a plain number is bytes).
int CountCpuList(std::string_view list);
std::uint64_t ParseCacheSize(std::string_view text);

// The virtual-memory page size (sysconf).
std::size_t ReadPageSize();

}  // namespace platform::system
