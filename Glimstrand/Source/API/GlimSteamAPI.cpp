// The Steam-shaped entry points and the shell's set-up functions: every
// call asks the current linker.

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "API/GlimAPI.h"
#include "API/GlimSteamCallbacks.h"
#include "Linker/GlimLinkerDynamic.h"
#include "Linker/GlimLinkerHaxel.h"
#include "Linker/GlimLinkerOskelNet.h"

// Sets and clears the registered bit of objects waiting for a linkage.
class CCallbackMgr {
public:
    static void SetRegistered(CCallbackBase* object, bool on) {
        if (on)
            object->m_nCallbackFlags |= CCallbackBase::k_ECallbackFlagsRegistered;
        else
            object->m_nCallbackFlags &= ~CCallbackBase::k_ECallbackFlagsRegistered;
    }
};

GlimLinker* GlimLinker::sCurrent = nullptr;

GlimLinker* GlimLinker::GetLinkerNone() {
    static GlimLinkerStubs* sDefault = new GlimLinkerStubs;  // never destroyed
    return sDefault;
}

namespace {

GlimLinkerDynamic* sGlimLinkerDynamic = nullptr;
GlimLinkerOskelNet* sGlimLinkerOskelNet = nullptr;
GlimLinkerHaxel* sGlimLinkerHaxel = nullptr;
GlimGameSettings sGlimGameSettings{};
bool sInitDone = false;
std::vector<std::pair<CCallbackBase*, int>>* sDelayedRegisterCallback = nullptr;

std::recursive_mutex& CallbacksMutex() {
    static std::recursive_mutex* sMutex = new std::recursive_mutex;  // outlives the game's statics
    return *sMutex;
}

GlimLinker* Current() { return GlimLinker::GetCurrent(); }

// Drops a waiting registration; true when the object was waiting.
bool ForgetDelayed(CCallbackBase* object) {
    if (!sDelayedRegisterCallback) return false;
    auto& list = *sDelayedRegisterCallback;
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [object](const auto& e) { return e.first == object; }),
               list.end());
    if (list.size() == before) return false;
    CCallbackMgr::SetRegistered(object, false);
    return true;
}

}  // namespace

// ---- set-up by the porting shell ----

const GlimLinkage_t* glim_supported_linkages() {
    static const GlimLinkage_t sLinkages[] = {2, 1, 3, 0};
    return sLinkages;
}

void glim_init() {
    if (!sGlimLinkerDynamic) sGlimLinkerDynamic = new GlimLinkerDynamic;
    if (!sGlimLinkerOskelNet) sGlimLinkerOskelNet = new GlimLinkerOskelNet;
    if (!sGlimLinkerHaxel) sGlimLinkerHaxel = new GlimLinkerHaxel;
    GlimSteamCallbacks::Create();
}

GlimLinkage_t glim_set_linkage(GlimLinkage_t kind) {
    bool allowed = kind == 0;
    for (const GlimLinkage_t* k = glim_supported_linkages(); *k && !allowed; ++k) allowed = *k == kind;
    const GlimLinkage_t effective = allowed ? kind : 0;
    switch (effective) {
        case 0: GlimLinker::SetCurrent(GlimLinker::GetLinkerNone()); break;
        case 1: GlimLinker::SetCurrent(sGlimLinkerOskelNet); break;
        case 2: GlimLinker::SetCurrent(sGlimLinkerHaxel); break;
        case 3: GlimLinker::SetCurrent(sGlimLinkerDynamic); break;
        default: break;
    }
    return Current()->GetLinkageType();
}

GlimLinkage_t glim_get_linkage() { return Current()->GetLinkageType(); }

bool glim_dlopen(const char* path) { return sGlimLinkerDynamic && sGlimLinkerDynamic->Load(path); }

void glim_gamesettings_init(GlimGameSettings* record) {
    if (!record) return;
    *record = GlimGameSettings{};
    record->currentLanguage = "english";
    record->supportedLanguages[0] = "english";
}

bool glim_set_gamesettings(const GlimGameSettings* record) {
    const GlimLinkage_t linkage = glim_get_linkage();
    if (!record || (linkage != 1 && linkage != 2)) return false;
    sGlimGameSettings = *record;
    return true;
}

GlimGameSettings* glim_get_gamesettings() { return glim_get_linkage() != 0 ? &sGlimGameSettings : nullptr; }

GlimLinkage_t glim_shutdown() {
    if (GlimSteamCallbacks::Get()) GlimSteamCallbacks::Destroy(glim_get_linkage() != 0);
    // The current linker may be one of those deleted below.
    GlimLinker* current = GlimLinker::sCurrent;
    auto drop = [&current](auto*& linker) {
        if (current == linker) GlimLinker::SetCurrent(nullptr), current = nullptr;
        delete linker;
        linker = nullptr;
    };
    drop(sGlimLinkerDynamic);
    drop(sGlimLinkerOskelNet);
    drop(sGlimLinkerHaxel);
    return glim_set_linkage(0);
}

