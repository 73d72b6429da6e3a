#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Application/COskelApplication.h"
#include "CoreGraphics/CGDisplay.h"
#include "Dispatch/Dispatch.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinTime.h"
#include "Tovrash/WinUser.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMessageQueue.h"
#include "User Interface/COskelDisplayManager.h"
#include "User Interface/COskelWindow.h"

using namespace Tovrash;

namespace {

// Window work runs off the main thread, as on the "WinMain" thread, while
// the main thread keeps its loop going.
void RunOffMain(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    worker.join();
}

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
    WINDOWPOS position;
};

std::mutex gSeenLock;
std::vector<Seen> gSeen;
LRESULT gCreateAnswer = 0;
LRESULT gNcCreateAnswer = 1;
UINT gChangingFlags = 0;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen seen{window, message, wParam, lParam, GetCurrentThreadId(), {}};
    if ((message == WM_WINDOWPOSCHANGED || message == WM_WINDOWPOSCHANGING) && lParam)
        seen.position = *reinterpret_cast<WINDOWPOS*>(lParam);
    if (message == WM_WINDOWPOSCHANGING && gChangingFlags) reinterpret_cast<WINDOWPOS*>(lParam)->flags |= gChangingFlags;
    {
        std::lock_guard lock(gSeenLock);
        gSeen.push_back(seen);
    }
    if (message == WM_CREATE) return gCreateAnswer;
    if (message == WM_NCCREATE) return gNcCreateAnswer;
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<UINT> MessagesOf(HWND window) {
    std::lock_guard lock(gSeenLock);
    std::vector<UINT> out;
    for (const Seen& s : gSeen)
        if (s.window == window && s.message != WM_QUERYWINDOWATTRIBUTES) out.push_back(s.message);
    return out;
}

void ClearSeen() {
    std::lock_guard lock(gSeenLock);
    gSeen.clear();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSeen();
        gCreateAnswer = 0;
        gNcCreateAnswer = 1;
        gChangingFlags = 0;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = u"TestWindowClass";
        RunOffMain([&] { atom = RegisterClassExW(&wc); });
        ASSERT_NE(atom, 0);
    }
    void TearDown() override {
        RunOffMain([] { UnregisterClassW(u"TestWindowClass", nullptr); });
    }
    ATOM atom = 0;
};

TEST_F(WindowTest, ChildCreatedVisibleSeesTheWin32Sequence) {
    RunOffMain([] {
        HWND root = CreateWindowExW(0, u"TestWindowClass", u"root", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(root, nullptr);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(root, &rect));
        EXPECT_EQ(rect.left, 20);
        EXPECT_EQ(rect.top, 50);
        EXPECT_EQ(rect.right - rect.left, 300);
        EXPECT_EQ(rect.bottom - rect.top, 300);

        HWND child = CreateWindowExW(0, u"testwindowclass", u"child", WS_CHILD | WS_VISIBLE, 10, 20, 100, 200, root,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        const std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
                                            WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE, WM_WINDOWPOSCHANGING,
                                            WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE, WM_QUERYMSGEVENTS};
        EXPECT_EQ(MessagesOf(child), expected);
        EXPECT_EQ(GetParent(child), root);
        EXPECT_EQ(GetParent(root), nullptr);
        // Every procedure call ran on the creating thread.
        {
            std::lock_guard lock(gSeenLock);
            for (const Seen& s : gSeen)
                if (s.message != WM_QUERYWINDOWATTRIBUTES) EXPECT_EQ(s.thread, GetCurrentThreadId());
        }
        // The first full change carries neither SWP_NOSIZE nor SWP_NOMOVE.
        {
            std::lock_guard lock(gSeenLock);
            const Seen* last = nullptr;
            for (const Seen& s : gSeen)
                if (s.window == child && s.message == WM_WINDOWPOSCHANGED) last = &s;
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->position.flags & (SWP_NOSIZE | SWP_NOMOVE), 0u);
        }
        RECT client{};
        ASSERT_TRUE(GetClientRect(child, &client));
        EXPECT_EQ(client.right, 300);  // the root window's size
        EXPECT_TRUE(DestroyWindow(root));
        EXPECT_FALSE(IsWindow(child));
        EXPECT_FALSE(IsWindow(root));
    });
}

