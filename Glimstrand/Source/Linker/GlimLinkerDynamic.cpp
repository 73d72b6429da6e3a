#include "Linker/GlimLinkerDynamic.h"

#include <dlfcn.h>

namespace {

// Looked up by exactly these names, in the linker's slot order.
const char* const kEntryNames[GlimLinkerDynamic::kEntryCount] = {
    "SteamAPI_Init",
    "SteamAPI_Shutdown",
    "SteamAPI_IsSteamRunning",
    "SteamAPI_RestartAppIfNecessary",
    "SteamAPI_RunCallbacks",
    "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult",
    "SteamAPI_UnregisterCallResult",
    "SteamAPI_WriteMiniDump",
    "SteamAPI_SetMiniDumpComment",
    "SteamGameServer",
    "SteamGameServerUtils",
    "SteamGameServer_GetSteamID",
    "SteamGameServer_BSecure",
    "SteamGameServerStats",
    "SteamGameServerNetworking",
    "SteamGameServer_Init",
    "SteamGameServer_Shutdown",
    "SteamGameServer_RunCallbacks",
    "SteamUser",
    "SteamFriends",
    "SteamUtils",
    "SteamMatchmaking",
    "SteamUserStats",
    "SteamApps",
    "SteamNetworking",
    "SteamMatchmakingServers",
    "SteamRemoteStorage",
    "SteamClient",
    "SteamScreenshots",
    "SteamController",
    "SteamUGC",
    "SteamAppList",
    "SteamMusic",
    "SteamHTMLSurface",
    "SteamInventory",
    "SteamVideo",
};

}  // namespace

bool GlimLinkerDynamic::Load(const char* path) {
    void* library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    // A second load replaces the handle; the first stays open, as its
    // objects may still be in the game's hands.
    mLibrary = library;
    for (int slot = 0; slot < kEntryCount; ++slot) mEntries[slot] = library ? dlsym(library, kEntryNames[slot]) : nullptr;
    return library != nullptr;
}

GlimLinkerDynamic::~GlimLinkerDynamic() {
    if (!mLibrary) return;
    if (SteamAPI_IsSteamRunning()) SteamAPI_Shutdown();
    dlclose(mLibrary);
    mLibrary = nullptr;
}

bool GlimLinkerDynamic::SteamAPI_Init() {
    using Entry_t = bool (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(0));
    return entry ? entry() : false;
}

void GlimLinkerDynamic::SteamAPI_Shutdown() {
    using Entry_t = void (*)();
    if (auto entry = reinterpret_cast<Entry_t>(Entry(1))) entry();
}

bool GlimLinkerDynamic::SteamAPI_IsSteamRunning() {
    using Entry_t = bool (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(2));
    return entry ? entry() : false;
}

bool GlimLinkerDynamic::SteamAPI_RestartAppIfNecessary(uint32 appId) {
    using Entry_t = bool (*)(uint32);
    auto entry = reinterpret_cast<Entry_t>(Entry(3));
    return entry ? entry(appId) : false;
}

void GlimLinkerDynamic::SteamAPI_RunCallbacks() {
    using Entry_t = void (*)();
    if (auto entry = reinterpret_cast<Entry_t>(Entry(4))) entry();
}

void GlimLinkerDynamic::SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) {
    using Entry_t = void (*)(CCallbackBase*, int);
    if (auto entry = reinterpret_cast<Entry_t>(Entry(5))) entry(callback, callbackId);
}

void GlimLinkerDynamic::SteamAPI_UnregisterCallback(CCallbackBase* callback) {
    using Entry_t = void (*)(CCallbackBase*);
    if (auto entry = reinterpret_cast<Entry_t>(Entry(6))) entry(callback);
}

void GlimLinkerDynamic::SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    using Entry_t = void (*)(CCallbackBase*, SteamAPICall_t);
    if (auto entry = reinterpret_cast<Entry_t>(Entry(7))) entry(callback, call);
}

void GlimLinkerDynamic::SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    using Entry_t = void (*)(CCallbackBase*, SteamAPICall_t);
    if (auto entry = reinterpret_cast<Entry_t>(Entry(8))) entry(callback, call);
}

void GlimLinkerDynamic::SteamAPI_WriteMiniDump(uint32 exceptionCode, void* exceptionInfo, uint32 buildId) {
    using Entry_t = void (*)(uint32, void*, uint32);
    if (auto entry = reinterpret_cast<Entry_t>(Entry(9))) entry(exceptionCode, exceptionInfo, buildId);
}

void GlimLinkerDynamic::SteamAPI_SetMiniDumpComment(const char* comment) {
    using Entry_t = void (*)(const char*);
    if (auto entry = reinterpret_cast<Entry_t>(Entry(10))) entry(comment);
}

ISteamGameServer* GlimLinkerDynamic::SteamGameServer() {
    using Entry_t = ISteamGameServer* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(11));
    return entry ? entry() : nullptr;
}

