#include "Game/COskelGame.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

#include <cxxabi.h>
#include <sys/stat.h>

#include "Application/COskelCmdLineArgsChecker.h"
#include "ApplicationStartupOperations.h"
#include "Application/COskelInfo.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CMacFilePath.h"
#include "Debugging/OskelLog.h"
#include "Dizi/NCommandLine.h"
#include "Files/COskelBundle.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameControllers.h"
#include "Game/COskelGameProperties.h"
#include "Game/CSteamUtilities.h"
#include "Legacy/COskelGameLegacy.h"
#include "Main/COskelMain.h"
#include "System/COskelProcess.h"
#include "Text/COskelStrings.h"
#include "Threads/CProcessUtilities.h"
#include "Tovrash/WinSysInfo.h"
#include "Tovrash/WinUser.h"
#include "VFS/COskelVFS.h"
#include "VFS/COskelVFSStartup.h"
#include "AppKit/NSImage.h"
#include "User Interface/COskelWindow.h"
#include "User Interface/CHWindow.h"
#include "User Interface/CWindowUtilities.h"
#include "Internet/CSocialManager.h"
#include "MacGame/CMacGame.h"

const NString kUpdateURLFileNameDVD("dvd");
const NString kUpdateURLFileNameDRM("drm");
const NString kUpdateURLFileNameMAS("mas");
const NString kUpdateURLFileNameShim("shim");
const NString kUpdateURLFileNameLegacy("legacy");
const NString kUpdateURLFileNameUnknown("unknown");
const NString kUpdateURLFileNameDemo("demo");
const NString kUpdateURLFileNameSteam("steam");

COskelGame* COskelGame::sInstance = nullptr;