TEST_F(WindowTest, TurnedSizeOfEqualAreaIsStillASizeChange) {
    RunOffMain([] {
        HWND root = CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 500, 500, nullptr, nullptr, nullptr,
                                    nullptr);
        HWND child = CreateWindowExW(0, u"TestWindowClass", nullptr, WS_CHILD, 0, 0, 100, 200, root, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        ClearSeen();
        ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
        std::vector<UINT> messages = MessagesOf(child);
        EXPECT_NE(std::find(messages.begin(), messages.end(), WM_SIZE), messages.end());
        EXPECT_EQ(std::find(messages.begin(), messages.end(), WM_MOVE), messages.end());

        // A procedure that sets SWP_NOMOVE while changing keeps the origin.
        ClearSeen();
        gChangingFlags = SWP_NOMOVE;
        ASSERT_TRUE(SetWindowPos(child, nullptr, 30, 40, 50, 60, SWP_NOZORDER));
        gChangingFlags = 0;
        CHRef<CHWindow> window(CHWindow::RetainWindow(child));
        EXPECT_EQ(window->GetFrame(), NRectangle(0, 0, 50, 60));
        DestroyWindow(root);
    });
}

TEST_F(WindowTest, RefusedCreationLeavesNothingBehind) {
    RunOffMain([] {
        const std::size_t windowsBefore = CWindowManager::Get().GetWindows().size();
        EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
                  nullptr);
        gCreateAnswer = -1;
        HWND refused =
            CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(refused, nullptr);
        std::vector<UINT> messages;
        {
            std::lock_guard lock(gSeenLock);
            for (const Seen& s : gSeen) messages.push_back(s.message);
        }
        EXPECT_NE(std::find(messages.begin(), messages.end(), WM_NCCREATE), messages.end());
        gCreateAnswer = 0;
        gNcCreateAnswer = 0;
        EXPECT_EQ(CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
                  nullptr);
        gNcCreateAnswer = 1;
        EXPECT_EQ(CWindowManager::Get().GetWindows().size(), windowsBefore);
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
        // Nothing of the class is alive: it can go.
        CWinResourceID name(u"TestWindowClass");
        CHRef<CHWindowClass> windowClass(CHWindowClass::RetainClass(name));
        ASSERT_TRUE(windowClass);
        EXPECT_EQ(windowClass->mWindowCount.load(), 0);
    });
}

TEST_F(WindowTest, ClassWithLiveWindowsCannotBeUnregistered) {
    RunOffMain([] {
        HWND window =
            CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetLastError(0);
        EXPECT_FALSE(UnregisterClassW(u"TestWindowClass", nullptr));
        EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
        // The window's procedure still runs.
        EXPECT_EQ(SendMessageW(window, WM_NCCREATE, 0, 0), 1);
        DestroyWindow(window);
        EXPECT_FALSE(UnregisterClassW(u"NeverRegistered", nullptr));
    });
}

TEST_F(WindowTest, BadHandlesAreRefusedWith1400) {
    RunOffMain([] {
        HWND stale =
            CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(PostMessageW(stale, WM_USER, 0, 0));  // this thread now knows the window
        ASSERT_TRUE(DestroyWindow(stale));
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        int onStack = 0;
        const HWND bad[] = {nullptr, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), stale, reinterpret_cast<HWND>(event),
                            reinterpret_cast<HWND>(&onStack)};
        for (HWND handle : bad) {
            RECT rect{};
            WINDOWINFO info{};
            const std::function<bool()> calls[] = {
                [&] { return GetWindowLongPtrW(handle, GWL_STYLE) == 0; },
                [&] { return SetWindowLongPtrW(handle, GWLP_USERDATA, 5) == 0; },
                [&] { return GetWindowLongA(handle, GWL_STYLE) == 0; },
                [&] { return !GetWindowRect(handle, &rect); },
                [&] { return !GetClientRect(handle, &rect); },
                [&] { return !GetWindowInfo(handle, &info); },
                [&] { return GetParent(handle) == nullptr; },
                [&] { return !SetWindowPos(handle, nullptr, 0, 0, 1, 1, 0); },
                [&] { return !DestroyWindow(handle); },
                [&] { return !PostMessageA(handle, WM_USER, 0, 0) || handle == nullptr; },
            };
            for (const auto& call : calls) {
                SetLastError(0);
                EXPECT_TRUE(call());
                if (handle) EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
            }
            EXPECT_FALSE(ShowWindow(handle, SW_SHOW));
            EXPECT_FALSE(IsWindow(handle));
            EXPECT_EQ(SendMessageW(handle, WM_USER, 0, 0), 0);
            POINT point{1, 2};
            EXPECT_FALSE(ClientToScreen(handle, &point));
            EXPECT_EQ(SetCapture(handle), nullptr);
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        CloseHandle(event);
    });
}

