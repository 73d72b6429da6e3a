#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Application/COskelApplication.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinUser.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMessageQueue.h"

using namespace Tovrash;

namespace {

std::atomic<DWORD> gAnsweredOn{0};

LRESULT CALLBACK DoublingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        gAnsweredOn = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam) * 2;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs `work` off the main thread while the main thread keeps its loop going
// (window creation needs it).
template <typename Work>
void RunOffMain(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    worker.join();
}

// A thread blocked in a wait answers the messages other threads send to its
// windows: the sender would otherwise wait for as long as the wait lasts.
TEST(WaitsServeSends, BlockedWaiterAnswersASendFromAnotherThread) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DoublingProc;
    wc.lpszClassName = u"WaitingOwnerClass";
    RunOffMain([&] { ASSERT_NE(RegisterClassExW(&wc), 0); });

    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> owner{0};
    std::atomic<DWORD> waitResult{WAIT_FAILED};
    std::atomic<DWORD> timedResult{WAIT_FAILED};
    std::atomic<double> timedSeconds{0};
    std::atomic<bool> ownerDone{false};
    std::thread ownerThread([&] {
        owner = GetCurrentThreadId();
        HWND made = CreateWindowExW(0, u"WaitingOwnerClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr);
        // A timed wait with nothing sent still lasts its time and times out.
        const auto start = std::chrono::steady_clock::now();
        timedResult = WaitForSingleObject(release, 45);
        timedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        window = made;
        waitResult = WaitForSingleObject(release, INFINITE);
        DestroyWindow(made);
        ownerDone = true;
    });
    while (!window.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);

    LRESULT answers[2] = {0, 0};
    std::thread senders[2];
    for (int i = 0; i < 2; ++i) {
        senders[i] = std::thread([&, i] { answers[i] = SendMessageW(window.load(), WM_USER, 20 + i, 0); });
    }
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(answers[0], 40);
    EXPECT_EQ(answers[1], 42);
    EXPECT_EQ(gAnsweredOn.load(), owner.load());
    // The sends did not end the wait.
    EXPECT_FALSE(ownerDone.load());
    SetEvent(release);
    while (!ownerDone.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    ownerThread.join();
    EXPECT_EQ(waitResult.load(), WAIT_OBJECT_0);
    EXPECT_EQ(timedResult.load(), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(timedSeconds.load(), 0.044);
    CloseHandle(release);
    RunOffMain([] { UnregisterClassW(u"WaitingOwnerClass", nullptr); });
}

// The same for a wait on several objects: the send is answered and the wait
// reports the object that ends it.
TEST(WaitsServeSends, WaitOnSeveralObjectsAnswersSends) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DoublingProc;
    wc.lpszClassName = u"WaitingOwnerClass2";
    RunOffMain([&] { ASSERT_NE(RegisterClassExW(&wc), 0); });
    HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> waitResult{WAIT_FAILED};
    std::atomic<bool> ownerDone{false};
    std::thread ownerThread([&] {
        HWND made = CreateWindowExW(0, u"WaitingOwnerClass2", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr);
        window = made;
        waitResult = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        DestroyWindow(made);
        ownerDone = true;
    });
    while (!window.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    LRESULT answer = 0;
    std::thread sender([&] { answer = SendMessageW(window.load(), WM_USER, 7, 0); });
    sender.join();
    EXPECT_EQ(answer, 14);
    SetEvent(events[1]);
    while (!ownerDone.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    ownerThread.join();
    EXPECT_EQ(waitResult.load(), WAIT_OBJECT_0 + 1);
    for (HANDLE event : events) CloseHandle(event);
    RunOffMain([] { UnregisterClassW(u"WaitingOwnerClass2", nullptr); });
}

}  // namespace
