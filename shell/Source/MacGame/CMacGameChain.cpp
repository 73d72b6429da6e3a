// The Mac game object's ordered start-up chain and its orderly shutdown.

#include <cstring>
#include <string>

#include "Debugging/CCrashReporter.h"
#include "Debugging/OskelLog.h"
#include "Game/COskelGameProperties.h"
#include "Game/CSteamUtilities.h"
#include "MacGame/CMacGame.h"
#include "MacGame/CMacGameOnlineServices.h"
#include "Social/COskelNetManager.h"
#include "Threads/CProcessUtilities.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinUser.h"
#include "Files/TovrashRegistry.h"
#include "Dizi/NThread.h"

namespace {

#define CHAIN_LOG(...) COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, __VA_ARGS__)

bool GameRegistryBoolean(const char* name) {
    COskelGameProperties* properties = COskelGameProperties::Get();
    return properties && properties->HasRegistryValue(NString(name)) &&
           properties->GetRegistryBoolean(NString(name));
}


}  // namespace

int CMacGame::ExecuteLegacyPre() {
    // A step runs and logs "<name> <status>"; one whose subsystem does not
    // exist yet logs that instead and answers 0.
    auto step = [this](const char* name, int (CMacGame::*run)(), bool built) {
        const int status = (this->*run)();
        if (built)
            CHAIN_LOG("%s %d", name, status);
        else
            CHAIN_LOG("%s not built yet", name);
        return status;
    };
    auto notBuilt = [](const char* name) { CHAIN_LOG("%s not built yet", name); };

    int r = 0;
    do {
        // Steps 1 to 9: the first failure skips the rest, but the game-pad
        // configurations are still loaded.
        bool early = true;
        if ((r = step("StartInitialiseSelf", &CMacGame::StartInitialiseSelf, true)) != 0) early = false;
        if (early && (r = step("CheckInitialInstallation", &CMacGame::CheckInitialInstallation, false)) != 0)
            early = false;
        if (early && (r = step("InitialiseToolbox", &CMacGame::InitialiseToolbox, true)) != 0) early = false;
        if (early && (r = step("InitialisePreferences", &CMacGame::InitialisePreferences, true)) != 0) early = false;
        if (early) step("InitOskelNet", &CMacGame::InitOskelNet, true);  // its status is ignored
        if (early && (r = step("InitSteam", &CMacGame::InitSteam, true)) != 0) early = false;
        if (early && (r = step("InitialiseRegion", &CMacGame::InitialiseRegion, true)) != 0) early = false;
        if (early && (r = step("CheckSystemRequirements", &CMacGame::CheckSystemRequirements, false)) != 0)
            early = false;
        if (early && (r = step("CheckForSoftwareUpdate", &CMacGame::CheckForSoftwareUpdate, false)) != 0)
            early = false;

        // Step 10: whatever r is.
        if (GetPropertyNumber(NFourCharCode("ifpn")) == 0) notBuilt("LoadGamepadConfigurations");
        if (r != 0) break;

        // Step 11: the machine rules never ask to quit yet.
        if ((r = step("RegisterSocialNetwork", &CMacGame::RegisterSocialNetwork, false)) != 0) break;
        SetUpCrashReporter();
        {
            bool bypass = true;  // on when absent
            Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, RegistryKey(), "RawInputBypass", bypass);
            CHAIN_LOG("RawInputBypass %d", bypass ? 1 : 0);
        }
        // Step 15: no software-update framework is ever loaded, so there is
        // no update to wait for.
        if ((r = step("DoStartupDialog", &CMacGame::DoStartupDialog, false)) != 0) break;
        OpenSplashWindow();
        if ((r = step("CheckInstallation", &CMacGame::CheckInstallation, false)) != 0) break;
        r = ProcessAvailableDLC(nullptr);
        notBuilt("ProcessAvailableDLC");
        if (r != 0) break;
        if ((r = step("InitializeExtras", &CMacGame::InitializeExtras, false)) != 0) break;
        if ((r = step("CopyRequiredDataFilesToPrefs", &CMacGame::CopyRequiredDataFilesToPrefs, false)) != 0) break;
        const int permissions = step("ChangePermissionsOfDataFiles", &CMacGame::ChangePermissionsOfDataFiles, false);
        if (GetPropertyNumber(NFourCharCode("rprm")) != 0 && (r = permissions) != 0) break;
        if (GetPropertyNumber(NFourCharCode("sdpk")) != 0 &&
            (r = step("InitialiseDataPacks", &CMacGame::InitialiseDataPacks, false)) != 0)
            break;
        if ((r = step("InitialiseSelf", &CMacGame::InitialiseSelf, true)) != 0) break;
        if ((r = step("InitialiseDisplay", &CMacGame::InitialiseDisplay, true)) != 0) break;
        if ((r = step("InitialiseInput", &CMacGame::InitialiseInput, true)) != 0) break;
        if ((r = step("FinishInitialiseSelf", &CMacGame::FinishInitialiseSelf, true)) != 0) break;
    } while (false);

    // Step 23: the OpenGL profiler is told the version once it exists.
    (void)GetGameVersion(true);
    CHAIN_LOG("ExecuteLegacyPre %d", r);
    return r;
}

