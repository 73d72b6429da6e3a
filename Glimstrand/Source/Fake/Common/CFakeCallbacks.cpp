#include "Fake/Common/CFakeCallbacks.h"

#include <algorithm>
#include <new>

#include "Fake/Stubs/IFakeBase.h"
#include "Linker/GlimLinker.h"

std::atomic<SteamAPICall_t> CFakeCallbacks::sNext{0};

CFakeCallbacks* CFakeCallbacks::Get() {
    static CFakeCallbacks* sRegistry = new CFakeCallbacks;  // never destroyed: listeners outlive statics
    return sRegistry;
}

void* CFakeCallbacks::CopyRecord(const void* record, std::size_t size) {
    void* payload = std::malloc(size ? size : 1);
    if (payload && size) std::memcpy(payload, record, size);
    return payload;
}

namespace {

void AddOnce(std::vector<CCallbackBase*>& set, CCallbackBase* object) {
    if (std::find(set.begin(), set.end(), object) == set.end()) set.push_back(object);
}

bool Remove(std::vector<CCallbackBase*>& set, CCallbackBase* object) {
    auto it = std::find(set.begin(), set.end(), object);
    if (it == set.end()) return false;
    set.erase(it);
    return true;
}

}  // namespace

void CFakeCallbacks::RegisterCallback(CCallbackBase* object, int32 callbackId) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    AddOnce(mCallbacksById[callbackId], object);
    object->m_nCallbackFlags |= CCallbackBase::k_ECallbackFlagsRegistered;
    mCallbackIds.emplace(object, callbackId);  // the first registration wins
}

void CFakeCallbacks::UnregisterCallback(CCallbackBase* object) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    auto record = mCallbackIds.find(object);
    if (record == mCallbackIds.end()) return;
    auto set = mCallbacksById.find(record->second);
    if (set != mCallbacksById.end() && Remove(set->second, object)) {
        ++mRemovals;
        object->m_nCallbackFlags &= ~CCallbackBase::k_ECallbackFlagsRegistered;
        if (set->second.empty()) mCallbacksById.erase(set);
    }
    mCallbackIds.erase(record);
}

void CFakeCallbacks::RegisterCallResult(CCallbackBase* object, SteamAPICall_t handle) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    AddOnce(mCallResultsByHandle[handle], object);
    object->m_nCallbackFlags |= CCallbackBase::k_ECallbackFlagsRegistered;
    mCallResultHandles.emplace(object, handle);
}

void CFakeCallbacks::UnregisterCallResult(CCallbackBase* object, SteamAPICall_t) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    auto record = mCallResultHandles.find(object);
    if (record == mCallResultHandles.end()) return;
    auto set = mCallResultsByHandle.find(record->second);
    if (set != mCallResultsByHandle.end()) {
        if (Remove(set->second, object)) ++mRemovals;
        if (set->second.empty()) mCallResultsByHandle.erase(set);
    }
    object->m_nCallbackFlags &= ~CCallbackBase::k_ECallbackFlagsRegistered;
    mCallResultHandles.erase(record);
}

void CFakeCallbacks::Append(const FakeCallback& record) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    try {
        mQueue.push_back(record);
    } catch (const std::bad_alloc&) {
        std::free(record.payload);  // the registry owns it: drop rather than leak
    }
}

void CFakeCallbacks::QueueCallback(int32 callbackId, void* payload) {
    Append(FakeCallback{callbackId, 0, payload, 0, 0});
}

void CFakeCallbacks::QueueCallResult(int32 callbackId, SteamAPICall_t handle, void* payload, bool ioFailure) {
    Append(FakeCallback{callbackId, handle, payload, uint8(ioFailure ? 1 : 0), 0});
}

SteamAPICall_t CFakeCallbacks::NextAPICall() { return sNext.fetch_add(1, std::memory_order_relaxed) + 1; }

SteamAPICall_t CFakeCallbacks::QueueCallResultImmediately(int32 callbackId, void* payload) {
    const SteamAPICall_t handle = NextAPICall();
    QueueCallResult(callbackId, handle, payload, false);
    return handle;
}

bool CFakeCallbacks::IsAPICallCompleted(SteamAPICall_t handle, bool* failed) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const bool queued = std::any_of(mQueue.begin(), mQueue.end(),
                                    [handle](const FakeCallback& r) { return r.handle == handle; });
    if (failed) *failed = !queued;
    return queued;
}

