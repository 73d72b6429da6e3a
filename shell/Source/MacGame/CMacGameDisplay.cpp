// The Mac game object's display start-up: graphics card record, graphics
// memory checks, display gamma, the full-screen policy, and the placement of
// the game window on the screen device.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Core/COskelGPU.h"
#include "Debugging/OskelLog.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameControllers.h"
#include "Game/CSteamUtilities.h"
#include "MacGame/CMacGame.h"
#include "System/TovrashCommandLine.h"
#include "Threads/MainThread.h"
#include "Tovrash/WinReg.h"
#include "User Interface/CMouseUtilities.h"
#include "User Interface/COskelDisplayManager.h"
#include "User Interface/COskelWindow.h"
#include "User Interface/CWindowUtilities.h"

namespace {

#define DISPLAY_LOG(...) COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, __VA_ARGS__)

constexpr const char* kTovrashConfigKey = "Software\\Tovrash\\Config";

bool Exists(const char* key, const char* name) {
    return Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, NString(key), NString(name));
}

unsigned DWordOr(const char* key, const char* name, unsigned fallback) {
    unsigned value = fallback;
    Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, key, name, value);
    return value;
}

// A binary value holding one 32-bit float; 0 when absent or shorter.
float ReadFloat(const char* key, const char* name) {
    Tovrash::HKEY opened = nullptr;
    if (Tovrash::RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, Tovrash::KEY_READ, &opened) != 0) return 0;
    unsigned char bytes[16] = {};
    Tovrash::DWORD type = 0, size = sizeof bytes;
    const bool ok = Tovrash::RegQueryValueExA(opened, name, nullptr, &type, bytes, &size) == 0 &&
                    type == Tovrash::REG_BINARY && size >= sizeof(float);
    Tovrash::RegCloseKey(opened);
    float value = 0;
    if (ok) std::memcpy(&value, bytes, sizeof value);
    return value;
}

void WriteBinary(const char* key, const char* name, const void* data, std::size_t size) {
    Tovrash::HKEY opened = nullptr;
    if (Tovrash::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, Tovrash::KEY_WRITE, nullptr, &opened,
                                 nullptr) != 0)
        return;
    Tovrash::RegSetValueExA(opened, name, 0, Tovrash::REG_BINARY, static_cast<const Tovrash::BYTE*>(data),
                            static_cast<Tovrash::DWORD>(size));
    Tovrash::RegCloseKey(opened);
}

// Equal when the floats' patterns, as ordered integers, are at most 15 apart.
bool NearlyEqual(float a, float b) {
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    if (ia < 0) ia = static_cast<std::int32_t>(0x80000000u - static_cast<std::uint32_t>(ia));
    if (ib < 0) ib = static_cast<std::int32_t>(0x80000000u - static_cast<std::uint32_t>(ib));
    const std::int64_t difference = static_cast<std::int64_t>(ia) - ib;
    return difference >= -15 && difference <= 15;
}

// Different when either side differs and the areas differ: 1024 x 768
// after 768 x 1024 counts as the same.
bool SizeChanged(float w1, float h1, float w2, float h2) {
    return (!NearlyEqual(w1, w2) || !NearlyEqual(h1, h2)) && !NearlyEqual(w1 * h1, w2 * h2);
}

// Placement state of the process, touched on the main thread only.
struct Placement {
    bool firstDone = false;
    float bufferWidth = 0, bufferHeight = 0;
    NRectangle frame{0, 0, 0, 0};
};
Placement& PlacementState() {
    static Placement state;
    return state;
}

}  // namespace

void CMacGame::ResetWindowPlacementForTesting() { PlacementState() = Placement(); }

NSize CMacGame::GetDisplaySize() {
    const unsigned width = DWordOr(RegistryKey(), "ScreenW", static_cast<unsigned>(GetPropertyNumber(NFourCharCode("dwnw"))));
    const unsigned height = DWordOr(RegistryKey(), "ScreenH", static_cast<unsigned>(GetPropertyNumber(NFourCharCode("dwnh"))));
    return NSize{static_cast<float>(width), static_cast<float>(height)};
}

void CMacGame::ClearWindowSizeOverride() {
    if (COskelGameWindowController* controller = GetGameWindowController())
        if (COskelWindow* window = controller->GetOskelWindow()) window->SetVirtualSize(NSize{0, 0});
    const unsigned char zero[8] = {};
    for (const char* name : {"WindowPositionX", "WindowPositionY", "WindowedWidth", "WindowedHeight"})
        WriteBinary(RegistryKey(), name, zero, sizeof zero);
}

