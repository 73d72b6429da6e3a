#include "Social/OskelNetCore.h"

#include <mutex>

namespace {

struct Core {
    std::mutex lock;  // the shell configures on the main thread, the game may read on its own
    bool initialised = false;
    bool useKeychains = false;
    CFile logFolder;
    COskelNetGame game;
    CFile cacheFolders[3];
    int serverType = OskelNetCore::kServerProduction;
};

Core& State() {
    static Core* core = new Core;  // lives for the process: listeners may leave late
    return *core;
}

NBroadcaster& UserBroadcaster() {
    static NBroadcaster* broadcaster = new NBroadcaster;
    return *broadcaster;
}

}  // namespace

void OskelNetCore::Init() {
    std::lock_guard guard(State().lock);
    State().initialised = true;
}

void OskelNetCore::Shutdown() {
    Core& core = State();
    std::lock_guard guard(core.lock);
    core.initialised = false;
    core.useKeychains = false;
    core.logFolder = CFile();
    core.game = COskelNetGame();
    for (CFile& folder : core.cacheFolders) folder = CFile();
    core.serverType = kServerProduction;
}

bool OskelNetCore::IsInitialised() {
    std::lock_guard guard(State().lock);
    return State().initialised;
}

void OskelNetCore::Update() {}

void OskelNetCore::SetLogFolder(const CFile& folder) {
    std::lock_guard guard(State().lock);
    State().logFolder = folder;
}

CFile OskelNetCore::GetLogFolder() {
    std::lock_guard guard(State().lock);
    return State().logFolder;
}

void OskelNetCore::SetGame(const COskelNetGame& game) {
    std::lock_guard guard(State().lock);
    State().game = game;
}

COskelNetGame OskelNetCore::GetGame() {
    std::lock_guard guard(State().lock);
    return State().game;
}

void OskelNetCore::SetCacheFolder(const CFile& folder, int kind) {
    if (kind != kCacheFolderPreferences && kind != kCacheFolderShared) return;
    std::lock_guard guard(State().lock);
    State().cacheFolders[kind] = folder;
}

CFile OskelNetCore::GetCacheFolder(int kind) {
    if (kind != kCacheFolderPreferences && kind != kCacheFolderShared) return CFile();
    std::lock_guard guard(State().lock);
    return State().cacheFolders[kind];
}

void OskelNetCore::SetServerType(int type) {
    std::lock_guard guard(State().lock);
    State().serverType = type;
}

int OskelNetCore::GetServerType() {
    std::lock_guard guard(State().lock);
    return State().serverType;
}

void OskelNetUser::SetUseKeychains(bool use) {
    std::lock_guard guard(State().lock);
    State().useKeychains = use;
}

bool OskelNetUser::GetUseKeychains() {
    std::lock_guard guard(State().lock);
    return State().useKeychains;
}

void OskelNetUser::AddListener(NListener* listener) { UserBroadcaster().AddListener(listener); }
void OskelNetUser::RemoveListener(NListener* listener) { UserBroadcaster().RemoveListener(listener); }
bool OskelNetUser::HasListener(const NListener* listener) { return UserBroadcaster().HasListener(listener); }
