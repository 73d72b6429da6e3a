#pragma once
// The emulated window behind every HWND, its class and procedure records,
// and the process-wide window manager (root windows, capture, focus and the
// point/pixel conversions). Any thread may call a window; its procedure
// runs only on the thread that made it, and native work on the main thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application/COskelEvent.h"
#include "Carbon/Win32/CWinResourceID.h"
#include "Dizi/NBroadcaster.h"
#include "System/CHObject.h"
#include "Tovrash/WinUser.h"

class COskelWindow;

namespace Tovrash {

// A stored window procedure with its character set. Records are kept for the
// life of the process, so a value read back can always be stored again.
struct CWindowProcedure {
    static constexpr std::uint32_t kTag = 0x77696E64;  // 'wind'
    std::uint32_t tag = kTag;
    bool unicode = false;
    bool dialog = false;
    WNDPROC function = nullptr;

    // Makes a record (kept for the process): copies one passed in, else wraps
    // the function.
    static CWindowProcedure* Make(int index, LONG_PTR value, bool unicode);
    // Whether `value` is one of the records made here.
    static bool IsRecord(const void* value);
    bool IsValid() const { return tag == kTag; }
    bool IsUnicode() const { return unicode; }
    LRESULT Execute(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
        return function ? function(window, message, wParam, lParam) : 0;
    }
};

class CHWindowClass : public CHObject {
public:
    explicit CHWindowClass(const WNDCLASSEXW* windowClass);
    ~CHWindowClass() override;

    // The first class still registered under `name` (case ignored), with
    // one reference taken; null when none.
    static CHWindowClass* RetainClass(const CWinResourceID& name);

    ATOM GetAtom() const { return mAtom; }
    CWindowProcedure* GetWindowProcedure() const;
    UINT GetClassStyle() const { return mStyle; }
    HBRUSH GetBackgroundBrush() const { return mBackground; }
    HCURSOR GetCursor() const { return mCursor; }
    const CWinResourceID& GetClassName() const { return mClassName; }
    LONG_PTR GetValue(int index) const;
    void SetValue(int index, LONG_PTR value, bool unicode);

    // Windows made from this class that are still alive.
    std::atomic<int> mWindowCount{0};
    // Until UnregisterClassW drops the registration's reference.
    std::atomic<bool> mRegistered{true};

private:
    mutable std::mutex mLock;
    ATOM mAtom = 0;
    UINT mStyle = 0;
    int mClassExtra = 0;
    int mWindowExtra = 0;
    HINSTANCE mInstance = nullptr;
    HICON mIcon = nullptr;
    HCURSOR mCursor = nullptr;
    HBRUSH mBackground = nullptr;
    HICON mSmallIcon = nullptr;
    CWinResourceID mMenuName;
    std::u16string mMenuNameWide;
    std::string mMenuNameNarrow;
    CWinResourceID mClassName;
    CWindowProcedure* mProcedure = nullptr;
    std::map<int, LONG_PTR> mValues;
};

class CHWindow;

// Window-side handler of the native window's events (the least of it: the
// event kinds the window asked for, and frame changes once started).
class CHWindowEventHandler : public COskelEventHandler {
public:
    explicit CHWindowEventHandler(CHWindow* window) : mWindow(window) {}
    void SetMSGEvents(const std::vector<FEventKind>& kinds);
    std::vector<FEventKind> GetMSGEvents() const;
    void StartHandlingEvents();
    std::int32_t DoEventWindowFrameDidChange(COskelEvent& event) override;

private:
    CHWindow* mWindow;
    mutable std::mutex mLock;
    std::vector<FEventKind> mKinds;
    bool mStarted = false;
    bool mFramePending = false;
};

struct VrashWindowInfo {
    bool unicode = true;
    CREATESTRUCTW create{};
    DWORD threadID = 0;
};

class CHWindow : public CHObject, public NBroadcaster {
public:
    ~CHWindow() override;

    // Creates the window on the main thread in the calling thread's name;
    // null when the class is unknown or the procedure refused creation.
    static CHWindow* Create(VrashWindowInfo info);
    // The live window behind a handle with one reference, or null.
    static CHWindow* RetainWindow(HWND handle);

    HWND GetHWND() { return reinterpret_cast<HWND>(static_cast<CHObject*>(this)); }

    // Runs the destruction sequence (messages, children, queue); the handle
    // goes when its last reference does.
    void Destroy();

