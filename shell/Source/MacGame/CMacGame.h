#pragma once
// The Mac form of the porting game object: its ordered start-up steps
// (first step, toolbox, preferences, region), the standard string
// substitutions and version answers, the languages, the error dialogs and
// the menu bar. The product's game class derives from it.
//
// The step chain (ExecuteLegacyPre) runs every start-up step in order and
// logs each with its status; steps whose subsystems do not exist yet log
// "<step> not built yet" and answer 0. ExecuteLegacyPost and
// FinishTerminateSelf take the process down in order.
//
// Main thread, like the game object; the block-on-pause callbacks run on
// the thread that waits at the pause gate.

#include <cstdint>
#include <memory>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Internet/CiCloudContainer.h"
#include "Carbon/Sound/COskelMusicPlayer.h"
#include "Carbon/Text/CString.h"
#include "Internet/CSocialManager.h"
#include "Legacy/COskelGameLegacy.h"
#include "Social/OskelNetCore.h"
#include "Support/CShaderManager.h"
#include "User Interface/COskelDisplayManager.h"

class CUpdatingFile;
class CUpdatingFolder;
class IFileCollisionResolver;

// Delivery methods of the build.
enum : int {
    kDeliveryDisc = 0,
    kDeliveryDirect = 1,
    kDeliveryMacAppStore = 2,
    kDeliveryCompanion = 5,
    kDeliverySteam = 6,
};

// The language id meaning "the system's choice".
inline constexpr ISOLanguage kLanguageSystemChoice = 999;

