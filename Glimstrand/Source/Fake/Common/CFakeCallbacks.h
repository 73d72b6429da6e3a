#pragma once
// The registry of the game's callback and call-result objects for the
// emulated services, with the queue of records the services produce. The
// game's SteamAPI_RunCallbacks drains the queue.
//
// Records are allocated by the producer with malloc and freed by the
// registry after delivery. Producers may queue from any thread.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "steam/steam_api.h"

struct FakeCallback {
    int32 callbackId;       // 0 for none
    SteamAPICall_t handle;  // 0 for a plain callback
    void* payload;          // malloc'd; freed by the registry
    uint8 ioFailure;
    uint8 delivered;        // reached a listener or was collected
};

class CFakeCallbacks {
public:
    // The process-wide registry, made on first use and never destroyed.
    static CFakeCallbacks* Get();

    void RegisterCallback(CCallbackBase* object, int32 callbackId);
    void UnregisterCallback(CCallbackBase* object);
    void RegisterCallResult(CCallbackBase* object, SteamAPICall_t handle);
    void UnregisterCallResult(CCallbackBase* object, SteamAPICall_t handle);

    // The registry takes the payload (malloc'd, may be null).
    void QueueCallback(int32 callbackId, void* payload);
    void QueueCallResult(int32 callbackId, SteamAPICall_t handle, void* payload, bool ioFailure);
    SteamAPICall_t QueueCallResultImmediately(int32 callbackId, void* payload);

    // Copies a record into a malloc'd payload and queues it under its id.
    template <class P>
    void QueueCallback(const P& record) {
        QueueCallback(P::k_iCallback, CopyRecord(&record, sizeof(P)));
    }

    // A new API call handle: 1 on the first call in the process.
    static SteamAPICall_t NextAPICall();

    bool IsAPICallCompleted(SteamAPICall_t handle, bool* failed);
    bool GetAPICallResult(SteamAPICall_t handle, void* buffer, int size, int expectedCallbackId, bool* failed);

    // Delivers the records queued before the call, then pumps the current
    // linker's stub-family interfaces.
    void RunCallbacks();

    // Records waiting (delivered ones until the next outermost run).
    std::size_t QueuedCount();

private:
    CFakeCallbacks() = default;
    static void* CopyRecord(const void* record, std::size_t size);
    void Append(const FakeCallback& record);
    bool DeliverCallResult(const FakeCallback& record, std::size_t index);
    bool DeliverCallback(const FakeCallback& record, std::size_t index);
    void RunFrameAll();

    // Guards the queue and the listener maps; listeners run under it, so a
    // listener may queue or (un)register from its Run.
    std::recursive_mutex mLock;
    std::vector<FakeCallback> mQueue;  // oldest first
    std::unordered_map<int32, std::vector<CCallbackBase*>> mCallbacksById;
    std::unordered_map<CCallbackBase*, int32> mCallbackIds;
    std::unordered_map<SteamAPICall_t, std::vector<CCallbackBase*>> mCallResultsByHandle;
    std::unordered_map<CCallbackBase*, SteamAPICall_t> mCallResultHandles;
    // Listener sets are visited over a copy kept here between deliveries.
    std::deque<std::vector<CCallbackBase*>> mScratch;  // one per nesting level; deque keeps them in place

    std::uint64_t mRemovals = 0;  // listeners removed so far
    int mInCallbacks = 0;
    static std::atomic<SteamAPICall_t> sNext;
};
