// Sending, posting, reading, translating and dispatching window messages,
// and the default window procedure.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "Application/COskelApplication.h"
#include "Dispatch/Dispatch.h"
#include "Text/TovrashMultiByte.h"
#include "Threads/CHEventCallWait.h"
#include "Threads/MainThread.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinHooks.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMessageQueue.h"
#include "User Interface/CMouseUtilities.h"
#include "User Interface/COskelWindow.h"

namespace Tovrash {

namespace {

bool IsBroadcast(HWND window) { return window == HWND_BROADCAST; }

// Posts without an event share one empty event: making one reads the clock.
const COskelEvent& NoEvent() {
    static const COskelEvent empty;
    return empty;
}

// Installs the hook through which a thread waiting for the main thread
// delivers the sends made to it meanwhile.
struct SendsHookInstaller {
    SendsHookInstaller() { SetProcessSendsFunction(&ProcessCurrentThreadSends); }
};
SendsHookInstaller gInstallSendsHook;

// The reply of one synchronous send.
struct SendWait {
    std::atomic<bool> done{false};
    LRESULT result = 0;
    CMessageQueue* waiterQueue = nullptr;  // null on the main thread
};

void StoreReply(HWND, UINT, ULONG_PTR data, LRESULT result) {
    auto* wait = reinterpret_cast<SendWait*>(data);
    wait->result = result;
    CMessageQueue* queue = wait->waiterQueue;
    wait->done.store(true, std::memory_order_release);
    // `wait` may be gone from here on; the queue lives for the process.
    if (queue) {
        queue->Wake();
    } else {
        RunOnMainThreadAsync([] {});  // wakes the main thread's loop
    }
}

}  // namespace

void RunOnMainThreadServingSends(const std::function<void()>& work) {
    if (dispatch_is_main_thread()) {
        work();
        return;
    }
    CMessageQueue* queue = nullptr;
    CEventManager::GetQueue(queue, 0);
    auto done = std::make_shared<std::atomic<bool>>(false);
    RunOnMainThreadAsync([&work, done, queue] {
        work();
        done->store(true, std::memory_order_release);
        queue->Wake();  // `work` and the caller's frame may be gone after this
    });
    while (!done->load(std::memory_order_acquire)) {
        queue->ProcessSends();
        queue->WaitForSends([&] { return done->load(std::memory_order_acquire); }, std::chrono::milliseconds(20));
    }
}

void ProcessCurrentThreadSends() {
    CMessageQueue* queue = nullptr;
    if (CEventManager::GetQueue(queue, 0)) queue->ProcessSends();
}

BOOL SendMessageCallbackAW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SendMessageCallback callback,
                           ULONG_PTR data, bool wide, bool force) {
    if (!window) return 0;
    if (IsBroadcast(window)) {
        BOOL all = 1;
        for (CHWindow* each : CWindowManager::Get().GetWindows()) {
            if (!SendMessageCallbackAW(each->GetHWND(), message, wParam, lParam, callback, data, wide, force)) all = 0;
        }
        return all;
    }
    CHRef<CHWindow> held(CHWindow::RetainWindow(window));
    // The window's own destruction sends reach it after its handle is gone.
    CHWindow* target = held ? held.get() : (force ? reinterpret_cast<CHWindow*>(reinterpret_cast<CHObject*>(window))
                                                  : nullptr);
    if (!target) return 0;
    if (target->IsBeingDestroyed() && !force) return 0;
    auto* procedure = reinterpret_cast<WNDPROC>(target->GetValue(GWLP_WNDPROC));
    if (!procedure) return 0;
    // On the window's own thread the procedure runs at once. The main thread
    // shares its id with WinMain's thread, whose windows it never runs; but
    // while no WinMain runs, a window of that id was made on the main thread,
    // and queued there its sends would wait for a reader that never comes.
    if (GetCurrentThreadId() == target->GetWindowThreadID() && (!dispatch_is_main_thread() || !IsVrashInWinMain())) {
        const LRESULT result = wide ? CallWindowProcW(procedure, window, message, wParam, lParam)
                                    : CallWindowProcA(procedure, window, message, wParam, lParam);
        if (callback) callback(window, message, data, result);
        return 1;
    }
    CMessageQueue* queue = nullptr;
    if (!CEventManager::GetQueue(queue, target->GetWindowThreadID())) return 0;
    // A window whose thread has ended has no one to answer: refused rather
    // than leaving the sender waiting for ever.
    return queue->SendMessageA(false, window, message, wParam, lParam, callback, data, wide, force) ? 1 : 0;
}