namespace {

#define PORTING_LOG(priority, ...) \
    COskelLog::GetDebugLog()->Log(0, priority, __FILE__, __func__, __LINE__, __VA_ARGS__)

CString Utf8(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

const NString kRegistryCrashCounter("CrashCounter");
const NString kDirect3DConfigKey("Software\\Zulcraft\\Direct3D\\Config");

// The class name without its mangling, for the porting log.
std::string ClassName(const COskelGame& game) {
    int status = 0;
    const char* mangled = typeid(game).name();
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

NString AppRegistry() {
    return COskelGameProperties::Get()->GetPropertyString(COskelGameProperties::kFPropertyAppRegistry);
}

// A value of the application's hive with exactly the type and size asked
// for; a value of another type reads as absent.
bool ReadTyped(const NString& key, const NString& name, Tovrash::DWORD type, void* out, Tovrash::DWORD size) {
    Tovrash::HKEY opened = nullptr;
    if (Tovrash::RegOpenKeyExA(HKEY_CURRENT_USER, key.GetUTF8(), 0, Tovrash::KEY_READ, &opened) != 0) return false;
    Tovrash::DWORD found = 0, got = size;
    unsigned char bytes[16] = {};
    const bool ok = Tovrash::RegQueryValueExA(opened, name.GetUTF8(), nullptr, &found, bytes, &got) == 0 &&
                    found == type && got == size;
    Tovrash::RegCloseKey(opened);
    if (ok) std::memcpy(out, bytes, size);
    return ok;
}

bool ReadDWord(const NString& key, const NString& name, std::uint32_t& value) {
    return ReadTyped(key, name, Tovrash::REG_DWORD, &value, sizeof value);
}

bool ReadDouble(const NString& key, const NString& name, double& value) {
    return ReadTyped(key, name, Tovrash::REG_BINARY, &value, sizeof value);
}

bool LoadDisplayOptionsForGame(TZK4::startup::DisplayOptions& options) {
    COskelGame* game = COskelGame::Get();
    return game && game->LoadGameDisplayOptions(options.fullscreen, options.width, options.height);
}

// The hand-off: the game's Windows-style entry until it ends. The game
// configures the engine itself.
void RunGameEntry() {
    TZK4::startup::setDisplayOptionsLoader(&LoadDisplayOptionsForGame);
    std::puts(COskelMain::StartupEndLine());
    std::fflush(stdout);
    Tovrash::VrashWinMain();
    TZK4::startup::setDisplayOptionsLoader(nullptr);
}

}  // namespace

// ---- splash window ----

COskelSplashWindowController::~COskelSplashWindowController() { Close(); }

void COskelSplashWindowController::Open() {
    COskelGame* game = COskelGame::Get();
    if (!game || mWindow) return;
    const char* picture = game->GetPropertyString(NFourCharCode("splp"));
    if (!picture || !*picture) return;  // this product names none
    std::string path = picture;
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        const CFile resource = COskelBundle().GetResource(NString(picture), NString());
        if (!resource.IsSpecified() || !resource.FileExists()) return;
        path = CFileUtilities::PosixPathOf(resource);
    }
    NSImage* image = NSImage::CreateWithContentsOfFile(path.c_str());
    if (!image) return;  // not a picture: no splash
    CGImageRef best = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
    const float width = best ? static_cast<float>(CGImageGetWidth(best)) : 0;
    const float height = best ? static_cast<float>(CGImageGetHeight(best)) : 0;
    image->Release();
    if (width <= 0 || height <= 0) return;
    // Centred on the visible part of the display the game uses.
    const NRectangle visible = COskelDisplayManager::GetScreenDevice().GetVisibleFrame();
    const NRectangle frame(visible.origin.x + (visible.size.width - width) / 2,
                           visible.origin.y + (visible.size.height - height) / 2, width, height);
    mWindow = new COskelWindow(frame, 0);
    mWindow->SetVisible(true);
}

void COskelSplashWindowController::Close() {
    delete mWindow;
    mWindow = nullptr;
}

void COskelGame::OpenSplashWindow() {
    if (mSplashWindowController) mSplashWindowController->Open();
}

// ---- construction ----

COskelGame* COskelGame::Create() { return CreateProductGame(); }

std::string COskelGame::GetClassName() const { return ClassName(*this); }

COskelGame::COskelGame() {
    sInstance = this;
    mSplashWindowController = new COskelSplashWindowController;
    mWindowController = new COskelGameWindowController(this);
    mMouseController = new COskelGameMouseController(this);
    mGameProperties = COskelGameProperties::Get();
    EnableEvents(false);
}

COskelGame::~COskelGame() {
    StopListening();
    delete mMouseController;
    mMouseController = nullptr;
    delete mWindowController;
    mWindowController = nullptr;
    delete mSplashWindowController;
    mSplashWindowController = nullptr;
    COskelVFSStartup::ShutdownVFS();
    if (sInstance == this) sInstance = nullptr;
}

COskelEventHandler* COskelGame::GetWindowController() const { return mWindowController; }

void COskelGame::EnableEvents(bool enable) {
    SetAcceptsEvents(enable);
    if (mWindowController) mWindowController->SetAcceptsEvents(enable);
    if (mMouseController) mMouseController->SetAcceptsEvents(enable);
}

// ---- run ----

int COskelGame::Run() {
    Initialise();
    const int code = ExecuteLegacyPre();
    if (code == 0) {
        MarkApplicationPosition();
        RunGameEntry();
    }
    ExecuteLegacyPost();
    Shutdown();
    if (code == 0) return kGameResultRan;
    return code == kStartupQuitQuietly ? kGameResultDidNotStart : kGameResultFailed;
}

int COskelGame::Initialise() {
    InitialiseProperties();
    PORTING_LOG(kLogPriorityInfo, "Initialise: properties 0");

    COskelLog::GetDebugLog()->SetLogOutputs(kLogOutputStdout);
    PORTING_LOG(kLogPriorityInfo, "Initialise: debug log 0");

    const GlimLinkage_t kind =
        CProcessUtilities::GetDeliveryMethod() == 6 ? 3 : (GetPropertyNumber(NFourCharCode("zoza")) != 0 ? 1 : 2);
    const bool linked = CSteamUtilities::InitLinkage(kind);
    PORTING_LOG(kLogPriorityInfo, "Initialise: linkage %d", linked ? 0 : -1);

    InitialiseRegistry();
    PORTING_LOG(kLogPriorityInfo, "Initialise: registry %d", Tovrash::GetVrashRegistryLocation().IsSpecified() ? 0 : -43);

    CMacFilePath::SetLibraryConvertsPaths(true);
    CMacFilePath::SetUseLowerCasePaths(GetPropertyNumber(NFourCharCode("culf")) != 0);
    PORTING_LOG(kLogPriorityInfo, "Initialise: paths 0");

    InitialiseLocalisation();
    PORTING_LOG(kLogPriorityInfo, "Initialise: localisation 0");

    SteamUtilitiesInit_t settings;
    settings.language = GetLanguageCode();
    settings.achievementData = GetPropertyData(NFourCharCode("achd"));
    const bool applied = CSteamUtilities::InitFakeSettings(settings);
    PORTING_LOG(kLogPriorityInfo, "Initialise: Steam-shaped settings %d", applied ? 0 : -1);
    return 0;
}

int COskelGame::StartInitialiseSelf() {
    InitialiseDocumentationManager();
    COskelProcess::Get().AddTerminator([] {
        if (COskelGame* game = COskelGame::Get()) game->ProcessTerminated();
    });
    // "-setreg_" arguments go to the registry and leave the argument list.
    COskelCmdLineArgsChecker::ApplyAndRemoveProcessArguments();
    return 0;
}

void COskelGame::ProcessTerminated() {
    if (sInstance) Shutdown();
}

void COskelGame::Shutdown() {
    FinishTerminateSelf();
    TerminateCrashDetection();
}

// ---- base answers ----

CFile COskelGame::GetReplacementApp() { return CFile(); }
bool COskelGame::IsSandBoxed() { return false; }

bool COskelGame::CanPause() { return Tovrash::IsVrashInWinMain() && CProcessUtilities::GetCanPause(); }

bool COskelGame::IsPaused() { return CProcessUtilities::IsApplicationPaused(); }
void COskelGame::SetGameMuted(bool muted) { mGameMuted = muted; }
const void* COskelGame::GetPropertyData(FPropertyCode) { return nullptr; }
const char* COskelGame::GetPropertyString(FPropertyCode) { return nullptr; }
std::int32_t COskelGame::GetPropertyNumber(FPropertyCode) { return 0; }
int COskelGame::GetDetailedDeliveryMethod() { return CProcessUtilities::GetDeliveryMethod(); }
void COskelGame::GetFileMappings(PathMap&) {}
void COskelGame::GetExtensionMappings(PathMap&) {}
void COskelGame::GetDirectoryMappings(PathMap&) {}

bool COskelGame::IsGameWindowActive() {
    COskelWindow* window = mWindowController ? mWindowController->GetOskelWindow() : nullptr;
    return window && window->IsActive() && mMouseController->IsConnected();
}

void COskelGame::InitialiseDocumentationManager() {}
void COskelGame::InitialiseOverlay() {}

bool COskelGame::GetCanQuit() const { return mCanQuit; }

void COskelGame::InitialiseProperties(COskelGameProperties&) {}
int COskelGame::ExecuteLegacyPre() { return 0; }
void COskelGame::ExecuteLegacyPost() {}

void COskelGame::DoMessage(NBroadcastMsg message, const void*) {
    if (message != NFourCharCode("gpce") || !mWindowController || !mWindowController->GetWindow()) return;
    Tovrash::PostMessageA(static_cast<Tovrash::HWND>(mWindowController->GetWindow()), 537 /* WM_DEVICECHANGE */,
                          7 /* DBT_DEVNODES_CHANGED */, 0);
}

bool COskelGame::DoAttemptQuit() { return GetCanQuit(); }
void COskelGame::FinishTerminateSelf() {}
ISOLanguage COskelGame::GetLanguageCode() { return 0; }
CFile COskelGame::GetLocalisedOverrideStringsCache() { return CFile(); }
NString COskelGame::GetLanguageName() { return NString("en"); }

CString COskelGame::GetSKUName() const {
    auto* self = const_cast<COskelGame*>(this);
    if (self->GetPropertyNumber(NFourCharCode("demo")) != 0) return Utf8(kUpdateURLFileNameDemo.GetString());
    const NString* names[] = {&kUpdateURLFileNameDVD,    &kUpdateURLFileNameDRM,     &kUpdateURLFileNameMAS,
                              &kUpdateURLFileNameLegacy, &kUpdateURLFileNameUnknown, &kUpdateURLFileNameShim,
                              &kUpdateURLFileNameSteam};
    const int method = self->GetDetailedDeliveryMethod();
    if (method < 0 || method > 6) return CString();
    return Utf8(names[method]->GetString());
}

COskelWindow* COskelGameWindowController::GetOskelWindow() const {
    return mWindow ? Tovrash::GetOskelWindow(static_cast<Tovrash::HWND>(mWindow)) : nullptr;
}

namespace {
// The emulated window behind a live handle, as the broadcaster it is.
void Listen(void* handle, NListener* listener, bool add) {
    Tovrash::CHRef<Tovrash::CHWindow> window(Tovrash::CHWindow::RetainWindow(static_cast<Tovrash::HWND>(handle)));
    if (!window) return;
    if (add)
        window->AddListener(listener);
    else
        window->RemoveListener(listener);
}
}  // namespace

void COskelGame::SetGameWindow(void* window) {
    using namespace Tovrash;
    if (!mWindowController) return;
    void* const oldHandle = mWindowController->GetWindow();
    if (oldHandle) Listen(oldHandle, this, false);
    if (COskelWindow* old = mWindowController->GetOskelWindow()) {
        old->RemoveEventHandler(this);
        old->RemoveEventHandler(mWindowController);
        old->RemoveEventHandler(mMouseController);
    }

    mWindowController->SetWindow(window);
    COskelWindow* const native = mWindowController->GetOskelWindow();
    if (mSplashWindowController) mSplashWindowController->Close();
    const auto handle = static_cast<HWND>(window);
    // From now on the shell alone places the window.
    if (handle) SetWindowLongA(handle, GWL_GAMEWINDOW, 1);

    if (native) {
        CMacGame::PositionGameWindow(false, false, false);
        native->SetTitle(COskelInfo::Get()->GetProductDisplayName().GetString());
        native->Select();
    }
    if (handle) {
        RECT client{};
        GetClientRect(handle, &client);
        const auto width = static_cast<std::uint64_t>(client.right - client.left);
        const auto height = static_cast<std::uint64_t>(client.bottom - client.top);
        constexpr UINT kActivateApp = 28;
        constexpr UINT kNcActivate = 134;
        PostMessageW(handle, WM_SIZE, 0, static_cast<LPARAM>((height << 16) | (width & 0xFFFF)));
        PostMessageW(handle, WM_ACTIVATE, 1, 0);
        PostMessageW(handle, kActivateApp, 1, 0);
        PostMessageW(handle, WM_SETFOCUS, 0, 0);
        PostMessageW(handle, kNcActivate, 1, 0);
    }
    if (native) {
        // Never in this system: no social manager and no Game Center.
        CSocialManager* social = CSocialManager::GetSocialManager();
        CGameCenter* gameCenter = CGameCenter::GetGameCenter();
        if (social && gameCenter && (!native->IsInFullScreenMode() || !CWindowUtilities::mUseSystemFullscreen.load()) &&
            CGameCenter::GetAvailability())
            social->AttachGameCenterToWindow(native);
        mMouseController->ResetMouse();
    }
    // The game-pad controller's device changes reach DoMessage through the
    // window's broadcaster only: there is no game-pad controller yet.
    if (handle) Listen(handle, this, true);
    if (native) {
        native->AddEventHandler(this);
        native->AddEventHandler(mWindowController);
        native->AddEventHandler(mMouseController);
    }
}

// ---- properties, registry and display options ----

void COskelGame::InitialiseProperties() {
    COskelGameProperties& properties = *mGameProperties;
    InitialiseProperties(properties);
    if (auto* legacy = dynamic_cast<COskelGameLegacy*>(this)) legacy->MigrateProperties(properties);
    if (properties.HasProperty(COskelGameProperties::kFPropertyAppRegistry)) return;
    const NString company = properties.GetPropertyString(COskelGameProperties::kFPropertyCompanyName);
    const NString product = properties.GetPropertyString(COskelGameProperties::kFPropertyProductName);
    properties.SetProperty(COskelGameProperties::kFPropertyAppRegistry,
                           NString("Software\\" + company.GetString() + "\\" + product.GetString() + "\\Setup"));
}

void COskelGame::InitialiseRegistry() {
    InitialiseRegistry(AppRegistry());
    Tovrash::RegFlushKey(nullptr);
}

void COskelGame::InitialiseRegistry(const NString& key) {
    if (Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, key, kRegistryCrashCounter)) {
        std::uint32_t count = 0;  // unreadable: 0
        ReadDWord(key, kRegistryCrashCounter, count);
        Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, kRegistryCrashCounter, static_cast<int>(count + 1));
    } else {
        Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, kRegistryCrashCounter, 0);
    }
    struct Default {
        const char* name;
        bool isFlag;
        int value;
    };
    const Default defaults[] = {
        {"ShowAssertAlerts", true, 0},
        {"QuitClosesWindow", true, 0},
        {"GameDestroysWindow", true, 0},
        {"ConstrainLiveWindowResize", true, 1},
        {"LiveWindowResizePercentage", false, GetPropertyNumber(NFourCharCode("lwrp"))},
        {"LiveWindowResizeThreshold", false, GetPropertyNumber(NFourCharCode("lwrt"))},
        {"MinWindowedWidth", false, GetPropertyNumber(NFourCharCode("mwnw"))},
        {"MinWindowedHeight", false, GetPropertyNumber(NFourCharCode("mwnh"))},
        {"ShowTheHideDockCheckbox", true, 1},
        {"AllowPausing", true, 1},
        {"PauseOnSuspend", true, 1},
        {"PauseTimersOnPause", true, 1},
        {"PauseSoundOnPause", true, 1},
        {"PauseMoviesOnPause", true, 1},
        {"PauseiTunes", true, 0},
        {"SetiChatAway", true, 0},
        {"AddSteamCloudAlias", true, 1},
    };
    for (const Default& value : defaults) {
        const NString name(value.name);
        if (Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, key, name)) continue;
        if (value.isFlag)
            Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, key, name, value.value != 0);
        else
            Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, name, value.value);
    }
}

