#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameProperties.h"
#include "Legacy/COskelGameLegacy.h"
#include "Tovrash/WinReg.h"
#include "Text/COskelStrings.h"

#include <map>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const NString kKey("Software\\Company Name\\Test\\Setup");
const NString kDirect3D("Software\\Zulcraft\\Direct3D\\Config");

// A private registry file under a temporary XDG data folder; its folder is
// the game's preferences folder.
class GameRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oskelgameXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOld = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Test/registry.xml", (mHome / "legacy").c_str());
        COskelGameProperties::Get()->SetProperty(COskelGameProperties::kFPropertyAppRegistry, kKey.GetUTF8());
    }
    void TearDown() override {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOld.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        fs::remove_all(mHome);
    }
    fs::path Preferences() const { return mHome / "share/Vendor/Test"; }

    fs::path mHome;
    std::string mOld;
};

// A game object whose steps, delivery method and properties the test sets.
class TestGame : public COskelGameLegacy {
public:
    int stepCode = 0;
    int deliveryMethod = 1;
    bool demo = false;
    std::string splash;  // the splash picture's path
    std::vector<std::string> calls;

    const char* GetPropertyString(FPropertyCode code) override {
        if (code == NFourCharCode("pnam")) return "Test";
        if (code == NFourCharCode("splp")) return splash.empty() ? nullptr : splash.c_str();
        return COskelGameLegacy::GetPropertyString(code);
    }
    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        if (code == NFourCharCode("demo")) return demo ? 1 : 0;
        return COskelGameLegacy::GetPropertyNumber(code);
    }
    int GetDetailedDeliveryMethod() override { return deliveryMethod; }
    int ExecuteLegacyPre() override {
        calls.push_back("pre");
        return stepCode;
    }
    void ExecuteLegacyPost() override { calls.push_back("post"); }
    void FinishTerminateSelf() override { calls.push_back("finish"); }
};

std::string LinkTarget(const fs::path& link) {
    char target[4096] = {};
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

TEST_F(GameRegistry, RunMapsStepCodesToResultsAndAlwaysShutsDown) {
    const struct {
        int code;
        int result;
    } cases[] = {{-2, 1}, {-43, 2}, {229, 2}, {213, 2}};
    for (const auto& c : cases) {
        TestGame game;
        EXPECT_EQ(COskelGame::Get(), &game);
        game.stepCode = c.code;
        EXPECT_EQ(game.Run(), c.result) << c.code;
        EXPECT_EQ(game.calls, (std::vector<std::string>{"pre", "post", "finish"})) << c.code;
        // An orderly shutdown deletes the crash counter.
        EXPECT_FALSE(Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, kKey, NString("CrashCounter")));
    }
    EXPECT_EQ(COskelGame::Get(), nullptr);
}

TEST_F(GameRegistry, DefaultsKeepStoredValuesAndTheCrashCounterCounts) {
    TestGame game;
    Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, kKey, NString("AllowPausing"), false);
    game.InitialiseProperties();
    EXPECT_EQ(COskelGameProperties::Get()->GetPropertyString(COskelGameProperties::kFPropertyAppRegistry), kKey);
    for (int run = 0; run < 3; ++run) {
        game.InitialiseRegistry();
        EXPECT_EQ(Tovrash::GetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("CrashCounter")), run);
    }
    EXPECT_FALSE(Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, kKey, NString("AllowPausing")));
    EXPECT_TRUE(Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, kKey, NString("PauseOnSuspend")));
    EXPECT_EQ(Tovrash::GetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("MinWindowedWidth")), 400);
    game.TerminateCrashDetection();
    EXPECT_FALSE(Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, kKey, NString("CrashCounter")));
    game.InitialiseRegistry();
    EXPECT_EQ(Tovrash::GetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("CrashCounter")), 0);
    // A counter of another type is unreadable: it counts as 0.
    Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, kKey, NString("CrashCounter"), NString("7"));
    game.InitialiseRegistry();
    EXPECT_EQ(Tovrash::GetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("CrashCounter")), 1);
}

TEST(COskelGameLegacy, MigratesOnlyMissingNames) {
    COskelGameProperties fresh;
    fresh.SetProperty(COskelGameProperties::kFPropertyCompanyName, "Maker");
    TestGame legacy;
    legacy.MigrateProperties(fresh);
    EXPECT_EQ(fresh.GetPropertyString(COskelGameProperties::kFPropertyCompanyName), NString("Maker"));
    EXPECT_EQ(fresh.GetPropertyString(COskelGameProperties::kFPropertyProductName), NString("Test"));
    EXPECT_EQ(fresh.GetPropertyString(COskelGameProperties::kFPropertyAppRegistry),
              NString("Software\\Company Name\\Test\\Setup"));
}

