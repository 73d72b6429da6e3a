#include "Threads/CHThread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <mutex>

#include "Application/COskelApplication.h"
#include "Carbon/Threads/CPThread.h"
#include "Dispatch/Dispatch.h"
#include "System/Thread.h"
#include "Threads/MainThread.h"

namespace Tovrash {
namespace {

// The calling OS thread's record. Plain data, so that it stays readable while
// the thread's other thread-local objects are being destroyed.
struct CHThreadInfo {
    DWORD id;
    CHThread* thread;
    bool ended;  // the record was torn down; the thread is leaving
};
thread_local CHThreadInfo tInfo{};

// Releases the object made for an adopted thread when that thread ends.
struct CThirdPartyThreadWrapper {
    CHThread* adopted = nullptr;
    ~CThirdPartyThreadWrapper() {
        tInfo.thread = nullptr;
        tInfo.ended = true;
        if (adopted && !CHThread::IsMainThread(adopted)) adopted->Release();
    }
};
thread_local CThirdPartyThreadWrapper tWrapper;

std::atomic<CHThread*> gMainThread{nullptr};
std::mutex gMainThreadLock;
std::atomic<int> gThirdPartyCount{0};
std::atomic<DWORD> gMainThreadId{0};
std::atomic<DWORD> gWinMainThreadId{0};
std::atomic<DWORD> gProcessLastError{0};  // threads that have no record any more

bool (*gNoThreadPriorityReader)() = nullptr;

double MillisecondsToSeconds(DWORD milliseconds) {
    return milliseconds == INFINITE ? -1.0 : milliseconds * 0.001;
}

}  // namespace

// ---- CHThread ---------------------------------------------------------------

CHThread::CHThread(const NString& name)
    : CHSyncObject(kHandleThread, name), mCallEvent(CHObject::New<CHEvent>(NString(), false, false)) {}

CHThread::~CHThread() {
    mPThread.reset();
    mCallEvent->Release();
}

bool CHThread::Wait(double seconds) {
    if (!mPThread) return true;
    mPThread->Join(seconds);
    return mPThread->IsFinished();
}

bool CHThread::Create(LPTHREAD_START_ROUTINE start, bool returnsValue, bool suspended, void* parameter,
                      SIZE_T stackSize) {
    GetMainThread();
    mStart = start;
    mParameter = parameter;
    mReturnsValue = returnsValue;
    mExitValue.store(0);
    unsigned long stack = stackSize == 0 ? 1310720ul : static_cast<unsigned long>(stackSize) + 262144ul;
    mPThread = std::make_unique<CPThread>(&CHThread::StaticRunThread, this, true, stack, nullptr);
    if (mPThread->GetState() != CPThread::kCreated) {
        mPThread.reset();
        return false;
    }
    if (!suspended) mPThread->Resume();
    return true;
}

void* CHThread::StaticRunThread(void* object, bool& detached) {
    auto* self = static_cast<CHThread*>(object);
    tInfo.thread = self;
    tInfo.id = self->GetThreadID();
    DWORD result = self->mStart ? self->mStart(self->mParameter) : 0;
    if (self->mReturnsValue) self->mExitValue.store(result, std::memory_order_release);
    self->mPThread->DoShutdownTasks();
    // The object may go with the release below; CPThread must not touch it.
    detached = true;
    self->TriggerAlarm();
    tInfo.thread = nullptr;
    tInfo.ended = true;
    self->Release();
    return nullptr;
}

CHThread* CHThread::Adopt(const char* name, bool asMain) {
    auto* thread = CHObject::New<CHThread>(NString(name));
    thread->mPThread = std::make_unique<CPThread>();
    thread->mPThread->SetToCurrentThread();
    tInfo.thread = thread;
    tInfo.id = thread->GetThreadID();
    tInfo.ended = false;
    if (!asMain) tWrapper.adopted = thread;
    return thread;
}

CHThread* CHThread::GetMainThread() {
    CHThread* main = gMainThread.load(std::memory_order_acquire);
    if (main) return main;
    std::lock_guard<std::mutex> hold(gMainThreadLock);
    main = gMainThread.load(std::memory_order_acquire);
    if (main) return main;
    if (tInfo.thread) {
        // Cannot happen in practice: every path makes the main object first.
        main = tInfo.thread;
    } else {
        main = Adopt("CHThread_Main", true);
    }
    gMainThreadId.store(main->GetThreadID());
    gWinMainThreadId.store(main->GetThreadID());
    gMainThread.store(main, std::memory_order_release);
    return main;
}

CHThread* CHThread::CurrentCHThread() {
    CHThread* main = GetMainThread();
    if (tInfo.thread) return tInfo.thread;
    if (tInfo.ended) return main;  // leaving thread: never adopt it again
    return Create3rdPartyThread(nullptr);
}

CHThread* CHThread::CurrentCHThreadIfAlive() {
    if (tInfo.ended && !tInfo.thread) return nullptr;
    return CurrentCHThread();
}

CHThread* CHThread::Create3rdPartyThread(const char* name) {
    if (tInfo.thread) return tInfo.thread;
    char generated[50];
    if (!name) {
        int number = gThirdPartyCount.fetch_add(1) + 1;
        std::snprintf(generated, sizeof generated, "CHThread_3rdParty_%d", number);
        name = generated;
    }
    return Adopt(name, false);
}

DWORD CHThread::GetThreadID() const { return mPThread ? GetUniqueID() : 0; }

DWORD CHThread::GetCurrentThreadID() {
    if (tInfo.id == 0) {
        CHThread* thread = CurrentCHThread();
        tInfo.id = thread->GetThreadID();
    }
    DWORD id = tInfo.id;
    if (id == gWinMainThreadId.load(std::memory_order_relaxed)) return GetMainThreadID();
    return id;
}

std::atomic<DWORD>& CHThread::GetWinMainThreadID() {
    GetMainThread();
    return gWinMainThreadId;
}

DWORD CHThread::GetMainThreadID() {
    GetMainThread();
    return gMainThreadId.load();
}

CHThread* CHThread::GetCHThreadForThreadId(DWORD id) {
    auto* thread = dynamic_cast<CHThread*>(CUniqueID::GetObject(id));
    return thread && thread->GetThreadID() == id ? thread : nullptr;
}

bool CHThread::IsMainThread(CHThread* thread) {
    if (!thread) thread = CurrentCHThread();
    return thread == gMainThread.load(std::memory_order_acquire);
}

int CHThread::AddAPC(PAPCFUNC function, ULONG_PTR argument) {
    LockSelf();
    mCalls.push_back({function, argument});
    UnlockSelf();
    mCallEvent->Set();
    return 1;
}

DWORD CHThread::DispatchAPCs() {
    // Take the whole queue and run it unlocked: a call may queue another
    // call, even to this thread, without waiting for itself.
    std::deque<CHThreadAPC> calls;
    LockSelf();
    calls.swap(mCalls);
    UnlockSelf();
    for (const CHThreadAPC& call : calls) call.function(call.argument);
    return calls.empty() ? WAIT_TIMEOUT : 0;
}

void CHThread::SetThreadName(const char* name) {
    if (mPThread) mPThread->SetThreadName(name);
}

void CHThread::SetPriority(int priority) {
    if (mPThread) mPThread->SetThreadPriority(priority);
}

int CHThread::GetPriority() const { return mPThread ? mPThread->GetThreadPriority() : 0; }

void CHThread::SetNoThreadPriorityReader(bool (*reader)()) { gNoThreadPriorityReader = reader; }

bool CHThread::PrioritiesSwitchedOff() {
    static const bool switchedOff = gNoThreadPriorityReader ? gNoThreadPriorityReader() : false;
    return switchedOff;
}

int CHThread::SetTLSValue(DWORD index, void* value) {
    return ThreadLocalStorage::SetValue(index, value) ? 0 : -50;
}
void* CHThread::GetTLSValue(DWORD index) { return ThreadLocalStorage::GetValue(index); }
DWORD CHThread::NextTLSIndex() { return ThreadLocalStorage::Allocate(); }

// ---- Thread-local storage ---------------------------------------------------

namespace {
pthread_key_t gTlsKeys[ThreadLocalStorage::kSlots];
std::once_flag gTlsKeysOnce;
std::atomic<DWORD> gTlsAllocated{0};

void MakeTlsKeys() {
    std::call_once(gTlsKeysOnce, [] {
        for (pthread_key_t& key : gTlsKeys) pthread_key_create(&key, nullptr);
    });
}
}  // namespace

DWORD ThreadLocalStorage::Allocate() {
    MakeTlsKeys();
    DWORD count = gTlsAllocated.load();
    while (count < kSlots) {
        if (gTlsAllocated.compare_exchange_weak(count, count + 1)) return count;
    }
    return TLS_OUT_OF_INDEXES;
}

bool ThreadLocalStorage::SetValue(DWORD index, void* value) {
    MakeTlsKeys();
    if (index >= gTlsAllocated.load()) return false;
    return pthread_setspecific(gTlsKeys[index], value) == 0;
}

void* ThreadLocalStorage::GetValue(DWORD index) {
    MakeTlsKeys();
    if (index >= gTlsAllocated.load()) return nullptr;
    return pthread_getspecific(gTlsKeys[index]);
}

DWORD ThreadLocalStorage::GetAllocated() { return gTlsAllocated.load(); }

// ---- The WinMain hand-off ---------------------------------------------------

namespace {

struct WinMainBlock {
    WinMainFunction entry;
    HINSTANCE instance;
    HINSTANCE previous;
    LPSTR commandLine;
    int showCommand;
    int result;
    std::atomic<bool> finished;
    std::atomic<bool> acknowledged;
};

void RunOnMainQueue(const std::function<void()>& work) {
    dispatch_sync(dispatch_get_main_queue(), work);
}

void WinMainExitCleanup(void* argument) {
    auto* block = static_cast<WinMainBlock*>(argument);
    // This thread's slot values go back to the main thread, read here and
    // written there.
    for (DWORD index = 0; index < ThreadLocalStorage::GetAllocated(); ++index) {
        void* value = ThreadLocalStorage::GetValue(index);
        RunOnMainQueue([index, value] { ThreadLocalStorage::SetValue(index, value); });
    }
    block->finished.store(true, std::memory_order_release);
    RunOnMainThreadSync([] { COskelApplication::LeaveEventLoop(); });
    while (!block->acknowledged.load(std::memory_order_acquire)) Sleep(10);
}

void* WinMainThreadEntry(void* argument) {
    auto* block = static_cast<WinMainBlock*>(argument);
    platform::system::SetCurrentThreadKernelName("WinMain");
    pthread_cleanup_push(WinMainExitCleanup, block);
    // From here on this thread is the emulated main thread.
    CHThread* main = CHThread::GetMainThread();
    CHThread::GetWinMainThreadID().store(CHThread::GetMainThreadID());
    tInfo.thread = main;
    tInfo.id = CHThread::GetMainThreadID();
    for (DWORD index = 0; index < ThreadLocalStorage::GetAllocated(); ++index) {
        void* value = nullptr;
        RunOnMainQueue([index, &value] { value = ThreadLocalStorage::GetValue(index); });
        ThreadLocalStorage::SetValue(index, value);
    }
    block->result = block->entry(block->instance, block->previous, block->commandLine, block->showCommand);
    pthread_cleanup_pop(1);
    tInfo.thread = nullptr;
    tInfo.ended = true;
    return nullptr;
}

}  // namespace

int CHThread::RunWinMain(WinMainFunction entry, HINSTANCE instance, HINSTANCE previous, LPSTR commandLine,
                         int showCommand) {
    GetMainThread();
    GetMainThreadID();
    WinMainBlock block{entry, instance, previous, commandLine, showCommand, 0, {false}, {false}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, platform::system::ClampThreadStackSize(4194304));
    pthread_t thread;
    int created = pthread_create(&thread, &attributes, &WinMainThreadEntry, &block);
    pthread_attr_destroy(&attributes);
    if (created != 0) return -1;
    while (!block.finished.load(std::memory_order_acquire)) {
        COskelApplication::EnterEventLoop();
        block.acknowledged.store(true, std::memory_order_release);
    }
    block.acknowledged.store(true, std::memory_order_release);
    pthread_join(thread, nullptr);
    return block.result;
}

// ---- Win32 functions --------------------------------------------------------

namespace {
// The live thread object behind a handle, with one reference, or null.
CHThread* RetainThreadHandle(HANDLE handle) {
    CHObject* object = CHObject::RetainHandle(handle);
    if (!object) return nullptr;
    if (object->GetType() != kHandleThread) {
        object->Release();
        return nullptr;
    }
    return static_cast<CHThread*>(object);
}
}  // namespace

DWORD GetLastError() {
    CHThread* thread = CHThread::CurrentCHThreadIfAlive();
    return thread ? thread->GetWinError() : gProcessLastError.load(std::memory_order_relaxed);
}

void SetLastError(DWORD code) {
    CHThread* thread = CHThread::CurrentCHThreadIfAlive();
    if (thread) {
        thread->SetWinError(code);
    } else {
        gProcessLastError.store(code, std::memory_order_relaxed);
    }
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadIdOut) {
    auto* thread = CHObject::New<CHThread>(NString());
    thread->Retain();  // the running thread's own reference
    if (!thread->Create(start, true, (creationFlags & CREATE_SUSPENDED) != 0, parameter, stackSize)) {
        thread->Release();
        thread->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadIdOut) *threadIdOut = thread->GetThreadID();
    return thread->GetHandle();
}

HANDLE GetCurrentThread() { return CHThread::CurrentCHThread()->GetHandle(); }

DWORD GetCurrentThreadId() { return CHThread::GetCurrentThreadID(); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (!thread) return FALSE;
    if (CHThread::PrioritiesSwitchedOff()) return TRUE;
    CHRef<CHThread> object(RetainThreadHandle(thread));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->SetPriority(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    if (!thread || CHThread::PrioritiesSwitchedOff()) return 1;
    CHRef<CHThread> object(RetainThreadHandle(thread));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 1;
    }
    return object->GetPriority();
}

DWORD_PTR SetThreadAffinityMask(HANDLE, DWORD_PTR) { return 1; }

DWORD SetThreadIdealProcessor(HANDLE, DWORD) { return 0; }

DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR argument) {
    if (!function || !thread) return 0;
    CHRef<CHThread> object(RetainThreadHandle(thread));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(object->AddAPC(function, argument));
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
    if (!alertable) {
        Sleep(milliseconds);
        return 0;
    }
    CHThread* self = CHThread::CurrentCHThread();
    if (self->DispatchAPCs() == 0) {
        self->GetCallQueueEvent()->Reset();
        self->DispatchAPCs();
        return WAIT_IO_COMPLETION;
    }
    if (!self->GetCallQueueEvent()->Wait(MillisecondsToSeconds(milliseconds))) return 0;
    return self->DispatchAPCs() == 0 ? WAIT_IO_COMPLETION : 0;
}

DWORD TlsAlloc() { return ThreadLocalStorage::Allocate(); }

BOOL TlsFree(DWORD) { return TRUE; }

LPVOID TlsGetValue(DWORD index) {
    // The last error is how a stored null is told from an index never handed out.
    if (index >= ThreadLocalStorage::GetAllocated()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return ThreadLocalStorage::GetValue(index);
}

BOOL TlsSetValue(DWORD index, LPVOID value) { return ThreadLocalStorage::SetValue(index, value) ? TRUE : FALSE; }

}  // namespace Tovrash
