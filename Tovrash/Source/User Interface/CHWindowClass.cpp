#include <algorithm>
#include <cmath>
#include <deque>

#include "Application/COskelApplication.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinReg.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CMessageQueue.h"
#include "User Interface/CMouseUtilities.h"
#include "User Interface/COskelWindow.h"

namespace Tovrash {

// ---- Procedure records ---------------------------------------------------------

namespace {
std::mutex gProcedureLock;
std::deque<std::unique_ptr<CWindowProcedure>>& Procedures() {
    static std::deque<std::unique_ptr<CWindowProcedure>> procedures;
    return procedures;
}
std::vector<const void*>& ProcedureAddresses() {
    static std::vector<const void*> addresses;  // sorted
    return addresses;
}
}  // namespace

CWindowProcedure* CWindowProcedure::Make(int index, LONG_PTR value, bool unicode) {
    auto record = std::make_unique<CWindowProcedure>();
    if (IsRecord(reinterpret_cast<const void*>(value))) {
        const auto* other = reinterpret_cast<const CWindowProcedure*>(value);
        record->unicode = other->unicode;
        record->dialog = other->dialog;
        record->function = other->function;
    } else {
        record->unicode = unicode;
        record->dialog = index == 8;
        record->function = reinterpret_cast<WNDPROC>(value);
    }
    std::lock_guard lock(gProcedureLock);
    CWindowProcedure* result = record.get();
    Procedures().push_back(std::move(record));
    auto& addresses = ProcedureAddresses();
    addresses.insert(std::upper_bound(addresses.begin(), addresses.end(), result), result);
    return result;
}

bool CWindowProcedure::IsRecord(const void* value) {
    if (!value) return false;
    // Looked up rather than read at the address: a plain function pointer
    // must never be dereferenced as data.
    std::lock_guard lock(gProcedureLock);
    const auto& addresses = ProcedureAddresses();
    return std::binary_search(addresses.begin(), addresses.end(), value);
}

// ---- Classes -------------------------------------------------------------------

namespace {
std::mutex gClassLock;
std::vector<CHWindowClass*>& ClassList() {
    static std::vector<CHWindowClass*> classes;
    return classes;
}
std::uint16_t gAtomCounter = 0;
}  // namespace

CHWindowClass::CHWindowClass(const WNDCLASSEXW* wc) : CHObject(kHandleWindowClass, NString()) {
    mStyle = wc->style;
    mClassExtra = wc->cbClsExtra;
    mWindowExtra = wc->cbWndExtra;
    mInstance = wc->hInstance;
    mIcon = wc->hIcon;
    mCursor = wc->hCursor;
    mBackground = wc->hbrBackground;
    mSmallIcon = wc->hIconSm;
    mClassName.SetID(wc->lpszClassName, kCFStringEncodingUnicode);
    mProcedure = CWindowProcedure::Make(-24, reinterpret_cast<LONG_PTR>(wc->lpfnWndProc), true);
    std::lock_guard lock(gClassLock);
    mAtom = ++gAtomCounter;
    if (mAtom == 0) mAtom = ++gAtomCounter;  // 0 is no atom
    mValues[-32] = mAtom;
    mValues[-20] = mClassExtra;
    mValues[-18] = mWindowExtra;
    mValues[-10] = reinterpret_cast<LONG_PTR>(mBackground);
    mValues[-12] = reinterpret_cast<LONG_PTR>(mCursor);
    mValues[-14] = reinterpret_cast<LONG_PTR>(mIcon);
    mValues[-34] = reinterpret_cast<LONG_PTR>(mSmallIcon);
    mValues[-16] = reinterpret_cast<LONG_PTR>(mInstance);
    mValues[-26] = mStyle;
    mValues[-24] = reinterpret_cast<LONG_PTR>(mProcedure);
    if (wc->lpszMenuName) {
        if (reinterpret_cast<std::uintptr_t>(wc->lpszMenuName) <= 0xFFFF) {
            mMenuName.SetID(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName)));
            mValues[-8] = reinterpret_cast<LONG_PTR>(wc->lpszMenuName);
        } else {
            mMenuName.SetID(wc->lpszMenuName, kCFStringEncodingUnicode);
            mMenuNameWide = mMenuName.GetName().GetUTF16();
            mValues[-8] = reinterpret_cast<LONG_PTR>(mMenuNameWide.c_str());
        }
    }
    ClassList().push_back(this);
}

