#include "System/CHGlobal.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

// Caller memory of fixed allocations -> its object, so that LocalFree of a
// pointer never has to read memory in front of an unknown address.
std::mutex& MemoryLock() {
    static auto* lock = new std::mutex();
    return *lock;
}
std::unordered_map<const void*, CHGlobal*>& MemoryMap() {
    static auto* map = new std::unordered_map<const void*, CHGlobal*>();
    return *map;
}

std::mutex& HeapLock() {
    static auto* lock = new std::mutex();
    return *lock;
}
std::set<const void*>& Heaps() {
    static auto* heaps = new std::set<const void*>();
    return *heaps;
}

}  // namespace

CHGlobal::CHGlobal(std::uint32_t flags) : CHObject(kHandleGlobal, NString()), mFlags(flags) {}

CHGlobal::~CHGlobal() {
    if (mMemory) {
        std::lock_guard<std::mutex> hold(MemoryLock());
        MemoryMap().erase(mMemory);
    }
}

bool CHGlobal::SetSize(std::size_t size) {
    if (size > SIZE_MAX - kOverhead) return false;
    std::lock_guard<std::mutex> hold(MemoryLock());
    if (mMemory) MemoryMap().erase(mMemory);
    mMemory = nullptr;
    try {
        mBlock.SetSize(size + kOverhead);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t* block = mBlock.GetData();
    std::uint32_t tag = kTag;
    CHGlobal* self = this;
    std::memcpy(block, &tag, sizeof tag);
    std::memcpy(block + 8, &self, sizeof self);
    // The first 8-byte boundary at least 16 bytes in.
    auto start = (reinterpret_cast<std::uintptr_t>(block) + 16 + 7) & ~static_cast<std::uintptr_t>(7);
    mMemory = reinterpret_cast<void*>(start);
    MemoryMap()[mMemory] = this;
    return true;
}

HANDLE CHGlobal::GetHandle() {
    return (mFlags & LMEM_MOVEABLE) ? CHObject::GetHandle() : mMemory;
}

CHGlobal* CHGlobal::RetainObject(const void* value) {
    if (!value) return nullptr;
    if (CHObject* object = CHObject::RetainHandle(value)) {
        if (object->GetType() == kHandleGlobal) return static_cast<CHGlobal*>(object);
        object->Release();
        return nullptr;
    }
    CHGlobal* owner = nullptr;
    {
        std::lock_guard<std::mutex> hold(MemoryLock());
        auto found = MemoryMap().find(value);
        if (found != MemoryMap().end()) owner = found->second;
    }
    // The owner is still published (it unmaps its memory before it goes),
    // so taking it through the live set is safe.
    return owner ? static_cast<CHGlobal*>(CHObject::RetainHandle(static_cast<CHObject*>(owner))) : nullptr;
}

CHHeap::CHHeap(std::uint32_t flags) : mFlags(flags) {
    std::lock_guard<std::mutex> hold(HeapLock());
    Heaps().insert(this);
}

CHHeap::~CHHeap() {
    std::lock_guard<std::mutex> hold(HeapLock());
    Heaps().erase(this);
}

bool CHHeap::IsHeap(const void* pointer) {
    std::lock_guard<std::mutex> hold(HeapLock());
    return Heaps().count(pointer) != 0;
}

void CHHeap::SetName(const char* name) {
    char text[100];
    if (name && *name) {
        std::snprintf(text, sizeof text, "CHHeap %s_%p", name, static_cast<void*>(this));
    } else {
        std::snprintf(text, sizeof text, "CHHeap_%p", static_cast<void*>(this));
    }
    ZoneRename(text);
}

void CHHeap::ZoneRename(const char* text) {
    std::lock_guard<std::mutex> hold(mNameLock);
    mZoneName = text ? text : "";
}

std::string CHHeap::GetZoneName() const {
    std::lock_guard<std::mutex> hold(mNameLock);
    return mZoneName;
}

CHHeapLocker::CHHeapLocker(CHHeap* heap, std::uint32_t flags)
    : mHeap(heap), mLocked(heap && !(heap->GetFlags() & HEAP_NO_SERIALIZE) && !(flags & HEAP_NO_SERIALIZE)) {
    if (mLocked) mHeap->GetMutex().lock();
}

CHHeapLocker::~CHHeapLocker() {
    if (mLocked) mHeap->GetMutex().unlock();
}

// ---- Win32 functions --------------------------------------------------------

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    auto* global = CHObject::New<CHGlobal>(flags);
    if (!global->SetSize(bytes)) {
        global->Release();
        return nullptr;
    }
    return global->GetHandle();
}

HLOCAL LocalFree(HLOCAL memory) {
    CHGlobal* global = CHGlobal::RetainObject(memory);
    if (!global) return memory;
    // The caller's reference, then the lookup's: the memory may go here.
    if (global->IsReleasable()) global->Release();
    global->Release();
    return nullptr;
}

BOOL HeapSetInformation(HANDLE heap, HEAP_INFORMATION_CLASS infoClass, PVOID info, SIZE_T) {
    // Only heaps the emulation made are followed; anything else counts as no heap.
    CHHeap* known = CHHeap::IsHeap(heap) ? static_cast<CHHeap*>(heap) : nullptr;
    CHHeapLocker locker(known, 0);
    switch (static_cast<int>(infoClass)) {
        case HeapCompatibilityInformation:
        case HeapEnableTerminationOnCorruption:
            return TRUE;
        case kHeapNameInformation:
            if (!known) return FALSE;
            locker->SetName(static_cast<const char*>(info));
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace Tovrash