LRESULT SendMessageAW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide, bool force) {
    if (!window) return 0;
    if (IsBroadcast(window)) {
        for (CHWindow* each : CWindowManager::Get().GetWindows())
            SendMessageAW(each->GetHWND(), message, wParam, lParam, wide, force);
        return 0;
    }
    if (!force) {
        CHRef<CHWindow> target(CHWindow::RetainWindow(window));
        if (!target || target->IsBeingDestroyed()) return 0;
    }
    SendWait wait;
    const bool onMain = dispatch_is_main_thread();
    if (!onMain) CEventManager::GetQueue(wait.waiterQueue, 0);
    if (!SendMessageCallbackAW(window, message, wParam, lParam, &StoreReply, reinterpret_cast<ULONG_PTR>(&wait), wide,
                               force))
        return 0;
    while (!wait.done.load(std::memory_order_acquire)) {
        if (onMain) {
            COskelApplication::RunEventLoopUntilTimeout(0.002);
        } else {
            // Sends made to this thread wake it, and so does the reply.
            wait.waiterQueue->ProcessSends();
            wait.waiterQueue->WaitForSends([&] { return wait.done.load(std::memory_order_acquire); },
                                           std::chrono::milliseconds(20));
        }
    }
    return wait.result;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageAW(window, message, wParam, lParam, false, false);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageAW(window, message, wParam, lParam, true, false);
}

// ---- Posting ----------------------------------------------------------------------