TEST_F(WindowTest, WindowTextThroughBuffersOfEverySize) {
    RunOffMain([] {
        HWND window =
            CreateWindowExW(0, u"TestWindowClass", u"Title", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        char16_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
        EXPECT_EQ(buffer[0], u'#');  // no room: nothing written
        EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 1);
        EXPECT_EQ(buffer[0], u'\0');
        EXPECT_EQ(buffer[1], u'#');
        EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer)), 6);
        EXPECT_EQ(std::u16string(buffer), u"Title");
        EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 5);

        EXPECT_EQ(SendMessageW(window, WM_SETTEXT, 0, 0), 1);  // null text: empty
        EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);

        // An "A" caller of the "W" procedure: within wParam bytes, terminated.
        SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hello"));
        EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 5);
        char narrow[8];
        std::fill(std::begin(narrow), std::end(narrow), '#');
        EXPECT_EQ(SendMessageA(window, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(narrow)), 3);
        EXPECT_STREQ(narrow, "Hel");
        EXPECT_EQ(narrow[4], '#');
        EXPECT_EQ(SendMessageA(window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(narrow)), 0);
        DestroyWindow(window);
    });
}

// ---- Queues and the message API -------------------------------------------------------

TEST(MessageQueueTest, PeekFiltersAndOrder) {
    RunOffMain([] {
        const DWORD self = GetCurrentThreadId();
        PostThreadMessageW(self, WM_USER + 1, 1, 0);
        PostThreadMessageW(self, WM_QUIT, 7, 0);
        PostThreadMessageW(self, WM_USER + 2, 2, 0);
        CMessageQueue* queue = nullptr;
        ASSERT_TRUE(CEventManager::GetQueue(queue, 0));
        tagMSG front{};
        front.message = WM_USER + 3;
        queue->AddMessage(true, front);

        MSG msg{};
        // first > last matches nothing but WM_QUIT.
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 500, 400, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.flags & 1, 1u);  // a handed-out copy
        // A window filter of -1 takes only thread messages; a window filter
        // that matches none still lets WM_QUIT through.
        HWND someWindow = reinterpret_cast<HWND>(0x1234);
        ASSERT_TRUE(PeekMessageW(&msg, someWindow, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        ASSERT_TRUE(PeekMessageW(&msg, HWND_MESSAGE_FILTER, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_USER + 3);

        // Taking a record from the middle leaves the others in their order
        // and keeps the taken one as the current message.
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
        EXPECT_EQ(msg.wParam, 1u);
        EXPECT_EQ(queue->GetCurrentMessage().message, WM_USER + 1);
        EXPECT_EQ(queue->GetCurrentMessage().flags & 1, 1u);

        std::vector<UINT> order;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) order.push_back(msg.message);
        EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 3, WM_QUIT, WM_USER + 2}));
        tagMSG stored{};
        queue->LockQueue();
        EXPECT_FALSE(queue->GetMessageA(0, stored, true));
        queue->UnlockQueue();
    });
}

