#pragma once
#include <atomic>
#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

// A named engine thread, created once, that runs one function per start.
// The object itself is the waitable that tells a run has finished: waiting
// before the first run, or while one is going, times out.
class VoThread : public VoIWaitable {
public:
    enum class Priority : std::uint32_t {
        idle = 0, lowest, belowNormal, normal, aboveNormal, highest, timeCritical,
    };
    enum class State : std::uint32_t {
        idle = 0,        // waiting for start
        running = 1,
        stopping = 2,    // stop requested while running
        quitting = 3,    // the object is being destroyed
    };

    // The function watches its stop signal and returns its exit code.
    using Function = std::uint32_t (*)(VoIWaitable& stopSignal, void* data);

    static constexpr std::uint32_t kDefaultStackSize = 262144;
    static constexpr std::uint32_t kNameCapacity = 32;

    // A null name gives an empty one; names are cut to 31 characters. A
    // stack size of 0 lets the emulation choose (recorded as 256 KiB).
    explicit VoThread(const char* name, std::uint64_t stackSize = 0);
    ~VoThread() override;
    VoThread(const VoThread&) = delete;
    VoThread& operator=(const VoThread&) = delete;

    VOerrno wait(std::uint32_t milliseconds) const override { return m_finishedSignal.wait(milliseconds); }
    VOerrno poll() const override { return m_finishedSignal.poll(); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_finishedSignal.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_finishedSignal == handle; }

    // VO_EALREADY while a run is active or pending.
    virtual VOerrno start(Function function, void* data);
    // Raises the running function's stop signal; VO_EALREADY when already
    // stopping, VO_EOK and no change when idle.
    virtual VOerrno stop();
    virtual State getState() const;
    virtual std::uint32_t getExitCode() const;
    virtual VOerrno setPriority(Priority priority);
    virtual Priority getPriority() const;
    virtual std::uint64_t getThreadID() const { return m_threadId; }
    virtual const char* getThreadName() const { return m_name; }
    // Threads are not pinned to processors: does nothing.
    virtual VOerrno setProcessor(std::uint32_t processor);
    virtual Tovrash::HANDLE getHandle() const { return m_handle; }

    std::uint32_t getStackSize() const { return m_stackSize; }

    static std::uint32_t getCurrentThreadID();
    // Names the calling thread; VO_EOK.
    static VOerrno setCurrentThreadName(const char* name);
    // Sum of the recorded stack sizes of all live threads.
    static std::int32_t getTotalStackSize() { return s_totalStackSize.load(std::memory_order_relaxed); }

    // The Win32 priority applied for an engine priority (above timeCritical:
    // normal), and the engine priority of a Win32 one (false when unmapped).
    static int toWin32Priority(Priority priority);
    static bool fromWin32Priority(int win32, Priority& priority);

private:
    static Tovrash::DWORD threadBody(void* parameter);
    Tovrash::DWORD loop();

    Tovrash::HANDLE m_handle = nullptr;
    std::uint64_t m_threadId = 0;
    char m_name[kNameCapacity] = {};
    VoCriticalSection m_lock;
    State m_state = State::idle;
    std::uint32_t m_exitCode = 0;
    VoSignal m_startSignal{true, false};
    VoSignal m_stopSignal{true, false};
    VoSignal m_finishedSignal{false, false};
    Function m_function = nullptr;
    void* m_data = nullptr;
    std::uint32_t m_stackSize = 0;

    static std::atomic<std::int32_t> s_totalStackSize;
    static const bool s_allowThreadNaming;
};

// Owner of one thread-local slot of the emulation.
class VoThreadLocalStorage {
public:
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

    VoThreadLocalStorage();
    ~VoThreadLocalStorage();
    VoThreadLocalStorage(const VoThreadLocalStorage&) = delete;
    VoThreadLocalStorage& operator=(const VoThreadLocalStorage&) = delete;

    std::uint32_t getIndex() const { return m_index; }
    bool isValid() const { return m_index != kNoIndex; }
    // The calling thread's value (null until set).
    void* getValue() const;
    VOerrno setValue(void* value) const;

private:
    std::uint32_t m_index;
};

}  // namespace vorn