TEST_F(GameRegistry, DisplayOptionsRoundTripAndFSAAOnlyFromTheDirect3DKey) {
    TestGame game;
    // Nothing stored: the display manager's current options (the headless
    // display's 1920 x 1080 at scale 1).
    VideoOptions current;
    COskelDisplayManager::GetOptions(current);
    ASSERT_EQ(current.width, 1920u);
    VideoOptions options;
    options.width = 1234;
    EXPECT_EQ(game.LoadDisplayOptions(options, CString()), 0);
    EXPECT_EQ(options.width, 1920u);
    EXPECT_EQ(options.height, 1080u);
    // Values of another type read as absent.
    Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, kKey, NString("ScreenW"), NString("640"));
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("BackingScaleFactor"), 3);
    EXPECT_EQ(game.LoadDisplayOptions(options, CString()), 0);
    EXPECT_EQ(options.width, 1920u);
    EXPECT_DOUBLE_EQ(options.backingScaleFactor, 1.0);

    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("FSAALevel"), 8);
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("ScreenD"), 16);
    VideoOptions stored;
    stored.width = 1920;
    stored.height = 1080;
    stored.refreshRate = 60 << 8;
    stored.fsaaLevel = 4;
    stored.backingScaleFactor = 2.0;
    stored.fullScreen = true;
    stored.depth = 16;
    EXPECT_EQ(game.SaveDisplayOptions(stored, CString()), 0);
    VideoOptions loaded;
    loaded.fsaaLevel = 0;
    EXPECT_EQ(game.LoadDisplayOptions(loaded, CString()), 0);
    EXPECT_EQ(loaded.width, 1920u);
    EXPECT_EQ(loaded.height, 1080u);
    EXPECT_EQ(loaded.refreshRate, 60u << 8);
    EXPECT_EQ(loaded.fsaaLevel, 4u);  // the application's "FSAALevel" is ignored
    EXPECT_DOUBLE_EQ(loaded.backingScaleFactor, 2.0);
    EXPECT_TRUE(loaded.fullScreen);
    EXPECT_EQ(loaded.depth, 32u);  // 'stfe' bit 0x200 forces 32 bits
    EXPECT_EQ(Tovrash::GetVrashRegistryInt32(HKEY_CURRENT_USER, kDirect3D, NString("FSAALevel")), 4);
    // Saving without a suffix applied the options to the display manager.
    COskelDisplayManager::GetOptions(current);
    EXPECT_EQ(current.fsaaLevel, 4u);
    EXPECT_TRUE(current.fullScreen);
    // A suffixed record is only stored.
    stored.fsaaLevel = 2;
    EXPECT_EQ(game.SaveDisplayOptions(stored, CString::CreateFromStringLiteral("Secondary")), 0);
    COskelDisplayManager::GetOptions(current);
    EXPECT_EQ(current.fsaaLevel, 4u);
    stored.fsaaLevel = 0;
    stored.fullScreen = false;
    COskelDisplayManager::SetOptions(stored);
}

// The game takes the stored size unless the user's registry holds one it
// cannot use: 0, or a value that turns negative as the game's signed size.
TEST_F(GameRegistry, GameDisplayOptionsKeepTheGamesSizeForUnusableStoredSizes) {
    TestGame game;
    const struct {
        std::uint32_t width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {{1280, 720, 1280, 720},
                 {0x7FFFFFFFu, 720, 0x7FFFFFFF, 720},
                 {0xFFFFFFFFu, 720, 800, 600},
                 {1280, 0x80000000u, 800, 600},
                 {0, 720, 800, 600}};
    for (const auto& c : cases) {
        Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("ScreenW"), static_cast<int>(c.width));
        Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("ScreenH"), static_cast<int>(c.height));
        Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, kKey, NString("FullScreen"), false);
        bool fullScreen = true;
        int width = 800, height = 600;
        EXPECT_TRUE(game.LoadGameDisplayOptions(fullScreen, width, height));
        EXPECT_EQ(width, c.expectedWidth) << c.width;
        EXPECT_EQ(height, c.expectedHeight) << c.height;
        EXPECT_FALSE(fullScreen) << c.width;  // the stored flag is taken whatever the size
    }
}

