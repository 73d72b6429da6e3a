#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <string>
#include <thread>

#include "Application/COskelApplication.h"
#include "Carbon/Threads/CPThread.h"
#include "Dispatch/Dispatch.h"
#include "Threads/CHEventCallWait.h"
#include "Threads/CHThread.h"
#include "Threads/MainThread.h"
#include "TovrashWindows.h"

namespace {

struct StackProbe {
    DWORD idSeen = 0;
    std::size_t stackSize = 0;
};

DWORD ProbeStack(LPVOID data) {
    auto* probe = static_cast<StackProbe*>(data);
    probe->idSeen = GetCurrentThreadId();
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &probe->stackSize);
        pthread_attr_destroy(&attributes);
    }
    return 7;
}

TEST(CHThread, CreatedThreadHasItsIdAndTheStackItAskedFor) {
    // Stack size 0 gives 1,310,720 bytes; otherwise 256 KiB on top.
    const std::pair<SIZE_T, std::size_t> cases[] = {{0, 1310720}, {65536, 327680}};
    for (auto [asked, expected] : cases) {
        StackProbe probe;
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, asked, ProbeStack, &probe, 0, &id);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_NE(id, 0u);
        EXPECT_EQ(probe.idSeen, id);
        EXPECT_NE(id, GetCurrentThreadId());
        auto* object = static_cast<CHThread*>(thread);
        // What was asked of pthread (glibc may hand out a larger cached stack).
        EXPECT_EQ(object->GetPThread()->GetStackSize(), expected) << asked;
        EXPECT_GE(probe.stackSize, expected) << asked;
        EXPECT_EQ(object->GetExitValue(), 7u);
        EXPECT_EQ(CHThread::GetCHThreadForThreadId(id), object);
        EXPECT_EQ(CloseHandle(thread), TRUE);
    }
}

TEST(CHThread, HandleIsSignalledOnlyWhenTheStartFunctionReturns) {
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID gate) -> DWORD {
        WaitForSingleObject(gate, INFINITE);
        return 0;
    }, gate, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // It stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(gate);
}

TEST(CHThread, SuspendedThreadDoesNotRun) {
    std::atomic<bool> ran{false};
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID ran) -> DWORD {
        static_cast<std::atomic<bool>*>(ran)->store(true);
        return 0;
    }, &ran, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    // Let it go so the process can end cleanly.
    static_cast<CHThread*>(thread)->GetPThread()->Resume();
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    CloseHandle(thread);
}

TEST(CHThread, OutsideThreadsAreAdoptedWithConsecutiveNumbers) {
    GetCurrentThreadId();  // the main object exists before the others
    auto adoptedName = [] {
        std::string name;
        std::thread([&name] {
            DWORD id = GetCurrentThreadId();
            EXPECT_NE(id, 0u);
            EXPECT_EQ(id, GetCurrentThreadId());
            auto* self = static_cast<CHThread*>(GetCurrentThread());
            EXPECT_EQ(self->GetThreadID(), id);
            EXPECT_FALSE(CHThread::IsMainThread());
            name = self->GetName().GetString();
            // Never signalled: only a time-out ends a wait on it.
            EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
        }).join();
        return name;
    };
    std::string first = adoptedName();
    std::string second = adoptedName();
    const std::string prefix = "CHThread_3rdParty_";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
    EXPECT_EQ(std::stoi(second.substr(prefix.size())), std::stoi(first.substr(prefix.size())) + 1);
}

TEST(CHThread, MainThreadIsAdoptedFirst) {
    CHThread* main = CHThread::GetMainThread();
    EXPECT_EQ(main->GetName().GetString(), "CHThread_Main");
    EXPECT_TRUE(CHThread::IsMainThread(main));
    EXPECT_EQ(CHThread::GetWinMainThreadID().load(), CHThread::GetMainThreadID());
}

TEST(CHThread, PriorityCallsOnNullAndLiveHandles) {
    EXPECT_EQ(SetThreadPriority(nullptr, THREAD_PRIORITY_LOWEST), FALSE);
    EXPECT_EQ(GetThreadPriority(nullptr), 1);
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID gate) -> DWORD {
        WaitForSingleObject(gate, INFINITE);
        return 0;
    }, gate, 0, nullptr);
    EXPECT_EQ(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL), TRUE);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(SetThreadAffinityMask(thread, 3), 1u);
    EXPECT_EQ(SetThreadIdealProcessor(thread, 1), 0u);
    SetEvent(gate);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(gate);
}

// ---- Asynchronous procedure calls ----

std::atomic<int> gCalls{0};
void CountCall(ULONG_PTR amount) { gCalls += static_cast<int>(amount); }
void QueueAnotherToSelf(ULONG_PTR) {
    // Runs on the thread it queues to: must not wait for its own queue.
    EXPECT_EQ(QueueUserAPC(CountCall, GetCurrentThread(), 100), 1u);
    gCalls += 1;
}

