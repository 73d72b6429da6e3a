#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Threads/CHSyncObject.h"
#include "Threads/CHWaits.h"
#include "TovrashWindows.h"

namespace {

// Closes the handles it holds at the end of a test.
struct Handles {
    std::vector<HANDLE> list;
    HANDLE Add(HANDLE handle) {
        list.push_back(handle);
        return handle;
    }
    ~Handles() {
        for (HANDLE handle : list) CloseHandle(handle);
    }
};

HANDLE NewEvent(Handles& owner, bool manual, bool signalled) {
    return owner.Add(CreateEventW(nullptr, manual ? TRUE : FALSE, signalled ? TRUE : FALSE, nullptr));
}

TEST(CHEvent, AutoResetReleasesExactlyOneWaiterManualReleasesAll) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        Handles handles;
        HANDLE event = NewEvent(handles, manual, false);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i) {
            waiters.emplace_back([&] {
                if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++released;
            });
        }
        Sleep(20);
        SetEvent(event);
        const int expected = manual ? 2 : 1;
        for (int i = 0; i < 5000 && released.load() < expected; ++i) Sleep(1);
        Sleep(30);  // room for a wrong second release to show
        EXPECT_EQ(released.load(), expected);
        EXPECT_EQ(WaitForSingleObject(event, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        if (!manual) SetEvent(event);  // the second waiter
        for (std::thread& waiter : waiters) waiter.join();
        EXPECT_EQ(released.load(), 2);
    }
}

