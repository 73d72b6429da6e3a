// The Mac game object's answers to the quit request, the quit command and
// the menu-command status.

#include "Application/COskelApplication.h"
#include "Debugging/OskelLog.h"
#include "Fake/Common/CFakeCallbacks.h"
#include "Game/COskelGameControllers.h"
#include "Threads/CHThread.h"
#include "MacGame/CMacGame.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinUser.h"
#include "User Interface/COskelMenu.h"
#include "steam/steam_callbacks.h"

namespace {

#define EVENT_LOG(...) COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, __VA_ARGS__)

constexpr std::int32_t kQuitNotHandled = -9874;
constexpr const char* kTovrashConfigKey = "Software\\Tovrash\\Config";
constexpr Tovrash::UINT kWMNCLButtonDown = 0xA1;
constexpr Tovrash::WPARAM kHitTestClose = 20;
constexpr Tovrash::UINT kWMCommand = 0x111;

bool Flag(const char* key, const char* name) {
    bool value = false;
    Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, name, value);
    return value;
}

}  // namespace

std::int32_t CMacGame::DoEventAppShouldQuit(COskelEvent&) {
    if (Flag(RegistryKey(), "QuitClosesWindow") || Flag(kTovrashConfigKey, "GameCannotQuit")) return kEventNotHandledErr;
    return DoEventQuit() == 0 ? 0 : kEventNotHandledErr;
}

std::int32_t CMacGame::DoEventQuit() {
    if (mQuitConfirmed) {
        mQuitConfirmed = false;
        return kQuitNotHandled;
    }
    if (!DoAttemptQuit()) return kQuitNotHandled;
    if (Flag(kTovrashConfigKey, "GameCannotQuit")) {
        const int answer = DoErrorDialog(CString("kErrorShouldWeQuit"), CString(), CString(), nullptr);
        if (answer != 5) return 0;
        mQuitConfirmed = true;
        mQuitting = true;
    }
    auto* window = static_cast<Tovrash::HWND>(
        static_cast<COskelGameWindowController*>(GetWindowController())
            ? static_cast<COskelGameWindowController*>(GetWindowController())->GetWindow()
            : nullptr);
    if (Flag(RegistryKey(), "QuitClosesWindow")) {
        Tovrash::PostMessageA(window, kWMNCLButtonDown, kHitTestClose, 0);
        EVENT_LOG("quit: close box clicked");
    } else if (window) {
        Tovrash::PostMessageA(window, Tovrash::WM_QUIT, 0, 0);
        EVENT_LOG("quit: WM_QUIT posted to the game window");
    } else {
        // No game window: the quit goes to the thread that runs WinMain.
        const Tovrash::DWORD thread = Tovrash::CHThread::GetWinMainThreadID().load();
        const bool posted = thread != 0 && Tovrash::PostThreadMessageW(thread, Tovrash::WM_QUIT, 0, 0);
        EVENT_LOG("quit: WM_QUIT %s", posted ? "posted to the WinMain thread" : "not posted (WinMain is not running)");
    }
    QueueServiceShutdown();
    return Flag(RegistryKey(), "GameDestroysWindow") ? 0 : kQuitNotHandled;
}

void CMacGame::QueueServiceShutdown() {
    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    EVENT_LOG("quit: service shutdown queued");
}

std::int32_t CMacGame::DoEventAbout() {
    const std::int32_t command = GetPropertyNumber(NFourCharCode("abou"));
    if (command != 0) {
        auto* controller = static_cast<COskelGameWindowController*>(GetWindowController());
        Tovrash::PostMessageA(static_cast<Tovrash::HWND>(controller ? controller->GetWindow() : nullptr), kWMCommand,
                              static_cast<Tovrash::WPARAM>(command), 0);
    }
    return 0;
}

std::int32_t CMacGame::DoEventCommandUpdateStatus(COskelEvent& event) {
    const std::int32_t command = event.GetCommandID();
    COskelMenuItem* item = event.GetCommandMenuItem();
    if (command == 1 || command == 3 || (command >= 1000 && command <= 1999)) {
        if (item) item->SetEnabled(true);
        return 0;
    }
    if (command == 15) {
        auto* controller = static_cast<COskelGameWindowController*>(GetWindowController());
        if (item) item->SetEnabled(controller && controller->GetWindow());
        return 0;
    }
    return kEventNotHandledErr;
}

std::int32_t CMacGame::DoEventCommandProcess(COskelEvent& event) {
    switch (event.GetCommandID()) {
        case 1:
            return DoEventAbout();
        case 3:
            // The pre-game dialog, which a quit would close first, is not
            // built.
            if (GetPropertyNumber(NFourCharCode("ifpn")) != 0) return kEventNotHandledErr;
            if (GetCanQuit()) DoEventQuit();
            return 0;
        default:
            return kEventNotHandledErr;
    }
}
