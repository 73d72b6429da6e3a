#include "database/VoDatabaseStrings.h"

#include <cstring>

namespace vorn::database {

namespace {

constexpr std::uint64_t kMaxReference = 0x7FFFFFFFu;
constexpr std::uint64_t kFirstGrownCapacity = 4096;
constexpr std::uint64_t kLargestGrownCapacity = 1u << 20;

// Bytes up to and including the last NUL; 0 without one.
std::uint64_t resolvedLength(const char* data, std::uint64_t size) {
    for (std::uint64_t end = size; end > 0; --end)
        if (data[end - 1] == '\0') return end;
    return 0;
}

// First start position of text+NUL within data[0, size), or -1. Every match
// ends at a NUL, so only the NULs are visited.
std::int64_t findText(const char* data, std::uint64_t size, const char* text, std::uint64_t length) {
    if (size < length + 1) return -1;
    const char* cursor = data + length;
    const char* end = data + size;
    while (cursor < end) {
        const void* nul = std::memchr(cursor, 0, static_cast<std::size_t>(end - cursor));
        if (!nul) return -1;
        const char* at = static_cast<const char*>(nul);
        if (length == 0 || std::memcmp(at - length, text, length) == 0) return at - length - data;
        cursor = at + 1;
    }
    return -1;
}

}  // namespace

VoDatabaseStrings::VoDatabaseStrings(VoIAllocPool& pool) : m_pool(pool), m_blocks(pool) {}

VoDatabaseStrings::~VoDatabaseStrings() { clear(); }

VOerrno VoDatabaseStrings::addBlock(const char* data, std::uint64_t size, VoIAllocPool* owner, std::uint64_t& base) {
    if (!data && size) return voErrnoSilent(VO_EINVAL);
    const Block block{m_total, data, size, data ? resolvedLength(data, size) : 0, 0, owner, false};
    if (m_blocks.pushBack(block) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
    base = m_total;
    m_total += size;
    return VO_EOK;
}

VOerrno VoDatabaseStrings::add(const char* text, std::int32_t& reference) {
    if (!text) return voErrnoSilent(VO_EINVAL);
    const std::uint64_t length = std::strlen(text);
    for (const Block& block : m_blocks) {
        const std::int64_t at = findText(block.data, block.resolved, text, length);
        if (at >= 0) {
            reference = static_cast<std::int32_t>(block.base + static_cast<std::uint64_t>(at));
            return VO_EOK;
        }
    }
    return appendRuntime(text, length, reference);
}

VOerrno VoDatabaseStrings::appendRuntime(const char* text, std::uint64_t length, std::int32_t& reference) {
    if (m_total + length + 1 > kMaxReference) return voErrnoSilent(VO_ERANGE);
    // Append to the last run-time block while its range still ends the chain;
    // once another block follows it, it is closed.
    Block* last = m_blocks.empty() ? nullptr : &m_blocks.back();
    if (!last || !last->runtime || last->base + last->size != m_total || last->capacity - last->size < length + 1) {
        char* data = nullptr;
        std::uint64_t capacity = 0;
        VoIAllocPool* owner = nullptr;
        if (!m_inlineUsed && length + 1 <= kRuntimeCapacity) {
            data = m_runtime;
            capacity = kRuntimeCapacity;
            m_inlineUsed = true;
        } else {
            capacity = m_lastCapacity ? m_lastCapacity * 2 : kFirstGrownCapacity;
            if (capacity > kLargestGrownCapacity) capacity = kLargestGrownCapacity;
            if (capacity < length + 1) capacity = length + 1;
            data = static_cast<char*>(m_pool.allocate(static_cast<std::size_t>(capacity), 1));
            if (!data) return voErrnoSilent(VO_ENOMEM);
            owner = &m_pool;
        }
        if (m_blocks.pushBack(Block{m_total, data, 0, 0, capacity, owner, true}) != VO_EOK) {
            if (owner) owner->deallocate(data, static_cast<std::size_t>(capacity));
            else m_inlineUsed = false;
            return voErrnoSilent(VO_ENOMEM);
        }
        if (owner) m_lastCapacity = capacity;
        last = &m_blocks.back();
    }
    char* data = const_cast<char*>(last->data);
    std::memcpy(data + last->size, text, static_cast<std::size_t>(length + 1));
    reference = static_cast<std::int32_t>(m_total);
    last->size += length + 1;
    last->resolved = last->size;
    m_total += length + 1;
    m_runtimeUsed += length + 1;
    return VO_EOK;
}

const char* VoDatabaseStrings::resolve(std::int32_t reference) const {
    if (reference < 0 || m_blocks.empty()) return nullptr;
    const std::uint64_t wanted = static_cast<std::uint64_t>(reference);
    // Blocks join in ascending base order: find the last base at or below.
    std::uint64_t low = 0, high = m_blocks.size();
    while (high - low > 1) {
        const std::uint64_t middle = (low + high) / 2;
        if (m_blocks[middle].base <= wanted) low = middle;
        else high = middle;
    }
    // Empty blocks share their base with the next one: take the last match.
    const Block& block = m_blocks[low];
    if (wanted < block.base) return nullptr;
    const std::uint64_t offset = wanted - block.base;
    return offset < block.resolved ? block.data + offset : nullptr;
}

void VoDatabaseStrings::clear() {
    for (const Block& block : m_blocks)
        if (block.owner)
            block.owner->deallocate(const_cast<char*>(block.data),
                                    static_cast<std::size_t>(block.runtime ? block.capacity : block.size));
    m_blocks.clear();
    m_total = 0;
    m_runtimeUsed = 0;
    m_lastCapacity = 0;
    m_inlineUsed = false;
}

}  // namespace vorn::database