void CMacGame::PositionGameWindow(bool force, bool ignoreSavedFrame, bool forgetCachedSize) {
    CMacGame* game = GetMacGame();
    if (!game || !game->GetGameWindowController()) return;
    COskelWindow* window = game->GetGameWindowController()->GetOskelWindow();
    if (!window || window->WantsFullScreen()) return;
    RunOnMainThreadSync([&] {
        Placement& state = PlacementState();
        const COskelDisplay display = COskelDisplayManager::GetScreenDevice();
        const char* key = game->RegistryKey();
        if (ignoreSavedFrame) {
            game->ClearWindowSizeOverride();
        } else {
            const float x = ReadFloat(key, "WindowPositionX");
            const float y = ReadFloat(key, "WindowPositionY");
            if (x != 0 && y != 0) {
                const NRectangle saved(x, y, ReadFloat(key, "WindowedWidth"), ReadFloat(key, "WindowedHeight"));
                const NRectangle bounds = display.GetFrame();
                const float left = std::min(saved.origin.x, saved.origin.x + saved.size.width);
                const float right = std::max(saved.origin.x, saved.origin.x + saved.size.width);
                const float top = std::min(saved.origin.y, saved.origin.y + saved.size.height);
                const float bottom = std::max(saved.origin.y, saved.origin.y + saved.size.height);
                if (left >= bounds.origin.x && right <= bounds.origin.x + bounds.size.width &&
                    top >= bounds.origin.y && bottom <= bounds.origin.y + bounds.size.height) {
                    window->SetFrame(saved);
                    window->SetVirtualSize(window->FromPhysical(game->GetDisplaySize()));
                    return;
                }
            }
            game->ClearWindowSizeOverride();
        }
        if (state.firstDone && !force) {
            state.firstDone = true;
            return;
        }
        const NSize size = game->GetDisplaySize();
        if (forgetCachedSize || SizeChanged(size.width, size.height, state.bufferWidth, state.bufferHeight)) {
            state.bufferWidth = size.width;
            state.bufferHeight = size.height;
            state.frame = NRectangle(0, 0, 0, 0);
        }
        window->SetVirtualSize(window->FromPhysical(size));
        // The requested back-buffer size, in the display's points, at the
        // visible frame's origin.
        const NRectangle visible = display.GetVisibleFrame();
        NRectangle proposed(visible.origin.x, visible.origin.y, 0, 0);
        proposed.size = display.IsValid() ? display.FromPhysical(size) : size;
        game->GetGameWindowController()->AdjustProposedWindowSize(proposed.size);
        const NRectangle current = window->GetFrame();
        if (SizeChanged(proposed.size.width, proposed.size.height, state.frame.size.width, state.frame.size.height) ||
            !NearlyEqual(proposed.origin.x, state.frame.origin.x) || !NearlyEqual(proposed.origin.y, state.frame.origin.y)) {
            window->SetFrame(NRectangle(current.origin.x, current.origin.y, proposed.size.width, proposed.size.height));
            state.frame = proposed;
        }
        window->SetParentDisplay(display);
        if (COskelGameMouseController* mouse = game->GetMouseController()) mouse->DelayedRestore();
        CMouseUtilities::sJumpToCenter.store(true);
        CMouseUtilities::sPerformEndOverride.store(false);
        window->SetPosition(1, display);
        state.firstDone = true;
    });
}

int CMacGame::SaveDisplayGammaTable() {
    if (mGammaSaved) return 0;
    const int status = COskelDisplayManager::GetGammaTable(COskelDisplayManager::GetScreenDevice(), mSavedGamma);
    mGammaSaved = status == 0;
    return status;
}

int CMacGame::RestoreDisplayGammaTable() {
    if (!mGammaSaved) return 0;
    return COskelDisplayManager::SetGammaTable(COskelDisplayManager::GetScreenDevice(), mSavedGamma);
}

int CMacGame::VideoCardHasChanged(const COskelDisplay&) {
    Tovrash::HKEY opened = nullptr;
    const int status = Tovrash::RegOpenKeyExA(HKEY_CURRENT_USER, RegistryKey(), 0, Tovrash::KEY_READ, &opened);
    if (status == 0) Tovrash::RegCloseKey(opened);
    return status;
}

