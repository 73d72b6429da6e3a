#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Carbon/Threads/CPThread.h"
#include "System/COskelProcess.h"
#include "Threads/CHThread.h"
#include "Tovrash/Stdio.h"
#include "TovrashWindows.h"

using namespace Tovrash;

namespace {

struct Seen {
    std::atomic<bool> ran{false};
    unsigned id = 0;
    void* argument = nullptr;
};

unsigned Record(void* data) {
    auto* seen = static_cast<Seen*>(data);
    seen->id = GetCurrentThreadId();
    seen->argument = data;
    seen->ran.store(true);
    return 0xC0FFEE;
}

TEST(ThreadStart, RunsTheStartFunctionAndKeepsItsExitCode) {
    Seen seen;
    unsigned id = 0;
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, Record, &seen, 0, &id);
    ASSERT_NE(handle, 0u);
    HANDLE thread = reinterpret_cast<HANDLE>(handle);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(seen.ran.load());
    EXPECT_EQ(seen.argument, &seen);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(seen.id, id) << "the id stored is the thread's own";
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(static_cast<CHThread*>(thread)->GetExitValue(), 0xC0FFEEu);
    EXPECT_EQ(CloseHandle(thread), TRUE);

    // Without an id to store, with a stack size of its own.
    Seen other;
    const std::uintptr_t second = _beginthreadex(nullptr, 256 * 1024, Record, &other, 0, nullptr);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(second), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(other.ran.load());
    CloseHandle(reinterpret_cast<HANDLE>(second));
}

TEST(ThreadStart, SuspendedUntilResumed) {
    Seen seen;
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, Record, &seen, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(handle, 0u);
    auto* thread = reinterpret_cast<CHThread*>(handle);
    EXPECT_EQ(WaitForSingleObject(thread, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(seen.ran.load());
    thread->GetPThread()->Resume();
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(seen.ran.load());
    EXPECT_EQ(thread->GetExitValue(), 0xC0FFEEu);
    CloseHandle(thread);
}

// tovrash_exit runs the registered terminators and ends with the code; the
// fast way skips the process's own clean-up (atexit functions).
void ExitFrom(bool fast, int code) {
    std::atexit([] { std::fputs("atexit ran\n", stderr); });
    COskelProcess::Get().AddTerminator([] { std::fputs("terminator ran\n", stderr); });
    // Left in the stream's buffer: the exit must still deliver it.
    std::fputs(fast ? "fast" : "normal", stderr);
    std::fputs(" exit\n", stderr);
    tovrash_exit(code, fast);
}

TEST(ThreadStartDeathTest, ExitEndsTheProcessThroughTheTerminators) {
    // Other threads of the emulation are running: start the child afresh.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitFrom(true, 3), testing::ExitedWithCode(3), "fast exit\nterminator ran\n$");
    EXPECT_EXIT(ExitFrom(false, 4), testing::ExitedWithCode(4), "normal exit\nterminator ran\natexit ran\n");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
