// The user32 window functions over the emulated windows.

#include <algorithm>
#include <cstring>

#include "Threads/MainThread.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMessageQueue.h"
#include "User Interface/CMouseUtilities.h"
#include "User Interface/COskelWindow.h"

namespace Tovrash {

namespace {
// The live window or null, with last error 1400 for anything else.
CHWindow* RetainOrFail(HWND handle) {
    CHWindow* window = CHWindow::RetainWindow(handle);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

RECT ToRect(const NRectangle& r) {
    const float left = std::min(r.origin.x, r.origin.x + r.size.width);
    const float top = std::min(r.origin.y, r.origin.y + r.size.height);
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + std::abs(r.size.width)),
                static_cast<LONG>(top + std::abs(r.size.height))};
}
}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CHObject::New<CHWindowClass>(windowClass)->GetAtom();
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className) return FALSE;
    CWinResourceID name;
    name.SetID(className, kCFStringEncodingUnicode);
    CHRef<CHWindowClass> windowClass(CHWindowClass::RetainClass(name));
    if (!windowClass) return FALSE;
    // Windows point at their class: it stays while any of them lives.
    if (windowClass->mWindowCount.load() > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    if (windowClass->mRegistered.exchange(false)) windowClass->Release();  // the registration's reference
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    if (!className) return nullptr;
    VrashWindowInfo info;
    info.unicode = true;
    info.create = CREATESTRUCTW{parameter, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                                windowName, className, exStyle};
    CHWindow* window = CHWindow::Create(info);
    return window ? window->GetHWND() : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window) return FALSE;
    if (window->IsBeingDestroyed()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    window->Destroy();
    CloseHandle(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    CHRef<CHWindow> window(CHWindow::RetainWindow(handle));
    return window ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    static std::mutex creation;
    static HWND desktop = nullptr;
    HWND current;
    {
        std::lock_guard lock(creation);  // made once, whoever asks first
        if (!desktop) {
            static const char16_t kName[] = u"*Desktop*";
            WNDCLASSEXW wc{};
            wc.cbSize = 80;
            wc.lpfnWndProc = &DefWindowProcW;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = kName;
            static ATOM atom = RegisterClassExW(&wc);
            if (atom != 0) desktop = CreateWindowExW(WS_EX_TOPMOST, kName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                                     GetModuleHandleA(nullptr), nullptr);
            if (!desktop) return nullptr;
        }
        current = desktop;
    }
    CHRef<CHWindow> window(CHWindow::RetainWindow(current));
    if (!window) return current;
    const COskelDisplay display = COskelDisplayManager::GetScreenDevice();
    const NSize screen = display.ToPhysical(display.GetSize());
    NRectangle frame = window->GetFrame();
    if (!SameSize(frame.size, screen)) {
        frame.size = screen;
        window->SetFrame(frame, true);
    }
    return current;
}

BOOL ShowWindow(HWND handle, int command) {
    if (!handle) return FALSE;
    CHRef<CHWindow> window(CHWindow::RetainWindow(handle));
    if (!window) return FALSE;
    CHWindow* w = window.get();
    RunOnMainThreadServingSends([w, command] {
        if (command > 11) return;
        if (command == SW_HIDE) {
            w->SetVisible(false);
            return;
        }
        if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_FORCEMINIMIZE) {
            w->SetVisible(true);
            w->SetMinimised(true);
            return;
        }
        if (command == SW_MAXIMIZE) {
            if (COskelWindow* native = w->GetOskelWindow()) {
                const COskelDisplay display = COskelDisplayManager::GetScreenDevice();
                native->SetFrame(display.GetFrame());
                native->SetParentDisplay(display);
            }
            w->SetMinimised(false);
            w->SetVisible(true);
        } else {
            w->SetVisible(true);
            if (command == SW_SHOWNORMAL || command == SW_RESTORE) w->SetMinimised(false);
            if (w->IsRoot() && (command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_SHOWDEFAULT))
                w->SetOrder(HWND_TOP);
        }
        if (CMouseUtilities::sForceHide.load()) CMouseUtilities::HideCursor();
    });
    COskelCursor::Reset();
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window) return FALSE;
    if (window->GetValue(GWL_GAMEWINDOW) == 0) {
        if ((flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE)) {
            NRectangle frame = window->GetFrame();
            if (!(flags & SWP_NOMOVE)) {
                const NPoint offset = window->GetParent() ? window->GetParent()->GetClientOffset() : NPoint{};
                frame.origin = NPoint{x + offset.x, y + offset.y};
            }
            if (!(flags & SWP_NOSIZE)) frame.size = NSize{static_cast<float>(width), static_cast<float>(height)};
            window->SetFrame(frame, !(flags & SWP_NOSENDCHANGING));
        }
        if (flags & SWP_FRAMECHANGED) {
            window->SetFrame(window->GetFrame(), false);
            const NRectangle client = window->GetFrame(true);
            const LPARAM size = static_cast<LPARAM>((static_cast<std::uint32_t>(client.size.width) & 0xFFFF) |
                                                    ((static_cast<std::uint32_t>(client.size.height) & 0xFFFF) << 16));
            SendMessageAW(handle, WM_SIZE, 0, size, true, false);
        }
    }
    if (!(flags & SWP_NOZORDER) && !(flags & SWP_NOACTIVATE)) window->SetOrder(insertAfter);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(handle, SW_HIDE);
    else if (flags & SWP_SHOWWINDOW)
        ShowWindow(handle, SW_SHOW);
    return TRUE;
}