CHWindowClass::~CHWindowClass() {
    std::lock_guard lock(gClassLock);
    auto& classes = ClassList();
    classes.erase(std::remove(classes.begin(), classes.end(), this), classes.end());
}

CHWindowClass* CHWindowClass::RetainClass(const CWinResourceID& name) {
    std::lock_guard lock(gClassLock);
    for (CHWindowClass* windowClass : ClassList()) {
        // A class whose last reference is going waits here to leave the
        // list: it must not be handed out again, nor one unregistered.
        if (windowClass->mClassName == name && windowClass->mRegistered.load() && windowClass->TryRetain())
            return windowClass;
    }
    return nullptr;
}

CWindowProcedure* CHWindowClass::GetWindowProcedure() const {
    std::lock_guard lock(mLock);
    return mProcedure;
}

LONG_PTR CHWindowClass::GetValue(int index) const {
    std::lock_guard lock(mLock);
    auto it = mValues.find(index);
    return it == mValues.end() ? 0 : it->second;
}

void CHWindowClass::SetValue(int index, LONG_PTR value, bool unicode) {
    std::lock_guard lock(mLock);
    if (index == -24) {
        mProcedure = CWindowProcedure::Make(-24, value, unicode);
        value = reinterpret_cast<LONG_PTR>(mProcedure);
    }
    if (index == -8 && static_cast<std::uintptr_t>(value) > 0xFFFF) {
        if (unicode) {
            mMenuName.SetID(reinterpret_cast<const void*>(value), kCFStringEncodingUnicode);
            mMenuNameWide = mMenuName.GetName().GetUTF16();
            value = reinterpret_cast<LONG_PTR>(mMenuNameWide.c_str());
        } else {
            mMenuName.SetID(CString(reinterpret_cast<const char*>(value)));
            mMenuNameNarrow = reinterpret_cast<const char*>(value);
            value = reinterpret_cast<LONG_PTR>(mMenuNameNarrow.c_str());
        }
    }
    mValues[index] = value;
    switch (index) {
        case -34: mSmallIcon = reinterpret_cast<HICON>(value); break;
        case -26: mStyle = static_cast<UINT>(value); break;
        case -20: mClassExtra = static_cast<int>(value); break;
        case -18: mWindowExtra = static_cast<int>(value); break;
        case -16: mInstance = reinterpret_cast<HINSTANCE>(value); break;
        case -14: mIcon = reinterpret_cast<HICON>(value); break;
        case -12: mCursor = reinterpret_cast<HCURSOR>(value); break;
        case -10: mBackground = reinterpret_cast<HBRUSH>(value); break;
        default: break;
    }
}

// ---- Window manager ------------------------------------------------------------

CWindowManager& CWindowManager::Get() {
    static CWindowManager* manager = new CWindowManager;  // lives for the process
    return *manager;
}

void CWindowManager::AddWindow(CHWindow* window, const void* key1, const void* key2, const void* key3) {
    std::lock_guard lock(mLock);
    mWindows.push_back(window);
    mNativeMap[key1] = window;
    if (key2) mNativeMap[key2] = window;
    if (key3) mNativeMap[key3] = window;
}

void CWindowManager::RemoveWindow(CHWindow* window) {
    std::lock_guard lock(mLock);
    mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
    for (auto it = mNativeMap.begin(); it != mNativeMap.end();) {
        it = it->second == window ? mNativeMap.erase(it) : std::next(it);
    }
}

std::vector<CHWindow*> CWindowManager::GetWindows() const {
    std::lock_guard lock(mLock);
    return mWindows;
}

CHWindow* CWindowManager::FindWindow(const void* native) const {
    std::lock_guard lock(mLock);
    auto it = mNativeMap.find(native);
    return it == mNativeMap.end() ? nullptr : it->second;
}

CHWindow* CWindowManager::GetMouseFocus() const {
    std::lock_guard lock(mLock);
    return mMouseFocus;
}

