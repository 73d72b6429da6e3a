#pragma once
// Per-thread message queues: posted messages in order (with a way to jump
// the line) and pending cross-thread sends, which the owner delivers first.
// The event manager finds or creates each thread's queue and keeps the
// porting-layer events messages were made from. Any thread posts or sends
// to any queue; only the owning thread reads its queue and delivers its sends.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "Application/COskelEvent.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinUser.h"

namespace Tovrash {

class CHEvent;

using SendMessageCallback = void (*)(HWND window, UINT message, ULONG_PTR data, LRESULT result);

struct TovrashSendMessageQueueItem {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    SendMessageCallback callback;
    ULONG_PTR data;
    bool wide;
    bool force;
};

// A queue's lock: one word, so an uncontended entry and exit are one atomic
// instruction each; a contended entry sleeps on the word until the owner's
// exit wakes it.
class CQueueLock {
public:
    void lock() {
        int expected = 0;
        if (!mState.compare_exchange_strong(expected, 1, std::memory_order_acquire)) LockContended();
    }
    void unlock() {
        if (mState.exchange(0, std::memory_order_release) == 2) mState.notify_one();
    }

private:
    void LockContended() {
        // 2: held with sleepers possible, so the exit wakes one.
        while (mState.exchange(2, std::memory_order_acquire) != 0) mState.wait(2, std::memory_order_relaxed);
    }
    std::atomic<int> mState{0};  // 0 free, 1 held, 2 held and contended
};

class CMessageQueue {
public:
    explicit CMessageQueue(DWORD threadID);
    virtual ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    void LockQueue() {
        mMutex.lock();
        mHeld = true;
    }
    void UnlockQueue() {
        mHeld = false;
        mMutex.unlock();
    }
    DWORD GetThreadID() const { return mThreadID; }
    std::uint32_t GetMessageCount() const;  // caller holds the lock or accepts a snapshot

    // Caller holds the lock.
    bool GetMessageA(std::uint32_t index, tagMSG& out, bool mark) const;
    // Takes the first record `matches` accepts: copied once to `out` (when
    // given) and kept as the current one, both marked as handed out, and
    // removed when asked. Walks the records by iterator; caller holds the lock.
    template <typename Matches>
    bool TakeFirst(Matches matches, tagMSG* out, bool remove) {
        for (auto at = mMessages.begin(); at != mMessages.end(); ++at) {
            if (!matches(*at)) continue;
            // Both copies come from the record itself: reading one back
            // right after marking it would stall on the narrower store.
            mCurrent = *at;
            if (out) *out = *at;
            mCurrent.flags |= 1;
            if (out) out->flags |= 1;
            if (!remove) return true;
            if (at == mMessages.begin())
                mMessages.pop_front();
            else
                mMessages.erase(at);
            return true;
        }
        return false;
    }

    void AddMessage(bool front, const tagMSG& record);
    void AddMessage(bool front, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const COskelEvent& event,
                    DWORD flags);
    // A posted message without an event at the back: now's time and pointer.
    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // False (nothing queued) once the owning thread has ended.
    bool SendMessageA(bool front, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      SendMessageCallback callback, ULONG_PTR data, bool wide, bool force);
    // The owning thread ends: pending sends are answered 0 and later ones
    // refused. Reading the queue again from a thread of its id re-opens it.
    void OwnerEnded();
    void OwnerStarted();
    // Delivers the pending sends; a read of one counter when there are none.
    void ProcessSends() {
        if (mPendingSends.load(std::memory_order_acquire) > 0) ProcessPendingSends();
    }
    bool HasPendingSends() const;

    // Removes every posted message for the window (any thread).
    void RemoveMessagesFor(HWND window);

    tagMSG GetCurrentMessage() const;
    // `handedOut` marks the kept copy as one given to the caller.
    void SetCurrentMessage(const tagMSG& record, bool handedOut = false) {
        mCurrent = record;
        if (handedOut) mCurrent.flags |= 1;
    }

    // Waits until a send is pending, `ready()` holds or the time-out passes;
    // `ready` is read under the queue lock.
    template <typename Ready>
    void WaitForSends(Ready ready, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mMutex);
        ++mWaiters;
        mCondition.wait_for(lock, timeout, [&] { return !mSends.empty() || ready(); });
        --mWaiters;
    }
    // Wakes a waiter of this queue (a reply to its send has come).
    void Wake();