HWND GetActiveWindow() {
    for (CHWindow* window : CWindowManager::Get().GetWindows()) {
        if (window->GetOskelWindow() && window->GetOskelWindow()->IsActive()) return window->GetHWND();
    }
    return nullptr;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetActiveWindow(HWND handle) {
    HWND previous = GetActiveWindow();
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
    return previous;
}

HWND GetParent(HWND handle) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window || !window->GetParent()) return nullptr;
    return window->GetParent()->GetHWND();
}

HWND GetFocus() {
    CHWindow* focus = CWindowManager::Get().GetKeyboardFocus();
    return focus ? focus->GetHWND() : nullptr;
}

HWND SetFocus(HWND handle) {
    CHRef<CHWindow> window(handle ? RetainOrFail(handle) : nullptr);
    if (handle && !window) return nullptr;
    HWND previous = GetFocus();
    CWindowManager::Get().SetKeyboardFocus(window.get());
    return previous;
}

HWND GetCapture() {
    CHWindow* capture = CWindowManager::Get().GetMouseFocus();
    return capture ? capture->GetHWND() : nullptr;
}

HWND SetCapture(HWND handle) {
    CHRef<CHWindow> window(handle ? CHWindow::RetainWindow(handle) : nullptr);
    if (handle && !window) return nullptr;
    HWND previous = GetCapture();
    CWindowManager::Get().SetMouseFocus(window.get());
    return previous;
}

BOOL ReleaseCapture() {
    CWindowManager::Get().SetMouseFocus(nullptr);
    return TRUE;
}

BOOL WTSRegisterSessionNotification(HWND, DWORD) { return TRUE; }
BOOL WTSUnRegisterSessionNotification(HWND) { return FALSE; }

// ---- Window values ------------------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    return window ? window->GetValue(index) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) { return GetWindowLongPtrA(handle, index); }

LONG GetWindowLongA(HWND handle, int index) { return static_cast<LONG>(GetWindowLongPtrA(handle, index)); }

namespace {
LONG_PTR SetValue(HWND handle, int index, LONG_PTR value, bool unicode) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window) return 0;
    const LONG_PTR old = window->GetValue(index);
    window->SetValue(index, value, unicode);
    return old;
}
}  // namespace

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    return static_cast<LONG>(SetValue(handle, index, value, false));
}
LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) { return SetValue(handle, index, value, false); }
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) { return SetValue(handle, index, value, true); }

// ---- Rectangles and points --------------------------------------------------------------

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window || !rect) return FALSE;
    *rect = ToRect(window->GetRoot()->GetFrame());
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window || !rect) return FALSE;
    const NRectangle frame = window->GetRoot()->GetFrame();
    *rect = RECT{0, 0, static_cast<LONG>(frame.size.width), static_cast<LONG>(frame.size.height)};
    return TRUE;
}

