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
    std::vector<std::string> calls;

    const char* GetPropertyString(FPropertyCode code) override {
        if (code == NFourCharCode("pnam")) return "Test";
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
    VideoOptions options;
    options.width = 1234;
    options.height = 0;  // not stored below
    EXPECT_EQ(game.LoadDisplayOptions(options, CString()), 0);
    EXPECT_EQ(options.width, 1234u);  // nothing stored: unchanged
    // Values of another type read as absent.
    Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, kKey, NString("ScreenW"), NString("640"));
    Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, kKey, NString("BackingScaleFactor"), 3);
    options.backingScaleFactor = 1.5;
    EXPECT_EQ(game.LoadDisplayOptions(options, CString()), 0);
    EXPECT_EQ(options.width, 1234u);
    EXPECT_DOUBLE_EQ(options.backingScaleFactor, 1.5);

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
