#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoMutex.h"
#include "core/parallel/VoReadWriteLock.h"
#include "core/parallel/VoSemaphore.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

using namespace Tovrash;

namespace {

enum class Release { plain, ownerOnly, post };

// Result of a release-type call; the handle and ownership errors have their
// own codes ahead of the general table.
VOerrno releaseResult(BOOL ok, Release kind) {
    if (ok) return VO_EOK;
    DWORD error = GetLastError();
    if (error == ERROR_INVALID_HANDLE) return voErrnoSilent(VO_ESRCH);
    if (kind == Release::ownerOnly && error == ERROR_NOT_OWNER) return voErrnoSilent(VO_EACCES);
    if (kind == Release::post && error == ERROR_TOO_MANY_POSTS) return voErrnoSilent(VO_EPERM);
    return voErrnoPlatform(error);
}

void closeIfSet(HANDLE handle) {
    if (handle) CloseHandle(handle);
}

}  // namespace

VOerrno voWaitResult(std::uint32_t result) {
    switch (result) {
    case WAIT_OBJECT_0: return VO_EOK;
    case WAIT_ABANDONED: return voErrnoSilent(VO_ECANCELED);
    case WAIT_TIMEOUT: return voErrnoSilent(VO_ETIMEDOUT);
    default: return voErrnoPlatform(GetLastError());
    }
}

VOerrno voWaitForMultiple(const VoIWaitable* const* waitables, std::uint64_t count, std::uint32_t milliseconds,
                          bool waitAll, std::uint32_t* index) {
    if (count == 0) return VO_EOK;
    if (count > MAXIMUM_WAIT_OBJECTS) return voErrnoSilent(VO_EDOM);
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    for (std::uint64_t i = 0; i < count; ++i) handles[i] = waitables[i]->getWaitableHandle();
    DWORD n = static_cast<DWORD>(count);
    DWORD result = WaitForMultipleObjects(n, handles, waitAll ? TRUE : FALSE, milliseconds);
    if (result == WAIT_FAILED) return voErrnoPlatform(GetLastError());
    if (result == WAIT_TIMEOUT) return voErrnoSilent(VO_ETIMEDOUT);
    if (result < n) {
        if (index && !waitAll) *index = result;
        return VO_EOK;
    }
    if (result >= WAIT_ABANDONED_0 && result - WAIT_ABANDONED_0 < n) {
        if (index && !waitAll) *index = result - WAIT_ABANDONED_0;
        return voErrnoSilent(VO_ECANCELED);
    }
    return voErrnoSilent(VO_EDOOFUS);
}

// ---- mutex, semaphore, signal -----------------------------------------------------

VoMutex::VoMutex() : m_handle(CreateMutexA(nullptr, FALSE, nullptr)) {}
VoMutex::~VoMutex() { closeIfSet(m_handle); }
VOerrno VoMutex::wait(std::uint32_t milliseconds) const {
    return voWaitResult(WaitForSingleObject(m_handle, milliseconds));
}
VOerrno VoMutex::release() const { return releaseResult(ReleaseMutex(m_handle), Release::ownerOnly); }

VoSemaphore::VoSemaphore(std::uint32_t initialCount, std::uint32_t maximumCount)
    : m_handle(CreateSemaphoreA(nullptr, static_cast<LONG>(initialCount), static_cast<LONG>(maximumCount), nullptr)) {}
VoSemaphore::~VoSemaphore() { closeIfSet(m_handle); }
VOerrno VoSemaphore::wait(std::uint32_t milliseconds) const {
    return voWaitResult(WaitForSingleObject(m_handle, milliseconds));
}
VOerrno VoSemaphore::post(std::uint32_t count) {
    return releaseResult(ReleaseSemaphore(m_handle, static_cast<LONG>(count), nullptr), Release::post);
}

VoSignal::VoSignal() : VoSignal(true, false) {}
VoSignal::VoSignal(bool autoReset, bool initiallyRaised)
    : m_handle(CreateEventA(nullptr, autoReset ? FALSE : TRUE, initiallyRaised ? TRUE : FALSE, nullptr)) {}
VoSignal::~VoSignal() { closeIfSet(m_handle); }
VOerrno VoSignal::wait(std::uint32_t milliseconds) const {
    return voWaitResult(WaitForSingleObject(m_handle, milliseconds));
}
VOerrno VoSignal::raise() { return releaseResult(SetEvent(m_handle), Release::plain); }
VOerrno VoSignal::reset() { return releaseResult(ResetEvent(m_handle), Release::plain); }

// ---- read-write lock ---------------------------------------------------------------

VoReadWriteLock::VoReadWriteLock()
    : m_writerMutex(CreateMutexA(nullptr, FALSE, nullptr)),
      m_countMutex(CreateMutexA(nullptr, FALSE, nullptr)),
      m_readerCount(0),
      m_noReaders(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}

VoReadWriteLock::~VoReadWriteLock() {
    if (m_noReaders) WaitForSingleObject(m_noReaders, INFINITE);
    // The last reader raises the event while it still holds the count mutex;
    // wait until it has let go of that too before the handles go.
    if (m_countMutex && WaitForSingleObject(m_countMutex, INFINITE) == WAIT_OBJECT_0) ReleaseMutex(m_countMutex);
    closeIfSet(m_noReaders);
    closeIfSet(m_countMutex);
    closeIfSet(m_writerMutex);
}

VOerrno VoReadWriteLock::getReadLock() const {
    // Both at once: a writer holding the writer mutex keeps new readers out.
    HANDLE both[2] = {m_writerMutex, m_countMutex};
    DWORD result = WaitForMultipleObjects(2, both, TRUE, INFINITE);
    if (result == WAIT_TIMEOUT) return voErrnoSilent(VO_ETIMEDOUT);
    if (result == WAIT_ABANDONED_0 || result == WAIT_ABANDONED_0 + 1) return voErrnoSilent(VO_ECANCELED);
    if (result > 1) return voErrnoPlatform(GetLastError());
    if (m_readerCount++ == 0) ResetEvent(m_noReaders);
    ReleaseMutex(m_countMutex);
    ReleaseMutex(m_writerMutex);
    return VO_EOK;
}

VOerrno VoReadWriteLock::releaseReadLock() const {
    VOerrno entered = voWaitResult(WaitForSingleObject(m_countMutex, INFINITE));
    if (entered != VO_EOK) return entered;
    if (m_readerCount <= 0) {
        ReleaseMutex(m_countMutex);
        return voErrnoSilent(VO_EACCES);
    }
    if (--m_readerCount == 0) SetEvent(m_noReaders);
    ReleaseMutex(m_countMutex);
    return VO_EOK;
}

VOerrno VoReadWriteLock::getWriteLock() const {
    VOerrno entered = voWaitResult(WaitForSingleObject(m_writerMutex, INFINITE));
    if (entered != VO_EOK) return entered;
    DWORD drained = WaitForSingleObject(m_noReaders, INFINITE);
    if (drained == WAIT_OBJECT_0) return VO_EOK;
    DWORD error = GetLastError();
    ReleaseMutex(m_writerMutex);
    if (drained == WAIT_ABANDONED) return voErrnoSilent(VO_ECANCELED);
    if (drained == WAIT_TIMEOUT) return voErrnoSilent(VO_ETIMEDOUT);
    return voErrnoPlatform(error);
}

VOerrno VoReadWriteLock::releaseWriteLock() const {
    return releaseResult(ReleaseMutex(m_writerMutex), Release::ownerOnly);
}

}  // namespace vorn
