// Win32 functions that create and change synchronisation objects, and the
// critical sections.

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "Carbon/Text/CString.h"
#include "Threads/CHSyncObject.h"
#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

NString NameFromWide(LPCWSTR name) {
    if (!name || !*name) return NString();
    CString text(name);
    return NString(text.GetUTF8());
}

// Narrow names are taken as UTF-8, the run-time's multi-byte text here.
NString NameFromNarrow(LPCSTR name) { return NString(name); }

template <typename T>
T* RetainTyped(HANDLE handle, HandleType type) {
    CHObject* object = CHObject::RetainHandle(handle);
    if (!object) return nullptr;
    if (object->GetType() != type) {
        object->Release();
        return nullptr;
    }
    return static_cast<T*>(object);
}

HANDLE CreateEventNamed(BOOL manualReset, BOOL initialState, const NString& name) {
    std::lock_guard<std::recursive_mutex> hold(CHObject::GetNameLock());
    if (CHObject* existing = CHObject::RetainByName(kHandleEvent, name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return existing->GetHandle();
    }
    auto* event = CHObject::New<CHEvent>(name, manualReset != FALSE, initialState != FALSE);
    if (!event->IsValid()) {
        event->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return event->GetHandle();
}

HANDLE CreateMutexNamed(BOOL initialOwner, const NString& name) {
    std::lock_guard<std::recursive_mutex> hold(CHObject::GetNameLock());
    if (CHObject* existing = CHObject::RetainByName(kHandleMutex, name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return existing->GetHandle();
    }
    auto* mutex = CHObject::New<CHMutex>(name, initialOwner != FALSE);
    SetLastError(ERROR_SUCCESS);
    return mutex->GetHandle();
}

HANDLE CreateSemaphoreNamed(LONG initial, LONG maximum, const NString& name) {
    std::lock_guard<std::recursive_mutex> hold(CHObject::GetNameLock());
    if (CHObject* existing = CHObject::RetainByName(kHandleSemaphore, name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return existing->GetHandle();
    }
    auto* semaphore = CHObject::New<CHSemaphore>(name, initial, maximum);
    if (!semaphore->IsValid()) {
        semaphore->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return semaphore->GetHandle();
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    return CreateEventNamed(manualReset, initialState, NameFromWide(name));
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return CreateEventNamed(manualReset, initialState, NameFromNarrow(name));
}

BOOL SetEvent(HANDLE handle) {
    CHRef<CHSyncObject> object(CHSyncObject::RetainSyncHandle(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->GetType() == kHandleEvent) {
        static_cast<CHEvent*>(object.get())->Set();
    } else if (object->GetType() == kHandleMutex) {
        static_cast<CHMutex*>(object.get())->Unlock();
    }
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    CHRef<CHObject> object(CHObject::RetainHandle(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->GetType() == kHandleEvent) static_cast<CHEvent*>(object.get())->Reset();
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    return CreateMutexNamed(initialOwner, NameFromWide(name));
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    return CreateMutexNamed(initialOwner, NameFromNarrow(name));
}

BOOL ReleaseMutex(HANDLE handle) {
    if (!handle) return TRUE;
    CHRef<CHMutex> mutex(RetainTyped<CHMutex>(handle, kHandleMutex));
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    mutex->Unlock();
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    return CreateSemaphoreNamed(initialCount, maximumCount, NameFromWide(name));
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    return CreateSemaphoreNamed(initialCount, maximumCount, NameFromNarrow(name));
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCountOut) {
    if (!handle) return FALSE;
    CHRef<CHSemaphore> semaphore(RetainTyped<CHSemaphore>(handle, kHandleSemaphore));
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    long previous = 0;
    int error = semaphore->Increment(releaseCount, &previous);
    if (error != 0) {
        SetLastError(static_cast<DWORD>(error));
        return FALSE;
    }
    if (previousCountOut) *previousCountOut = static_cast<LONG>(previous);
    return TRUE;
}

// ---- Critical sections ------------------------------------------------------

namespace {

std::atomic<bool> gUseWinThreadIdInCriticalSections{false};

// The lock behind a critical section: one futex word, so that an entry and
// an exit nobody contends are one atomic instruction each. Nested entries by
// the owner are counted in the record and never touch the word. `owner` is
// only ever equal to the calling thread when that thread holds the lock, so
// a relaxed read is enough.
struct CriticalSectionLock {
    enum : std::uint32_t { kFree = 0, kHeld = 1, kHeldWithWaiters = 2 };
    std::atomic<std::uint32_t> state{kFree};
    std::atomic<pthread_t> owner{0};
};

// pthread_self without a library call on every entry and exit.
thread_local pthread_t tSelf = 0;
inline pthread_t Self() {
    pthread_t self = tSelf;
    if (__builtin_expect(self == 0, 0)) self = tSelf = pthread_self();
    return self;
}

CriticalSectionLock* LockOf(LPCRITICAL_SECTION cs) {
    return static_cast<CriticalSectionLock*>(cs->LockSemaphore);
}

// The record's counts are written by the owner alone, but other threads may
// look at them; word-sized relaxed accesses also keep the compiler from
// merging the two counts into one wider access, which the processor cannot
// serve from the two narrower stores of the entry (a stall longer than the
// lock itself).
template <typename T>
T Get(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <typename T>
void Put(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

HANDLE CriticalSectionOwner(pthread_t self) {
    if (gUseWinThreadIdInCriticalSections.load(std::memory_order_relaxed)) {
        return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
    }
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(self));
}

[[gnu::always_inline]] inline void NoteEntered(LPCRITICAL_SECTION cs, CriticalSectionLock* lock, pthread_t self) {
    lock->owner.store(self, std::memory_order_relaxed);
    Put(cs->LockCount, Get(cs->LockCount) + 1);
    Put(cs->RecursionCount, LONG{1});
    Put(cs->OwningThread, CriticalSectionOwner(self));
}

[[gnu::always_inline]] inline bool NoteNested(LPCRITICAL_SECTION cs, CriticalSectionLock* lock, pthread_t self) {
    if (!pthread_equal(lock->owner.load(std::memory_order_relaxed), self)) return false;
    Put(cs->LockCount, Get(cs->LockCount) + 1);
    Put(cs->RecursionCount, Get(cs->RecursionCount) + 1);
    return true;
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Contended entry: sleep on the word, marked as having waiters so that the
// exit wakes one. The section's spin count is kept in the record, unused.
void EnterContended(CriticalSectionLock* lock) {
    using L = CriticalSectionLock;
    // Taken as "held with waiters" from here on: this thread cannot tell
    // whether others sleep beside it, so its exit wakes one to be safe.
    std::uint32_t state = lock->state.exchange(L::kHeldWithWaiters, std::memory_order_acquire);
    while (state != L::kFree) {
        FutexWait(lock->state, L::kHeldWithWaiters);
        state = lock->state.exchange(L::kHeldWithWaiters, std::memory_order_acquire);
    }
}

}  // namespace

bool TovrashThread_UseWinThreadIDInCriticalSections(const bool* setting) {
    if (setting) gUseWinThreadIdInCriticalSections.store(*setting);
    return gUseWinThreadIdInCriticalSections.load();
}

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    std::memset(cs, 0, sizeof *cs);
    cs->LockCount = -1;
    cs->LockSemaphore = new CriticalSectionLock();
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    InitializeCriticalSection(cs);
    cs->SpinCount = spinCount & 0x7FFFFFFF;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    CriticalSectionLock* lock = LockOf(cs);
    const pthread_t self = Self();
    if (NoteNested(cs, lock, self)) return;
    std::uint32_t state = CriticalSectionLock::kFree;
    if (!lock->state.compare_exchange_strong(state, CriticalSectionLock::kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
        EnterContended(lock);
    NoteEntered(cs, lock, self);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    CriticalSectionLock* lock = LockOf(cs);
    const pthread_t self = Self();
    if (NoteNested(cs, lock, self)) return TRUE;
    std::uint32_t state = CriticalSectionLock::kFree;
    if (!lock->state.compare_exchange_strong(state, CriticalSectionLock::kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
        return FALSE;
    NoteEntered(cs, lock, self);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    CriticalSectionLock* lock = LockOf(cs);
    // Only the owner may leave; anything else would unlock another's lock.
    if (!pthread_equal(lock->owner.load(std::memory_order_relaxed), Self())) return;
    Put(cs->LockCount, Get(cs->LockCount) - 1);
    const LONG recursion = Get(cs->RecursionCount) - 1;
    Put(cs->RecursionCount, recursion);
    if (recursion > 0) return;
    Put(cs->OwningThread, HANDLE{nullptr});
    lock->owner.store(0, std::memory_order_relaxed);
    if (lock->state.exchange(CriticalSectionLock::kFree, std::memory_order_release) ==
        CriticalSectionLock::kHeldWithWaiters)
        FutexWakeOne(lock->state);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete LockOf(cs);
    std::memset(cs, 0, sizeof *cs);
}

}  // namespace Tovrash