TEST_F(GameRegistry, PreferencesChildrenAndApplicationMarker) {
    TestGame game;
    const CFile child = COskelGame::GetGamePreferences(CString("VFS/Temp"), false);
    EXPECT_FALSE(child.Exists());
    EXPECT_TRUE(COskelGame::GetGamePreferences(CString("VFS/Temp"), true).DirectoryExists());
    EXPECT_TRUE(fs::is_directory(Preferences() / "VFS/Temp"));

    // The test program has no application bundle: nothing to link to, so
    // neither marker is written.
    if (!CFileUtilities::GetApplicationFile().IsSpecified()) {
        game.MarkApplicationPosition();
        EXPECT_FALSE(fs::exists(fs::symlink_status(Preferences() / "Application")));
        EXPECT_FALSE(fs::exists(Preferences() / "appBundlePos.txt"));
    }
    // The companion edition marks nothing, whatever was there.
    fs::create_directory_symlink(mHome, Preferences() / "Application");
    game.deliveryMethod = 5;
    game.MarkApplicationPosition();
    EXPECT_EQ(LinkTarget(Preferences() / "Application"), mHome.string());
}

TEST(COskelGame, SKUNames) {
    TestGame game;
    const char* const names[] = {"dvd", "drm", "mas", "legacy", "unknown", "shim", "steam", "", ""};
    for (int method = 0; method < 9; ++method) {
        game.deliveryMethod = method;
        EXPECT_EQ(std::string(game.GetSKUName().GetUTF8()), names[method]) << method;
    }
    game.demo = true;
    game.deliveryMethod = 6;
    EXPECT_EQ(std::string(game.GetSKUName().GetUTF8()), "demo");
}

// The localisation's substitutions (kept as "#{name}") name the edition in
// upper case and replace whatever was set before.
TEST(COskelGame, LocalisationSubstitutionsNameTheEdition) {
    COskelStrings* strings = COskelStrings::Get();
    const auto saved = strings->GetSubstitutions();
    strings->SetSubstitutions({{NString("stale"), NString("x")}});
    TestGame game;
    for (const auto& [demo, method, edition] :
         {std::tuple{false, 1, "DRM"}, std::tuple{true, 6, "DEMO"}, std::tuple{false, 7, ""}}) {
        game.demo = demo;
        game.deliveryMethod = method;
        game.InitialiseLocalisation();
        const std::map<NString, NString> expected = {{NString("#{delivery_name}"), NString(edition)},
                                                     {NString("#{os_prefix}"), NString("OSX")}};
        EXPECT_EQ(strings->GetSubstitutions(), expected) << edition;
    }
    strings->SetSubstitutions(saved);
}

TEST(COskelGame, LegacyDefaultsAndRegistryKeyBuiltOnce) {
    TestGame game;
    EXPECT_EQ(game.GetPropertyNumber(NFourCharCode("stfe")), 49665);
    EXPECT_EQ(game.GetPropertyNumber(NFourCharCode("lwrp")), 25);
    EXPECT_EQ(game.GetPropertyNumber(NFourCharCode("zzzz")), 0);
    EXPECT_EQ(game.GetPropertyString(NFourCharCode("splp")), nullptr);
    EXPECT_EQ(game.GetPropertyData(NFourCharCode("achd")), nullptr);
    EXPECT_STREQ(game.GetPropertyString(NFourCharCode("afan")), "AppFolder");
    EXPECT_STREQ(game.GetPropertyString(NFourCharCode("regk")), "Software\\Company Name\\Test\\Setup");
    EXPECT_EQ(game.GetPropertyString(NFourCharCode("regk")), game.GetPropertyString(NFourCharCode("regk")));
}

#include <atomic>
#include <thread>

#include "Application/COskelApplication.h"
#include "Tovrash/WinUser.h"

namespace {

// The window lives on its own thread (the emulation serves window work from
// the main loop, which this thread keeps running); the posted messages are
// read there.
TEST(GameWindow, BindingMarksTheWindowAndPostsTheActivationSequence) {
    using namespace Tovrash;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> bound{false}, read{false};
    std::vector<MSG> posted;
    std::thread owner([&] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"GameWindowTest";
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, u"GameWindowTest", u"game", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        while (!bound.load()) std::this_thread::yield();
        MSG message;
        while (PeekMessageW(&message, window.load(), 0, 0, PM_REMOVE))
            if (message.message != WM_QUERYWINDOWATTRIBUTES) posted.push_back(message);
        DestroyWindow(window.load());
        UnregisterClassW(u"GameWindowTest", nullptr);
        read = true;
    });
    while (!window.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);