int CMacGame::CheckDisplayVRAM() {
    if (Tovrash::HasVrashCommandLineArgument(CString("-novramcheck"))) return 0;
    const char* key = RegistryKey();
    const unsigned defaultWidth = static_cast<unsigned>(GetPropertyNumber(NFourCharCode("dwnw")));
    const unsigned defaultHeight = static_cast<unsigned>(GetPropertyNumber(NFourCharCode("dwnh")));
    const unsigned defaultDepth = static_cast<unsigned>(GetPropertyNumber(NFourCharCode("dvid")));
    const unsigned width = DWordOr(key, "ScreenW", defaultWidth);
    const unsigned height = DWordOr(key, "ScreenH", defaultHeight);
    const unsigned depth = DWordOr(key, "ScreenD", defaultDepth);
    if ((width != defaultWidth || height != defaultHeight || depth != defaultDepth) &&
        !COskelDisplayManager::CheckVRAM(static_cast<short>(width), static_cast<short>(height),
                                         static_cast<short>(depth),
                                         static_cast<unsigned>(GetPropertyNumber(NFourCharCode("spav"))))) {
        DoErrorDialog(CString("kErrorInsufficientVRAM"), CString(), CString(), nullptr);
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "ScreenW", defaultWidth);
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "ScreenH", defaultHeight);
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "ScreenD", defaultDepth);
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "ScreenR", 0);
    }

    const COskelGPU* gpu = COskelGPU::GetCurrentGPU();
    if (!gpu || (gpu->IsSoftwareRenderer() && gpu->GetVideoMemoryMB() == 0)) {
        // Rendering on the processor (or not at all): no graphics memory
        // of its own to run short of.
        DISPLAY_LOG("graphics memory: no hardware renderer, checks skipped");
        return 0;
    }
    const std::uint64_t memory = std::uint64_t(gpu->GetVideoMemoryMB()) * 1048576u;
    if (memory == 0) {
        DoErrorDialog(CString("kErrorCouldNotFindGLDevice"), CString(), CString(), nullptr);
        return kStartupQuit;
    }
    const std::int64_t minimum = GetPropertyNumber(NFourCharCode("minv"));
    const std::int64_t recommended = GetPropertyNumber(NFourCharCode("recv"));
    char minimumText[16], recommendedText[16];
    std::snprintf(minimumText, sizeof minimumText, "%d", static_cast<int>(minimum / 1048576));
    std::snprintf(recommendedText, sizeof recommendedText, "%d", static_cast<int>(recommended / 1048576));
    const std::vector<CString> arguments{CString(minimumText), CString(recommendedText)};
    if (static_cast<std::int64_t>(memory) <= minimum - 1048576) {
        DoErrorDialog(CString("kErrorBelowMinimumVRAM"), arguments, arguments, nullptr);
        bool runAnyway = false;
        Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "RunEvenIfNotEnoughVRAM", runAnyway);
        if (!runAnyway) return kStartupQuit;
    } else if (static_cast<std::int64_t>(memory) <= recommended - 1048576 &&
               !Tovrash::HasVrashCommandLineArgument(CString("-nolowvramwarning"))) {
        DoErrorDialog(CString("kErrorBelowRecommendedVRAM"), arguments, arguments, nullptr);
    }
    return 0;
}

int CMacGame::InitialiseDisplay() {
    COskelDisplayManager::OnScreenDeviceMayChange();
    const COskelDisplay device = COskelDisplayManager::GetScreenDevice();
    const COskelGPU* gpu = COskelGPU::GetCurrentGPU();
    const char* key = RegistryKey();

    // The OpenGL pool switches and driver-bug overrides go to the OpenGL
    // state, which comes with the renderer.

    if (gpu) {
        CString renderer;
        const bool stored = Exists(key, "CardVendorID") && Exists(key, "CardDeviceID") &&
                            Tovrash::GetRegistryString(HKEY_CURRENT_USER, key, "CardRenderer", renderer);
        if (stored && (DWordOr(key, "CardVendorID", 0) != gpu->GetVendorID() ||
                       DWordOr(key, "CardDeviceID", 0) != gpu->GetDeviceID() ||
                       renderer.GetUTF8() != gpu->GetRendererName().GetUTF8()))
            VideoCardHasChanged(device);
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "CardVendorID", gpu->GetVendorID());
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "CardDeviceID", gpu->GetDeviceID());
        Tovrash::SetRegistryString(HKEY_CURRENT_USER, key, "CardRenderer", gpu->GetRendererName());
    }

    int r = CheckDisplayVRAM();
    if (r == 0) r = SaveDisplayGammaTable();
    COskelDisplayManager::GetCurrentResolution(mStartResolution, true);
    if (!Exists(kTovrashConfigKey, "InitialWindowBackgroundColor"))
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kTovrashConfigKey, "InitialWindowBackgroundColor", 0xff000000u);

    bool hideSystemUI = false;
    Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "HideSystemUIInFullscreen", hideSystemUI);
    bool showDesktop = false;
    const bool showDesktopSet = Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "ShowDesktopOnOtherDisplays", showDesktop);
    const bool desktopElsewhere = COskelDisplayManager::CountPickableDisplays() >= 2 && device.IsMain() &&
                                  showDesktopSet && showDesktop;
    CWindowUtilities::mUseSystemFullscreen.store(!hideSystemUI && !CSteamUtilities::IsLaunchedFromBigPicture() &&
                                                 !desktopElsewhere);

    Tovrash::RegFlushKey(nullptr);
    COskelDisplayManager::GetDisplayManager().AddListener(this);
    // The screenshot, present and device-creation callbacks are installed
    // by the 3D device layers when they exist.
    return r;
}

