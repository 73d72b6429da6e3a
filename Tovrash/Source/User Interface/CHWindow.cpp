#include "User Interface/CHWindow.h"

#include <algorithm>
#include <cmath>

#include "Text/TovrashMultiByte.h"
#include "Threads/MainThread.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "User Interface/CMessageQueue.h"
#include "User Interface/CMouseUtilities.h"
#include "User Interface/COskelWindow.h"

namespace Tovrash {

namespace {
constexpr std::uint32_t kDefaultAttributes = 508;

bool NearlyEqual(float a, float b) {
    if (a == b) return true;
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= 15 * scale * std::numeric_limits<float>::epsilon();
}

RECT ToRECT(const NRectangle& r) {
    const float left = std::min(r.origin.x, r.origin.x + r.size.width);
    const float top = std::min(r.origin.y, r.origin.y + r.size.height);
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + std::fabs(r.size.width)),
                static_cast<LONG>(top + std::fabs(r.size.height))};
}

NRectangle FromRECT(const RECT& r) {
    return NRectangle(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                      static_cast<float>(r.bottom - r.top));
}
}  // namespace

// ---- Event handler (least) ---------------------------------------------------------

void CHWindowEventHandler::SetMSGEvents(const std::vector<FEventKind>& kinds) {
    std::lock_guard lock(mLock);
    mKinds = kinds;
}

std::vector<FEventKind> CHWindowEventHandler::GetMSGEvents() const {
    std::lock_guard lock(mLock);
    return mKinds;
}

void CHWindowEventHandler::StartHandlingEvents() {
    bool pending = false;
    {
        std::lock_guard lock(mLock);
        mStarted = true;
        pending = std::exchange(mFramePending, false);
    }
    if (pending) {
        COskelEvent event(kEventClassWindow, kEventWindowFrameDidChange);
        DoEventWindowFrameDidChange(event);
    }
}

std::int32_t CHWindowEventHandler::DoEventWindowFrameDidChange(COskelEvent&) {
    {
        std::lock_guard lock(mLock);
        if (!mStarted) {
            mFramePending = true;  // reported once handling starts
            return kEventNotHandledErr;
        }
    }
    mWindow->SendMessageBoundsChanged(mWindow->GetWindowFrame(NRectangle()));
    return kEventNotHandledErr;
}

// ---- Creation ------------------------------------------------------------------------

CHWindow::CHWindow(const VrashWindowInfo& info, CHWindowClass* windowClass, CHWindow* parent,
                   std::unique_ptr<COskelWindow> native)
    : CHObject(kHandleWindow, NString()),
      mSelf(reinterpret_cast<HWND>(static_cast<CHObject*>(this))),
      mNative(std::move(native)),
      mEventHandler(this),
      mClass(windowClass),
      mThreadID(info.threadID),
      mRoot(parent ? parent->mRoot : this),
      mParent(parent) {
    ++mClass->mWindowCount;
    if (IsRoot()) {
        mFrame = GetWindowFrame(NRectangle());
        mVisible = mNative->IsVisible();
    } else {
        std::lock_guard lock(parent->mLock);
        parent->mChildren.push_back(this);
    }
}