bool CFakeCallbacks::GetAPICallResult(SteamAPICall_t handle, void* buffer, int size, int expectedCallbackId,
                                      bool* failed) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    auto it = std::find_if(mQueue.begin(), mQueue.end(), [handle](const FakeCallback& r) { return r.handle == handle; });
    if (it == mQueue.end()) {
        if (failed) *failed = true;
        return false;
    }
    // A negative size or a missing buffer copies nothing rather than writing anywhere.
    if (it->callbackId == expectedCallbackId && it->payload && buffer && size >= 0) {
        std::memcpy(buffer, it->payload, std::size_t(size));
        it->delivered = 1;
        if (failed) *failed = false;
        return true;
    }
    if (failed) *failed = true;
    return true;
}

std::size_t CFakeCallbacks::QueuedCount() {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return mQueue.size();
}

bool CFakeCallbacks::DeliverCallResult(const FakeCallback& record, std::size_t index) {
    auto set = mCallResultsByHandle.find(record.handle);
    if (set == mCallResultsByHandle.end() || set->second.empty()) return false;
    // Marked before the visit so a nested run from a listener skips it.
    mQueue[index].delivered = 1;
    // Visit a copy: a listener may (un)register from its Run. One still in
    // the live set is called; one that left it meanwhile is skipped.
    std::vector<CCallbackBase*>& visit = mScratch[std::size_t(mInCallbacks - 1)];
    visit.assign(set->second.begin(), set->second.end());
    const std::uint64_t removals = mRemovals;
    for (CCallbackBase* object : visit) {
        if (mRemovals != removals) {
            auto live = mCallResultsByHandle.find(record.handle);
            if (live == mCallResultsByHandle.end() ||
                std::find(live->second.begin(), live->second.end(), object) == live->second.end())
                continue;
        }
        if (object->GetICallback() == record.callbackId) object->Run(record.payload, record.ioFailure != 0, record.handle);
    }
    // A call result fires once.
    for (CCallbackBase* object : visit) {
        auto handle = mCallResultHandles.find(object);
        if (handle != mCallResultHandles.end() && handle->second == record.handle) UnregisterCallResult(object, record.handle);
    }
    return true;
}

bool CFakeCallbacks::DeliverCallback(const FakeCallback& record, std::size_t index) {
    auto set = mCallbacksById.find(record.callbackId);
    if (set == mCallbacksById.end() || set->second.empty()) return record.handle == 0;
    mQueue[index].delivered = 1;
    std::vector<CCallbackBase*>& visit = mScratch[std::size_t(mInCallbacks - 1)];
    visit.assign(set->second.begin(), set->second.end());
    const std::uint64_t removals = mRemovals;
    for (CCallbackBase* object : visit) {
        // Only after a removal can a copied listener have left the set.
        if (mRemovals != removals) {
            auto live = mCallbacksById.find(record.callbackId);
            if (live == mCallbacksById.end() ||
                std::find(live->second.begin(), live->second.end(), object) == live->second.end())
                continue;
        }
        object->Run(record.payload);
    }
    return true;
}

void CFakeCallbacks::RunCallbacks() {
    {
        std::lock_guard<std::recursive_mutex> hold(mLock);
        if (mInCallbacks == 0) {
            auto kept = std::remove_if(mQueue.begin(), mQueue.end(), [](const FakeCallback& r) {
                if (r.delivered) std::free(r.payload);
                return r.delivered != 0;
            });
            mQueue.erase(kept, mQueue.end());
        }
        const std::size_t count = mQueue.size();
        ++mInCallbacks;
        if (mScratch.size() < std::size_t(mInCallbacks)) mScratch.resize(std::size_t(mInCallbacks));
        for (std::size_t i = 0; i < count; ++i) {
            // Copied: a listener's append may move the queue's storage.
            const FakeCallback record = mQueue[i];
            if (record.delivered) continue;  // collected, or delivered by a nested run
            bool delivered = false;
            if (record.handle != 0) delivered = DeliverCallResult(record, i);
            if (!delivered && record.callbackId != 0) delivered = DeliverCallback(record, i);
            if (delivered) mQueue[i].delivered = 1;
        }
    }
    RunFrameAll();
    std::lock_guard<std::recursive_mutex> hold(mLock);
    --mInCallbacks;
}

void CFakeCallbacks::RunFrameAll() {
    GlimLinker* linker = GlimLinker::GetCurrent();
    auto pump = [](auto* face) {
        if (auto* fake = dynamic_cast<IFakeBase*>(face)) fake->RunFrame();
    };
    pump(linker->SteamApps());
    pump(linker->SteamClient());
    pump(linker->SteamFriends());
    pump(linker->SteamMatchmaking());
    pump(linker->SteamNetworking());
    pump(linker->SteamRemoteStorage());
    pump(linker->SteamUser());
    pump(linker->SteamUserStats());
    pump(linker->SteamUtils());
}