namespace {

// The queue of the window's thread; null when the handle is no window
// (error set) or the window has no thread. The window's thread is read under
// the handle registry's lock: a post takes no reference on the window. The
// thread keeps the last window it posted to, with its thread's queue, while
// no window has ended since, as that one is still live.
CMessageQueue* WindowQueue(HWND window) {
    thread_local struct {
        HWND window = nullptr;
        CMessageQueue* queue = nullptr;  // its thread's (queues live for the process)
        std::uint64_t windowsEnded = 0;
    } tLastTarget;
    const std::uint64_t windowsEnded = CHObject::GetWindowsEndedCount();  // before the look-up
    if (window == tLastTarget.window && windowsEnded == tLastTarget.windowsEnded) return tLastTarget.queue;
    struct Target {
        bool window = false;
        DWORD thread = 0;
    } target;
    CHObject::ReadHandle(
        window,
        [](const CHObject& object, void* context) {
            if (object.GetType() != kHandleWindow) return;
            auto* found = static_cast<Target*>(context);
            found->window = true;
            found->thread = static_cast<const CHWindow&>(object).GetWindowThreadID();
        },
        &target);
    if (!target.window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (target.thread == 0) return nullptr;
    CMessageQueue* queue = nullptr;
    if (!CEventManager::GetQueue(queue, target.thread)) return nullptr;
    tLastTarget.window = window;
    tLastTarget.queue = queue;
    tLastTarget.windowsEnded = windowsEnded;
    return queue;
}

// The low-level keyboard and extended mouse hook records, as the Win32 API
// lays them out.
struct KeyboardHookRecord {
    DWORD virtualKey;
    DWORD scanCode;
    DWORD flags;
    DWORD time;
    ULONG_PTR extraInformation;
};
struct MouseHookRecord {
    POINT point;
    HWND window;
    UINT hitTest;
    ULONG_PTR extraInformation;
    DWORD mouseData;
};

// Offers a post to one window to the keyboard, mouse and message hooks; true
// when the hook that ran answered non-null, which drops the message.
bool HookDrops(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const COskelEvent& event) {
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && VrashIsHookActive(WH_KEYBOARD)) {
        const auto bits = static_cast<std::uint64_t>(lParam);
        KeyboardHookRecord record{};
        record.virtualKey = static_cast<DWORD>(wParam);
        record.scanCode = static_cast<DWORD>((bits >> 16) & 0xFF) + ((bits & (1u << 24)) ? 256 : 0);
        record.flags = ((bits & (1u << 24)) ? 1 : 0) | ((bits & (1u << 29)) ? 32 : 0) | ((bits & (1u << 30)) ? 64 : 0) |
                       (message == WM_KEYUP ? 128 : 0);
        record.extraInformation = reinterpret_cast<ULONG_PTR>(window);
        if (VrashInvokeHook(WH_KEYBOARD, HC_ACTION, wParam, reinterpret_cast<LPARAM>(&record))) return true;
    }
    if (message >= WM_MOUSEMOVE && message <= 525 && VrashIsHookActive(WH_MOUSE)) {
        MouseHookRecord record{};
        record.point = POINT{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
        ClientToScreen(window, &record.point);
        record.window = window;
        record.hitTest = 1;
        record.extraInformation = reinterpret_cast<ULONG_PTR>(&event);
        record.mouseData = static_cast<DWORD>(wParam);
        if (VrashInvokeHook(WH_MOUSE, HC_ACTION, message, reinterpret_cast<LPARAM>(&record))) return true;
    }
    if (VrashIsHookActive(WH_GETMESSAGE)) {
        MSG record{};
        record.hwnd = window;
        record.message = message;
        record.wParam = wParam;
        record.lParam = lParam;
        if (VrashInvokeHook(WH_GETMESSAGE, HC_ACTION, 0, reinterpret_cast<LPARAM>(&record))) return true;
    }
    return false;
}

}  // namespace

BOOL PostVrashMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const COskelEvent& event,
                      DWORD flags) {
    if (!window) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (IsBroadcast(window)) {
        const auto windows = CWindowManager::Get().GetWindows();
        if (windows.empty()) return 0;
        for (CHWindow* each : windows)
            if (!PostMessageA(each->GetHWND(), message, wParam, lParam)) return 0;
        return 1;
    }
    if (HookDrops(window, message, wParam, lParam, event)) return 0;
    CMessageQueue* queue = WindowQueue(window);
    if (!queue) return 0;
    queue->AddMessage(false, window, message, wParam, lParam, event, flags);
    return 1;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain post to one window goes straight to its queue.
    if (!window || IsBroadcast(window)) return PostVrashMessage(window, message, wParam, lParam, NoEvent(), 0);
    if (HookDrops(window, message, wParam, lParam, NoEvent())) return 0;
    CMessageQueue* queue = WindowQueue(window);
    if (!queue) return 0;
    queue->Post(window, message, wParam, lParam);
    return 1;
}

BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    CMessageQueue* queue = nullptr;
    if (!CEventManager::GetQueue(queue, thread)) return 0;
    queue->Post(nullptr, message, wParam, lParam);
    return 1;
}

BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessageW(thread, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// ---- Reading ------------------------------------------------------------------------

BOOL PeekMessageA(LPMSG out, HWND window, UINT first, UINT last, UINT remove) {
    CMessageQueue* queue = CEventManager::OwnQueue();
    queue->ProcessSends();
    const bool anyRange = first == 0 && last == 0;
    queue->LockQueue();
    const bool found = queue->TakeFirst(
        [&](const tagMSG& at) {
            // first > last selects nothing but WM_QUIT.
            if (at.message == WM_QUIT) return true;
            if (window != nullptr && at.hwnd != window && !(window == HWND_MESSAGE_FILTER && at.hwnd == nullptr))
                return false;
            return anyRange || (first <= at.message && at.message <= last);
        },
        out, (remove & PM_REMOVE) != 0);
    queue->UnlockQueue();
    return found ? 1 : 0;
}

BOOL PeekMessageW(LPMSG out, HWND window, UINT first, UINT last, UINT remove) {
    return PeekMessageA(out, window, first, last, remove);
}

COskelEvent GetVrashMessageEvent(const tagMSG* record) {
    if (record) return CEventManager::Get().FindEvent(record->eventID);
    CMessageQueue* queue = nullptr;
    if (!CEventManager::GetQueue(queue, 0)) return COskelEvent();
    return CEventManager::Get().FindEvent(queue->GetCurrentMessage().eventID);
}

void FlushMessages(HWND window) {
    auto* target = reinterpret_cast<CHWindow*>(reinterpret_cast<CHObject*>(window));
    if (!target) return;
    CMessageQueue* queue = nullptr;
    if (CEventManager::GetQueue(queue, target->GetWindowThreadID())) queue->RemoveMessagesFor(window);
}

// ---- Translating and dispatching ---------------------------------------------------

int ToAscii(UINT virtualKey, UINT, const BYTE* keyState, LPWORD character, UINT) {
    if (!character) return 0;
    const bool shift = keyState && ((keyState[0x10] | keyState[0xA0] | keyState[0xA1]) & 0x80);
    const bool caps = keyState && (keyState[0x14] & 1);
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        *character = static_cast<WORD>((shift != caps) ? virtualKey : virtualKey + 32);
        return 1;
    }
    if (virtualKey >= '0' && virtualKey <= '9' && !shift) {
        *character = static_cast<WORD>(virtualKey);
        return 1;
    }
    switch (virtualKey) {
        case 0x08: case 0x09: case 0x0D: case 0x1B: case 0x20:
            *character = static_cast<WORD>(virtualKey);
            return 1;
        default: return 0;
    }
}

BOOL TranslateMessage(const MSG* message) {
    if (!message) return 0;
    const UINT kind = message->message;
    const BOOL result = (kind == WM_KEYDOWN || kind == WM_KEYUP || kind == WM_SYSKEYDOWN || kind == WM_SYSKEYUP);
    const WPARAM key = message->wParam;
    if (kind == WM_KEYDOWN && (key == 8 || key == 9 || key == 13 || key == 27))
        PostMessageA(message->hwnd, WM_CHAR, key, message->lParam);
    if ((message->flags & 2) || (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN)) return result;
    if (key == 0x14 || (key >= 0x21 && key <= 0x28) || key == 0x2E || key == 0x5B || key == 0x5C ||
        (key >= 0x70 && key <= 0x87) || key == 0x90 || (key >= 0xA0 && key <= 0xA3))
        return result;
    const std::uint32_t modifiers = GetVrashMessageEvent(message).GetKeyModifiers();
    DWORD remap = 0;
    if ((modifiers & kKeyModifierCommand) && ReadVrashConfigValue("RemapCommandToControl", remap) && remap == 1)
        return result;
    BYTE state[256] = {};
    if (modifiers & kKeyModifierShift) state[0xA0] = 0x80;
    if (modifiers & kKeyModifierCapsLock) state[0x14] = 1;
    WORD character = 0;
    const int produced = ToAscii(static_cast<UINT>(key & 0xFFFFFFFF), 0, state, &character, 0);
    tagMSG charMessage = *message;
    charMessage.message = WM_CHAR;
    charMessage.wParam = produced == 1 ? character : 0;
    charMessage.flags &= ~1u;  // queued again, not a handed-out copy: the next read marks it
    CMessageQueue* queue = nullptr;
    if (CEventManager::GetQueue(queue, 0)) queue->AddMessage(true, charMessage);
    return result;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message) return 0;
    if (message->message == WM_TIMER && message->lParam != 0)
        return CallWindowProcW(reinterpret_cast<WNDPROC>(message->lParam), message->hwnd, WM_TIMER, message->wParam,
                               message->lParam);
    CHRef<CHWindow> window(CHWindow::RetainWindow(message->hwnd));
    if (!window || window->IsBeingDestroyed()) return 0;
    auto* procedure = reinterpret_cast<WNDPROC>(window->GetValue(GWLP_WNDPROC));
    if (!procedure) return 0;
    return CallWindowProcW(procedure, message->hwnd, message->message, message->wParam, message->lParam);
}

// ---- Calling procedures across character sets -------------------------------------