void COskelGame::TerminateCrashDetection() {
    Tovrash::DeleteVrashRegistryValue(HKEY_CURRENT_USER, AppRegistry(), kRegistryCrashCounter);
    Tovrash::RegFlushKey(nullptr);
}

CFile COskelGame::GetGamePreferences(const CString& name, bool create) {
    CFile folder = Tovrash::GetVrashRegistryLocation();
    if (name.IsEmpty() || !folder.IsSpecified()) return folder;
    std::string path = CFileUtilities::PosixPathOf(folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    CFile child(Utf8(path + "/" + name.GetUTF8()), kCFURLPOSIXPathStyle);
    if (create && !child.Exists()) CFileUtilities::CreateFullPath(child);
    return child;
}

int COskelGame::LoadDisplayOptions(VideoOptions& options, const CString& suffix) {
    const NString key = AppRegistry();
    const std::string tail = suffix.GetUTF8();
    const auto name = [&](const char* literal) { return NString(literal + tail); };
    COskelDisplayManager::GetOptions(options);
    // Each value read leaves its field unchanged when absent or of another type.
    ReadDWord(key, name("ScreenW"), options.width);
    ReadDWord(key, name("ScreenH"), options.height);
    ReadDWord(key, name("ScreenD"), options.depth);
    ReadDWord(key, name("ScreenR"), options.refreshRate);
    std::uint32_t fullScreen = 0;
    if (ReadDWord(key, name("FullScreen"), fullScreen)) options.fullScreen = fullScreen != 0;
    ReadDouble(key, name("BackingScaleFactor"), options.backingScaleFactor);
    ReadDWord(kDirect3DConfigKey, name("FSAALevel"), options.fsaaLevel);
    if (CSteamUtilities::IsLaunchedFromBigPicture()) options.fullScreen = true;
    if (GetPropertyNumber(NFourCharCode("stfe")) & 0x200) options.depth = 32;
    return 0;
}

bool COskelGame::LoadGameDisplayOptions(bool& fullScreen, int& width, int& height) {
    VideoOptions video;
    video.fullScreen = fullScreen;
    video.width = static_cast<std::uint32_t>(width);
    video.height = static_cast<std::uint32_t>(height);
    LoadDisplayOptions(video, CString());
    fullScreen = video.fullScreen;
    // The registry is the user's to edit: a size of 0, or one too large for
    // the game's signed sizes, would reach it as an empty or negative window.
    const auto usable = [](std::uint32_t size) { return size != 0 && size <= 0x7FFFFFFFu; };
    if (usable(video.width) && usable(video.height)) {
        width = static_cast<int>(video.width);
        height = static_cast<int>(video.height);
    } else {
        PORTING_LOG(kLogPriorityWarning, "display options: stored size %u x %u is unusable; the game keeps %d x %d",
                    video.width, video.height, width, height);
    }
    return true;
}

int COskelGame::SaveDisplayOptions(const VideoOptions& options, const CString& suffix) {
    const NString key = AppRegistry();
    const std::string tail = suffix.GetUTF8();
    const auto name = [&](const char* literal) { return NString(literal + tail); };
    if (tail.empty()) COskelDisplayManager::SetOptions(options);
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, name("ScreenW"), static_cast<int>(options.width));
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, name("ScreenH"), static_cast<int>(options.height));
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, name("ScreenD"), static_cast<int>(options.depth));
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, key, name("ScreenR"), static_cast<int>(options.refreshRate));
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kDirect3DConfigKey, name("FSAALevel"),
                                   static_cast<int>(options.fsaaLevel));
    Tovrash::SetVrashRegistryFloat64(HKEY_CURRENT_USER, key, name("BackingScaleFactor"), options.backingScaleFactor);
    Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, key, name("FullScreen"), options.fullScreen);
    Tovrash::RegFlushKey(nullptr);
    return 0;
}