    NRectangle GetFrame(bool client = false) const;
    NPoint GetClientOffset() const;
    NPoint GetRootOffset() const;
    void UpdateRootOffsets();
    static NPoint ConvertPoint(NPoint point, CHWindow* from, CHWindow* to);
    NRectangle GetWindowFrame(NRectangle rect);
    void SetFrame(NRectangle rect, bool sendChanging);
    void InternalSetFrame(NRectangle rect, bool sendChanging);
    CHWindow* FindWindowFromPoint(NPoint point, int maxDepth, int depth = 0);

    void SetVisible(bool visible);
    bool IsVisible(bool withAncestors) const;
    void SetMinimised(bool minimised);
    void SetOrder(HWND insertAfter);
    void SetTitle(const std::u16string& title);
    std::u16string GetTitle() const;
    LONG_PTR GetValue(int index) const;
    void SetValue(int index, LONG_PTR value, bool unicode);
    void SetMouseGrab(bool grab);

    CHWindow* GetParent() const { return mParent; }
    CHWindow* GetRoot() const { return mRoot; }
    bool IsRoot() const { return mParent == nullptr; }
    COskelWindow* GetOskelWindow() const { return mNative.get(); }
    CHWindowClass* GetWindowClass() const { return mClass; }
    DWORD GetWindowThreadID() const { return mThreadID; }
    std::size_t GetNumChildren() const;
    CHWindow* GetChildByIndex(std::size_t index) const;
    HFONT GetFont() const;
    void SetFont(HFONT font);
    CHWindowEventHandler& GetEventHandler() { return mEventHandler; }
    bool IsBeingDestroyed() const { return mBeingDestroyed.load(); }

    LRESULT SendMessageBoundSizeLimits();
    void SendMessageBoundsChanging(const NRectangle& current, NRectangle& proposed);
    void SendMessageBoundsChanged(const NRectangle& newFrame);
    LRESULT SendMessageMouseActivate(int hitTest);
    static LRESULT SendMessageMouseHitTest(CHWindow* target, NPoint point);

    // Use Create.
    CHWindow(const VrashWindowInfo& info, CHWindowClass* windowClass, CHWindow* parent,
             std::unique_ptr<COskelWindow> native);

private:
    int Initialise(VrashWindowInfo& info);
    void UpdateStyle();
    void SetWindowFrame(const NRectangle& rect);
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam, bool wide = true);

    HWND mSelf;
    std::unique_ptr<COskelWindow> mNative;
    mutable std::recursive_mutex mLock;
    NRectangle mFrame;
    NRectangle mClientFrame;
    NPoint mRootOffset;
    std::u16string mTitle;
    std::map<int, LONG_PTR> mValues;
    CHWindowEventHandler mEventHandler;
    CHWindowClass* mClass;  // retained
    HFONT mFont = nullptr;
    DWORD mThreadID;
    bool mVisible = false;
    std::atomic<bool> mBeingDestroyed{false};
    bool mDestroyed = false;
    CHWindow* mRoot;
    CHWindow* mParent;
    std::vector<CHWindow*> mChildren;  // bottom first
};

class CWindowManager : public NListener {
public:
    static CWindowManager& Get();

    void AddWindow(CHWindow* window, const void* key1, const void* key2 = nullptr, const void* key3 = nullptr);
    void RemoveWindow(CHWindow* window);
    std::vector<CHWindow*> GetWindows() const;
    CHWindow* FindWindow(const void* native) const;

    CHWindow* GetMouseFocus() const;
    void SetMouseFocus(CHWindow* window);
    CHWindow* GetKeyboardFocus() const;
    void SetKeyboardFocus(CHWindow* window);
    CHWindow* GetAppModal() const { return nullptr; }

    static NPoint ToWin32(const NPoint& point);
    // The pointer in the screen device's pixels (what ToWin32 gives for it).
    static NPoint PointerInWin32();
    static NSize ToWin32(const NSize& size);
    static NRectangle ToWin32(const NRectangle& rectangle);
    static NSize FromWin32(const NSize& size);
    static NRectangle FromWin32(const NRectangle& rectangle);

    void DoMessage(NBroadcastMsg message, const void* data) override;

private:
    CWindowManager() = default;
    mutable std::mutex mLock;
    CHWindow* mMouseFocus = nullptr;
    CHWindow* mKeyboardFocus = nullptr;
    std::vector<CHWindow*> mWindows;
    std::map<const void*, CHWindow*> mNativeMap;
};

// Reads a DWORD under HKEY_CURRENT_USER "Software\Tovrash\Config"; false when absent.
bool ReadVrashConfigValue(const char* name, DWORD& value);

// Windows-pixel size equality: both widths and both heights.
bool SameSize(const NSize& a, const NSize& b);

HWND GetWindowHandle(const void* native);
COskelWindow* GetOskelWindow(HWND window);

}  // namespace Tovrash