    TestGame game;
    game.SetGameWindow(window.load());
    EXPECT_EQ(GetWindowLongA(window.load(), GWL_GAMEWINDOW), 1);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window.load(), &client));
    bound = true;
    while (!read.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    owner.join();

    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } expected[] = {{WM_SIZE, 0, static_cast<LPARAM>((client.bottom << 16) | (client.right & 0xFFFF))},
                    {WM_ACTIVATE, 1, 0},
                    {28, 1, 0},  // WM_ACTIVATEAPP
                    {WM_SETFOCUS, 0, 0},
                    {134, 1, 0}};  // WM_NCACTIVATE
    ASSERT_EQ(posted.size(), std::size(expected));
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].message, expected[i].message) << i;
        EXPECT_EQ(posted[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(posted[i].lParam, expected[i].lParam) << i;
    }
    EXPECT_GT(client.right, 0);

    game.SetGameWindow(nullptr);  // only unbinds
}

}  // namespace

#include "User Interface/COskelWindow.h"

namespace {

// A picture written by Python's zlib: shown centred on the screen device's
// visible frame until the game window is bound; anything else shows nothing.
TEST(SplashWindow, APictureIsShownCentredUntilTheGameWindowIsBound) {
    char pattern[] = "/tmp/splashXXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string png = folder + "/splash.png";
    const std::string script =
        "import struct, zlib, sys\n"
        "def chunk(kind, data):\n"
        "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "w, h = 320, 200\n"
        "raw = b''.join(b'\\x00' + b'\\x80\\x40\\x20' * w for _ in range(h))\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))"
        " + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))\n";
    std::ofstream(folder + "/png.py") << script;
    ASSERT_EQ(std::system(("python3 '" + folder + "/png.py' '" + png + "'").c_str()), 0);
    std::ofstream(folder + "/broken.png") << "not a picture";

    TestGame game;
    COskelSplashWindowController* splash = game.GetSplashWindowController();
    ASSERT_NE(splash, nullptr);
    splash->Open();  // no picture named
    EXPECT_EQ(splash->GetWindow(), nullptr);
    game.splash = folder + "/broken.png";
    splash->Open();
    EXPECT_EQ(splash->GetWindow(), nullptr);
    game.splash = folder + "/missing.png";
    splash->Open();
    EXPECT_EQ(splash->GetWindow(), nullptr);

    game.splash = png;
    splash->Open();
    ASSERT_NE(splash->GetWindow(), nullptr);
    const NRectangle frame = splash->GetWindow()->GetFrame();
    const NRectangle visible = COskelDisplayManager::GetScreenDevice().GetVisibleFrame();
    EXPECT_EQ(frame.size.width, 320);
    EXPECT_EQ(frame.size.height, 200);
    EXPECT_EQ(frame.origin.x, visible.origin.x + (visible.size.width - 320) / 2);
    EXPECT_EQ(frame.origin.y, visible.origin.y + (visible.size.height - 200) / 2);
    EXPECT_TRUE(splash->GetWindow()->IsVisible());

    game.SetGameWindow(nullptr);  // binding (even nothing) closes it
    EXPECT_EQ(splash->GetWindow(), nullptr);
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace

#include "Threads/CProcessUtilities.h"

namespace {
std::atomic<int> gCanPauseInWinMain{-1};
}  // namespace

// The game's entry for this test program: notes what the game object says
// about pausing while the entry runs.
int WINAPI WinMain(Tovrash::HINSTANCE, Tovrash::HINSTANCE, Tovrash::LPSTR, int) {
    COskelGame* game = COskelGame::Get();
    gCanPauseInWinMain = game ? (game->CanPause() ? 1 : 0) : -2;
    return 0;
}

namespace {

// Pausing is possible only while the game's entry runs, and only when the
// process allows it.
TEST_F(GameRegistry, CanPauseOnlyInsideTheGameEntryWhenPausingIsAllowed) {
    const bool allowed = CProcessUtilities::GetCanPause();
    for (const bool allow : {true, false}) {
        CProcessUtilities::SetCanPause(allow);
        TestGame game;
        EXPECT_FALSE(game.CanPause());
        gCanPauseInWinMain = -1;
        EXPECT_EQ(game.Run(), 0);
        EXPECT_EQ(gCanPauseInWinMain.load(), allow ? 1 : 0) << allow;
        EXPECT_FALSE(game.CanPause());
    }
    CProcessUtilities::SetCanPause(allowed);
}

}  // namespace