BOOL GetWindowInfo(HWND handle, WINDOWINFO* info) {
    CHRef<CHWindow> window(RetainOrFail(handle));
    if (!window || !info) return FALSE;
    info->rcWindow = ToRect(window->GetFrame());
    info->rcClient = ToRect(window->GetFrame(true));
    info->dwStyle = static_cast<DWORD>(window->GetValue(GWL_STYLE));
    info->dwExStyle = static_cast<DWORD>(window->GetValue(GWL_EXSTYLE));
    info->dwWindowStatus = GetActiveWindow() == handle ? 1 : 0;
    info->cxWindowBorders = 0;
    info->cyWindowBorders = 0;
    info->atomWindowType = static_cast<ATOM>(window->GetWindowClass()->GetValue(-32));
    info->wCreatorVersion = 0;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT, DWORD, BOOL) { return TRUE; }

BOOL ClientToScreen(HWND handle, LPPOINT point) {
    if (!handle || !point) return FALSE;
    CHRef<CHWindow> window(CHWindow::RetainWindow(handle));
    if (!window) return FALSE;
    const NPoint offset = window->GetClientOffset();
    const NPoint screen = CHWindow::ConvertPoint(
        NPoint{static_cast<float>(point->x) + offset.x, static_cast<float>(point->y) + offset.y}, window.get(), nullptr);
    *point = POINT{static_cast<LONG>(screen.x), static_cast<LONG>(screen.y)};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    if (!points || count == 0) return 0;
    CHRef<CHWindow> source(CHWindow::RetainWindow(from));
    CHRef<CHWindow> target(CHWindow::RetainWindow(to));
    NPoint offset{};
    if (from != to) {
        offset = source ? source->GetClientOffset() : NPoint{};
        offset = CHWindow::ConvertPoint(offset, source.get(), target.get());
        if (target) {
            const NPoint client = target->GetClientOffset();
            offset.x -= client.x;
            offset.y -= client.y;
        }
    }
    const LONG dx = static_cast<LONG>(offset.x), dy = static_cast<LONG>(offset.y);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>((static_cast<std::uint32_t>(dx) & 0xFFFF) | ((static_cast<std::uint32_t>(dy) & 0xFFFF) << 16));
}

int xGetSystemMetrics(int index) {
    HWND desktop = GetDesktopWindow();
    if (!desktop) return 0;
    CHRef<CHWindow> window(RetainOrFail(desktop));
    if (!window) return 0;
    const RECT r = ToRect(window->GetRoot()->GetFrame());
    switch (index) {
        case SM_CXSCREEN: return r.right - r.left;
        case SM_CYSCREEN: return r.bottom - r.top;
        case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: case SM_CXVIRTUALSCREEN: return r.right - r.left;
        case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: case SM_CYVIRTUALSCREEN: return r.bottom - r.top;
        case SM_XVIRTUALSCREEN: return r.left;
        case SM_YVIRTUALSCREEN: return r.top;
        case 2: case 3: case 20: case 21: case SM_CMOUSEBUTTONS: return 16;
        case 13: case 14: case 30: case 31: return 32;
        case 36: case 37: return 12;
        case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
        default: return 0;
    }
}

// ---- Painting (no update regions are kept) --------------------------------------------

BOOL InvalidateRect(HWND handle, const RECT*, BOOL) {
    if (!handle) {
        for (CHWindow* window : CWindowManager::Get().GetWindows())
            if (window->IsVisible(true)) SendMessageAW(window->GetHWND(), WM_ERASEBKGND, 0, 0, true, false);
        return TRUE;
    }
    return IsWindow(handle);
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
    if (!handle) return InvalidateRect(nullptr, rect);
    return IsWindow(handle);
}

BOOL RedrawWindow(HWND handle, const RECT* rect, HRGN, UINT flags) {
    CHRef<CHWindow> window(CHWindow::RetainWindow(handle));
    if (!window) return FALSE;
    if (!window->IsVisible(true)) return TRUE;
    if (flags & 2) flags = (flags | 1) & ~8u;
    if (flags & 1)
        InvalidateRect(handle, rect);
    else if (flags & 8)
        ValidateRect(handle, rect);
    if (flags & 0x100) SendMessageAW(handle, WM_PAINT, 0, 0, true, false);
    if (flags & 0x80) {
        for (std::size_t i = 0; i < window->GetNumChildren(); ++i) {
            CHWindow* child = window->GetChildByIndex(i);
            if (child && child->IsVisible(false)) RedrawWindow(child->GetHWND(), nullptr, nullptr, flags);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    if (!IsWindow(handle)) return nullptr;
    if (paint) std::memset(paint, 0, sizeof *paint);
    return nullptr;  // no device contexts yet
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

}  // namespace Tovrash