// A posted record carries the time of its post and the pointer in the
// screen device's pixels. One thread posts throughout, so a conversion it
// kept from an earlier post must follow every later change of the pointer,
// the displays, the scale and the screen device.
TEST_F(WindowTest, PostedMessagesCarryTimeAndPointerThroughDisplayChanges) {
    RunOffMain([] {
        HWND window = CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(window, nullptr);
        const DWORD self = GetCurrentThreadId();
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        const auto twoDisplays = [](CGFloat secondScale) {
            const CGHeadlessDisplayInfo displays[] = {
                {1, {{0, 0}, {1440, 900}}, {{0, 0}, {0, 0}}, 1, 60, kCGNullDirectDisplay, 1},
                {2, {{1440, 0}, {1280, 800}}, {{0, 0}, {0, 0}}, secondScale, 60, kCGNullDirectDisplay, 1}};
            ASSERT_EQ(CGHeadlessSetDisplays(displays, 2), kCGErrorSuccess);
        };
        struct Step {
            const char* what;
            std::function<void()> change;
            bool warp;
            CGPoint pointer;
            LONG x, y;
        };
        const Step steps[] = {
            {"default display", [] {}, true, {100.4, 200.6}, 100, 201},
            {"pointer moved", [] {}, true, {300, 400}, 300, 400},
            // Halves round to even, as the display's own conversion does.
            {"main display at scale 2", [] { CGHeadlessSetMainDisplay(1440, 900, 2); }, true, {10.25, 20.75}, 20, 42},
            {"back at scale 1, pointer kept", [] { CGHeadlessSetMainDisplay(1440, 900, 1); }, false, {}, 10, 21},
            {"second display chosen",
             [&] {
                 twoDisplays(1.5);
                 COskelDisplayManager::SetScreenDevice(COskelDisplay(2));
             },
             true, {100, 50}, -2010, 75},
            {"main display chosen again", [] { COskelDisplayManager::SetScreenDevice(COskelDisplay(1)); }, false, {},
             100, 50},
            {"second display's scale changed while chosen",
             [&] {
                 COskelDisplayManager::SetScreenDevice(COskelDisplay(2));
                 twoDisplays(3);
             },
             false, {}, -4020, 150},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            if (step.warp) ASSERT_EQ(CGWarpMouseCursorPosition(step.pointer), kCGErrorSuccess);
            const DWORD before = GetTickCount();
            ASSERT_TRUE(PostThreadMessageW(self, WM_USER, 0, 0));
            ASSERT_TRUE(PostMessageW(window, WM_USER + 1, 0, 0));
            const DWORD after = GetTickCount();
            for (UINT kind : {WM_USER, WM_USER + 1}) {
                ASSERT_TRUE(PeekMessageW(&msg, nullptr, kind, kind, PM_REMOVE));
                EXPECT_EQ(msg.pt.x, step.x);
                EXPECT_EQ(msg.pt.y, step.y);
                // The tick may lag the precise count by one kernel tick (at most 10 ms).
                EXPECT_LE(msg.time, after);
                EXPECT_GE(msg.time + 20, before);
            }
        }
        // A mouse event brings its own time and location, converted alike.
        COskelEvent event(kEventClassMouse, kEventMouseMoved);
        event.SetTime(123.4567);
        event.SetMouseLocation(NPoint{1450, 10});
        ASSERT_TRUE(PostVrashMessage(window, WM_MOUSEMOVE, 0, 0, event, 0));
        ASSERT_TRUE(PeekMessageW(&msg, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
        EXPECT_EQ(msg.time, 123456u);
        EXPECT_EQ(msg.pt.x, 30);
        EXPECT_EQ(msg.pt.y, 30);

        CGHeadlessResetDisplays();
        COskelDisplayManager::SetScreenDevice(COskelDisplay(1));
        CGWarpMouseCursorPosition(CGPoint{960, 540});
        DestroyWindow(window);
    });
}

TEST(MessageQueueTest, SavedEventIdsSkipZeroAndExpire) {
    CEventManager& manager = CEventManager::Get();
    manager.SetNextEventID(0xFFFFFFFFu);
    COskelEvent event(kEventClassKeyboard, kEventKeyDown);
    event.SetKeyModifiers(kKeyModifierShift);
    EXPECT_EQ(manager.SaveEvent(event), 0xFFFFFFFFu);
    const std::uint32_t next = manager.SaveEvent(event);
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(manager.SaveEvent(COskelEvent()), 0u);
    EXPECT_EQ(manager.FindEvent(next).GetKeyModifiers(), kKeyModifierShift);
    EXPECT_FALSE(manager.FindEvent(0).IsValid());

    COskelEvent old(kEventClassKeyboard, kEventKeyDown);
    old.SetTime(OskelSystemUpTime() - 9);
    const std::uint32_t oldId = manager.SaveEvent(old);
    manager.FlushEvents();
    EXPECT_FALSE(manager.FindEvent(oldId).IsValid());
    EXPECT_TRUE(manager.FindEvent(next).IsValid());
}

TEST_F(WindowTest, TranslateMessageMakesCharacters) {
    RunOffMain([] {
        HWND window =
            CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        auto drain = [&] {
            std::vector<WPARAM> chars;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                if (msg.message == WM_CHAR) chars.push_back(msg.wParam);
            return chars;
        };
        MSG key{};
        key.hwnd = window;
        key.message = WM_KEYDOWN;
        key.wParam = 'A';
        EXPECT_TRUE(TranslateMessage(&key));
        EXPECT_EQ(drain(), (std::vector<WPARAM>{'a'}));
        key.wParam = 13;
        TranslateMessage(&key);
        EXPECT_EQ(drain(), (std::vector<WPARAM>{13, 13}));  // one at the front, one at the back
        key.flags = 2;
        TranslateMessage(&key);
        EXPECT_EQ(drain(), (std::vector<WPARAM>{13}));
        key.flags = 0;
        key.wParam = 0x25;  // an arrow: no character
        TranslateMessage(&key);
        EXPECT_TRUE(drain().empty());

        COskelEvent shifted(kEventClassKeyboard, kEventKeyDown);
        shifted.SetKeyModifiers(kKeyModifierShift);
        key.wParam = 'B';
        key.eventID = CEventManager::Get().SaveEvent(shifted);
        TranslateMessage(&key);
        EXPECT_EQ(drain(), (std::vector<WPARAM>{'B'}));
        key.message = WM_CHAR;
        EXPECT_FALSE(TranslateMessage(&key));
        DestroyWindow(window);
    });
}

TEST_F(WindowTest, SendToAnotherThreadsWindowWaitsForItsPeek) {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<DWORD> owner{0};
    std::atomic<bool> ended{false};
    std::thread ownerThread([&] {
        owner = GetCurrentThreadId();
        // Created off the main thread: the procedure runs here, delivered through
        // the wait hook while this thread waits for the main thread.
        window = CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        while (!stop.load()) {
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            Sleep(1);
        }
        DestroyWindow(window.load());
        ended = true;
    });
    while (!window.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    LRESULT fromWorker = 0;
    std::thread sender([&] { fromWorker = SendMessageW(window.load(), WM_NCCREATE, 0, 0); });
    sender.join();
    EXPECT_EQ(fromWorker, 1);
    // From the main thread too (its loop keeps running while it waits).
    EXPECT_EQ(SendMessageW(window.load(), WM_NCCREATE, 0, 0), 1);
    {
        std::lock_guard lock(gSeenLock);
        for (const Seen& s : gSeen)
            if (s.message != WM_QUERYWINDOWATTRIBUTES) EXPECT_EQ(s.thread, owner.load()) << s.message;
    }
    stop = true;
    // The window's end asks the main thread for work after its handle is gone:
    // keep the loop running until the owner has returned from DestroyWindow.
    while (!ended.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    ownerThread.join();
}

// The attribute query is asked on the main thread before the window exists
// (its hwnd is null); every other call runs on the creating thread.

// Two threads that send to each other's windows at once do not deadlock.
std::atomic<HWND> gPeer[2];
LRESULT CALLBACK BouncingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return static_cast<LRESULT>(wParam) * 2;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(MessageThreadsTest, MutualSendsDoNotDeadlock) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &BouncingProc;
    wc.lpszClassName = u"BouncingClass";
    RunOffMain([&] { RegisterClassExW(&wc); });
    std::atomic<int> created{0};
    std::atomic<int> finished{0};
    std::atomic<long> total{0};
    auto run = [&](int self) {
        gPeer[self] = CreateWindowExW(0, u"BouncingClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ++created;
        while (created.load() < 2) Sleep(1);
        for (int i = 0; i < 300; ++i) total += SendMessageW(gPeer[1 - self].load(), WM_USER, 1, 0);
        ++finished;
        MSG msg;
        while (finished.load() < 2) PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);  // keep answering
    };
    std::thread a(run, 0), b(run, 1);
    while (finished.load() < 2) COskelApplication::RunEventLoopUntilTimeout(0.002);
    a.join();
    b.join();
    EXPECT_EQ(total.load(), 2 * 300 * 2);
    RunOffMain([] {
        for (auto& peer : gPeer) CloseHandle(peer.load());  // already-gone owners: the handle closes
        UnregisterClassW(u"BouncingClass", nullptr);
    });
}

TEST(MessageThreadsTest, EightPostersEachDeliveredOnceInOrder) {
    constexpr int kPosters = 8;
    constexpr int kEach = 100000;
    std::atomic<DWORD> readerId{0};
    std::atomic<bool> ready{false};
    std::vector<int> next(kPosters, 0);
    bool inOrder = true;
    std::thread reader([&] {
        readerId = GetCurrentThreadId();
        CMessageQueue* queue = nullptr;
        CEventManager::GetQueue(queue, 0);
        ready = true;
        int received = 0;
        MSG msg;
        while (received < kPosters * kEach) {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                std::this_thread::yield();
                continue;
            }
            const int poster = static_cast<int>(msg.wParam);
            if (static_cast<int>(msg.lParam) != next[poster]) inOrder = false;
            next[poster] = static_cast<int>(msg.lParam) + 1;
            ++received;
        }
    });
    while (!ready.load()) std::this_thread::yield();
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) PostThreadMessageW(readerId.load(), WM_USER, p, i);
        });
    }
    for (auto& t : posters) t.join();
    reader.join();
    EXPECT_TRUE(inOrder);
    for (int p = 0; p < kPosters; ++p) EXPECT_EQ(next[p], kEach);
}

