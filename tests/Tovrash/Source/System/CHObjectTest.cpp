#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "System/CHObject.h"
#include "Threads/CHSyncObject.h"
#include "TovrashWindows.h"

namespace {

TEST(CHObject, CloseHandleOfNoHandleFailsAndKeepsLastError) {
    SetLastError(1234);
    EXPECT_EQ(CloseHandle(nullptr), FALSE);
    EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), FALSE);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(CHObject, DuplicatedHandleLivesUntilSecondClose) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    HANDLE copy = nullptr;
    ASSERT_EQ(DuplicateHandle(nullptr, event, nullptr, &copy, 0, FALSE, 0), TRUE);
    EXPECT_EQ(copy, event);
    EXPECT_EQ(CloseHandle(event), TRUE);
    EXPECT_TRUE(CHObject::IsObject(copy));
    EXPECT_EQ(SetEvent(copy), TRUE);
    EXPECT_EQ(CloseHandle(copy), TRUE);
    EXPECT_FALSE(CHObject::IsObject(copy));
}

// A closed handle, an address that was never a handle object and a handle
// of the wrong type all fail with ERROR_INVALID_HANDLE instead of being
// followed.
TEST(CHObject, StaleForeignAndMistypedHandlesFailWithInvalidHandle) {
    // Made first: a later object may reuse a freed address (as Windows reuses
    // handle values), and the stale handle would then name it. The thread
    // object behind the last error is made first for the same reason.
    SetLastError(0);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE stale = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(CloseHandle(stale), TRUE);
    long notAnObject[8] = {};
    HANDLE foreign = notAnObject;

    for (HANDLE bad : {stale, foreign}) {
        SCOPED_TRACE(bad == stale ? "stale" : "foreign");
        SetLastError(0);
        EXPECT_EQ(CloseHandle(bad), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(SetEvent(bad), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        HANDLE copy = nullptr;
        EXPECT_EQ(DuplicateHandle(nullptr, bad, nullptr, &copy, 0, FALSE, 0), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        HANDLE pair[2] = {event, bad};
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    SetLastError(0);
    EXPECT_EQ(ReleaseSemaphore(event, 1, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(ReleaseMutex(event), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A local-memory handle is a handle object but not a waitable one.
    HLOCAL local = LocalAlloc(LMEM_MOVEABLE, 4);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(local, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(LocalFree(local), nullptr);
    CloseHandle(event);
}

TEST(CHObject, NamedObjectsAreSharedPerTypeAndGoWithTheLastHandle) {
    const char16_t* name = u"Tovrash.Test.SharedEvent";
    SetLastError(0);
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = CreateEventW(nullptr, FALSE, TRUE, name);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The narrow form finds the same object.
    HANDLE narrow = CreateEventA(nullptr, TRUE, FALSE, "Tovrash.Test.SharedEvent");
    EXPECT_EQ(narrow, first);
    // A mutex of the same name is another object.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    EXPECT_NE(mutex, first);
    EXPECT_EQ(GetLastError(), 0u);

    EXPECT_EQ(CHObject::FindByName(kHandleEvent, NString("Tovrash.Test.SharedEvent")), first);
    CloseHandle(first);
    CloseHandle(second);
    EXPECT_TRUE(CHObject::IsObject(narrow));
    CloseHandle(narrow);
    EXPECT_FALSE(CHObject::IsObject(first));
    EXPECT_EQ(CHObject::FindByName(kHandleEvent, NString("Tovrash.Test.SharedEvent")), nullptr);
    CloseHandle(mutex);
}

TEST(CHObject, LastErrorBelongsToTheCallingThread) {
    SetLastError(11);
    DWORD seenThere = 0;
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID out) -> DWORD {
        *static_cast<DWORD*>(out) = GetLastError();
        SetLastError(22);
        return 0;
    }, &seenThere, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(seenThere, 0u);
    EXPECT_EQ(GetLastError(), 11u);
}

// Code that runs in a thread's exit destructors after the thread's emulated
// object has gone still has a last error (one shared fallback), and never
// touches the released object.
struct LateLastError {
    DWORD* seen = nullptr;
    ~LateLastError() {
        SetLastError(31);
        if (seen) *seen = GetLastError();
    }
};
thread_local LateLastError tLate;

TEST(CHObject, LastErrorAfterTheThreadObjectIsGone) {
    DWORD seen = 0;
    std::thread([&seen] {
        tLate.seen = &seen;    // made before the thread is adopted, so destroyed after
        GetCurrentThreadId();  // adopts the thread
        SetLastError(7);
    }).join();
    EXPECT_EQ(seen, 31u);
}

// Thousands of handles made and closed in an interleaved order (so the
// registry grows and reuses the places of closed ones): every open handle
// stays found and every closed one is gone. Nothing is made while closed
// handles are checked, so no new object can take a freed address.
TEST(CHObject, RegistryKeepsEveryLiveHandleThroughGrowthAndRemovals) {
    std::vector<HANDLE> open;
    std::vector<HANDLE> closed;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3000; ++i) open.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::vector<HANDLE> kept;
        closed.clear();
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (i % 3 == 1) {
                ASSERT_EQ(CloseHandle(open[i]), TRUE);
                closed.push_back(open[i]);
            } else {
                kept.push_back(open[i]);
            }
        }
        open.swap(kept);
        for (HANDLE handle : open) ASSERT_TRUE(CHObject::IsObject(handle));
        for (HANDLE handle : closed) ASSERT_FALSE(CHObject::IsObject(handle));
    }
    for (HANDLE handle : open) {
        ASSERT_EQ(SetEvent(handle), TRUE);
        ASSERT_EQ(CloseHandle(handle), TRUE);
        ASSERT_FALSE(CHObject::IsObject(handle));
    }
}

// Many threads look handles up while others close them: lookups either get
// a live object or fail cleanly (the sanitizers catch a use after free).
TEST(CHObject, ConcurrentCloseAndLookupStaySafe) {
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        struct Shared {
            HANDLE event;
            std::atomic<int> failed{0};
        } shared{event};
        auto probe = [](LPVOID data) -> DWORD {
            auto* s = static_cast<Shared*>(data);
            DWORD result = WaitForSingleObject(s->event, 0);
            if (result != WAIT_OBJECT_0 && result != WAIT_FAILED) s->failed++;
            return 0;
        };
        HANDLE threads[3];
        for (HANDLE& t : threads) t = CreateThread(nullptr, 0, probe, &shared, 0, nullptr);
        CloseHandle(event);
        ASSERT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), WAIT_OBJECT_0);
        for (HANDLE t : threads) CloseHandle(t);
        ASSERT_EQ(shared.failed.load(), 0);
    }
}

}  // namespace