ISteamUtils* GlimLinkerDynamic::SteamGameServerUtils() {
    using Entry_t = ISteamUtils* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(12));
    return entry ? entry() : nullptr;
}

uint64 GlimLinkerDynamic::SteamGameServer_GetSteamID() {
    using Entry_t = uint64 (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(13));
    return entry ? entry() : 0;
}

bool GlimLinkerDynamic::SteamGameServer_BSecure() {
    using Entry_t = bool (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(14));
    return entry ? entry() : false;
}

ISteamGameServerStats* GlimLinkerDynamic::SteamGameServerStats() {
    using Entry_t = ISteamGameServerStats* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(15));
    return entry ? entry() : nullptr;
}

ISteamNetworking* GlimLinkerDynamic::SteamGameServerNetworking() {
    using Entry_t = ISteamNetworking* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(16));
    return entry ? entry() : nullptr;
}

bool GlimLinkerDynamic::SteamGameServer_Init(uint32 ip, uint16 steamPort, uint16 gamePort, uint16 queryPort, EServerMode mode, const char* version) {
    using Entry_t = bool (*)(uint32, uint16, uint16, uint16, EServerMode, const char*);
    auto entry = reinterpret_cast<Entry_t>(Entry(17));
    return entry ? entry(ip, steamPort, gamePort, queryPort, mode, version) : false;
}

void GlimLinkerDynamic::SteamGameServer_Shutdown() {
    using Entry_t = void (*)();
    if (auto entry = reinterpret_cast<Entry_t>(Entry(18))) entry();
}

void GlimLinkerDynamic::SteamGameServer_RunCallbacks() {
    using Entry_t = void (*)();
    if (auto entry = reinterpret_cast<Entry_t>(Entry(19))) entry();
}

ISteamUser* GlimLinkerDynamic::SteamUser() {
    using Entry_t = ISteamUser* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(20));
    return entry ? entry() : nullptr;
}

ISteamFriends* GlimLinkerDynamic::SteamFriends() {
    using Entry_t = ISteamFriends* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(21));
    return entry ? entry() : nullptr;
}

ISteamUtils* GlimLinkerDynamic::SteamUtils() {
    using Entry_t = ISteamUtils* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(22));
    return entry ? entry() : nullptr;
}

ISteamMatchmaking* GlimLinkerDynamic::SteamMatchmaking() {
    using Entry_t = ISteamMatchmaking* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(23));
    return entry ? entry() : nullptr;
}

ISteamUserStats* GlimLinkerDynamic::SteamUserStats() {
    using Entry_t = ISteamUserStats* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(24));
    return entry ? entry() : nullptr;
}

ISteamApps* GlimLinkerDynamic::SteamApps() {
    using Entry_t = ISteamApps* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(25));
    return entry ? entry() : nullptr;
}

ISteamNetworking* GlimLinkerDynamic::SteamNetworking() {
    using Entry_t = ISteamNetworking* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(26));
    return entry ? entry() : nullptr;
}

ISteamMatchmakingServers* GlimLinkerDynamic::SteamMatchmakingServers() {
    using Entry_t = ISteamMatchmakingServers* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(27));
    return entry ? entry() : nullptr;
}

ISteamRemoteStorage* GlimLinkerDynamic::SteamRemoteStorage() {
    using Entry_t = ISteamRemoteStorage* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(28));
    return entry ? entry() : nullptr;
}

ISteamClient* GlimLinkerDynamic::SteamClient() {
    using Entry_t = ISteamClient* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(29));
    return entry ? entry() : nullptr;
}

ISteamScreenshots* GlimLinkerDynamic::SteamScreenshots() {
    using Entry_t = ISteamScreenshots* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(30));
    return entry ? entry() : nullptr;
}

ISteamController* GlimLinkerDynamic::SteamController() {
    using Entry_t = ISteamController* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(31));
    return entry ? entry() : nullptr;
}

ISteamUGC* GlimLinkerDynamic::SteamUGC() {
    using Entry_t = ISteamUGC* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(32));
    return entry ? entry() : nullptr;
}

ISteamAppList* GlimLinkerDynamic::SteamAppList() {
    using Entry_t = ISteamAppList* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(33));
    return entry ? entry() : nullptr;
}

ISteamMusic* GlimLinkerDynamic::SteamMusic() {
    using Entry_t = ISteamMusic* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(34));
    return entry ? entry() : nullptr;
}

ISteamHTMLSurface* GlimLinkerDynamic::SteamHTMLSurface() {
    using Entry_t = ISteamHTMLSurface* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(35));
    return entry ? entry() : nullptr;
}

ISteamInventory* GlimLinkerDynamic::SteamInventory() {
    using Entry_t = ISteamInventory* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(36));
    return entry ? entry() : nullptr;
}

ISteamVideo* GlimLinkerDynamic::SteamVideo() {
    using Entry_t = ISteamVideo* (*)();
    auto entry = reinterpret_cast<Entry_t>(Entry(37));
    return entry ? entry() : nullptr;
}