void CMacGame::SetUpCrashReporter() {
    const bool disabled = GameRegistryBoolean("DisableOskelCrashReporter");
    const bool noAuto = GameRegistryBoolean("DisableAutoOskelCrashReport");
    if (GetPropertyNumber(NFourCharCode("crpt")) == 0 || disabled) {
        CHAIN_LOG("crash reporter: off");
        return;
    }
    CCrashReporter::InitFlags flags = 0;
    if (GetPropertyNumber(NFourCharCode("ifpn")) != 0) flags |= CCrashReporter::kInOskelPlugin;
    if (GetPropertyNumber(NFourCharCode("crau")) != 0 && !noAuto)
        flags |= CCrashReporter::kSendAutomatically;
    else if (GetPropertyNumber(NFourCharCode("crpd")) != 0 || noAuto)
        flags |= CCrashReporter::kAskUser;
    const CFile folder = GetGamePreferences(CString("CrashReports"), true);
    // The crash-report address comes with the update addresses; none yet.
    std::vector<CString> info;
    FillBuildInfoStringList(CString(), &info);
    CString prefix;
    for (const CString& line : info) prefix += line + CString("\n");
    CCrashReporter::GetCrashReporter().Init(folder, CString(), flags, &prefix);
    CHAIN_LOG("crash reporter: flags %u", flags);
}

int CMacGame::InitOskelNet() { return CMacGameOnlineServices::InitOskelNet(*this); }
int CMacGame::InitSteam() { return CMacGameOnlineServices::InitSteam(*this); }

int CMacGame::InitialiseSelf() {
    // The Direct3D system layer, the shader log and the converted-texture
    // cache start with their subsystems.
    return 0;
}

int CMacGame::FinishInitialiseSelf() {
    // The music player is silent and chat status, full-screen blanking and
    // cloud syncing have nothing to act on here.
    bool allowPausing = true;
    Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, RegistryKey(), "AllowPausing", allowPausing);
    CProcessUtilities::SetCanPause(allowPausing);
    Tovrash::VrashInitialize();
    if (GetDeliveryMethod() != kDeliverySteam && GetPropertyNumber(NFourCharCode("zoza")) != 0) {
        COskelNetManager* manager = COskelNetManager::GetInstance();
        while (manager && manager->IsBusy()) NThread::Sleep(0.05);
    }
    return 0;
}

void CMacGame::ExecuteLegacyPost() {
    CHAIN_LOG("ExecuteLegacyPost");
    Shutdown();
    if (GetPropertyNumber(NFourCharCode("zoza")) != 0) {
        if (COskelNetManager* manager = COskelNetManager::GetInstance()) {
            manager->LogoutAndWait(2.0);
            COskelNetManager::Destroy();
        }
    }
}

void CMacGame::FinishTerminateSelf() {
    CProcessUtilities::SetBlockOnPauseStartAndEndEventCallbacks(nullptr, nullptr);
    // This runs from ExecuteLegacyPost, from the end of Run and from the
    // process terminator: the emulation and the shim are ended once.
    if (!mTerminated) {
        mTerminated = true;
        Tovrash::VrashTerminate();
        CSteamUtilities::ShutdownGlimstrand();
    }
    CHAIN_LOG("FinishTerminateSelf 0");
}

bool CMacGame::SetCanQuit(bool canQuit) {
    const bool previous = mCanQuit;
    mCanQuit = canQuit;
    return previous;
}