    HANDLE GetArrivedEvent() const { return mArrived; }

private:
    void ProcessPendingSends();
    void Push(bool front, const tagMSG& record) {
        bool waiters;
        {
            std::lock_guard lock(mMutex);
            if (front)
                mMessages.push_front(record);
            else
                mMessages.push_back(record);
            waiters = mWaiters > 0;
        }
        if (waiters) mCondition.notify_all();
    }
    // As Push at the back, the record written in its place under the lock:
    // one built on the stack field by field and then copied in wide moves
    // stalls on its narrower stores.
    void PushBack(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time, POINT point) {
        bool waiters;
        {
            std::lock_guard lock(mMutex);
            tagMSG& record = mMessages.emplace_back();
            record.hwnd = window;
            record.message = message;
            record.wParam = wParam;
            record.lParam = lParam;
            record.time = time;
            record.pt = point;
            waiters = mWaiters > 0;
        }
        if (waiters) mCondition.notify_all();
    }
    // Still set from an earlier post: setting it again changes nothing. A
    // reader that takes the signal meanwhile reads the queue after that,
    // under the queue lock, so it finds this message.
    void SignalArrived();

    DWORD mThreadID;
    bool mHeld = false;
    mutable CQueueLock mMutex;
    std::condition_variable_any mCondition;
    int mWaiters = 0;  // threads in WaitForSends, under mMutex: posts wake only when there are some
    std::deque<tagMSG> mMessages;
    std::deque<TovrashSendMessageQueueItem> mSends;
    tagMSG mCurrent{};
    HANDLE mArrived = nullptr;
    CHEvent* mArrivedEvent = nullptr;  // the object behind mArrived, held: no handle look-up per post
    bool mOwnerEnded = false;
    std::atomic<int> mPendingSends{0};  // lets a read skip the lock when none wait
};

class CEventManager : public COskelEventHandler {
public:
    static CEventManager& Get();
    // Thread id 0 is the calling thread; the queue is made on first use.
    static bool GetQueue(CMessageQueue*& queue, DWORD threadID);
    // The calling thread's queue (as GetQueue with id 0), kept in a plain
    // thread-local read here, without a call, while the thread's id stays.
    static CMessageQueue* OwnQueue() {
        CMessageQueue* own = tOwnQueue;
        if (own && own->GetThreadID() == GetCurrentThreadId()) return own;
        GetQueue(own, 0);
        return own;
    }

    std::uint32_t SaveEvent(const COskelEvent& event);
    COskelEvent FindEvent(std::uint32_t id) const;
    // Forgets saved events whose time is 8 s or more in the past. No timer
    // thread: a save runs it when 8 s have passed since the last one.
    void FlushEvents();
    void FlushEventsOlderThan(double upTime);

    std::int32_t DoEventCommandUpdateStatus(COskelEvent& event) override;
    std::int32_t DoEventCommandProcess(COskelEvent& event) override;
    static bool IgnoresActivateMessages();

    // Test access: the next id handed out.
    void SetNextEventID(std::uint32_t next);

private:
    static inline thread_local CMessageQueue* tOwnQueue = nullptr;

    CEventManager();
    ~CEventManager() override = default;
    void FlushWhenDue();

    mutable std::mutex mEventLock;
    std::uint32_t mCounter = 0;
    std::map<std::uint32_t, COskelEvent> mEvents;
    double mNextFlush = 0;
};

// The emulation's own message entry points.
BOOL SendMessageCallbackAW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SendMessageCallback callback,
                           ULONG_PTR data, bool wide, bool force);
LRESULT SendMessageAW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide, bool force);
BOOL PostVrashMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const COskelEvent& event,
                      DWORD flags);
COskelEvent GetVrashMessageEvent(const tagMSG* record);
void FlushMessages(HWND window);
// Delivers the calling thread's pending sends (the wait hook).
void ProcessCurrentThreadSends();
// Runs `work` on the main thread and waits; meanwhile the calling thread
// delivers the messages sent to it, so its window procedures run on it.
void RunOnMainThreadServingSends(const std::function<void()>& work);

}  // namespace Tovrash
