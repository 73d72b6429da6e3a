// Window messaging at its edges: every synchronous send is answered,
// whatever happens to its target before the owner reads its queue; class
// look-ups race unregistration; the event manager's own menu command.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Application/COskelApplication.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinHooks.h"
#include "Tovrash/WinUser.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMessageQueue.h"
#include "User Interface/COskelMenu.h"

using namespace Tovrash;

namespace {

LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return 42;
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessageSendEdgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffMain([] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &AnswerProc;
            wc.lpszClassName = u"SendEdgesClass";
            RegisterClassExW(&wc);
        });
    }
    void TearDown() override {
        OffMain([] { UnregisterClassW(u"SendEdgesClass", nullptr); });
    }
    // Window work runs off the main thread while the main thread keeps its loop going.
    static void OffMain(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        while (!done.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
        worker.join();
    }
    // Runs the main loop until `done` or the deadline; true when done.
    static bool LoopUntil(const std::atomic<bool>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done.load() && std::chrono::steady_clock::now() < end) COskelApplication::RunEventLoopUntilTimeout(0.002);
        return done.load();
    }
};

// A send waiting in the owner's queue when the owner destroys the window
// comes back 0 instead of leaving the sender waiting for an answer that no
// procedure will give.
TEST_F(MessageSendEdgesTest, SendPendingWhenTheWindowDiesIsAnsweredZero) {
    // Static: a sender left waiting outlives the test.
    static std::atomic<HWND> window{nullptr};
    static std::atomic<bool> senderDone{false};
    static std::atomic<LRESULT> answer{-1};
    std::atomic<bool> ownerDone{false}, stop{false};
    std::thread owner([&] {
        window = CreateWindowExW(0, u"SendEdgesClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        CMessageQueue* queue = CEventManager::OwnQueue();
        while (!queue->HasPendingSends()) std::this_thread::yield();
        DestroyWindow(window.load());
        MSG msg;
        while (!stop.load()) {
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            Sleep(1);
        }
        ownerDone = true;
    });
    while (!window.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    std::thread sender([] {
        answer = SendMessageW(window.load(), WM_USER, 0, 0);
        senderDone = true;
    });
    const bool answered = LoopUntil(senderDone, std::chrono::seconds(10));
    stop = true;
    LoopUntil(ownerDone, std::chrono::seconds(10));
    owner.join();
    if (!answered) {
        sender.detach();  // still waiting: nothing will ever answer it
        FAIL() << "the sender was never answered";
    }
    sender.join();
    EXPECT_EQ(answer.load(), 0);
}

// A window made on the main thread belongs to it: its creation's sends and
// the main thread's own sends reach the procedure there instead of waiting in
// a queue nobody reads.
TEST_F(MessageSendEdgesTest, WindowMadeOnTheMainThreadAnswersItsOwnSends) {
    HWND window = CreateWindowExW(0, u"SendEdgesClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
    EXPECT_TRUE(DestroyWindow(window));
}

}  // namespace

// A class looked up by name while another thread unregisters it is either
// found alive (with a reference that keeps it) or not found: never handed
// out while its last reference is going.
TEST(WindowClassLifetimeTest, LookUpRacingUnregisterNeverRevivesADyingClass) {
    std::atomic<bool> stop{false};
    std::thread finder([&] {
        CWinResourceID name;
        name.SetID(u"RacingClass", kCFStringEncodingUnicode);
        while (!stop.load()) {
            if (CHWindowClass* found = CHWindowClass::RetainClass(name)) {
                EXPECT_NE(found->GetAtom(), 0);
                found->Release();
            }
        }
    });
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &AnswerProc;
    wc.lpszClassName = u"RacingClass";
    for (int round = 0; round < 20000; ++round) {
        ASSERT_NE(RegisterClassExW(&wc), 0);
        UnregisterClassW(u"RacingClass", nullptr);
    }
    stop = true;
    finder.join();
}

namespace {

// The event manager's one menu command: enabled when asked, and each choice
// flips the activation switch and shows it as the item's check mark.
TEST(EventManagerMenuTest, IgnoreActivateCommandEnablesAndChecksItsItem) {
    COskelMenuItem item(NString("Ignore activation"), 2101, 0, 0);
    item.SetEnabled(false);
    CEventManager& manager = CEventManager::Get();
    COskelEvent status(kEventClassCommand, kEventCommandUpdateStatus);
    status.SetCommandID(2101);
    status.SetCommandMenuItem(&item);
    EXPECT_EQ(manager.ProcessEvent(status), 0);
    EXPECT_TRUE(item.IsEnabled());

    const bool before = CEventManager::IgnoresActivateMessages();
    COskelEvent choose(kEventClassCommand, kEventCommandProcess);
    choose.SetCommandID(2101);
    choose.SetCommandMenuItem(&item);
    for (bool expected : {!before, before}) {
        EXPECT_EQ(manager.ProcessEvent(choose), 0);
        EXPECT_EQ(CEventManager::IgnoresActivateMessages(), expected);
        EXPECT_EQ(item.IsChecked(), expected);
    }
    choose.SetCommandID(2102);
    EXPECT_EQ(manager.ProcessEvent(choose), kEventNotHandledErr);
    EXPECT_EQ(CEventManager::IgnoresActivateMessages(), before);
}

}  // namespace

namespace {

struct SeenKey {
    DWORD virtualKey, scanCode, flags, time;
    ULONG_PTR extra;
};
struct SeenMouse {
    POINT point;
    HWND window;
    UINT hitTest;
    ULONG_PTR extra;
    DWORD mouseData;
};
SeenKey gSeenKey;
SeenMouse gSeenMouse;

LRESULT CALLBACK KeyHook(int, WPARAM wParam, LPARAM lParam) {
    gSeenKey = *reinterpret_cast<const SeenKey*>(lParam);
    return wParam == 'Q';
}
LRESULT CALLBACK MouseHook(int, WPARAM wParam, LPARAM lParam) {
    gSeenMouse = *reinterpret_cast<const SeenMouse*>(lParam);
    return wParam == WM_LBUTTONDOWN;
}
LRESULT CALLBACK MessageHook(int, WPARAM, LPARAM lParam) {
    return reinterpret_cast<const MSG*>(lParam)->message == WM_USER + 7;
}
LRESULT CALLBACK DropEverything(int, WPARAM, LPARAM) { return 1; }

// Posts to a window are offered to the keyboard, mouse and message hooks
// first; the hook that runs sees the Win32 record and drops the message by
// answering non-null.
TEST_F(MessageSendEdgesTest, HooksSeePostsToWindowsAndCanDropThem) {
    OffMain([] {
        HWND window =
            CreateWindowExW(0, u"SendEdgesClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Installed first, for another thread: never the one that runs here.
        HHOOK elsewhere = SetWindowsHookExA(WH_GETMESSAGE, &DropEverything, nullptr, GetCurrentThreadId() + 1000);
        HHOOK hooks[] = {SetWindowsHookExA(WH_KEYBOARD, &KeyHook, nullptr, 0),
                         SetWindowsHookExA(WH_MOUSE, &MouseHook, nullptr, 0),
                         SetWindowsHookExA(WH_GETMESSAGE, &MessageHook, nullptr, GetCurrentThreadId())};

        EXPECT_FALSE(PostMessageA(window, WM_LBUTTONDOWN, 5, (4 << 16) | 3));
        EXPECT_TRUE(PostMessageA(window, WM_MOUSEMOVE, 9, (2 << 16) | 0xFFFF));  // x -1
        POINT expected{-1, 2};
        ClientToScreen(window, &expected);
        EXPECT_EQ(gSeenMouse.point.x, expected.x);
        EXPECT_EQ(gSeenMouse.point.y, expected.y);
        EXPECT_EQ(gSeenMouse.window, window);
        EXPECT_EQ(gSeenMouse.hitTest, 1u);
        EXPECT_EQ(gSeenMouse.mouseData, 9u);

        // Scan code 0x1E, extended, previously down, a key-up.
        const LPARAM bits = (1 << 30) | (1 << 24) | (0x1E << 16) | 1;
        EXPECT_TRUE(PostVrashMessage(window, WM_KEYUP, 'A', bits, COskelEvent(), 0));
        EXPECT_EQ(gSeenKey.virtualKey, DWORD('A'));
        EXPECT_EQ(gSeenKey.scanCode, 0x11Eu);
        EXPECT_EQ(gSeenKey.flags, 1u | 64u | 128u);
        EXPECT_EQ(gSeenKey.extra, reinterpret_cast<ULONG_PTR>(window));
        EXPECT_FALSE(PostMessageA(window, WM_KEYDOWN, 'Q', 0));
        EXPECT_FALSE(PostMessageA(window, WM_USER + 7, 0, 0));
        EXPECT_TRUE(PostMessageA(window, WM_USER + 8, 0, 0));

        std::vector<UINT> queued;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) queued.push_back(msg.message);
        EXPECT_EQ(queued, (std::vector<UINT>{WM_MOUSEMOVE, WM_KEYUP, WM_USER + 8}));

        for (HHOOK hook : hooks) EXPECT_TRUE(UnhookWindowsHookEx(hook));
        EXPECT_TRUE(UnhookWindowsHookEx(elsewhere));
        EXPECT_TRUE(PostMessageA(window, WM_LBUTTONDOWN, 0, 0));  // nothing drops it now
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(window);
    });
}

}  // namespace
