#include "User Interface/CMessageQueue.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Application/COskelApplication.h"
#include "Threads/CHSyncObject.h"
#include "Time/TovrashClock.h"
#include "User Interface/COskelMenu.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinTime.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMouseUtilities.h"

namespace Tovrash {

CMessageQueue::CMessageQueue(DWORD threadID) : mThreadID(threadID) {
    char name[40];
    std::snprintf(name, sizeof name, "MessageArrived-thread%u", threadID);
    mArrived = CreateEventA(nullptr, FALSE, FALSE, name);
    if (CHSyncObject* object = CHSyncObject::RetainSyncHandle(mArrived)) {
        if (object->GetType() == kHandleEvent)
            mArrivedEvent = static_cast<CHEvent*>(object);
        else
            object->Release();
    }
}

CMessageQueue::~CMessageQueue() {
    if (mArrivedEvent) mArrivedEvent->Release();
    if (mArrived) CloseHandle(mArrived);
}

std::uint32_t CMessageQueue::GetMessageCount() const { return static_cast<std::uint32_t>(mMessages.size()); }

bool CMessageQueue::GetMessageA(std::uint32_t index, tagMSG& out, bool mark) const {
    if (index >= mMessages.size()) return false;
    out = mMessages[index];
    if (mark) out.flags |= 1;
    return true;
}

void CMessageQueue::AddMessage(bool front, const tagMSG& record) { Push(front, record); }

void CMessageQueue::AddMessage(bool front, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               const COskelEvent& event, DWORD flags) {
    tagMSG record{};
    NPoint point;
    if (event.IsValid()) {
        record.time = static_cast<DWORD>(static_cast<std::int64_t>(event.GetTime() / 0.001));
        point = event.IsClass(kEventClassMouse) ? CWindowManager::ToWin32(event.GetMouseLocation())
                                                : CWindowManager::PointerInWin32();
    } else {
        record.time = GetCoarseTickCount();
        point = CWindowManager::PointerInWin32();
    }
    record.hwnd = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.pt = POINT{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
    record.flags = flags;
    // Before the queue lock: never nested.
    record.eventID = event.IsValid() ? CEventManager::Get().SaveEvent(event) : 0;
    Push(front, record);
    SignalArrived();
}

void CMessageQueue::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD time = GetCoarseTickCount();
    const NPoint point = CWindowManager::PointerInWin32();
    PushBack(window, message, wParam, lParam, time, POINT{static_cast<LONG>(point.x), static_cast<LONG>(point.y)});
    SignalArrived();
}

void CMessageQueue::SignalArrived() {
    if (mArrivedEvent && !mArrivedEvent->IsSignalled()) mArrivedEvent->Set();
}

bool CMessageQueue::SendMessageA(bool front, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 SendMessageCallback callback, ULONG_PTR data, bool wide, bool force) {
    TovrashSendMessageQueueItem item{window, message, wParam, lParam, callback, data, wide, force};
    {
        std::lock_guard lock(mMutex);
        if (mOwnerEnded) return false;
        if (front)
            mSends.push_front(item);
        else
            mSends.push_back(item);
        mPendingSends.fetch_add(1, std::memory_order_release);
        if (mWaiters == 0) return true;
    }
    mCondition.notify_all();
    return true;
}

void CMessageQueue::OwnerEnded() {
    std::deque<TovrashSendMessageQueueItem> unanswered;
    {
        std::lock_guard lock(mMutex);
        mOwnerEnded = true;
        unanswered.swap(mSends);
        mPendingSends.store(0, std::memory_order_relaxed);
    }
    for (const TovrashSendMessageQueueItem& item : unanswered)
        if (item.callback) item.callback(item.window, item.message, item.data, 0);
}

void CMessageQueue::OwnerStarted() {
    std::lock_guard lock(mMutex);
    mOwnerEnded = false;
}

void CMessageQueue::ProcessPendingSends() {
    while (mPendingSends.load(std::memory_order_acquire) > 0) {
        TovrashSendMessageQueueItem item;
        {
            std::lock_guard lock(mMutex);
            if (mSends.empty()) return;
            item = mSends.front();
            mSends.pop_front();
            mPendingSends.fetch_sub(1, std::memory_order_relaxed);
        }
        // Refused (the window died or lost its procedure meanwhile): nothing
        // called the callback, so its sender would wait for ever.
        if (!SendMessageCallbackAW(item.window, item.message, item.wParam, item.lParam, item.callback, item.data,
                                   item.wide, item.force) &&
            item.callback)
            item.callback(item.window, item.message, item.data, 0);
    }
}

bool CMessageQueue::HasPendingSends() const {
    std::lock_guard lock(mMutex);
    return !mSends.empty();
}

void CMessageQueue::RemoveMessagesFor(HWND window) {
    std::lock_guard lock(mMutex);
    mMessages.erase(std::remove_if(mMessages.begin(), mMessages.end(),
                                   [window](const tagMSG& record) { return record.hwnd == window; }),
                    mMessages.end());
}

tagMSG CMessageQueue::GetCurrentMessage() const {
    std::lock_guard lock(mMutex);
    return mCurrent;
}


void CMessageQueue::Wake() {
    {
        std::lock_guard lock(mMutex);
        if (mWaiters == 0) return;
    }
    mCondition.notify_all();
}

// ---- Event manager -------------------------------------------------------------

namespace {
struct QueueList {
    std::mutex mutex;
    std::vector<CMessageQueue*> mQueues;
};
QueueList& GetMessageQueueList() {
    static QueueList* list = new QueueList;  // queues live for the process
    return *list;
}
std::atomic<bool> sIgnoreActivateMsgs{false};
constexpr std::int32_t kIgnoreActivateCommand = 2101;
}  // namespace

CEventManager::CEventManager() {
    if (COskelApplication* application = COskelApplication::Get()) application->AddEventHandler(this);
    mNextFlush = OskelSystemUpTime() + 8;
}

CEventManager& CEventManager::Get() {
    static CEventManager* manager = new CEventManager;  // lives for the process
    return *manager;
}

namespace {
// Tells the calling thread's queue when the thread ends.
struct QueueOwner {
    CMessageQueue* queue = nullptr;
    ~QueueOwner() {
        if (queue) queue->OwnerEnded();
    }
};
thread_local QueueOwner tQueueOwner;
// The queue this thread last looked up for another thread: queues live for
// the process, so the pointer stays good.
thread_local CMessageQueue* tLastQueue = nullptr;
}  // namespace

bool CEventManager::GetQueue(CMessageQueue*& queue, DWORD threadID) {
    if (threadID == 0) {
        threadID = GetCurrentThreadId();
        if (tOwnQueue && tOwnQueue->GetThreadID() == threadID) {
            queue = tOwnQueue;
            return true;
        }
        CMessageQueue* own = nullptr;
        GetQueue(own, threadID);
        own->OwnerStarted();
        tQueueOwner.queue = own;
        tOwnQueue = own;
        queue = own;
        return true;
    }
    if (tLastQueue && tLastQueue->GetThreadID() == threadID) {
        queue = tLastQueue;
        return true;
    }
    QueueList& list = GetMessageQueueList();
    std::lock_guard lock(list.mutex);
    for (CMessageQueue* candidate : list.mQueues) {
        if (candidate->GetThreadID() == threadID) {
            queue = tLastQueue = candidate;
            return true;
        }
    }
    queue = tLastQueue = new CMessageQueue(threadID);
    list.mQueues.push_back(queue);
    return true;
}

std::uint32_t CEventManager::SaveEvent(const COskelEvent& event) {
    if (!event.IsValid()) return 0;
    FlushWhenDue();
    std::lock_guard lock(mEventLock);
    if (mCounter == 0) mCounter = 1;  // 0 is never an id
    const std::uint32_t id = mCounter++;
    mEvents.insert_or_assign(id, event);
    return id;
}


COskelEvent CEventManager::FindEvent(std::uint32_t id) const {
    if (id == 0) return COskelEvent();
    std::lock_guard lock(mEventLock);
    auto it = mEvents.find(id);
    return it == mEvents.end() ? COskelEvent() : it->second;
}

void CEventManager::FlushWhenDue() {
    const double now = OskelSystemUpTime();
    {
        std::lock_guard lock(mEventLock);
        if (now < mNextFlush) return;
        mNextFlush = now + 8;
    }
    FlushEventsOlderThan(now);
}

void CEventManager::FlushEvents() { FlushEventsOlderThan(OskelSystemUpTime()); }

void CEventManager::FlushEventsOlderThan(double upTime) {
    std::lock_guard lock(mEventLock);
    for (auto it = mEvents.begin(); it != mEvents.end();) {
        it = it->second.GetTime() <= upTime - 8 ? mEvents.erase(it) : std::next(it);
    }
}

void CEventManager::SetNextEventID(std::uint32_t next) {
    std::lock_guard lock(mEventLock);
    mCounter = next;
}

std::int32_t CEventManager::DoEventCommandUpdateStatus(COskelEvent& event) {
    if (event.GetCommandID() != kIgnoreActivateCommand) return kEventNotHandledErr;
    if (COskelMenuItem* item = event.GetCommandMenuItem()) item->SetEnabled(true);
    return 0;
}

std::int32_t CEventManager::DoEventCommandProcess(COskelEvent& event) {
    if (event.GetCommandID() != kIgnoreActivateCommand) return kEventNotHandledErr;
    const bool ignore = !sIgnoreActivateMsgs.load();
    sIgnoreActivateMsgs = ignore;
    if (COskelMenuItem* item = event.GetCommandMenuItem()) item->SetChecked(ignore);
    return 0;
}

bool CEventManager::IgnoresActivateMessages() { return sIgnoreActivateMsgs.load(); }

}  // namespace Tovrash