namespace {

std::string Narrow(const char16_t* units, std::size_t count) {
    std::string out;
    AppendInEncoding(out, units, count, GetVrashMultiByteEncodingCF());
    return out;
}

LRESULT CallProcedure(bool callerWide, WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!procedure) return 0;
    if (!CWindowProcedure::IsRecord(reinterpret_cast<const void*>(procedure)))
        return procedure(window, message, wParam, lParam);
    const auto* record = reinterpret_cast<const CWindowProcedure*>(procedure);
    // WM_INPUT with a null lParam would take the next raw-input record; with
    // no raw-input queue yet it passes through like every other message.
    const bool procedureWide = record->IsUnicode();
    if (callerWide == procedureWide) return record->Execute(window, message, wParam, lParam);

    if (message == WM_GETTEXT) {
        if (wParam == 0 || lParam == 0) return 0;  // no room: nothing written
        if (!callerWide) {
            // "A" caller, "W" procedure: at most wParam bytes, whole characters, terminated.
            std::u16string wide(wParam, u'\0');
            LRESULT got = record->Execute(window, message, wParam, reinterpret_cast<LPARAM>(wide.data()));
            got = std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(wParam));
            wide.resize(static_cast<std::size_t>(got));
            auto* out = reinterpret_cast<char*>(lParam);
            const std::string narrow = Narrow(wide.data(), wide.size());
            const std::size_t cut = MultiByteCutLength(narrow.data(), narrow.size(), static_cast<std::size_t>(wParam) - 1,
                                                       GetVrashMultiByteEncodingCF());
            std::memcpy(out, narrow.data(), cut);
            out[cut] = '\0';
            return static_cast<LRESULT>(cut);
        }
        // "W" caller, "A" procedure: at most wParam units, terminated.
        std::string narrow(wParam, '\0');
        LRESULT got = record->Execute(window, message, wParam, reinterpret_cast<LPARAM>(narrow.data()));
        got = std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(wParam));
        narrow.resize(static_cast<std::size_t>(got));
        const std::u16string wide = DecodeVrashMultiByte(narrow.c_str()).GetUTF16();
        std::size_t units = std::min(wide.size(), static_cast<std::size_t>(wParam) - 1);
        if (units > 0 && units < wide.size() && (wide[units] & 0xFC00) == 0xDC00) --units;  // keep pairs whole
        auto* out = reinterpret_cast<char16_t*>(lParam);
        std::memcpy(out, wide.data(), units * sizeof(char16_t));
        out[units] = u'\0';
        return static_cast<LRESULT>(units);
    }
    if (message == WM_SETTEXT && lParam != 0) {
        if (!callerWide) {
            const std::u16string wide = DecodeVrashMultiByte(reinterpret_cast<const char*>(lParam)).GetUTF16();
            return record->Execute(window, message, wParam, reinterpret_cast<LPARAM>(wide.c_str()));
        }
        const std::u16string text(reinterpret_cast<const char16_t*>(lParam));
        const std::string narrow = Narrow(text.data(), text.size());
        return record->Execute(window, message, wParam, reinterpret_cast<LPARAM>(narrow.c_str()));
    }
    return record->Execute(window, message, wParam, lParam);
}

}  // namespace

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallProcedure(false, procedure, window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallProcedure(true, procedure, window, message, wParam, lParam);
}

// ---- Default handling ------------------------------------------------------------------

