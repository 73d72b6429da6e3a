#pragma once
// The database's chain of string blocks. A string reference is an offset into
// the concatenation of the blocks; every block keeps the reference its range
// starts at, fixed when it joins, so blocks that arrive in any order and
// run-time strings added at any time keep resolving to their own texts.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn::database {

class VoDatabaseStrings {
public:
    static constexpr unsigned kRuntimeCapacity = 260;

    explicit VoDatabaseStrings(VoIAllocPool& pool);
    ~VoDatabaseStrings();
    VoDatabaseStrings(const VoDatabaseStrings&) = delete;
    VoDatabaseStrings& operator=(const VoDatabaseStrings&) = delete;

    // Appends a loaded block at the current total and gives its first
    // reference. Texts after its last NUL resolve to null. With `owner` set
    // the chain gives the data back to it in clear().
    VOerrno addBlock(const char* data, std::uint64_t size, VoIAllocPool* owner, std::uint64_t& base);

    // The reference of a stored copy of the text: the first place any block
    // holds it followed by a NUL, else a new run-time copy.
    VOerrno add(const char* text, std::int32_t& reference);

    // Null for a reference outside every block or past a block's last NUL.
    const char* resolve(std::int32_t reference) const;

    // The reference the next block or appended string starts at.
    std::uint64_t getTotal() const { return m_total; }
    // Bytes used in the run-time blocks.
    std::uint64_t getRuntimeUsed() const { return m_runtimeUsed; }
    std::uint64_t getBlockCount() const { return m_blocks.size(); }

    // Frees what the chain owns and empties it.
    void clear();

private:
    struct Block {
        std::uint64_t base;
        const char* data;
        std::uint64_t size;      // length of the reference range
        std::uint64_t resolved;  // bytes up to and including the last NUL
        std::uint64_t capacity;  // run-time blocks: room to append
        VoIAllocPool* owner;     // gives the data back in clear()
        bool runtime;
    };

    VOerrno appendRuntime(const char* text, std::uint64_t length, std::int32_t& reference);

    VoIAllocPool& m_pool;
    VoArray<Block> m_blocks;
    std::uint64_t m_total = 0;
    std::uint64_t m_runtimeUsed = 0;
    std::uint64_t m_lastCapacity = 0;
    char m_runtime[kRuntimeCapacity];
    bool m_inlineUsed = false;
};

}  // namespace vorn::database