TEST(CHThreadAPC, QueuedCallRunsInAlertableSleepWithoutSleeping) {
    gCalls = 0;
    EXPECT_EQ(QueueUserAPC(nullptr, GetCurrentThread(), 1), 0u);
    EXPECT_EQ(QueueUserAPC(CountCall, nullptr, 1), 0u);
    ASSERT_EQ(QueueUserAPC(CountCall, GetCurrentThread(), 5), 1u);
    EXPECT_EQ(gCalls.load(), 0);  // only alertable waits run calls
    EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(gCalls.load(), 5);
    EXPECT_EQ(SleepEx(0, TRUE), 0u);
    EXPECT_EQ(SleepEx(0, FALSE), 0u);
}

TEST(CHThreadAPC, CallThatQueuesToItsOwnThreadDoesNotDeadlock) {
    gCalls = 0;
    ASSERT_EQ(QueueUserAPC(QueueAnotherToSelf, GetCurrentThread(), 0), 1u);
    EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
    // The call queued from inside a call runs in the same or the next alertable wait.
    SleepEx(0, TRUE);
    EXPECT_EQ(gCalls.load(), 101);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(QueueUserAPC(QueueAnotherToSelf, GetCurrentThread(), 0), 1u);
    EXPECT_EQ(WaitForSingleObjectEx(never, INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(WaitForSingleObjectEx(never, INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(gCalls.load(), 202);
    CloseHandle(never);
}

TEST(CHThreadAPC, CallFromAnotherThreadWakesAlertableWaits) {
    gCalls = 0;
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE target = GetCurrentThread();
    std::thread queuer([target] {
        Sleep(20);
        QueueUserAPC(CountCall, target, 3);
    });
    EXPECT_EQ(WaitForSingleObjectEx(never, INFINITE, TRUE), WAIT_IO_COMPLETION);
    queuer.join();
    EXPECT_EQ(gCalls.load(), 3);

    HANDLE pair[2] = {never, never};
    std::thread second([target] {
        Sleep(20);
        QueueUserAPC(CountCall, target, 4);
    });
    EXPECT_EQ(WaitForMultipleObjectsEx(1, pair, TRUE, INFINITE, TRUE), WAIT_IO_COMPLETION);
    second.join();
    EXPECT_EQ(gCalls.load(), 7);
    EXPECT_EQ(WaitForSingleObjectEx(never, 10, TRUE), WAIT_TIMEOUT);
    CloseHandle(never);
}

// An alertable wait-all still needs all of its objects; a queued call ends it.
TEST(CHThreadAPC, AlertableWaitAllWaitsForEveryObject) {
    gCalls = 0;
    HANDLE events[2] = {CreateEventW(nullptr, FALSE, TRUE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjectsEx(2, events, TRUE, 20, TRUE), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);  // given back, not kept
    SetEvent(events[0]);
    HANDLE target = GetCurrentThread();
    std::thread queuer([target] {
        Sleep(20);
        QueueUserAPC(CountCall, target, 9);
    });
    EXPECT_EQ(WaitForMultipleObjectsEx(2, events, TRUE, INFINITE, TRUE), WAIT_IO_COMPLETION);
    queuer.join();
    EXPECT_EQ(gCalls.load(), 9);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjectsEx(2, events, TRUE, INFINITE, TRUE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

// A call-queue event with no call behind it (a call queued while an earlier
// dispatch took the queue, raised after that dispatch) is no call: an
// infinite alertable wait goes on rather than report a time-out.
TEST(CHThreadAPC, CallEventWithoutACallDoesNotEndTheWait) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CHThread* self = CHThread::CurrentCHThread();
    std::thread setter([event] {
        Sleep(30);
        SetEvent(event);
    });
    self->GetCallQueueEvent()->Set();
    EXPECT_EQ(WaitForSingleObjectEx(event, INFINITE, TRUE), WAIT_OBJECT_0);
    setter.join();
    ResetEvent(event);
    HANDLE pair[2] = {event, event};
    self->GetCallQueueEvent()->Set();
    EXPECT_EQ(WaitForMultipleObjectsEx(1, pair, FALSE, 30, TRUE), WAIT_TIMEOUT);
    std::thread again([event] {
        Sleep(30);
        SetEvent(event);
    });
    self->GetCallQueueEvent()->Set();
    EXPECT_EQ(WaitForMultipleObjectsEx(1, pair, TRUE, INFINITE, TRUE), WAIT_OBJECT_0);
    again.join();
    CloseHandle(event);
}

// ---- Thread-local storage ----

TEST(ThreadLocalStorage, ValuesArePerThreadAndIndicesOnlyFromAlloc) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1;
    ASSERT_EQ(TlsSetValue(slot, &mine), TRUE);
    void* seen = &mine;
    std::thread([&] {
        seen = TlsGetValue(slot);
        int theirs = 2;
        TlsSetValue(slot, &theirs);
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    DWORD notHandedOut = ThreadLocalStorage::GetAllocated();
    SetLastError(77);
    EXPECT_EQ(TlsSetValue(notHandedOut, &mine), FALSE);
    EXPECT_EQ(GetLastError(), 77u);

    // A stored null is told from a failure by the last error alone.
    ASSERT_EQ(TlsSetValue(slot, nullptr), TRUE);
    SetLastError(77);
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(TlsGetValue(notHandedOut), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(TlsSetValue(slot, &mine), TRUE);
    SetLastError(77);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(ThreadLocalStorageDeathTest, SixtyFourSlotsAndNoReuse) {
    // In a child process: using up the slots must not starve other tests.
    EXPECT_EXIT(
        {
            DWORD freed = TlsAlloc();
            TlsFree(freed);
            bool reused = false;
            DWORD last = 0;
            while (ThreadLocalStorage::GetAllocated() < 64) {
                last = TlsAlloc();
                reused = reused || last == freed;
            }
            bool ok = !reused && last == 63 && TlsAlloc() == TLS_OUT_OF_INDEXES;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- The WinMain hand-off ----

DWORD gSlot = TLS_OUT_OF_INDEXES;
DWORD gSlotSetByEntry = TLS_OUT_OF_INDEXES;
int gBefore = 1;
int gAfter = 2;

struct EntryView {
    void* seenInEntry = nullptr;
    DWORD idInEntry = 0;
    bool mainInEntry = false;
    std::string kernelName;
    char* commandLine = nullptr;
} gView;

int EntryFunction(HINSTANCE, HINSTANCE, LPSTR commandLine, int showCommand) {
    gView.seenInEntry = TlsGetValue(gSlot);
    gView.idInEntry = GetCurrentThreadId();
    gView.mainInEntry = CHThread::IsMainThread();
    gView.commandLine = commandLine;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    gView.kernelName = name;
    SetLastError(4242);
    TlsSetValue(gSlot, &gAfter);
    TlsSetValue(gSlotSetByEntry, &gAfter);
    return showCommand + 1;
}

TEST(WinMain, RunsTheEntryAsTheMainThreadAndCopiesSlotsBothWays) {
    ASSERT_TRUE(pthread_equal(pthread_self(), pthread_self()));
    gSlot = TlsAlloc();
    gSlotSetByEntry = TlsAlloc();
    ASSERT_NE(gSlotSetByEntry, TLS_OUT_OF_INDEXES);
    TlsSetValue(gSlot, &gBefore);
    DWORD mainId = GetCurrentThreadId();
    char commandLine[] = "-windowed";
    int result = CHThread::RunWinMain(EntryFunction, nullptr, nullptr, commandLine, 5);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(gView.seenInEntry, &gBefore);
    EXPECT_EQ(gView.idInEntry, mainId);
    EXPECT_TRUE(gView.mainInEntry);
    EXPECT_EQ(gView.kernelName, "WinMain");
    EXPECT_EQ(gView.commandLine, commandLine);
    // The WinMain thread and the main thread share one last error (read
    // first: a successful TlsGetValue sets it to 0).
    EXPECT_EQ(GetLastError(), 4242u);
    EXPECT_EQ(TlsGetValue(gSlot), &gAfter);
    EXPECT_EQ(TlsGetValue(gSlotSetByEntry), &gAfter);
}

}  // namespace

// ---- Waiting while messages keep flowing ----

namespace {
std::atomic<int> gSendsProcessed{0};
void CountSends() { ++gSendsProcessed; }
}  // namespace

TEST(EventCallWait, RunsMainThreadWorkUntilStopped) {
    ASSERT_TRUE(dispatch_is_main_thread());
    EventCallWait wait;
    std::atomic<bool> ranOnMain{false};
    std::thread other([&] {
        // Runs only because the waiting main thread keeps its loop going.
        RunOnMainThreadSync([&] { ranOnMain = dispatch_is_main_thread(); });
        wait.StopWait();
    });
    wait.Wait();
    other.join();
    EXPECT_TRUE(ranOnMain.load());
}

TEST(EventCallWait, OtherThreadsHandleSentMessagesWhileWaiting) {
    gSendsProcessed = 0;
    const ProcessSendsFunction installed = GetProcessSendsFunction();
    SetProcessSendsFunction(CountSends);
    EventCallWait wait;
    std::thread waiter([&] { wait.Wait(); });
    while (gSendsProcessed.load() < 3) std::this_thread::yield();
    wait.StopWait();
    waiter.join();
    // A thread waiting for the main thread handles its sends too.
    int before = gSendsProcessed.load();
    std::thread caller([] { RunOnMainThreadSync([] {}); });
    for (int i = 0; i < 10000 && gSendsProcessed.load() == before; ++i) Sleep(1);
    EXPECT_GT(gSendsProcessed.load(), before);
    COskelApplication::RunEventLoopUntilTimeout(0.05);
    caller.join();
    SetProcessSendsFunction(installed);  // the message API's hook, for later tests
}