// Posts from two threads race the window's destruction on its own thread:
// each post before the end is accepted, every post after DestroyWindow
// returned is refused with 1400, and nothing reads a window that is gone.
TEST_F(WindowTest, PostsRacingTheWindowsEndAreAcceptedOrRefused) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<HWND> window{nullptr};
        std::atomic<bool> destroyed{false};
        std::atomic<int> lateAccepted{0};
        std::atomic<int> wrongError{0};
        std::thread owner([&] {
            HWND made = CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                        nullptr);
            window = made;
            Sleep(1);
            DestroyWindow(made);
            destroyed = true;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
        });
        std::vector<std::thread> posters;
        for (int p = 0; p < 2; ++p) {
            posters.emplace_back([&] {
                while (!window.load()) std::this_thread::yield();
                for (int i = 0; i < 2000; ++i) {
                    const bool after = destroyed.load();
                    if (PostMessageW(window.load(), WM_USER, 0, 0)) {
                        if (after) ++lateAccepted;
                    } else if (GetLastError() != ERROR_INVALID_WINDOW_HANDLE) {
                        ++wrongError;
                    }
                }
            });
        }
        while (!destroyed.load() || !window.load()) COskelApplication::RunEventLoopUntilTimeout(0.001);
        for (auto& poster : posters) poster.join();
        owner.join();
        EXPECT_EQ(lateAccepted.load(), 0);
        EXPECT_EQ(wrongError.load(), 0);
    }
}