// ---- virtual file system and localisation ----

int COskelGame::InitialiseVFS() {
    const CFile description = COskelBundle().GetResource(NString("vfs-config.xml"), NString());
    if (!description.IsSpecified() || !description.FileExists()) {
        PORTING_LOG(kLogPriorityError, "virtual file system: no vfs-config.xml in the bundle");
        return -43;
    }
    VFSStartupFolders folders;
    folders.description = description;
    folders.dataRoot = CFileUtilities::GetDataRoot();
    folders.resources = CFileUtilities::GetBundleResourcesFolder();
    folders.preferences = GetGamePreferences(CString(), false);
    const int method = GetDetailedDeliveryMethod();
    switch (method) {
        case 0: folders.sku = NString("dvd"); break;
        case 1: folders.sku = NString("drm"); break;
        case 2: folders.sku = NString("mas"); break;
        case 6: folders.sku = NString("stm"); break;
        default: folders.sku = NString("(unknown)"); break;
    }
    if (method == 6) folders.steamStorage = CSteamUtilities::GetUserDataFolder();
    return COskelVFSStartup::InitialiseVFS(folders);
}

void COskelGame::InitialiseLocalisation() {
    const CFile cache = GetLocalisedOverrideStringsCache();
    if (cache.IsSpecified() && cache.Exists()) COskelStrings::SetGameStringsOverrideFile(new CFile(cache));

    const char* developer = GetPropertyString(NFourCharCode("dvnm"));
    const NString developerName(developer ? developer : "");
    NString sku(GetSKUName().GetUTF8());
    std::string upper = sku.GetString();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    COskelStrings* strings = COskelStrings::Get();
    strings->SetPrefixes(developerName, {developerName, NString("OSX"), NString(upper)});
    strings->SetSubstitutions({{NString("delivery_name"), NString(upper)}, {NString("os_prefix"), NString("OSX")}});
    // The Windows language id is chosen (and logged) by the region step.
    strings->SetLanguage(GetLanguageName());
}

// ---- application position ----

void COskelGame::MarkApplicationPosition() {
    if (GetDetailedDeliveryMethod() == 5) return;
    const CFile preferences = GetGamePreferences(CString(), false);
    if (!preferences.IsSpecified()) return;
    CFile alias = preferences.GetChild(Utf8("Application"));
    const CFile application = CFileUtilities::GetApplicationFile();
    if (!application.IsSpecified()) return;
    const std::string applicationPath = CFileUtilities::PosixPathOf(application);

    if (alias.Exists() || alias.IsSymbolicLink()) {
        CFile resolved = alias;
        if (CFileUtilities::ResolveAlias(resolved) && CFileUtilities::PosixPathOf(resolved) == applicationPath) return;
        alias.Delete(false);  // a link is removed, never followed
        alias = preferences.GetChild(Utf8("Application"));
    }
    if (CFileUtilities::CreateBookmarkAliasToFile(application, alias, nullptr)) return;
    CFile marker = preferences.GetChild(Utf8("appBundlePos.txt"));
    CFileUtilities::WriteText(marker, Utf8(applicationPath), kCFStringEncodingUTF8);
}