std::size_t glim_delayed_callback_count() { return sDelayedRegisterCallback ? sDelayedRegisterCallback->size() : 0; }

// ---- entry points of the game ----

bool SteamAPI_Init() {
    if (sInitDone) return true;
    GlimLinker* linker = Current();
    sInitDone = linker->SteamAPI_Init();
    if (auto* waiting = sDelayedRegisterCallback) {
        sDelayedRegisterCallback = nullptr;
        const bool linked = linker->GetLinkageType() != 0;
        for (const auto& [object, id] : *waiting) {
            CCallbackMgr::SetRegistered(object, false);
            if (linked) linker->SteamAPI_RegisterCallback(object, id);
        }
        delete waiting;
    }
    return sInitDone;
}

void SteamAPI_Shutdown() {
    if (sInitDone) Current()->SteamAPI_Shutdown();
}

void SteamAPI_RunCallbacks() {
    std::lock_guard<std::recursive_mutex> hold(CallbacksMutex());
    Current()->SteamAPI_RunCallbacks();
}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) {
    GlimLinker* linker = Current();
    if (linker->GetLinkageType() != 0) {
        linker->SteamAPI_RegisterCallback(callback, callbackId);
        return;
    }
    if (!callback) return;
    if (!sDelayedRegisterCallback) sDelayedRegisterCallback = new std::vector<std::pair<CCallbackBase*, int>>;
    sDelayedRegisterCallback->emplace_back(callback, callbackId);
    // Marked registered so the object unregisters itself when it ends.
    CCallbackMgr::SetRegistered(callback, true);
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
    // A waiting object must not reach the linker once it has gone.
    ForgetDelayed(callback);
    Current()->SteamAPI_UnregisterCallback(callback);
}

void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    Current()->SteamAPI_RegisterCallResult(callback, call);
}

void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    Current()->SteamAPI_UnregisterCallResult(callback, call);
}

void SteamAPI_WriteMiniDump(uint32 code, void* info, uint32 buildId) {
    Current()->SteamAPI_WriteMiniDump(code, info, buildId);
}

void SteamAPI_SetMiniDumpComment(const char* comment) { Current()->SteamAPI_SetMiniDumpComment(comment); }

ISteamUser* SteamUser() { return Current()->SteamUser(); }
ISteamFriends* SteamFriends() { return Current()->SteamFriends(); }
ISteamUtils* SteamUtils() { return Current()->SteamUtils(); }
ISteamMatchmaking* SteamMatchmaking() { return Current()->SteamMatchmaking(); }
ISteamUserStats* SteamUserStats() { return Current()->SteamUserStats(); }
ISteamApps* SteamApps() { return Current()->SteamApps(); }
ISteamNetworking* SteamNetworking() { return Current()->SteamNetworking(); }
ISteamMatchmakingServers* SteamMatchmakingServers() { return Current()->SteamMatchmakingServers(); }
ISteamRemoteStorage* SteamRemoteStorage() { return Current()->SteamRemoteStorage(); }
ISteamClient* SteamClient() { return Current()->SteamClient(); }

// ---- shell functions ----

bool glim_SteamAPI_Init() { return SteamAPI_Init(); }

const char* glim_SteamApps_GetCurrentGameLanguage() {
    ISteamApps* apps = Current()->SteamApps();
    return apps ? apps->GetCurrentGameLanguage() : nullptr;
}

const char* glim_SteamUtils_GetIPCountry() {
    ISteamUtils* utils = Current()->SteamUtils();
    return utils ? utils->GetIPCountry() : nullptr;
}

bool glim_SteamUser_GetSteamID(uint64* out) {
    ISteamUser* user = Current()->SteamUser();
    if (!user || !out) return false;
    const CSteamID id = user->GetSteamID();
    out[0] = id.GetAccountID();
    out[1] = id.ConvertToUint64();
    return id.IsValid();
}

bool glim_SteamUser_GetUserDataFolder(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    ISteamUser* user = Current()->SteamUser();
    if (!user) return false;
    return user->GetUserDataFolder(buffer, size);
}

void glim_SteamAPI_RegisterCallback_GameOverlayActivated(GlimOverlayHook hook) {
    if (GlimSteamCallbacks* callbacks = GlimSteamCallbacks::Get()) callbacks->Register_GameOverlayActivated(hook);
}

void glim_SteamAPI_RegisterCallback_ScreenshotRequested(GlimScreenshotHook hook) {
    if (GlimSteamCallbacks* callbacks = GlimSteamCallbacks::Get()) callbacks->Register_ScreenshotRequested(hook);
}

void glim_SteamScreenshots_HookScreenshots(bool hook) {
    if (ISteamScreenshots* screenshots = Current()->SteamScreenshots()) screenshots->HookScreenshots(hook);
}

ScreenshotHandle glim_SteamScreenshots_WriteScreenshot(void* rgb, uint32 size, int width, int height) {
    ISteamScreenshots* screenshots = Current()->SteamScreenshots();
    return screenshots ? screenshots->WriteScreenshot(rgb, size, width, height) : 0;
}
