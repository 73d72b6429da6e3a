#include "Threads/CHWaits.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

// Spare private events for waits on several objects. Grows on demand, never
// shrinks; each event serves one waiting thread at a time.
NSpinLock gAlarmEventLock;
std::vector<CHEvent*>* gAlarmEventPool = new std::vector<CHEvent*>();
std::atomic<std::size_t> gAlarmEventsCreated{0};

CHEvent* TakeAlarmEvent() {
    {
        NSpinLockHold hold(gAlarmEventLock);
        if (!gAlarmEventPool->empty()) {
            CHEvent* event = gAlarmEventPool->back();
            gAlarmEventPool->pop_back();
            return event;
        }
    }
    gAlarmEventsCreated.fetch_add(1, std::memory_order_relaxed);
    return new CHEvent(NString(), false, false);
}

void ReturnAlarmEvent(CHEvent* event) {
    event->RemoveAlarm(nullptr);
    event->Reset();
    NSpinLockHold hold(gAlarmEventLock);
    gAlarmEventPool->push_back(event);
}

// Hangs the private event on every object for the length of one wait.
class AlarmScope {
public:
    AlarmScope(DWORD count, CHSyncObject* const* objects, CHSyncObject* interrupt)
        : mEvent(TakeAlarmEvent()) {
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]) mEvent->AddAlarm(objects[i], static_cast<int>(i));
        }
        if (interrupt) mEvent->AddAlarm(interrupt, static_cast<int>(count));
    }
    ~AlarmScope() { ReturnAlarmEvent(mEvent); }
    CHEvent* operator->() const { return mEvent; }

private:
    CHEvent* mEvent;
};

struct Deadline {
    explicit Deadline(double seconds) : forever(seconds == -1.0), end(CHNow() + std::max(0.0, seconds)) {}
    double Remaining() const { return forever ? -1.0 : std::max(0.0, end - CHNow()); }
    bool forever;
    double end;
};

DWORD WaitAny(DWORD count, CHSyncObject* const* objects, double seconds) {
    AlarmScope event(count, objects, nullptr);
    Deadline deadline(seconds);
    DWORD result = WAIT_TIMEOUT;
    double remaining;
    do {
        remaining = deadline.Remaining();
        event->ResetAlarms();
        // The lowest index that is available wins.
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i] && objects[i]->Wait(0)) return WAIT_OBJECT_0 + i;
        }
        if (!event->Wait(remaining)) {
            result = WAIT_TIMEOUT;
            continue;
        }
        int delivered[MAXIMUM_WAIT_OBJECTS + 1];
        const int deliveredCount = event->TakeDeliveredAlarms(delivered, MAXIMUM_WAIT_OBJECTS + 1);
        for (int d = 0; d < deliveredCount; ++d) {
            const int index = delivered[d];
            if (index >= 0 && static_cast<DWORD>(index) < count && objects[index] && objects[index]->Wait(0)) {
                return WAIT_OBJECT_0 + static_cast<DWORD>(index);
            }
        }
    } while (result == WAIT_TIMEOUT && remaining != 0);
    return result;
}

// Takes all objects or none: each attempt polls every object in order and,
// when one is missing, gives back those it took and sleeps until one of the
// objects changes. Nothing is held while sleeping, so two wait-alls over the
// same objects in different orders cannot lock each other out.
// `interrupt` (the call-queue event of an alertable wait) ends the wait with
// WAIT_OBJECT_0 + count when it is signalled.
DWORD WaitAll(DWORD count, CHSyncObject* const* objects, double seconds, CHSyncObject* interrupt) {
    AlarmScope event(count, objects, interrupt);
    Deadline deadline(seconds);
    for (;;) {
        double remaining = deadline.Remaining();
        event->ResetAlarms();
        DWORD taken = 0;
        while (taken < count && objects[taken]->Wait(0)) ++taken;
        if (taken == count) return WAIT_OBJECT_0;
        while (taken > 0) {
            CHSyncObject* object = objects[--taken];
            // Our own give-back must not wake us.
            event->MuteAlarm(object);
            object->GiveBack();
        }
        if (interrupt && interrupt->Wait(0)) return WAIT_OBJECT_0 + count;
        if (remaining == 0) return WAIT_TIMEOUT;
        event->Wait(remaining);
    }
}

}  // namespace