void CWindowManager::SetMouseFocus(CHWindow* window) {
    CHWindow* old = nullptr;
    {
        std::lock_guard lock(mLock);
        old = std::exchange(mMouseFocus, nullptr);
    }
    if (old) SendMessageAW(old->GetHWND(), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window), true, false);
    std::lock_guard lock(mLock);
    mMouseFocus = window;
}

CHWindow* CWindowManager::GetKeyboardFocus() const {
    std::lock_guard lock(mLock);
    return mKeyboardFocus;
}

void CWindowManager::SetKeyboardFocus(CHWindow* window) {
    CHWindow* old = nullptr;
    {
        std::lock_guard lock(mLock);
        if (mKeyboardFocus == window) return;
        old = mKeyboardFocus;
    }
    if (old) SendMessageAW(old->GetHWND(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0, true, false);
    {
        std::lock_guard lock(mLock);
        mKeyboardFocus = window;
    }
    if (window) {
        SetActiveWindow(window->GetRoot()->GetHWND());
        PostVrashMessage(window->GetHWND(), WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, COskelEvent(), 0);
    }
}

namespace {
// The screen device's origin and scale and the pointer in its pixels, kept
// per thread while the displays and the pointer stay as they were: every
// posted message carries the pointer, and asking the display manager and the
// back end takes three locks.
struct ScreenConversion {
    std::uint64_t changeCount = 0;  // 0: nothing kept
    float originX = 0;
    float originY = 0;
    float scale = 1;
    NPoint pointer;
};
thread_local ScreenConversion tConversion;

// As COskelDisplay::ToPhysical: ties to even.
NPoint Convert(const ScreenConversion& conversion, const NPoint& point) {
    return NPoint{std::nearbyint((point.x - conversion.originX) * conversion.scale),
                  std::nearbyint((point.y - conversion.originY) * conversion.scale)};
}

const ScreenConversion& CurrentConversion() {
    // Read before the state it guards: a change meanwhile shows as a new count.
    const std::uint64_t count = COskelDisplayManager::GetChangeCount();
    if (count != 0 && count == tConversion.changeCount) return tConversion;
    const COskelDisplay device = COskelDisplayManager::GetScreenDevice();
    const NRectangle frame = device.GetFrame();
    tConversion.originX = frame.origin.x;
    tConversion.originY = frame.origin.y;
    tConversion.scale = device.GetPhysicalScale();
    tConversion.pointer = Convert(tConversion, COskelMouse::Get()->GetPosition());
    tConversion.changeCount = count;
    return tConversion;
}
}  // namespace

NPoint CWindowManager::ToWin32(const NPoint& point) { return Convert(CurrentConversion(), point); }
NPoint CWindowManager::PointerInWin32() { return CurrentConversion().pointer; }
NSize CWindowManager::ToWin32(const NSize& size) { return COskelDisplayManager::GetScreenDevice().ToPhysical(size); }
NRectangle CWindowManager::ToWin32(const NRectangle& rectangle) {
    return COskelDisplayManager::GetScreenDevice().ToPhysical(rectangle);
}
NSize CWindowManager::FromWin32(const NSize& size) {
    return COskelDisplayManager::GetScreenDevice().FromPhysical(size);
}
NRectangle CWindowManager::FromWin32(const NRectangle& rectangle) {
    return COskelDisplayManager::GetScreenDevice().FromPhysical(rectangle);
}

void CWindowManager::DoMessage(NBroadcastMsg message, const void* data) {
    if (message != NFourCharCode("wdie")) return;
    auto* window = static_cast<CHWindow*>(const_cast<void*>(data));
    std::lock_guard lock(mLock);
    if (mMouseFocus == window) mMouseFocus = nullptr;
    if (mKeyboardFocus == window) mKeyboardFocus = nullptr;
}

bool ReadVrashConfigValue(const char* name, DWORD& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size != sizeof data) return false;
    value = data;
    return true;
}

bool SameSize(const NSize& a, const NSize& b) { return a.width == b.width && a.height == b.height; }

HWND GetWindowHandle(const void* native) {
    CHWindow* window = CWindowManager::Get().FindWindow(native);
    return window ? window->GetHWND() : nullptr;
}

}  // namespace Tovrash
