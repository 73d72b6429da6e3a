#pragma once
// The emulated thread object behind every thread handle, the per-thread
// record that ties an OS thread to it, thread-local storage slots and the
// hand-off that runs the game's WinMain on a thread of its own.

#include <atomic>
#include <deque>
#include <memory>

#include "Carbon/System/CUniqueID.h"
#include "Threads/CHSyncObject.h"
#include "Tovrash/WinBase.h"

class CPThread;

namespace Tovrash {

using WinMainFunction = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// The unique id of the CUniqueID base is the Win32 thread id.
class CHThread : public CHSyncObject, public CUniqueID {
public:
    explicit CHThread(const NString& name);
    ~CHThread() override;

    bool Wait(double seconds) override;

    // Starts the thread (held until released when `suspended`). False when
    // no OS thread could be made.
    bool Create(LPTHREAD_START_ROUTINE start, bool returnsValue, bool suspended, void* parameter,
                SIZE_T stackSize);

    static CHThread* GetMainThread();
    // The calling thread's object, adopting the thread when it has none.
    static CHThread* CurrentCHThread();
    // As CurrentCHThread, but null on a thread whose record has already
    // been torn down (code running in thread-exit destructors).
    static CHThread* CurrentCHThreadIfAlive();
    static CHThread* Create3rdPartyThread(const char* name);

    DWORD GetThreadID() const;
    static DWORD GetCurrentThreadID();
    static std::atomic<DWORD>& GetWinMainThreadID();
    static DWORD GetMainThreadID();
    static CHThread* GetCHThreadForThreadId(DWORD id);
    static bool IsMainThread(CHThread* thread = nullptr);

    void SetWinError(DWORD code) { mLastError.store(code, std::memory_order_relaxed); }
    DWORD GetWinError() const { return mLastError.load(std::memory_order_relaxed); }

    // Asynchronous procedure calls: queued by any thread, run by the thread
    // itself in alertable waits.
    int AddAPC(PAPCFUNC function, ULONG_PTR argument);
    // 0 when at least one call ran, WAIT_TIMEOUT when none was queued.
    DWORD DispatchAPCs();
    CHEvent* GetCallQueueEvent() const { return mCallEvent; }

    void SetThreadName(const char* name);
    void SetPriority(int priority);
    int GetPriority() const;
    DWORD GetExitValue() const { return mExitValue.load(std::memory_order_acquire); }
    CPThread* GetPThread() const { return mPThread.get(); }

    // Thread-local storage of the calling thread.
    static int SetTLSValue(DWORD index, void* value);  // 0, or -50 for an index not handed out
    static void* GetTLSValue(DWORD index);
    static DWORD NextTLSIndex();

    // Runs `entry` on the "WinMain" thread while the calling (main) thread
    // keeps the application's event loop going; returns the entry's result.
    static int RunWinMain(WinMainFunction entry, HINSTANCE instance, HINSTANCE previous, LPSTR commandLine,
                          int showCommand);

    // How the priority switch ("NoThreadPriority" in the emulated registry)
    // is read; set by whoever wires the registry in. Absent: priorities on.
    static void SetNoThreadPriorityReader(bool (*reader)());
    static bool PrioritiesSwitchedOff();

private:
    struct CHThreadAPC {
        PAPCFUNC function;
        ULONG_PTR argument;
    };
    static void* StaticRunThread(void* thread, bool& detached);
    static CHThread* Adopt(const char* name, bool asMain);

    CHEvent* mCallEvent;
    std::deque<CHThreadAPC> mCalls;
    std::unique_ptr<CPThread> mPThread;
    bool mReturnsValue = false;
    LPTHREAD_START_ROUTINE mStart = nullptr;
    void* mParameter = nullptr;
    std::atomic<DWORD> mExitValue{0};
    std::atomic<DWORD> mLastError{0};
};

// Thread-local storage: 64 slots over POSIX keys, never freed or reused.
class ThreadLocalStorage {
public:
    static constexpr DWORD kSlots = 64;
    static DWORD Allocate();
    static bool SetValue(DWORD index, void* value);
    static void* GetValue(DWORD index);
    static DWORD GetAllocated();
};

}  // namespace Tovrash
