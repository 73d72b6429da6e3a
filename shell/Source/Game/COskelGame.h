#pragma once
// The porting shell's game object: one per process, made by the product's
// factory (COskelGame::Create), the base of CMacGame and, through it, of the
// product class. Run: Initialise, the Mac game object's ordered start-up
// (ExecuteLegacyPre), the hand-off to the game's Windows-style entry,
// ExecuteLegacyPost and Shutdown.
//
// Main thread, except Shutdown, which the process terminator may run on the
// thread that ends the process (the game's exit runs on "WinMain").
//
// The product defines the factory: COskelGame::CreateProductGame, in the
// product's CStrevantaGame.cpp, allocates and constructs its game class.
// COskelGame::Create calls it.

#include <cstdint>
#include <map>
#include <string>

#include "Application/COskelApplication.h"
#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "Dizi/NBroadcaster.h"
#include "Dizi/NString.h"
#include "Game/VideoOptions.h"
#include "System/COskelLanguage.h"

class COskelGameProperties;
class COskelGameWindowController;
class COskelGameMouseController;
class COskelWindow;

// A product question, by four-character code ('regk' is 0x7265676B).
using FPropertyCode = std::uint32_t;

// Start-up statuses of the steps.
enum : int {
    kStartupOK = 0,
    kStartupQuitQuietly = -2,   // stop without failure: result 1
    kStartupPrefsUnusable = -43,
    kStartupDiskFull = -34,
    kStartupQuit = -27,
    kStartupOtherCopyLaunched = 213,
    kStartupAlertShown = 229,
};

// SKU names (update file names).
extern const NString kUpdateURLFileNameDVD;      // "dvd"
extern const NString kUpdateURLFileNameDRM;      // "drm"
extern const NString kUpdateURLFileNameMAS;      // "mas"
extern const NString kUpdateURLFileNameShim;     // "shim"
extern const NString kUpdateURLFileNameLegacy;   // "legacy"
extern const NString kUpdateURLFileNameUnknown;  // "unknown"
extern const NString kUpdateURLFileNameDemo;     // "demo"
extern const NString kUpdateURLFileNameSteam;    // "steam"

class COskelSplashWindowController {
public:
    virtual ~COskelSplashWindowController();
    void Open();
    void Close();
    COskelWindow* GetWindow() const { return mWindow; }

private:
    COskelWindow* mWindow = nullptr;  // owned; null when none is shown
};

class COskelGame : public COskelApplication, public NListener {
public:
    using PathMap = std::map<NString, NString>;

    COskelGame();
    ~COskelGame() override;

    // The product's game object (defined by the product). Registers itself
    // as the game object through construction.
    static COskelGame* Create();
    static COskelGame* CreateProductGame();  // the product defines this
    static COskelGame* Get() { return sInstance; }
    // The dynamic class's name, for the porting log.
    std::string GetClassName() const;

    COskelEventHandler* GetWindowController() const;
    COskelGameWindowController* GetGameWindowController() const { return mWindowController; }
    COskelGameMouseController* GetMouseController() const { return mMouseController; }
    void EnableEvents(bool enable);

    // ---- virtual operations, in slot order ----
    virtual int Run();                       // 0, 1 or 2 (FGameResult)
    virtual CFile GetReplacementApp();       // unset: no replacement
    virtual bool IsSandBoxed();
    virtual bool CanPause();
    virtual bool IsPaused();
    virtual void SetGameMuted(bool muted);
    virtual const void* GetPropertyData(FPropertyCode code);
    virtual const char* GetPropertyString(FPropertyCode code);
    virtual std::int32_t GetPropertyNumber(FPropertyCode code);
    virtual int LoadDisplayOptions(VideoOptions& options, const CString& suffix);
    virtual int SaveDisplayOptions(const VideoOptions& options, const CString& suffix);
    virtual int GetDetailedDeliveryMethod();
    virtual void GetFileMappings(PathMap& map);
    virtual void GetExtensionMappings(PathMap& map);
    virtual void GetDirectoryMappings(PathMap& map);
    virtual bool IsGameWindowActive();
    virtual void InitialiseDocumentationManager();
    virtual void InitialiseOverlay();
    virtual bool GetCanQuit() const;
    virtual void InitialiseProperties(COskelGameProperties& properties);
    virtual void InitialiseRegistry(const NString& key);
    virtual int StartInitialiseSelf();
    virtual int ExecuteLegacyPre();
    virtual void ExecuteLegacyPost();
    void DoMessage(NBroadcastMsg message, const void* data) override;
    virtual bool DoAttemptQuit();
    virtual void Shutdown();
    virtual void FinishTerminateSelf();
    virtual ISOLanguage GetLanguageCode();  // 0 here

    // What the Mac game object answers for the localisation set-up: its
    // localised override-strings cache (unspecified: none) and the game
    // language's ISO 639 code ("en" here).
    virtual CFile GetLocalisedOverrideStringsCache();
    virtual NString GetLanguageName();

    // ---- start-up ----
    // Properties, debug log, linkage, registry defaults, paths, localisation,
    // Steam-shaped settings; logs "Initialise: <step> <status>" per step.
    int Initialise();
    void InitialiseProperties();
    void InitialiseRegistry();
    void TerminateCrashDetection();
    // Builds the virtual file system from the bundle's "vfs-config.xml";
    // called by the Mac game object's toolbox step. 0 when one was built.
    int InitialiseVFS();
    void InitialiseLocalisation();
    void MarkApplicationPosition();
    void OpenSplashWindow();
    COskelSplashWindowController* GetSplashWindowController() const { return mSplashWindowController; }
    void ProcessTerminated();

    // The preferences folder (empty name) or its child, created with its
    // parents when `create` and missing.
    static CFile GetGamePreferences(const CString& name, bool create);

    CString GetSKUName() const;
    void SetGameWindow(void* window);
    // The stored display options as the game's start-up takes them: the
    // values come in as the game's own and go out as stored; a stored size
    // of 0 or beyond a signed 32-bit value leaves the game's size. True.
    bool LoadGameDisplayOptions(bool& fullScreen, int& width, int& height);

protected:
    bool mCanQuit = false;
    bool mGameMuted = false;

private:
    static COskelGame* sInstance;

    COskelSplashWindowController* mSplashWindowController = nullptr;
    COskelGameWindowController* mWindowController = nullptr;
    COskelGameMouseController* mMouseController = nullptr;
    COskelGameProperties* mGameProperties = nullptr;
};
