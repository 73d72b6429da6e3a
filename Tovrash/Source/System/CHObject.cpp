#include "System/CHObject.h"

#include <array>
#include <map>
#include <string>
#include <unordered_set>

#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

// The live set, split by address so that lookups from many threads rarely
// meet on one lock.
struct LiveShard {
    std::mutex lock;
    std::unordered_set<const CHObject*> objects;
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
    shard.objects.insert(this);
}

void CHObject::Unpublish() {
    {
        LiveShard& shard = ShardFor(this);
        std::lock_guard<std::mutex> hold(shard.lock);
        shard.objects.erase(this);
    }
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

bool CHObject::IsObject(const void* pointer) {
    if (IsNoHandle(pointer)) return false;
    LiveShard& shard = ShardFor(pointer);
    std::lock_guard<std::mutex> hold(shard.lock);
    return shard.objects.count(static_cast<const CHObject*>(pointer)) != 0;
}

CHObject* CHObject::RetainHandle(const void* handle) {
    if (IsNoHandle(handle)) return nullptr;
    LiveShard& shard = ShardFor(handle);
    std::lock_guard<std::mutex> hold(shard.lock);
    auto found = shard.objects.find(static_cast<const CHObject*>(handle));
    if (found == shard.objects.end()) return nullptr;
    auto* object = const_cast<CHObject*>(*found);
    return object->TryRetain() ? object : nullptr;
}

bool CHObject::ReadHandle(const void* handle, void (*read)(const CHObject&, void*), void* context) {
    if (IsNoHandle(handle)) return false;
    LiveShard& shard = ShardFor(handle);
    std::lock_guard<std::mutex> hold(shard.lock);
    auto found = shard.objects.find(static_cast<const CHObject*>(handle));
    // An object whose last reference is gone waits for this lock to leave.
    if (found == shard.objects.end() || (*found)->mRefCount.load(std::memory_order_acquire) <= 0) return false;
    read(**found, context);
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