class CMacGame : public COskelGameLegacy,
                 public IAchievementRemapper,
                 public ILeaderboardRemapper,
                 public ISocialSteamApp {
public:
    CMacGame();
    ~CMacGame() override;

    // The running game object as a Mac game; null before it exists.
    static CMacGame* GetMacGame();

    // ---- overrides of the porting game object ----
    bool IsSandBoxed() override { return false; }
    int GetDetailedDeliveryMethod() override { return GetDeliveryMethod(); }
    void GetFileMappings(PathMap& map) override;
    void GetExtensionMappings(PathMap& map) override;
    // Empties the temporary location's folder; fills the map while no
    // virtual file system exists.
    void GetDirectoryMappings(PathMap& map) override;
    int StartInitialiseSelf() override;
    int ExecuteLegacyPre() override;
    void ExecuteLegacyPost() override;
    void FinishTerminateSelf() override;
    bool GetCanQuit() const override { return mCanQuit; }
    void DoMessage(NBroadcastMsg message, const void* data) override;
    ISOLanguage GetLanguageCode() override;
    CFile GetLocalisedOverrideStringsCache() override;
    NString GetLanguageName() override;

    // ---- version and build information ----
    virtual CString GetFormattedVersionString();
    virtual bool ShouldDisplayLanguageSupportHeadings();
    virtual void FillBuildInfoStringList(const CString& prefix, std::vector<CString>* list);
    virtual void AddFileToBuildInfoStringList(const CFile& file, std::vector<CString>* list, const CString& label);

    // ---- folders and mappings ----
    virtual CFile GetGameResources(const CString& name, bool create);
    virtual CFile GetResourceDLL() { return CFile(); }
    virtual std::vector<CString> GetPrefsFilesToReport(CFURLPathStyle style);
    virtual CString GetGFxOverrideFileName(const CString& name);
    virtual bool GetEditableDataFilesMap(CStringNoCaseMap&) { return false; }
    virtual bool GetChangePermissionsFilesMap(CStringNoCaseMap&) { return false; }
    virtual bool GetCloudFilesMap(CStringNoCaseMap&) { return false; }
    CFile GetGameSharedFolder(const CString& name, bool create);
    CFile GetSaveGameFolder(const CString& name, bool create);

    // ---- start-up steps ----
    virtual int InitialiseToolbox();
    virtual int InitialisePreferences();
    virtual void InitialiseMenuBar();
    virtual int InitialiseRegion();
    virtual bool DoOskelEventBlockThreadStart() { return true; }
    virtual void DoOskelEventBlockThreadEnd(bool) {}
    virtual void SetLanguageSelf(ISOLanguage) {}
    virtual int CheckInitialInstallation() { return 0; }
    virtual int InitOskelNet();
    // How the product was delivered, for the online services' logins.
    virtual OskelNetDelivery_t GetOskelNetDeliveryInfo() { return OskelNetDelivery_t(); }
    virtual int InitSteam();
    virtual int CheckSystemRequirements() { return 0; }
    virtual int CheckForSoftwareUpdate() { return 0; }
    virtual int RegisterSocialNetwork() { return 0; }
    virtual int DoStartupDialog() { return 0; }
    virtual int CheckInstallation() { return 0; }
    virtual int ProcessAvailableDLC(const CFile*) { return 0; }
    virtual int InitializeExtras() { return 0; }
    virtual int CopyRequiredDataFilesToPrefs() { return 0; }
    virtual int ChangePermissionsOfDataFiles() { return 0; }
    virtual int InitialiseDataPacks() { return 0; }
    virtual int InitialiseSelf();
    // Graphics card record, memory checks, gamma, full-screen policy.
    virtual int InitialiseDisplay();
    // 0, or -27 when the graphics memory cannot run the game.
    int CheckDisplayVRAM();
    virtual int VideoCardHasChanged(const COskelDisplay& display);
    // "ScreenW" x "ScreenH" (defaults 'dwnw' x 'dwnh').
    NSize GetDisplaySize();
    int SaveDisplayGammaTable();
    int RestoreDisplayGammaTable();
    void ClearWindowSizeOverride();
    // Places the game window on the screen device, on the main thread;
    // nothing without a game object or window, or in full screen.
    static void PositionGameWindow(bool force, bool ignoreSavedFrame, bool forgetCachedSize);
    static void ResetWindowPlacementForTesting();
    const ResInfo& GetStartResolution() const { return mStartResolution; }
    // Mouse policies and modifier clicks of the Windows emulation.
    virtual int InitialiseInput();
    // The mouse utilities' hook: the emulated mouse follows the pointer's
    // visibility when the product disconnects a hidden mouse.
    static void CallbackCursorVisibilityChanged(bool visible);
    // Each present of a Direct3D device (the presenting thread): a display
    // reconfiguration noted since the last one is acted on now.
    void ContextPresent(void* device);
    static void CallbackContextPresent(void* device);
    // After a reconfiguration: a lost screen device falls back to the main
    // display and the window is placed there again.
    void UpdateScreenConfig();
    // Noted by the display-reconfiguration callback (main thread).
    void SetScreenConfigChanged(bool deviceLost) {
        mScreenConfigChanged = true;
        mScreenDeviceLost = mScreenDeviceLost || deviceLost;
    }
    // The last start-up step: registry switches, then the Windows emulation.
    virtual int FinishInitialiseSelf();
    // Crash reporting as the properties and registry allow (chain step 13).
    void SetUpCrashReporter();
    virtual void ActivateSelf(bool) {}
    virtual void DeactivateSelf() {}
    // The previous value.
    bool SetCanQuit(bool canQuit);

    // ---- application events ----
    std::int32_t DoEventAppShouldQuit(COskelEvent& event) override;
    std::int32_t DoEventCommandUpdateStatus(COskelEvent& event) override;
    std::int32_t DoEventCommandProcess(COskelEvent& event) override;
    // 0, or -9874 when the quit is left to go on.
    virtual std::int32_t DoEventQuit();
    virtual std::int32_t DoEventAbout();
    // A quit that goes ahead: the emulated services are told to shut down
    // (callback 704), since without a game window nothing reads WM_QUIT.
    static void QueueServiceShutdown();
    bool IsQuitting() const { return mQuitting; }
    // Every size is accepted.
    virtual bool ValidateResolution(unsigned, unsigned) { return true; }

    int InitGameCenter();
    int InitSocialManager();
    static void ShowPreferencesFolderUnusableError();
    static void BackupMachineRulesFile();
    static bool DoOskelEventBlockThreadStartCallback();
    static void DoOskelEventBlockThreadEndCallback(bool waited);

    // ---- toolbox ----
    // The mounted volume; unspecified when nothing was mounted.
    CFile MountDataDiskImage(const CString& name, std::uint32_t checksum);
    // The image file of that name: in the bundle's resources or beside the
    // application, else in the runtime data folder.
    CFile FindDataDiskImage(const CString& name);
    // Where a data disk image mounts: the folder followed by the image name
    // less one trailing ".dmg"; an empty name (or one that is only ".dmg")
    // gives an empty mount point.
    static CString DiskImageMountPoint(const CString& folderPosixPath, const CString& imageName);
    static bool IsiCloudSupported();
    bool IsiCloudAvailable(bool warn);
    int SyncWithiCloud();
    CiCloudContainer& GetCloudContainer() { return mCloudContainer; }
    bool IsCloudSyncPending() const { return mCloudSyncPending; }
    const std::vector<CString>& GetMountedDataVolumes() const { return mMountedDataVolumes; }
    void SetDiskImageVerbose(bool verbose) { mDiskImageVerbose = verbose; }

    // ---- version ----
    void SetStandardSubstitutions();
    CString GetGameVersion(bool withSuffix);
    // The short version, with the suffix appended when asked for and the
    // version is no pre-release (holds no 'a', 'b' or "RC").
    static CString ComposeGameVersion(const CString& shortVersion, const CString& suffix, bool withSuffix);
    std::uint32_t GetGameVersionNumber();
    bool IsNewVersion() const { return mNewVersion; }

    // ---- languages and region ----
    ISOLanguage GetPreferredLanguageCode(bool fromBundleList);
    void SetLanguageCode(ISOLanguage language, bool reinitialiseRegion);
    CString GetLocalLanguageNameForCode(ISOLanguage language);
    static std::vector<CString> GetPossibleLanguageNames();

    // ---- dialogs, menus and support ----
    int DoErrorDialog(const CString& alertName, const CString& messageArgument, const CString& explanationArgument,
                      bool* checkbox);
    int DoErrorDialog(const CString& alertName, const std::vector<CString>& messageArguments,
                      const std::vector<CString>& explanationArguments, bool* checkbox);
    static void LaunchSupportPage();
    // The support site's address: the porting maker's support base followed
    // by the localised "Oskel.OskelSupportURL".
    static CString GetSupportPageURL();
    // Replaces the first "%s" from the start, once per argument in order.
    static CString FillPlaceholders(const CString& text, const std::vector<CString>& arguments);

    // ---- update addresses and downloads (started later) ----
    void SetSynchronousDownloadFiles() {}
    void UpdateLocalisedOverrideStrings() {}
    void UpdateInputDeviceConfigDirectory() {}
    CString GetSavedUpdateURL();

    CShaderManager& GetShaderManager() { return mShaderManager; }
    bool IsStartupDialogFinished() const { return mStartupDialogFinished; }

    // ---- faces for the social layer ----
    CString RemapAchievement(const CString& identifier) override { return identifier; }
    CString RemapLeaderboard(const CString& name) override { return name; }
    std::int64_t ReformatLeaderboardScore(const CString& name, std::int64_t score) override;
    std::int64_t UnformatLeaderboardScore(const CString& name, std::int64_t score) override;
    bool IsSteamAppInstalled(std::uint32_t) override { return false; }

protected:
    // The game's registry key ('regk'), below HKEY_CURRENT_USER.
    const char* RegistryKey();

private:
    ResInfo mStartResolution;
    GammaTable mSavedGamma{};
    bool mGammaSaved = false;
    COskelMusicPlayer mMusicPlayer;
    COskelSocialAccount mLocalSocialAccount;
    CiCloudContainer mCloudContainer;
    std::unique_ptr<IFileCollisionResolver> mCollisionResolver;
    bool mCloudSyncPending = false;
    std::vector<CString> mMountedDataVolumes;
    CShaderManager mShaderManager;
    bool mCanQuitFlag = true;
    bool mAutoPause = true;
    bool mUseSoftwareUpdate = true;
    bool mNewVersion = false;
    std::unique_ptr<CUpdatingFile> mStringsUpdater;
    std::unique_ptr<CFile> mOverrideStringsFile;
    std::unique_ptr<CUpdatingFolder> mInputDeviceUpdater;
    bool mStartupDialogFinished = false;
    bool mDiskImageVerbose = false;
    bool mRelaunchRequested = false;
    bool mUpdatesAllowed = true;
    bool mScreenConfigChanged = false;
    bool mScreenDeviceLost = false;
    bool mQuitConfirmed = false;
    bool mQuitting = false;
    bool mAutoPaused = false;
    bool mShouldAutoPause = true;
    bool mBlockingForPause = false;
    bool mOverlayInitialised = false;
    bool mTerminated = false;
};
