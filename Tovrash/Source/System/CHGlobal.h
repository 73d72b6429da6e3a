#pragma once
// Local memory (LocalAlloc) and the heap objects HeapSetInformation names.

#include <mutex>
#include <string>

#include "Dizi/NData.h"
#include "System/CHObject.h"

namespace Tovrash {

class CHGlobal : public CHObject {
public:
    static constexpr std::uint32_t kTag = 0x676C6F62;  // "glob"
    static constexpr std::size_t kOverhead = 24;

    explicit CHGlobal(std::uint32_t flags);
    ~CHGlobal() override;

    // Resizes the caller's memory to `size` bytes (new bytes zero); the
    // memory may move. False when out of memory.
    bool SetSize(std::size_t size);
    // The object itself for moveable memory, else the caller's memory.
    HANDLE GetHandle();
    void* GetMemory() const { return mMemory; }
    std::uint32_t GetFlags() const { return mFlags; }

    // The object behind a local-memory handle or pointer, with one reference;
    // null for anything else.
    static CHGlobal* RetainObject(const void* handleOrPointer);

private:
    std::uint32_t mFlags;
    NData mBlock;
    void* mMemory = nullptr;
};

class CHHeap {
public:
    explicit CHHeap(std::uint32_t flags);
    ~CHHeap();

    void SetName(const char* name);
    // Names the heap's allocation zone. glibc's allocator has no zones, so
    // the name is kept on the heap (where a debugger or log can show it).
    void ZoneRename(const char* text);
    std::string GetZoneName() const;
    std::uint32_t GetFlags() const { return mFlags; }
    std::recursive_mutex& GetMutex() { return mMutex; }

    // Whether `pointer` is a live heap object.
    static bool IsHeap(const void* pointer);

private:
    std::uint32_t mFlags;
    std::recursive_mutex mMutex;
    mutable std::mutex mNameLock;
    std::string mZoneName;
};

// Scoped lock on a heap, skipped for null heaps, heaps made with
// HEAP_NO_SERIALIZE and callers that pass that flag themselves.
class CHHeapLocker {
public:
    CHHeapLocker(CHHeap* heap, std::uint32_t flags);
    ~CHHeapLocker();
    CHHeapLocker(const CHHeapLocker&) = delete;
    CHHeapLocker& operator=(const CHHeapLocker&) = delete;
    CHHeap* operator->() const { return mHeap; }

private:
    CHHeap* mHeap;
    bool mLocked;
};

}  // namespace Tovrash