// Until device contexts and window timers exist, the painting messages
// (WM_PAINT, WM_ERASEBKGND, the control colours, STM_SETIMAGE) draw nothing
// and WM_TIMER runs no timer; their results are those of the table.
LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    CHRef<CHWindow> window(CHWindow::RetainWindow(handle));
    switch (message) {
        case WM_SETREDRAW:
            // No painting reads the redraw switch yet; turning it on repaints.
            if (window && wParam) RedrawWindow(handle, nullptr, nullptr, 131);
            return 0;
        case WM_ACTIVATE:
            if (window && window->IsRoot()) {
                const bool active = (wParam & 0xFFFF) != 0;
                SetFocus(active ? handle : nullptr);
                SetCapture(active ? handle : nullptr);
            }
            return 0;
        case WM_SETTEXT:
            if (window) {
                const auto* text = reinterpret_cast<const char16_t*>(lParam);
                window->SetTitle(text ? std::u16string(text) : std::u16string());
            }
            return 1;
        case WM_GETTEXT: {
            if (!window || wParam == 0 || lParam == 0) return 0;  // no room: nothing written
            const std::u16string title = window->GetTitle();
            std::size_t units = std::min<std::size_t>(title.size(), static_cast<std::size_t>(wParam) - 1);
            auto* out = reinterpret_cast<char16_t*>(lParam);
            std::memcpy(out, title.data(), units * sizeof(char16_t));
            out[units] = u'\0';
            return static_cast<LRESULT>(units + 1);
        }
        case WM_GETTEXTLENGTH: return window ? static_cast<LRESULT>(window->GetTitle().size()) : 0;
        case WM_PAINT: return 1;
        case WM_CLOSE: DestroyWindow(handle); return 0;
        case WM_CANCELMODE: ReleaseCapture(); return 0;
        case WM_SETFONT:
            if (window) window->SetFont(reinterpret_cast<HFONT>(wParam));
            if (window && (lParam & 0xFFFF)) SendMessageAW(handle, WM_PAINT, 0, 0, false, false);
            return 0;
        case WM_GETFONT: return window ? reinterpret_cast<LRESULT>(window->GetFont()) : 0;
        case WM_WINDOWPOSCHANGED: {
            if (!window || !lParam) return 0;
            const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
            const NRectangle frame = window->GetFrame(true);
            const auto pack = [](float low, float high) {
                return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::int32_t>(low)) & 0xFFFF) |
                                           ((static_cast<std::uint32_t>(static_cast<std::int32_t>(high)) & 0xFFFF) << 16));
            };
            if (!(position->flags & SWP_NOSIZE))
                SendMessageAW(handle, WM_SIZE, 0, pack(frame.size.width, frame.size.height), true, false);
            if (!(position->flags & SWP_NOMOVE))
                SendMessageAW(handle, WM_MOVE, 0, pack(frame.origin.x, frame.origin.y), true, false);
            return 0;
        }
        case WM_CONTEXTMENU:
            if (window && window->GetParent() && window->GetParent() != window.get())
                return SendMessageAW(window->GetParent()->GetHWND(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                                     lParam, true, false);
            return 0;
        case WM_NCCREATE: return 1;
        case WM_NCHITTEST: {
            if (!window) return 0;
            NPoint point{static_cast<float>(static_cast<std::int16_t>(lParam & 0xFFFF)),
                         static_cast<float>(static_cast<std::int16_t>((lParam >> 16) & 0xFFFF))};
            point = CHWindow::ConvertPoint(point, nullptr, window.get());
            return window->FindWindowFromPoint(point, 1000) ? 1 : 0;
        }
        case WM_NCLBUTTONDOWN:
            if (wParam == 20) SendMessageAW(handle, WM_SYSCOMMAND, SC_CLOSE, -1, true, false);
            return 0;
        case WM_SYSCOMMAND:
            if (wParam == SC_CLOSE) SendMessageAW(handle, WM_CLOSE, 0, 0, true, false);
            return 0;
        case WM_MOUSEMOVE:
            if (!COskelCursor::Get() && !CMouseUtilities::IsCursorHidden()) COskelCursor::SetDefault();
            return 0;
        case WM_RBUTTONUP: {
            if (!window) return 0;
            if (GetFocus() != handle) SetFocus(handle);
            const NRectangle frame = window->GetRoot()->GetFrame();
            const LPARAM point =
                static_cast<LPARAM>(((static_cast<std::int16_t>(lParam & 0xFFFF) + static_cast<int>(frame.origin.x)) & 0xFFFF) |
                                    (((static_cast<std::int16_t>((lParam >> 16) & 0xFFFF) + static_cast<int>(frame.origin.y)) & 0xFFFF) << 16));
            return SendMessageAW(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle), point, true, false);
        }
        default:
            if (message >= 306 && message <= 312)
                return window && window->GetWindowClass()
                           ? reinterpret_cast<LRESULT>(window->GetWindowClass()->GetBackgroundBrush())
                           : 0;
            return 0;
    }
}

}  // namespace Tovrash