TEST(CHEvent, SetOnSignalledEventAndResetOnOtherTypes) {
    Handles handles;
    HANDLE event = NewEvent(handles, true, true);
    EXPECT_EQ(SetEvent(event), TRUE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ResetEvent(event), TRUE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    HANDLE mutex = handles.Add(CreateMutexW(nullptr, FALSE, nullptr));
    EXPECT_EQ(ResetEvent(mutex), TRUE);
}

TEST(CHMutex, RecursiveOwnerMustReleaseAsOftenAsItLocked) {
    Handles handles;
    HANDLE mutex = handles.Add(CreateMutexW(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // depth 2
    auto otherThreadGets = [mutex] {
        DWORD result = 0;
        std::thread([&] { result = WaitForSingleObject(mutex, 0); }).join();
        return result;
    };
    EXPECT_EQ(otherThreadGets(), WAIT_TIMEOUT);
    // Releases by a thread that does not hold it change nothing.
    std::thread([mutex] { EXPECT_EQ(ReleaseMutex(mutex), TRUE); }).join();
    EXPECT_EQ(ReleaseMutex(mutex), TRUE);
    EXPECT_EQ(otherThreadGets(), WAIT_TIMEOUT);
    EXPECT_EQ(SetEvent(mutex), TRUE);  // releases like ReleaseMutex
    DWORD result = 0;
    std::thread([&] {
        result = WaitForSingleObject(mutex, 0);
        if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(ReleaseMutex(nullptr), TRUE);
}

TEST(CHMutex, HeldMutexOutlivesItsHandle) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_EQ(CloseHandle(mutex), TRUE);
    EXPECT_TRUE(CHObject::IsObject(mutex));
    EXPECT_EQ(ReleaseMutex(mutex), TRUE);
    EXPECT_FALSE(CHObject::IsObject(mutex));
}

double ThreadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

TEST(CHMutex, TimedWaitSleepsInsteadOfPolling) {
    Handles handles;
    HANDLE mutex = handles.Add(CreateMutexW(nullptr, TRUE, nullptr));
    double cpu = -1;
    DWORD result = 0;
    std::thread([&] {
        double start = ThreadCpuSeconds();
        result = WaitForSingleObject(mutex, 200);
        cpu = ThreadCpuSeconds() - start;
    }).join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // A polling wait burns the whole 200 ms; a sleeping one next to nothing.
    EXPECT_LT(cpu, 0.05);
    ReleaseMutex(mutex);
}

TEST(CHSemaphore, CountsAndRefusesToPassItsMaximum) {
    Handles handles;
    HANDLE semaphore = handles.Add(CreateSemaphoreW(nullptr, 2, 2, nullptr));
    LONG previous = -1;
    SetLastError(0);
    EXPECT_EQ(ReleaseSemaphore(semaphore, 1, &previous), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(ReleaseSemaphore(semaphore, 2, &previous), TRUE);
    EXPECT_EQ(previous, 0);
    SetLastError(0);
    EXPECT_EQ(ReleaseSemaphore(semaphore, 0, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReleaseSemaphore(semaphore, -1, nullptr), FALSE);
    EXPECT_EQ(ReleaseSemaphore(nullptr, 1, nullptr), FALSE);

    // Negative counts mean the largest one.
    HANDLE wide = handles.Add(CreateSemaphoreW(nullptr, 0, -1, nullptr));
    EXPECT_EQ(ReleaseSemaphore(wide, 0x7FFFFFFF, &previous), TRUE);
    EXPECT_EQ(ReleaseSemaphore(wide, 1, &previous), FALSE);

    SetLastError(0);
    HANDLE named = handles.Add(CreateSemaphoreA(nullptr, 1, 5, "Tovrash.Test.Semaphore"));
    HANDLE again = handles.Add(CreateSemaphoreA(nullptr, 3, 9, "Tovrash.Test.Semaphore"));
    EXPECT_EQ(again, named);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(CHSemaphore, WithoutConditionVariableFailsWithWin32Codes) {
    // Win32 22 is ERROR_BAD_COMMAND: an invalid semaphore must not pass on a
    // POSIX code that reads as something else.
    Tovrash::_FailNextConditionForTesting();
    auto* broken = Tovrash::CHObject::New<Tovrash::CHSemaphore>(NString(), 1, 5);
    ASSERT_FALSE(broken->IsValid());
    long previous = -1;
    EXPECT_EQ(broken->Increment(1, &previous), static_cast<int>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(previous, -1);
    EXPECT_FALSE(broken->Wait(0));
    broken->Release();

    // The Win32 function hands out no such semaphore. A first semaphore
    // builds what the function itself sets up once, so the failure lands
    // on the semaphore's own condition.
    CloseHandle(CreateSemaphoreW(nullptr, 1, 5, nullptr));
    SetLastError(0);
    Tovrash::_FailNextConditionForTesting();
    EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 5, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

struct AnyCase {
    const char* name;
    std::vector<bool> signalled;
    DWORD expected;
};

TEST(WaitForMultiple, WaitAnyGivesTheLowestAvailableIndex) {
    const AnyCase cases[] = {
        {"e1 and e2", {false, true, true}, WAIT_OBJECT_0 + 1},
        {"e2 only", {false, false, true}, WAIT_OBJECT_0 + 2},
        {"all", {true, true, true}, WAIT_OBJECT_0},
        {"none", {false, false, false}, WAIT_TIMEOUT},
    };
    for (const AnyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Handles owner;
        std::vector<HANDLE> events;
        for (bool on : c.signalled) events.push_back(NewEvent(owner, false, on));
        EXPECT_EQ(WaitForMultipleObjects(3, events.data(), FALSE, 0), c.expected);
    }
}

TEST(WaitForMultiple, WaitAnyWakesOnTheObjectThatBecomesAvailable) {
    Handles handles;
    HANDLE objects[3] = {NewEvent(handles, false, false),
                         handles.Add(CreateSemaphoreW(nullptr, 0, 10, nullptr)),
                         handles.Add(CreateMutexW(nullptr, TRUE, nullptr))};
    std::thread([&] {
        EXPECT_EQ(WaitForMultipleObjects(3, objects, FALSE, 10), WAIT_TIMEOUT);
    }).join();
    std::thread setter([&] {
        Sleep(20);
        ReleaseSemaphore(objects[1], 1, nullptr);
    });
    DWORD result = 0;
    std::thread([&] { result = WaitForMultipleObjects(3, objects, FALSE, INFINITE); }).join();
    setter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    // The mutex wakes a waiter of another thread when its owner lets go.
    std::thread waiter([&] {
        result = WaitForMultipleObjects(3, objects, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0 + 2) ReleaseMutex(objects[2]);
    });
    Sleep(20);
    ReleaseMutex(objects[2]);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 2);
}

TEST(WaitForMultiple, RepeatedAndTooManyHandles) {
    Handles handles;
    HANDLE event = NewEvent(handles, true, false);
    HANDLE other = NewEvent(handles, true, true);
    HANDLE twice[3] = {event, event, other};
    EXPECT_EQ(WaitForMultipleObjects(3, twice, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(3, twice, FALSE, 0), WAIT_OBJECT_0);
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(3, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    std::vector<HANDLE> many;
    for (int i = 0; i < 65; ++i) many.push_back(NewEvent(handles, true, true));
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(65, many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(WaitForMultipleObjects(64, many.data(), FALSE, 0), WAIT_OBJECT_0);
    // Alertable, the call-queue event makes 65.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjectsEx(64, many.data(), FALSE, 0, TRUE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(55);
    EXPECT_EQ(WaitForMultipleObjects(0, many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), 55u);
}

// A wait-all that cannot complete keeps nothing it took on the way.
TEST(WaitForMultiple, FailedWaitAllGivesBackWhatItTook) {
    Handles handles;
    HANDLE semaphore = handles.Add(CreateSemaphoreW(nullptr, 1, 1, nullptr));
    HANDLE autoEvent = NewEvent(handles, false, true);
    HANDLE mutex = handles.Add(CreateMutexW(nullptr, FALSE, nullptr));
    HANDLE missing = NewEvent(handles, true, false);
    HANDLE all[4] = {semaphore, autoEvent, mutex, missing};
    for (DWORD timeout : {0u, 30u}) {
        DWORD result = 0;
        std::thread([&] { result = WaitForMultipleObjects(4, all, TRUE, timeout); }).join();
        EXPECT_EQ(result, WAIT_TIMEOUT) << timeout;
        // Everything the wait passed on the way is still available here.
        std::thread([&] {
            EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_OBJECT_0) << timeout;
            ReleaseSemaphore(semaphore, 1, nullptr);
            SetEvent(autoEvent);
            ReleaseMutex(mutex);
        }).join();
    }
    SetEvent(missing);
    EXPECT_EQ(WaitForMultipleObjects(4, all, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    ReleaseMutex(mutex);
}

TEST(WaitForMultiple, WaitAllCompletesWhenTheLastObjectArrives) {
    Handles handles;
    HANDLE objects[3] = {NewEvent(handles, false, true), NewEvent(handles, false, false),
                         handles.Add(CreateSemaphoreW(nullptr, 0, 1, nullptr))};
    std::thread setter([&] {
        Sleep(10);
        SetEvent(objects[1]);
        Sleep(10);
        ReleaseSemaphore(objects[2], 1, nullptr);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    for (HANDLE object : objects) EXPECT_EQ(WaitForSingleObject(object, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultiple, WarmWaitAnyCreatesNoEvent) {
    Handles handles;
    HANDLE events[2] = {NewEvent(handles, false, false), NewEvent(handles, false, false)};
    WaitForMultipleObjects(2, events, FALSE, 0);  // warm the pool
    std::size_t created = GetAlarmEventsCreated();
    for (int i = 0; i < 50; ++i) {
        SetEvent(events[i % 2]);
        ASSERT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0 + (i % 2));
    }
    EXPECT_EQ(GetAlarmEventsCreated(), created);
}

// ---- Many threads on many objects ----

TEST(WaitStress, AutoResetEventsReleaseOneWaiterPerSignal) {
    constexpr int kEvents = 6;
    constexpr int kWaiters = 8;
    constexpr int kSignals = 400;
    Handles handles;
    std::vector<HANDLE> events;
    for (int i = 0; i < kEvents; ++i) events.push_back(NewEvent(handles, false, false));
    // Manual reset and last: once set it ends every waiter's loop.
    HANDLE stop = NewEvent(handles, true, false);
    events.push_back(stop);
    HANDLE ack = handles.Add(CreateSemaphoreW(nullptr, 0, kWaiters, nullptr));
    std::atomic<int> wakes{0};
    std::atomic<int> wrongIndex{0};
    std::atomic<int> expectedIndex{-1};
    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w) {
        waiters.emplace_back([&] {
            for (;;) {
                DWORD result = WaitForMultipleObjects(kEvents + 1, events.data(), FALSE, INFINITE);
                if (result == WAIT_OBJECT_0 + kEvents) return;
                if (static_cast<int>(result - WAIT_OBJECT_0) != expectedIndex.load()) ++wrongIndex;
                ++wakes;
                ReleaseSemaphore(ack, 1, nullptr);
            }
        });
    }
    bool acknowledged = true;
    for (int k = 1; k <= kSignals && acknowledged; ++k) {
        int index = k % kEvents;
        expectedIndex = index;
        SetEvent(events[index]);
        acknowledged = WaitForSingleObject(ack, 10000) == WAIT_OBJECT_0;
        EXPECT_TRUE(acknowledged) << k;
        EXPECT_EQ(wakes.load(), k);
    }
    SetEvent(stop);
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(wrongIndex.load(), 0);
}

TEST(WaitStress, SemaphoreUnitsAreEachTakenOnce) {
    constexpr int kSemaphores = 8;
    constexpr int kConsumers = 8;
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    Handles handles;
    std::vector<HANDLE> objects;
    for (int i = 0; i < kSemaphores; ++i) objects.push_back(handles.Add(CreateSemaphoreW(nullptr, 0, 1 << 20, nullptr)));
    HANDLE done = NewEvent(handles, true, false);
    objects.push_back(done);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&] {
            for (;;) {
                DWORD result = WaitForMultipleObjects(kSemaphores + 1, objects.data(), FALSE, INFINITE);
                if (result == WAIT_OBJECT_0 + kSemaphores) return;
                EXPECT_LT(result, WAIT_OBJECT_0 + kSemaphores);
                if (result < WAIT_OBJECT_0 + kSemaphores) ++taken;
            }
        });
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                ReleaseSemaphore(objects[(p * 3 + i) % kSemaphores], 1, nullptr);
            }
        });
    }
    for (int p = 0; p < kProducers; ++p) threads[kConsumers + p].join();
    // Bounded, so that a lost unit fails the test instead of hanging it.
    for (int i = 0; i < 60000 && taken.load() < kProducers * kPerProducer; ++i) Sleep(1);
    SetEvent(done);
    for (int c = 0; c < kConsumers; ++c) threads[c].join();
    EXPECT_EQ(taken.load(), kProducers * kPerProducer);
    for (int i = 0; i < kSemaphores; ++i) EXPECT_EQ(WaitForSingleObject(objects[i], 0), WAIT_TIMEOUT);
}

// Mutexes taken by wait-any and wait-all (in opposite orders) from many
// threads: exclusion holds (plain counters) and nobody locks anybody out.
TEST(WaitStress, MutexesByWaitAnyAndWaitAllKeepExclusion) {
    constexpr int kMutexes = 4;
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    Handles handles;
    std::vector<HANDLE> mutexes;
    for (int i = 0; i < kMutexes; ++i) mutexes.push_back(handles.Add(CreateMutexW(nullptr, FALSE, nullptr)));
    std::vector<HANDLE> reversed(mutexes.rbegin(), mutexes.rend());
    int counters[kMutexes] = {};
    std::atomic<int> timeouts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if ((round + t) % 3 == 0) {
                    const std::vector<HANDLE>& order = t % 2 ? reversed : mutexes;
                    DWORD result = WaitForMultipleObjects(kMutexes, order.data(), TRUE, 20000);
                    if (result != WAIT_OBJECT_0) {
                        ++timeouts;
                        continue;
                    }
                    for (int& counter : counters) ++counter;
                    for (HANDLE mutex : order) ReleaseMutex(mutex);
                } else {
                    DWORD result = WaitForMultipleObjects(kMutexes, mutexes.data(), FALSE, 20000);
                    if (result >= WAIT_OBJECT_0 + kMutexes) {
                        ++timeouts;
                        continue;
                    }
                    ++counters[result - WAIT_OBJECT_0];
                    ReleaseMutex(mutexes[result - WAIT_OBJECT_0]);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(timeouts.load(), 0);
    int allRounds = 0;
    int anyRounds = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round) ((round + t) % 3 == 0 ? allRounds : anyRounds)++;
    }
    int sum = 0;
    for (int counter : counters) sum += counter;
    EXPECT_EQ(sum, allRounds * kMutexes + anyRounds);
}

// ---- Critical sections ----

TEST(CriticalSection, BookkeepingAndRecursion) {
    CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 0x80001000);
    EXPECT_EQ(cs.LockCount, -1);
    EXPECT_EQ(cs.SpinCount, 0x1000u);
    EnterCriticalSection(&cs);
    EXPECT_EQ(TryEnterCriticalSection(&cs), TRUE);
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.LockCount, 1);
    EXPECT_EQ(cs.OwningThread, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(pthread_self())));
    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(otherGot, FALSE);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 0);
    EXPECT_EQ(cs.OwningThread, nullptr);
    EXPECT_EQ(cs.LockCount, -1);

    bool on = true;
    EXPECT_TRUE(TovrashThread_UseWinThreadIDInCriticalSections(&on));
    EnterCriticalSection(&cs);
    EXPECT_EQ(cs.OwningThread, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())));
    LeaveCriticalSection(&cs);
    bool off = false;
    EXPECT_FALSE(TovrashThread_UseWinThreadIDInCriticalSections(&off));
    EXPECT_FALSE(TovrashThread_UseWinThreadIDInCriticalSections(nullptr));
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.LockSemaphore, nullptr);
}

