#include "System/CHObject.h"

#include <array>
#include <map>
#include <string>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

// A set of object addresses with open addressing over a power-of-two table:
// every posted message looks its window up here, and a node-based set's
// division by a prime and pointer chase cost more than the rest of the look-up.
class AddressSet {
public:
    // The marks of empty and removed places are never members, whatever a
    // caller passes as a handle.
    bool Contains(const CHObject* object) const {
        return object != nullptr && object != Removed() && !mSlots.empty() && mSlots[Find(object)] == object;
    }

    void Insert(const CHObject* object) {
        if ((mCount + mRemoved + 1) * 4 > mSlots.size() * 3) Grow();
        std::size_t at = Find(object);
        if (mSlots[at] == object) return;
        // Reuse the first removed slot on the way, if there was one.
        std::size_t free = at;
        for (std::size_t i = Home(object);; i = (i + 1) & Mask()) {
            if (mSlots[i] == Removed() || i == at) {
                free = i;
                break;
            }
        }
        if (mSlots[free] == Removed()) --mRemoved;
        mSlots[free] = object;
        ++mCount;
    }

    void Erase(const CHObject* object) {
        if (mSlots.empty()) return;
        const std::size_t at = Find(object);
        if (mSlots[at] != object) return;
        mSlots[at] = Removed();
        --mCount;
        ++mRemoved;
    }

private:
    // No object lives at this address.
    static const CHObject* Removed() { return reinterpret_cast<const CHObject*>(alignof(std::max_align_t)); }

    std::size_t Mask() const { return mSlots.size() - 1; }
    std::size_t Home(const CHObject* object) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
    }
    // The slot holding `object`, or the empty slot that ends its probe.
    std::size_t Find(const CHObject* object) const {
        std::size_t i = Home(object);
        while (mSlots[i] != object && mSlots[i] != nullptr) i = (i + 1) & Mask();
        return i;
    }
    void Grow() {
        std::vector<const CHObject*> old;
        old.swap(mSlots);
        std::size_t size = old.empty() ? 16 : old.size();
        while ((mCount + 1) * 2 > size) size *= 2;  // at most half full after a rebuild
        mSlots.assign(size, nullptr);
        mRemoved = 0;
        for (const CHObject* object : old) {
            if (object == nullptr || object == Removed()) continue;
            mSlots[Find(object)] = object;
        }
    }

    std::vector<const CHObject*> mSlots;  // null: never used; Removed(): erased
    std::size_t mCount = 0;
    std::size_t mRemoved = 0;
};

std::atomic<std::uint64_t> gWindowsEnded{0};

// The live set, split by address so that lookups from many threads rarely
// meet on one lock.
struct LiveShard {
    std::mutex lock;
    AddressSet objects;
};
constexpr std::size_t kLiveShards = 64;

LiveShard& ShardFor(const void* pointer) {
    static std::array<LiveShard, kLiveShards>* shards = new std::array<LiveShard, kLiveShards>();
    auto bits = reinterpret_cast<std::uintptr_t>(pointer);
    return (*shards)[(bits >> 4 ^ bits >> 12) % kLiveShards];
}

// Named objects keyed by type and the name itself (no hash collisions).
using NameKey = std::pair<std::int32_t, std::string>;
std::map<NameKey, CHObject*>& NameRegistry() {
    static auto* registry = new std::map<NameKey, CHObject*>();
    return *registry;
}

bool IsNoHandle(const void* pointer) {
    return pointer == nullptr || pointer == INVALID_HANDLE_VALUE;
}

}  // namespace