void CMacGame::CallbackCursorVisibilityChanged(bool visible) {
    CMacGame* game = GetMacGame();
    if (!game || !game->GetMouseController() || !game->GetMouseController()->GetDisconnectWhenHidden()) return;
    if (CSteamUtilities::IsLaunchedFromBigPicture() && CSteamUtilities::IsOverlayActivated()) return;
    COskelMouse::Get()->SetConnected(visible);
}

int CMacGame::InitialiseInput() {
    // XInput, smooth scrolling and the key captions' modifier names belong
    // to the input-device emulation, which comes with its subsystem.
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kTovrashConfigKey, "MouseModifierMiddle",
                              static_cast<unsigned>(GetPropertyNumber(NFourCharCode("momm"))));
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kTovrashConfigKey, "MouseModifierRight",
                              static_cast<unsigned>(GetPropertyNumber(NFourCharCode("momr"))));
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kTovrashConfigKey, "MouseModifierLeftAndRight",
                              static_cast<unsigned>(GetPropertyNumber(NFourCharCode("molr"))));

    COskelGameMouseController* mouse = GetMouseController();
    mouse->SetDisconnectWhenHidden(GetPropertyNumber(NFourCharCode("dach")) != 0);
    mouse->SetDisconnect(GetPropertyNumber(NFourCharCode("dmou")) != 0);
    mouse->SetHide(GetPropertyNumber(NFourCharCode("hmou")) != 0);
    mouse->SetClamp(GetPropertyNumber(NFourCharCode("cmou")) != 0);
    CMouseUtilities::sForceHide.store(mouse->CanHide());
    COskelCursor::SetDefault();

    constexpr const char* kDirectDrawKey = "Software\\Zulcraft\\DirectDraw\\Config";
    if (Exists(kDirectDrawKey, "DisableMouseClamping")) {
        bool disabled = !mouse->GetClamp();
        Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kDirectDrawKey, "DisableMouseClamping", disabled);
        mouse->SetClamp(!disabled);
        CMouseUtilities::isClampingDisabled.store(disabled);
    }
    bool noMomentum = false;
    Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, RegistryKey(), "DisableMomentumScrolling", noMomentum);
    if (noMomentum) CMouseUtilities::DisableMomentumScrolling();
    CMouseUtilities::DisconnectCallback.store(&CMacGame::CallbackCursorVisibilityChanged);
    return 0;
}

void CMacGame::ContextPresent(void*) {
    if (!mScreenConfigChanged) return;
    UpdateScreenConfig();
    mScreenConfigChanged = false;
}

void CMacGame::CallbackContextPresent(void* device) {
    CMacGame* game = GetMacGame();
    if (!game || !device) return;
    game->ContextPresent(device);
    if (game->GetPropertyNumber(NFourCharCode("zoza")) != 0 && !game->mOverlayInitialised) game->InitialiseOverlay();
}

void CMacGame::UpdateScreenConfig() {
    COskelWindow* window = GetGameWindowController() ? GetGameWindowController()->GetOskelWindow() : nullptr;
    if (window && window->IsInFullScreenMode() && CWindowUtilities::mUseSystemFullscreen.load() &&
        window->GetParentDisplay().IsMain())
        return;
    // Headless windows never want full screen, so the full-screen branch
    // (blanking windows, leaving and re-entering full screen) has nothing
    // to act on.
    if (mScreenDeviceLost) {
        COskelDisplayManager::SetScreenDevice(COskelDisplayManager::GetMainScreenDevice());
        PositionGameWindow(true, true, false);
    }
    mScreenDeviceLost = false;
    COskelDisplayManager::OnScreenDeviceMayChange();
}