// The queue's "MessageArrived-thread<id>" event, found by its name, is set by
// every post that finds it unset: a reader that waits on it, then empties
// the queue, never sleeps through a message, however the posts and its
// reads interleave.
TEST(MessageThreadsTest, ArrivedEventWakesTheReaderForEveryPost) {
    constexpr int kPosts = 20000;
    std::atomic<DWORD> readerId{0};
    std::atomic<bool> ready{false};
    int received = 0;
    bool timedOut = false;
    std::thread reader([&] {
        const DWORD self = GetCurrentThreadId();
        CMessageQueue* queue = nullptr;
        CEventManager::GetQueue(queue, 0);
        const std::string name = "MessageArrived-thread" + std::to_string(self);
        HANDLE arrived = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
        readerId = self;
        ready = true;
        MSG msg;
        while (received < kPosts) {
            if (WaitForSingleObject(arrived, 5000) != WAIT_OBJECT_0) {
                timedOut = true;
                break;
            }
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ++received;
        }
        CloseHandle(arrived);
    });
    while (!ready.load()) std::this_thread::yield();
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i) {
            PostThreadMessageW(readerId.load(), WM_USER, 0, i);
            if (i % 64 == 0) std::this_thread::yield();
        }
    });
    poster.join();
    reader.join();
    EXPECT_FALSE(timedOut) << received << " of " << kPosts;
    EXPECT_EQ(received, kPosts);
}

TEST_F(WindowTest, SystemMetricsFollowTheDisplay) {
    RunOffMain([] {
        EXPECT_EQ(GetSystemMetrics(SM_CMOUSEBUTTONS), 16);
        const int width = GetSystemMetrics(SM_CXSCREEN);
        EXPECT_EQ(width, 1920);
        CGHeadlessSetMainDisplay(1440, 900, 2);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2880);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1800);
        CGHeadlessSetMainDisplay(1920, 1080, 1);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
        EXPECT_EQ(GetDesktopWindow(), GetDesktopWindow());
    });
}

TEST_F(WindowTest, FocusAndCaptureMessages) {
    RunOffMain([] {
        HWND a = CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        HWND b = CreateWindowExW(0, u"TestWindowClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetFocus(a);
        ClearSeen();
        SetFocus(a);  // already there: nothing sent
        EXPECT_TRUE(MessagesOf(a).empty());
        SetFocus(b);
        EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_KILLFOCUS}));
        SetCapture(a);
        ClearSeen();
        EXPECT_EQ(SetCapture(a), a);
        EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_CAPTURECHANGED}));  // even to itself
        DestroyWindow(a);
        EXPECT_EQ(GetCapture(), nullptr);  // forgotten when it died
        EXPECT_EQ(GetFocus(), b);
        DestroyWindow(b);
        EXPECT_EQ(GetFocus(), nullptr);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    });
}

}  // namespace