CHWindow* CHWindow::Create(VrashWindowInfo info) {
    info.threadID = GetCurrentThreadId();
    CHWindow* result = nullptr;
    RunOnMainThreadServingSends([&] {
        CWinResourceID className;
        className.SetID(info.create.lpszClass, kCFStringEncodingUnicode);
        CHRef<CHWindowClass> windowClass(CHWindowClass::RetainClass(className));
        if (!windowClass) return;
        CWindowProcedure* procedure = windowClass->GetWindowProcedure();

        COskelColor background;
        DWORD colour = 0;
        if (ReadVrashConfigValue("InitialWindowBackgroundColor", colour)) {
            background = COskelColor{((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                                     (colour & 0xFF) / 255.0f, ((colour >> 24) & 0xFF) / 255.0f};
        } else if (info.create.dwExStyle & WS_EX_TOPMOST) {
            background = COskelColor{0, 0, 0, 1};
        } else {
            background = COskelColor{1, 1, 1, 1};
        }

        std::uint32_t attributes = kDefaultAttributes;
        if (procedure)
            procedure->Execute(nullptr, WM_QUERYWINDOWATTRIBUTES, reinterpret_cast<WPARAM>(&attributes), 0);

        const bool child = (static_cast<DWORD>(info.create.style) & WS_CHILD) != 0;
        CREATESTRUCTW& cs = info.create;
        if (cs.x == CW_USEDEFAULT) cs.x = child ? 0 : 20;
        if (cs.y == CW_USEDEFAULT) cs.y = child ? 0 : 50;
        if (cs.cx == CW_USEDEFAULT) cs.cx = child ? 0 : 300;
        if (cs.cy == CW_USEDEFAULT) cs.cy = child ? 0 : 300;

        CHRef<CHWindow> parentRef(child ? RetainWindow(cs.hwndParent) : nullptr);
        CHWindow* parent = parentRef.get();
        if (child && !parent) return;  // a child needs a live parent
        std::unique_ptr<COskelWindow> native;
        if (!child) {
            native = std::make_unique<COskelWindow>(NRectangle(), attributes);
            native->SetBackgroundColor(background);
        }
        windowClass->Retain();  // the window's own
        auto* window = CHObject::New<CHWindow>(info, windowClass.get(), parent, std::move(native));
        window->Retain();  // held until creation is decided
        if (window->Initialise(info) != 0) {
            window->Destroy();
            window->Release();
            window->Release();
            return;
        }
        window->Release();
        result = window;
    });
    return result;
}

int CHWindow::Initialise(VrashWindowInfo& info) {
    CREATESTRUCTW& cs = info.create;
    NRectangle rect(static_cast<float>(cs.x), static_cast<float>(cs.y), static_cast<float>(cs.cx),
                    static_cast<float>(cs.cy));
    if (!IsRoot()) {
        RECT r = ToRECT(rect);
        rect = FromRECT(r);
        const NPoint offset = mParent->GetClientOffset();
        rect.origin.x += offset.x;
        rect.origin.y += offset.y;
    }
    {
        std::lock_guard lock(mLock);
        mValues[GWLP_WNDPROC] = reinterpret_cast<LONG_PTR>(
            CWindowProcedure::Make(GWLP_WNDPROC, mClass->GetValue(-24), true));
        mValues[GWLP_HINSTANCE] = reinterpret_cast<LONG_PTR>(cs.hInstance);
        mValues[GWLP_HWNDPARENT] = reinterpret_cast<LONG_PTR>(mParent ? mParent->mSelf : nullptr);
        mValues[GWL_STYLE] = static_cast<DWORD>(cs.style);
        mValues[GWL_EXSTYLE] = cs.dwExStyle;
    }
    if (IsRoot()) UpdateStyle();
    SetTitle(cs.lpszName ? std::u16string(cs.lpszName) : std::u16string());
    if (IsRoot()) {
        mNative->AddEventHandler(&mEventHandler);
    } else if (cs.hMenu) {
        std::lock_guard lock(mLock);
        mValues[GWLP_ID] = reinterpret_cast<LONG_PTR>(cs.hMenu);
    }

    AddListener(&CWindowManager::Get());
    SendMessageBoundSizeLimits();
    {
        std::lock_guard lock(mLock);
        mFrame = rect;
    }
    if (!IsRoot()) UpdateRootOffsets();
    if (Send(WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) return -15;
    RECT client = ToRECT(GetFrame());
    Send(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
    if (!IsRoot()) {
        std::lock_guard lock(mLock);
        mClientFrame = FromRECT(client);
    }
    if (Send(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return -15;

    if (static_cast<DWORD>(cs.style) & WS_VISIBLE) ShowWindow(mSelf, SW_SHOW);
    NRectangle wanted = GetFrame();
    {
        std::lock_guard lock(mLock);
        mFrame = NRectangle(wanted.origin.x + 1, wanted.origin.y + 1, wanted.size.width - 2, wanted.size.height - 2);
    }
    if (IsRoot()) {
        NSize low, high;
        mNative->GetSizeLimits(low, high);
        const NSize lowPixels = CWindowManager::ToWin32(low);
        const NSize highPixels = CWindowManager::ToWin32(high);
        wanted.size.width = std::clamp(wanted.size.width, lowPixels.width, std::max(lowPixels.width, highPixels.width));
        wanted.size.height =
            std::clamp(wanted.size.height, lowPixels.height, std::max(lowPixels.height, highPixels.height));
    }
    InternalSetFrame(wanted, true);

    std::vector<FEventKind> kinds;
    Send(WM_QUERYMSGEVENTS, reinterpret_cast<WPARAM>(&kinds), 0);
    mEventHandler.SetMSGEvents(kinds);
    if (IsRoot()) {
        CWindowManager::Get().AddWindow(this, mNative.get(), mNative->GetNativeWindow());
    }
    mEventHandler.StartHandlingEvents();
    return 0;
}

CHWindow* CHWindow::RetainWindow(HWND handle) {
    CHObject* object = CHObject::RetainHandle(handle);
    if (!object) return nullptr;
    if (object->GetType() != kHandleWindow) {
        object->Release();
        return nullptr;
    }
    return static_cast<CHWindow*>(object);
}

// ---- Destruction -----------------------------------------------------------------------

void CHWindow::Destroy() {
    {
        std::lock_guard lock(mLock);
        if (mDestroyed) return;
        mDestroyed = true;
    }
    BroadcastMessage(NFourCharCode("wdie"), this);
    mBeingDestroyed = true;
    if (mParent) {
        std::lock_guard lock(mParent->mLock);
        auto& siblings = mParent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    SendMessageAW(mSelf, WM_DESTROY, 0, 0, true, true);
    for (;;) {
        CHWindow* child = nullptr;
        {
            std::lock_guard lock(mLock);
            if (mChildren.empty()) break;
            child = mChildren.back();
        }
        child->Destroy();  // takes itself out of the list
        child->Release();
    }
    SendMessageAW(mSelf, WM_NCDESTROY, 0, 0, true, true);
    FlushMessages(mSelf);
    if (IsRoot()) {
        mNative->RemoveEventHandler(&mEventHandler);
        CWindowManager::Get().RemoveWindow(this);
    }
}

CHWindow::~CHWindow() {
    Destroy();
    RemoveListeners();
    if (mNative) {
        COskelWindow* native = mNative.release();
        RunOnMainThreadServingSends([native] { delete native; });
    }
    FlushMessages(mSelf);
    --mClass->mWindowCount;
    mClass->Release();
}

// ---- Geometry ----------------------------------------------------------------------------

NRectangle CHWindow::GetFrame(bool client) const {
    std::lock_guard lock(mLock);
    if (client && !IsRoot() && !mClientFrame.IsEmpty()) return mClientFrame;
    return mFrame;
}

NPoint CHWindow::GetClientOffset() const {
    std::lock_guard lock(mLock);
    if (mClientFrame.IsEmpty()) return NPoint{};
    return NPoint{mClientFrame.origin.x - mFrame.origin.x, mClientFrame.origin.y - mFrame.origin.y};
}

NPoint CHWindow::GetRootOffset() const {
    std::lock_guard lock(mLock);
    return mRootOffset;
}

void CHWindow::UpdateRootOffsets() {
    std::vector<CHWindow*> children;
    {
        std::lock_guard lock(mLock);
        if (IsRoot()) {
            mRootOffset = NPoint{};
        } else {
            NPoint offset = mParent->IsRoot() ? NPoint{} : mParent->GetRootOffset();
            mRootOffset = NPoint{offset.x + mFrame.origin.x, offset.y + mFrame.origin.y};
        }
        children = mChildren;
    }
    for (CHWindow* child : children) child->UpdateRootOffsets();
}

NPoint CHWindow::ConvertPoint(NPoint point, CHWindow* from, CHWindow* to) {
    if (from) {
        const NPoint offset = from->GetRootOffset();
        const NRectangle root = from->GetRoot()->GetFrame();
        point.x += offset.x + root.origin.x;
        point.y += offset.y + root.origin.y;
    }
    if (to) {
        const NPoint offset = to->GetRootOffset();
        const NRectangle root = to->GetRoot()->GetFrame();
        point.x -= offset.x + root.origin.x;
        point.y -= offset.y + root.origin.y;
    }
    return point;
}

NRectangle CHWindow::GetWindowFrame(NRectangle rect) {
    if (!IsRoot()) return GetFrame();
    NRectangle result;
    RunOnMainThreadServingSends([&] {
        NRectangle frame = rect.IsEmpty() ? mNative->GetFrame() : rect;
        if (GetValue(GWL_GAMEWINDOW) != 0) frame.size = mNative->GetVirtualSize();
        result = CWindowManager::ToWin32(frame);
    });
    return result;
}

void CHWindow::SetWindowFrame(const NRectangle& rect) {
    if (GetValue(GWL_GAMEWINDOW) != 0) return;  // the porting shell owns the game window's frame
    const NRectangle points = CWindowManager::FromWin32(rect);
    COskelWindow* native = mNative.get();
    native->SetFrame(points);
    // The native window reports its new frame to its handlers.
    COskelEvent changed(kEventClassWindow, kEventWindowFrameDidChange);
    changed.SetWindow(native);
    changed.SetWindowFrameCurrent(native->GetFrame());
    native->DispatchEvent(changed);
}

void CHWindow::SetFrame(NRectangle rect, bool sendChanging) {
    RunOnMainThreadServingSends([&] { InternalSetFrame(rect, sendChanging); });
}

void CHWindow::InternalSetFrame(NRectangle rect, bool sendChanging) {
    if (!IsRoot()) {
        if (sendChanging) SendMessageBoundsChanging(GetFrame(), rect);
        SendMessageBoundsChanged(rect);
        UpdateRootOffsets();
    } else {
        if (static_cast<DWORD>(GetValue(GWL_STYLE)) & WS_POPUP) rect.size = CWindowManager::ToWin32(rect.size);
        RunOnMainThreadServingSends([&] { SetWindowFrame(rect); });
    }
    InvalidateRect(mSelf, nullptr);
}

CHWindow* CHWindow::FindWindowFromPoint(NPoint point, int maxDepth, int depth) {
    const NRectangle frame = IsRoot() ? GetWindowFrame(NRectangle()) : GetFrame();
    if (point.x < 0 || point.y < 0 || point.x > frame.size.width || point.y > frame.size.height) return nullptr;
    if (depth < maxDepth) {
        std::vector<CHWindow*> children;
        {
            std::lock_guard lock(mLock);
            children = mChildren;
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->IsVisible(false)) continue;
            const NRectangle childFrame = (*it)->GetFrame();
            NPoint inner{point.x - childFrame.origin.x, point.y - childFrame.origin.y};
            if (CHWindow* hit = (*it)->FindWindowFromPoint(inner, maxDepth, depth + 1)) return hit;
        }
    }
    return this;
}

// ---- Visibility, order, title, values ------------------------------------------------

void CHWindow::SetVisible(bool visible) {
    RunOnMainThreadServingSends([&] {
        bool old;
        {
            std::lock_guard lock(mLock);
            old = mVisible;
            mVisible = visible;
        }
        if (IsRoot()) mNative->SetVisible(visible);
        LONG_PTR style = GetValue(GWL_STYLE);
        style = visible ? (style | WS_VISIBLE) : (style & ~static_cast<LONG_PTR>(WS_VISIBLE));
        SetValue(GWL_STYLE, style, true);
        Send(WM_SHOWWINDOW, visible ? 1 : 0, 0);
        if (old != visible) {
            const NRectangle frame = GetFrame();
            WINDOWPOS position{mSelf, nullptr, static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y),
                               static_cast<int>(frame.size.width), static_cast<int>(frame.size.height),
                               visible ? 0xFFFFFF7Cu : 0xFFFFFFBCu};
            Send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
        }
    });
}

bool CHWindow::IsVisible(bool withAncestors) const {
    {
        std::lock_guard lock(mLock);
        if (!mVisible) return false;
    }
    return !withAncestors || !mParent || mParent->IsVisible(true);
}

void CHWindow::SetMinimised(bool minimised) {
    if (!IsRoot()) return;
    RunOnMainThreadServingSends([&] { mNative->SetMinimised(minimised); });
}

void CHWindow::SetOrder(HWND insertAfter) {
    RunOnMainThreadServingSends([&] {
        if (!IsRoot()) {
            std::lock_guard lock(mParent->mLock);
            auto& siblings = mParent->mChildren;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
            if (insertAfter == HWND_BOTTOM) {
                siblings.insert(siblings.begin(), this);
            } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                siblings.push_back(this);
            } else {
                auto at = std::find(siblings.begin(), siblings.end(), reinterpret_cast<CHWindow*>(
                                                                          reinterpret_cast<CHObject*>(insertAfter)));
                siblings.insert(at == siblings.end() ? siblings.end() : at + 1, this);
            }
            return;
        }
        if (insertAfter == HWND_BOTTOM) {
            mNative->OrderBelow(nullptr);
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            mNative->OrderAbove(nullptr);
        } else {
            CHRef<CHWindow> other(RetainWindow(insertAfter));
            mNative->OrderAbove(other && other->IsRoot() ? other->mNative.get() : nullptr);
        }
    });
}

void CHWindow::SetTitle(const std::u16string& title) {
    RunOnMainThreadServingSends([&] {
        {
            std::lock_guard lock(mLock);
            mTitle = title;
        }
        if (IsRoot()) mNative->SetTitle(CString(title.c_str()).GetUTF8());
    });
}

std::u16string CHWindow::GetTitle() const {
    std::lock_guard lock(mLock);
    return mTitle;
}

LONG_PTR CHWindow::GetValue(int index) const {
    std::lock_guard lock(mLock);
    auto it = mValues.find(index);
    return it == mValues.end() ? 0 : it->second;
}

void CHWindow::SetValue(int index, LONG_PTR value, bool unicode) {
    {
        std::lock_guard lock(mLock);
        if (index == GWLP_WNDPROC) value = reinterpret_cast<LONG_PTR>(CWindowProcedure::Make(index, value, unicode));
        mValues[index] = value;
    }
    if (IsRoot() && (index == GWL_STYLE || index == GWL_EXSTYLE)) RunOnMainThreadServingSends([this] { UpdateStyle(); });
}

void CHWindow::UpdateStyle() {
    const DWORD style = static_cast<DWORD>(GetValue(GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetValue(GWL_EXSTYLE));
    std::uint32_t attributes = mNative->GetAttributes();
    if ((style & 0xB0000) || (style & WS_CAPTION) == WS_CAPTION)
        attributes |= kOskelWindowTitleBar;
    else
        attributes &= ~kOskelWindowTitleBar;
    if (exStyle & WS_EX_TOPMOST) {
        attributes = 0;
    } else {
        if (style & WS_MINIMIZEBOX)
            attributes |= kOskelWindowMinimiseButton;
        else
            attributes &= ~kOskelWindowMinimiseButton;
        attributes &= ~kOskelWindowZoomButton;
    }
    mNative->SetAttributes(attributes, ~attributes);
}

void CHWindow::SetMouseGrab(bool grab) {
    static std::once_flag checked;
    static bool disabled = false;
    std::call_once(checked, [] {
        DWORD value = 0;
        disabled = ReadVrashConfigValue("DisableMouseGrab", value) && value != 0;
    });
    if (disabled || !grab || !mRoot->mNative) return;
    const NPoint position = COskelMouse::Get()->GetPosition();
    NPoint out;
    CMouseUtilities::ClipMouseToWindow(mRoot->mNative.get(), position, out, true);
}

std::size_t CHWindow::GetNumChildren() const {
    std::lock_guard lock(mLock);
    return mChildren.size();
}

CHWindow* CHWindow::GetChildByIndex(std::size_t index) const {
    std::lock_guard lock(mLock);
    return index < mChildren.size() ? mChildren[index] : nullptr;
}

HFONT CHWindow::GetFont() const {
    std::lock_guard lock(mLock);
    return mFont;
}

void CHWindow::SetFont(HFONT font) {
    std::lock_guard lock(mLock);
    mFont = font;
}

// ---- Messages the window sends ----------------------------------------------------------

LRESULT CHWindow::Send(UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
    return SendMessageAW(mSelf, message, wParam, lParam, wide, true);
}

LRESULT CHWindow::SendMessageBoundSizeLimits() {
    MINMAXINFO info{};
    info.ptMaxSize = POINT{9000, 9000};
    info.ptMinTrackSize = POINT{1, 1};
    info.ptMaxTrackSize = POINT{9000, 9000};
    const LRESULT result = Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (IsRoot()) {
        const NSize low = CWindowManager::FromWin32(
            NSize{static_cast<float>(info.ptMinTrackSize.x), static_cast<float>(info.ptMinTrackSize.y)});
        const NSize high = CWindowManager::FromWin32(
            NSize{static_cast<float>(info.ptMaxTrackSize.x), static_cast<float>(info.ptMaxTrackSize.y)});
        mNative->SetSizeLimits(low, high);
    }
    return result;
}

void CHWindow::SendMessageBoundsChanging(const NRectangle& current, NRectangle& proposed) {
    WINDOWPOS position{mSelf, nullptr, static_cast<int>(proposed.origin.x), static_cast<int>(proposed.origin.y),
                       static_cast<int>(proposed.size.width), static_cast<int>(proposed.size.height), 0xFFFFFFFC};
    Send(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    if (position.flags & SWP_NOMOVE)
        proposed.origin = current.origin;
    else
        proposed.origin = NPoint{static_cast<float>(position.x), static_cast<float>(position.y)};
    if (position.flags & SWP_NOSIZE)
        proposed.size = current.size;
    else
        proposed.size = NSize{static_cast<float>(position.cx), static_cast<float>(position.cy)};
}

void CHWindow::SendMessageBoundsChanged(const NRectangle& newFrame) {
    if (!IsRoot()) {
        RECT client = ToRECT(newFrame);
        Send(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
        std::lock_guard lock(mLock);
        mClientFrame = FromRECT(client);
    }
    UINT flags = 0xFFFFFF3C;
    {
        std::lock_guard lock(mLock);
        if (NearlyEqual(newFrame.origin.x, mFrame.origin.x) && NearlyEqual(newFrame.origin.y, mFrame.origin.y))
            flags |= SWP_NOMOVE;
        // Width and height each: a turned rectangle of the same area is a new size.
        if (NearlyEqual(newFrame.size.width, mFrame.size.width) &&
            NearlyEqual(newFrame.size.height, mFrame.size.height))
            flags |= SWP_NOSIZE;
        mFrame = newFrame;
    }
    WINDOWPOS position{mSelf, nullptr, static_cast<int>(newFrame.origin.x), static_cast<int>(newFrame.origin.y),
                       static_cast<int>(newFrame.size.width), static_cast<int>(newFrame.size.height), flags};
    Send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

LRESULT CHWindow::SendMessageMouseActivate(int hitTest) {
    return Send(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(mSelf), static_cast<LPARAM>(hitTest & 0xFFFF));
}

LRESULT CHWindow::SendMessageMouseHitTest(CHWindow* target, NPoint point) {
    const LPARAM lParam = static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::int32_t>(point.x)) & 0xFFFF) |
                                              ((static_cast<std::uint32_t>(static_cast<std::int32_t>(point.y)) & 0xFFFF) << 16));
    return target->Send(WM_NCHITTEST, 0, lParam);
}

COskelWindow* GetOskelWindow(HWND handle) {
    CHRef<CHWindow> window(CHWindow::RetainWindow(handle));
    if (!window || !window->IsRoot()) return nullptr;
    return window->GetOskelWindow();
}

}  // namespace Tovrash
