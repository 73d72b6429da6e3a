#pragma once
// Shared by the packed-archive tests, fuzzers and benchmarks: a pool that
// counts what it hands out, resealing a changed table of contents, and a
// small archive built in memory.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cryptography/VoHashSHA256.h"
#include "core/memory/VoIAllocPool.h"
#include "core/storage/VoFileSystem.h"

namespace vofstest {

using namespace vorn;

// Hands out malloc memory, counts allocations and live blocks, and can be
// told to refuse.
class CountingPool : public VoIAllocPool {
public:
    std::atomic<int> allocations{0};
    std::atomic<int> live{0};
    std::atomic<bool> refuse{false};

    void* allocate(std::size_t size, std::size_t alignment) override {
        if (refuse) return nullptr;
        if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
        void* memory = nullptr;
        if (posix_memalign(&memory, alignment, size ? size : 1) != 0) return nullptr;
        ++allocations;
        ++live;
        return memory;
    }
    void* allocate(const char*, int, std::size_t size, std::size_t alignment) override {
        return allocate(size, alignment);
    }
    VOerrno reallocDown(void*, std::size_t) override { return VO_EOK; }
    VOerrno deallocate(void* address) override {
        if (address) --live;
        std::free(address);
        return VO_EOK;
    }
    VOerrno deallocate(void* address, std::size_t) override { return deallocate(address); }
    VOerrno reinitialise() override { return VO_EOK; }
    void* getBuffer() const override { return nullptr; }
    std::size_t getSize() const override { return 0; }
    VOerrno setSize(std::size_t) override { return VO_EPERM; }
    std::size_t getSizeFree() const override { return 0; }
    std::size_t getSizeUsed() const override { return 0; }
    std::size_t getLargestFreeBlock(std::size_t) const override { return 0; }
    std::size_t getAllocationSize(const void*) const override { return 0; }
    VOerrno checkIntegrity() const override { return VO_EOK; }
    VOerrno getStats(VoAllocStats&) const override { return VO_EOK; }
    const char* getName() const override { return "vofs test"; }
    VOerrno setName(const char*) override { return VO_EOK; }
    VoIAllocTracker* getTracker() const override { return nullptr; }
    void setTracker(VoIAllocTracker*) override {}
    std::uint32_t getFlags() const override { return 0; }
    bool isThreadSafe() const override { return true; }
    bool isAddressInRange(const void*) const override { return false; }
    VOerrno handleError(VOerrno code, const char*, int, const char*, const char*, ...) override { return code; }
};

inline std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

inline void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
}

// Writes the plain digest of a TOC in one piece (over its first `size`
// bytes, or the header's TOC size when it fits).
inline void Reseal(std::vector<std::uint8_t>& toc, std::size_t size = 0) {
    if (!size) size = std::min<std::size_t>(Get32(toc, 100), toc.size());
    VoHashSHA256 hasher;
    hasher.add(toc.data(), 4);
    if (size > 36) hasher.add(toc.data() + 36, size - 36);
    VoHashSHA256::Digest digest{};
    hasher.getDigest(digest);
    std::memcpy(toc.data() + 4, digest.data, 32);
}

struct VolumeSpec {
    std::string name;
    std::uint64_t size;
    std::uint32_t dataOffset;
};

// A sealed plain TOC: one root file "f" of size 0 on volume 0, the given
// volumes, no hash blocks, block units 4.
inline std::vector<std::uint8_t> BuildToc(const std::vector<VolumeSpec>& volumes, std::uint16_t splitUnits) {
    std::string strings("f", 2);
    std::vector<std::uint32_t> names;
    for (const VolumeSpec& v : volumes) {
        names.push_back(static_cast<std::uint32_t>(strings.size()));
        strings.append(v.name.c_str(), v.name.size() + 1);
    }
    const std::uint32_t entries = 256, attributes = entries + 20, nodes = attributes + 4, links = nodes + 20,
                        volumeTable = links + 8, stringTable = volumeTable + 16 * static_cast<std::uint32_t>(volumes.size()),
                        size = stringTable + static_cast<std::uint32_t>(strings.size());
    std::vector<std::uint8_t> toc(size, 0);
    std::memcpy(toc.data(), "VoFS", 4);
    std::memset(toc.data() + 36, 'A', 64);
    Put32(toc, 100, size);
    Put32(toc, 104, VoFileSystemHeader::kVersion);
    Put32(toc, 108, 1);
    Put16(toc, 128, static_cast<std::uint16_t>(volumes.size()));
    Put16(toc, 132, 4);
    Put16(toc, 134, splitUnits);
    const std::uint32_t offsets[8] = {entries, attributes, nodes, links, stringTable, stringTable, volumeTable, stringTable};
    for (int i = 0; i < 8; ++i) Put32(toc, 136 + 4 * i, offsets[i]);
    Put16(toc, attributes + 2, VoFileSystemTocEntryAttributes::kLastSibling);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::size_t at = volumeTable + 16 * i;
        std::memcpy(toc.data() + at, &volumes[i].size, 8);
        Put32(toc, at + 8, names[i]);
        Put32(toc, at + 12, volumes[i].dataOffset);
    }
    std::memcpy(toc.data() + stringTable, strings.data(), strings.size());
    Reseal(toc);
    return toc;
}

}  // namespace vofstest
