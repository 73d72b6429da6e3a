// Win32 functions that create and change synchronisation objects, and the
// critical sections.

#include <pthread.h>

#include <atomic>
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
        SetLastError(error == EINVAL ? ERROR_INVALID_HANDLE : static_cast<DWORD>(error));
        return FALSE;
    }
    if (previousCountOut) *previousCountOut = static_cast<LONG>(previous);
    return TRUE;
}

// ---- Critical sections ------------------------------------------------------

namespace {

std::atomic<bool> gUseWinThreadIdInCriticalSections{false};

pthread_mutex_t* CriticalSectionMutex(LPCRITICAL_SECTION cs) {
    return static_cast<pthread_mutex_t*>(cs->LockSemaphore);
}

HANDLE CriticalSectionOwner() {
    if (gUseWinThreadIdInCriticalSections.load(std::memory_order_relaxed)) {
        return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
    }
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(pthread_self()));
}

void NoteEntered(LPCRITICAL_SECTION cs) {
    ++cs->LockCount;
    if (cs->RecursionCount++ == 0) cs->OwningThread = CriticalSectionOwner();
}

}  // namespace

bool TovrashThread_UseWinThreadIDInCriticalSections(const bool* setting) {
    if (setting) gUseWinThreadIdInCriticalSections.store(*setting);
    return gUseWinThreadIdInCriticalSections.load();
}

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    std::memset(cs, 0, sizeof *cs);
    cs->LockCount = -1;
    auto* mutex = new pthread_mutex_t;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    cs->LockSemaphore = mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    InitializeCriticalSection(cs);
    cs->SpinCount = spinCount & 0x7FFFFFFF;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_lock(CriticalSectionMutex(cs));
    NoteEntered(cs);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (pthread_mutex_trylock(CriticalSectionMutex(cs)) != 0) return FALSE;
    NoteEntered(cs);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    --cs->LockCount;
    if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
    pthread_mutex_unlock(CriticalSectionMutex(cs));
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (pthread_mutex_t* mutex = CriticalSectionMutex(cs)) {
        pthread_mutex_destroy(mutex);
        delete mutex;
    }
    std::memset(cs, 0, sizeof *cs);
}

}  // namespace Tovrash