std::size_t GetAlarmEventsCreated() { return gAlarmEventsCreated.load(std::memory_order_relaxed); }

double CHMillisecondsToSeconds(DWORD milliseconds) {
    return milliseconds == INFINITE ? -1.0 : milliseconds * 0.001;
}

bool AcquireSyncObjects(DWORD count, const HANDLE* handles, CHSyncObject** objectsOut, bool waitAll) {
    if (count > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (count == 0) return false;
    auto giveBack = [objectsOut](DWORD taken) {
        for (DWORD k = 0; k < taken; ++k) {
            if (objectsOut[k]) objectsOut[k]->Release();
            objectsOut[k] = nullptr;
        }
    };
    for (DWORD i = 0; i < count; ++i) {
        objectsOut[i] = nullptr;
        bool repeated = std::find(handles, handles + i, handles[i]) != handles + i;
        if (repeated) {
            if (waitAll) {
                giveBack(i);
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            continue;  // the first occurrence's index is the one reported
        }
        CHSyncObject* object = CHSyncObject::RetainSyncHandle(handles[i]);
        if (!object) {
            giveBack(i);
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        objectsOut[i] = object;
    }
    return true;
}

DWORD InternalWaitOnMultiple(DWORD count, CHSyncObject* const* objects, bool waitAll, double seconds) {
    if (count == 1 && objects[0]) return objects[0]->Wait(seconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    return waitAll ? WaitAll(count, objects, seconds, nullptr) : WaitAny(count, objects, seconds);
}

// ---- Win32 functions --------------------------------------------------------

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    CHRef<CHSyncObject> object(CHSyncObject::RetainSyncHandle(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(CHMillisecondsToSeconds(milliseconds)) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
    if (!alertable) return WaitForSingleObject(handle, milliseconds);
    CHRef<CHSyncObject> object(CHSyncObject::RetainSyncHandle(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return WaitForMultipleObjectsEx(1, &handle, FALSE, milliseconds, TRUE);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return WaitForMultipleObjectsEx(count, handles, waitAll, milliseconds, FALSE);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                               BOOL alertable) {
    double seconds = CHMillisecondsToSeconds(milliseconds);
    if (!alertable) {
        CHSyncObject* objects[MAXIMUM_WAIT_OBJECTS];
        if (!AcquireSyncObjects(count, handles, objects, waitAll != FALSE)) return WAIT_FAILED;
        DWORD result = InternalWaitOnMultiple(count, objects, waitAll != FALSE, seconds);
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]) objects[i]->Release();
        }
        return result;
    }

    CHThread* self = CHThread::CurrentCHThread();
    // The call-queue event rides along as entry `count`, so that a queued
    // call ends the wait.
    if (count + 1 > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return WAIT_FAILED;
    }
    HANDLE withCalls[MAXIMUM_WAIT_OBJECTS];
    std::copy(handles, handles + count, withCalls);
    withCalls[count] = self->GetCallQueueEvent()->GetHandle();
    const Deadline deadline(seconds);
    for (;;) {
        if (self->DispatchAPCs() == 0) {
            self->GetCallQueueEvent()->Reset();
            return WAIT_IO_COMPLETION;
        }
        const double remaining = deadline.Remaining();
        DWORD result;
        if (waitAll && count > 0) {
            // All of the objects, or a queued call: never report all after one.
            CHSyncObject* objects[MAXIMUM_WAIT_OBJECTS];
            if (!AcquireSyncObjects(count, handles, objects, true)) return WAIT_FAILED;
            result = WaitAll(count, objects, remaining, self->GetCallQueueEvent());
            for (DWORD i = 0; i < count; ++i) objects[i]->Release();
        } else {
            const DWORD left = remaining < 0 ? INFINITE : static_cast<DWORD>(std::ceil(remaining * 1000.0));
            result = WaitForMultipleObjectsEx(count + 1, withCalls, FALSE, left, FALSE);
        }
        if (result != WAIT_OBJECT_0 + count) return result;
        if (self->DispatchAPCs() == 0) return WAIT_IO_COMPLETION;
        // The event of a call that an earlier dispatch already ran (queued
        // between taking the queue and raising the event): not a call, so
        // the wait goes on for the time left.
        self->GetCallQueueEvent()->Reset();
        if (deadline.Remaining() == 0) return WAIT_TIMEOUT;
    }
}

}  // namespace Tovrash
