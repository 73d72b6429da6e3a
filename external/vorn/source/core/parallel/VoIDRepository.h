#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryChild.h"
#include "core/parallel/VoID.h"

namespace vorn {

// The store of interned names: each distinct text once, in two heaps taken
// from a parent pool (one for the hash set, one for the copies). Every
// interning takes a reference on the name and unregisterName gives one back;
// the copy is freed with its last reference, so no id handed out dangles.
// Not locked: one thread, or the owner's lock.
class VoIDRepository {
public:
    VoIDRepository(VoIAllocPool* parent, std::uint32_t tableMemorySize, std::uint32_t stringMemorySize);
    ~VoIDRepository();
    VoIDRepository(const VoIDRepository&) = delete;
    VoIDRepository& operator=(const VoIDRepository&) = delete;

    // h = 1, then h = 5h + c over the bytes as signed values, in 64 bits.
    static std::uint64_t hash(const char* name);

    // The stored copy, with one more reference; null for a null name or
    // when the heaps cannot hold the name.
    const char* intern(const char* name);
    // The stored copy or null; takes no reference and interns nothing.
    const char* find(const char* name) const;
    // One more reference on an interned name; false when it is not interned.
    bool addReference(const char* name);
    // One reference less; the copy goes with the last one. Null and names
    // that are not interned are ignored.
    void unregisterName(const char* name);

    std::uint32_t getReferenceCount(const char* name) const;
    std::uint32_t getCount() const { return m_count; }
    std::uint32_t getBucketCount() const { return m_bucketCount; }
    std::size_t getTableHeapFree() const { return m_tableHeap.getSizeFree(); }
    std::size_t getStringHeapFree() const { return m_stringHeap.getSizeFree(); }

private:
    struct Node {
        Node* next;
        std::uint64_t hash;
        char* text;
        std::uint32_t references;
    };

    Node* findNode(const char* name, std::uint64_t h) const;
    void growIfNeeded();

    VoIAllocPool* m_pool;
    VoMemoryChild<VoMemoryHeap> m_tableHeap;
    VoMemoryChild<VoMemoryHeap> m_stringHeap;
    Node** m_buckets = nullptr;
    std::uint32_t m_bucketCount = 0;
    std::uint32_t m_count = 0;
};

}  // namespace vorn