std::recursive_mutex& CHObject::GetNameLock() {
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

CHObject::CHObject(HandleType type, const NString& name) : mType(type), mName(name) {}

CHObject::~CHObject() {
    // Objects deleted without Release (a failed construction) leave no trace.
    if (mPublished) Unpublish();
}

void CHObject::Publish() {
    if (mPublished) return;
    mPublished = true;
    if (!mName.IsEmpty()) {
        std::lock_guard<std::recursive_mutex> hold(GetNameLock());
        NameRegistry()[{mType, mName.GetString()}] = this;
    }
    LiveShard& shard = ShardFor(this);
    std::lock_guard<std::mutex> hold(shard.lock);
    shard.objects.Insert(this);
}

void CHObject::Unpublish() {
    {
        LiveShard& shard = ShardFor(this);
        std::lock_guard<std::mutex> hold(shard.lock);
        shard.objects.Erase(this);
    }
    if (mType == kHandleWindow) gWindowsEnded.fetch_add(1, std::memory_order_release);
    if (!mName.IsEmpty()) {
        std::lock_guard<std::recursive_mutex> hold(GetNameLock());
        auto& registry = NameRegistry();
        auto found = registry.find({mType, mName.GetString()});
        if (found != registry.end() && found->second == this) registry.erase(found);
    }
    mPublished = false;
}

void CHObject::Release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (mPublished) Unpublish();
        delete this;
    }
}

bool CHObject::TryRetain() {
    std::int32_t count = mRefCount.load(std::memory_order_relaxed);
    while (count > 0) {
        if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

CHObject* CHObject::FindByName(HandleType type, const NString& name) {
    if (name.IsEmpty()) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(GetNameLock());
    auto& registry = NameRegistry();
    auto found = registry.find({type, name.GetString()});
    return found == registry.end() ? nullptr : found->second;
}

CHObject* CHObject::RetainByName(HandleType type, const NString& name) {
    if (name.IsEmpty()) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(GetNameLock());
    auto& registry = NameRegistry();
    auto found = registry.find({type, name.GetString()});
    if (found == registry.end() || !found->second->TryRetain()) return nullptr;
    return found->second;
}

std::uint64_t CHObject::GetWindowsEndedCount() { return gWindowsEnded.load(std::memory_order_acquire); }

bool CHObject::IsObject(const void* pointer) {
    if (IsNoHandle(pointer)) return false;
    LiveShard& shard = ShardFor(pointer);
    std::lock_guard<std::mutex> hold(shard.lock);
    return shard.objects.Contains(static_cast<const CHObject*>(pointer));
}

CHObject* CHObject::RetainHandle(const void* handle) {
    if (IsNoHandle(handle)) return nullptr;
    LiveShard& shard = ShardFor(handle);
    std::lock_guard<std::mutex> hold(shard.lock);
    auto* object = const_cast<CHObject*>(static_cast<const CHObject*>(handle));
    if (!shard.objects.Contains(object)) return nullptr;
    return object->TryRetain() ? object : nullptr;
}

bool CHObject::ReadHandle(const void* handle, void (*read)(const CHObject&, void*), void* context) {
    if (IsNoHandle(handle)) return false;
    LiveShard& shard = ShardFor(handle);
    std::lock_guard<std::mutex> hold(shard.lock);
    const auto* object = static_cast<const CHObject*>(handle);
    // An object whose last reference is gone waits for this lock to leave.
    if (!shard.objects.Contains(object) || object->mRefCount.load(std::memory_order_acquire) <= 0) return false;
    read(*object, context);
    return true;
}

// ---- Win32 functions --------------------------------------------------------

BOOL CloseHandle(HANDLE object) {
    if (IsNoHandle(object)) return FALSE;
    CHObject* live = CHObject::RetainHandle(object);
    if (!live) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Drop the caller's reference, then the lookup's: the object may go here.
    if (live->IsReleasable()) live->Release();
    live->Release();
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE targetOut, DWORD, BOOL, DWORD) {
    CHObject* live = CHObject::RetainHandle(source);
    if (!live) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The lookup's reference is the duplicate's.
    if (targetOut) *targetOut = live->GetHandle();
    return TRUE;
}

}  // namespace Tovrash
