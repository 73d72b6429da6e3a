#include "core/parallel/VoThread.h"

#include <cstring>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"

namespace vorn {

using namespace Tovrash;

namespace {

constexpr int c_win32Priorities[] = {
    THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL,
};
constexpr std::uint32_t c_priorityCount = sizeof c_win32Priorities / sizeof c_win32Priorities[0];

constexpr DWORD c_destroyPatienceMs = 5000;

// The Windows way of naming a thread: the emulation catches the naming
// exception and names the calling thread.
void nameCallingThread(const char* name) {
    THREADNAME_INFO info{};
    info.dwType = 0x1000;
    info.szName = name;
    info.dwThreadID = 0xFFFFFFFFu;
    info.dwFlags = 0;
    RaiseException(MS_VC_EXCEPTION, 0, sizeof info / sizeof(ULONG_PTR), reinterpret_cast<const ULONG_PTR*>(&info));
}

}  // namespace

std::atomic<std::int32_t> VoThread::s_totalStackSize{0};
const bool VoThread::s_allowThreadNaming = true;

int VoThread::toWin32Priority(Priority priority) {
    const auto index = static_cast<std::uint32_t>(priority);
    return index < c_priorityCount ? c_win32Priorities[index] : THREAD_PRIORITY_NORMAL;
}

bool VoThread::fromWin32Priority(int win32, Priority& priority) {
    for (std::uint32_t i = 0; i < c_priorityCount; ++i) {
        if (c_win32Priorities[i] == win32) {
            priority = static_cast<Priority>(i);
            return true;
        }
    }
    return false;
}

VoThread::VoThread(const char* name, std::uint64_t stackSize) {
    m_stackSize = stackSize ? static_cast<std::uint32_t>(stackSize) : kDefaultStackSize;
    if (name) {
        std::size_t length = std::strlen(name);
        if (length > kNameCapacity - 1) length = kNameCapacity - 1;
        std::memcpy(m_name, name, length);
        m_name[length] = '\0';
    }
    // Everything the new thread reads is in place before it exists.
    DWORD id = 0;
    m_handle = CreateThread(nullptr, static_cast<SIZE_T>(stackSize), &VoThread::threadBody, this, 0, &id);
    m_threadId = id;
    s_totalStackSize.fetch_add(static_cast<std::int32_t>(m_stackSize), std::memory_order_relaxed);
}

VoThread::~VoThread() {
    if (m_handle) {
        {
            VoCriticalSectionLock lock(m_lock);
            m_state = State::quitting;
            m_startSignal.raise();
            m_stopSignal.raise();
        }
        if (WaitForSingleObject(m_handle, c_destroyPatienceMs) == WAIT_TIMEOUT) {
            // The running function ignores its stop signal.
            voErrnoSilent(VO_EDEADLK);
            WaitForSingleObject(m_handle, INFINITE);
        }
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    s_totalStackSize.fetch_sub(static_cast<std::int32_t>(m_stackSize), std::memory_order_relaxed);
}

VOerrno VoThread::start(Function function, void* data) {
    VoCriticalSectionLock lock(m_lock);
    if (m_state != State::idle) return voErrnoSilent(VO_EALREADY);
    m_function = function;
    m_data = data;
    m_state = State::running;
    m_exitCode = 0;
    m_finishedSignal.reset();
    // A stop raised for an earlier run that returned without looking at it
    // must not end this run before it begins.
    m_stopSignal.reset();
    return m_startSignal.raise();
}

VOerrno VoThread::stop() {
    VoCriticalSectionLock lock(m_lock);
    switch (m_state) {
    case State::stopping: return voErrnoSilent(VO_EALREADY);
    case State::running:
        m_state = State::stopping;
        return m_stopSignal.raise();
    default: return VO_EOK;
    }
}

VoThread::State VoThread::getState() const {
    VoCriticalSectionLock lock(m_lock);
    return m_state;
}

std::uint32_t VoThread::getExitCode() const {
    VoCriticalSectionLock lock(m_lock);
    return m_exitCode;
}

VOerrno VoThread::setPriority(Priority priority) {
    if (SetThreadPriority(m_handle, toWin32Priority(priority))) return VO_EOK;
    return voErrnoPlatform(GetLastError());
}

VoThread::Priority VoThread::getPriority() const {
    Priority priority = Priority::normal;
    if (!fromWin32Priority(GetThreadPriority(m_handle), priority)) {
        voErrnoSilent(VO_EDOOFUS);
        return Priority::normal;
    }
    return priority;
}

VOerrno VoThread::setProcessor(std::uint32_t) { return VO_EOK; }

std::uint32_t VoThread::getCurrentThreadID() { return GetCurrentThreadId(); }

VOerrno VoThread::setCurrentThreadName(const char* name) {
    if (s_allowThreadNaming) nameCallingThread(name);
    return VO_EOK;
}

DWORD VoThread::threadBody(void* parameter) {
    if (!parameter) return static_cast<DWORD>(voErrnoSilent(VO_EINVAL));
    return static_cast<VoThread*>(parameter)->loop();
}

DWORD VoThread::loop() {
    if (s_allowThreadNaming) nameCallingThread(m_name);
    for (;;) {
        if (m_startSignal.wait(VO_INFINITE) != VO_EOK) return static_cast<DWORD>(voErrnoSilent(VO_ECANCELED));
        State state;
        Function function;
        void* data;
        {
            VoCriticalSectionLock lock(m_lock);
            state = m_state;
            function = m_function;
            data = m_data;
        }
        if (state == State::quitting) return 0;
        if (state == State::idle || !function) continue;

        const std::uint32_t result = function(m_stopSignal, data);
        {
            VoCriticalSectionLock lock(m_lock);
            state = m_state;
            m_function = nullptr;
            m_data = nullptr;
            m_exitCode = result;
            // A destructor that is waiting keeps its quitting state.
            if (state != State::quitting) m_state = State::idle;
            // Raised under the lock, so a start that follows at once cannot
            // have its reset overtaken by this raise.
            m_finishedSignal.raise();
        }
        if (state == State::quitting) return 0;
    }
}

// ---- thread-local storage --------------------------------------------------------

VoThreadLocalStorage::VoThreadLocalStorage() : m_index(TlsAlloc()) {}

VoThreadLocalStorage::~VoThreadLocalStorage() {
    if (m_index != kNoIndex) TlsFree(m_index);
}

void* VoThreadLocalStorage::getValue() const { return m_index == kNoIndex ? nullptr : TlsGetValue(m_index); }

VOerrno VoThreadLocalStorage::setValue(void* value) const {
    if (m_index == kNoIndex) return voErrnoSilent(VO_EBADF);
    if (TlsSetValue(m_index, value)) return VO_EOK;
    return voErrnoPlatform(GetLastError());
}

}  // namespace vorn