// Threads that find the section held sleep, whatever its spin count, and
// each enters once the one before leaves; a leave by a thread that does not
// own the section changes nothing.
TEST(CriticalSection, WaitersSleepUntilTheOwnerLeavesAndOnlyTheOwnerLeaves) {
    for (DWORD spinCount : {0u, 4000u}) {
        SCOPED_TRACE(spinCount);
        CRITICAL_SECTION cs;
        InitializeCriticalSectionAndSpinCount(&cs, spinCount);
        EnterCriticalSection(&cs);
        std::thread([&] { LeaveCriticalSection(&cs); }).join();
        BOOL strangerGot = TRUE;
        std::thread([&] { strangerGot = TryEnterCriticalSection(&cs); }).join();
        EXPECT_EQ(strangerGot, FALSE);
        EXPECT_EQ(cs.RecursionCount, 1);

        std::atomic<int> inside{0};
        std::atomic<int> entered{0};
        std::atomic<int> overlaps{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&] {
                EnterCriticalSection(&cs);
                if (inside.fetch_add(1) != 0) overlaps++;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                inside.fetch_sub(1);
                entered++;
                LeaveCriticalSection(&cs);
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // long enough to be asleep
        EXPECT_EQ(entered.load(), 0);
        LeaveCriticalSection(&cs);
        for (std::thread& waiter : waiters) waiter.join();
        EXPECT_EQ(entered.load(), 3);
        EXPECT_EQ(overlaps.load(), 0);
        EXPECT_EQ(cs.LockCount, -1);
        EXPECT_EQ(cs.OwningThread, nullptr);
        EXPECT_EQ(TryEnterCriticalSection(&cs), TRUE);
        LeaveCriticalSection(&cs);
        DeleteCriticalSection(&cs);
    }
}

TEST(CriticalSection, ExcludesManyThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, 8 * 5000);
    DeleteCriticalSection(&cs);
}

}  // namespace
