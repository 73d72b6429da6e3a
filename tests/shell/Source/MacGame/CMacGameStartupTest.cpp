#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CStrevantaGame.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameProperties.h"
#include "Internet/CClientHTTP.h"
#include "User Interface/COskelAlert.h"
#include "MacGame/CMacGame.h"
#include "Tovrash/WinReg.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGameKey = "Software\\Oskel\\Strevanta\\Setup";

// The registry, and with it the preferences folder, in a temporary home.
class MacGameStartup : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/macstartXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOldData = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Oskel/Strevanta/Preferences Data", (mHome / "legacy").c_str());
        mPreferences = mHome / "share" / "Oskel" / "Strevanta";
        fs::create_directories(mPreferences);
    }
    void TearDown() override {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOldData.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mOldData.c_str(), 1);
        fs::remove_all(mHome);
    }

    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path mHome;
    fs::path mPreferences;
    std::string mOldData;
};

}  // namespace

// The downloaded rules move aside with their ETag before the loader starts;
// an old backup that cannot be deleted leaves everything as it was.
TEST_F(MacGameStartup, BackupMachineRulesFileMovesTheDownloadAside) {
    const fs::path cache = mPreferences / "cache";
    Write(cache / "machine_rules.xml", "new");
    Write(cache / "machine_rules.xml.etag", "\"e2\"");
    Write(cache / "machine_rules.xml.backup", "old");
    Write(cache / "machine_rules.xml.etag.backup", "\"e1\"");
    CStrevantaGame game;
    CMacGame::BackupMachineRulesFile();
    EXPECT_FALSE(fs::exists(cache / "machine_rules.xml"));
    EXPECT_EQ(Read(cache / "machine_rules.xml.backup"), "new");
    EXPECT_EQ(Read(cache / "machine_rules.xml.etag"), "\"e2\"");
    EXPECT_EQ(Read(cache / "machine_rules.xml.etag.backup"), "\"e2\"");

    // Without an ETag the old ETag backup goes, none is made.
    Write(cache / "machine_rules.xml", "newer");
    fs::remove(cache / "machine_rules.xml.etag");
    CMacGame::BackupMachineRulesFile();
    EXPECT_EQ(Read(cache / "machine_rules.xml.backup"), "newer");
    EXPECT_FALSE(fs::exists(cache / "machine_rules.xml.etag.backup"));

    // A backup that is a folder with contents cannot be deleted.
    fs::remove(cache / "machine_rules.xml.backup");
    Write(cache / "machine_rules.xml.backup" / "inside", "x");
    Write(cache / "machine_rules.xml", "newest");
    Write(cache / "machine_rules.xml.etag", "\"e3\"");
    CMacGame::BackupMachineRulesFile();
    EXPECT_EQ(Read(cache / "machine_rules.xml"), "newest");
    EXPECT_EQ(Read(cache / "machine_rules.xml.etag"), "\"e3\"");
    EXPECT_FALSE(fs::exists(cache / "machine_rules.xml.etag.backup"));
    EXPECT_TRUE(fs::exists(cache / "machine_rules.xml.backup" / "inside"));
}

// With "ClearPreferencesFolderOnLaunch" the preferences folder is emptied:
// a link to an outside folder is removed, never followed. The first step
// then writes its registry defaults without overwriting stored ones.
TEST_F(MacGameStartup, FirstStepClearsPreferencesWithoutFollowingLinks) {
    const fs::path outside = mHome / "outside";
    Write(outside / "keep.txt", "keep");
    Write(mPreferences / "old.txt", "old");
    Write(mPreferences / "VFS" / "Temp" / "stale.bin", "stale");
    fs::create_directory_symlink(outside, mPreferences / "link");
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "ClearPreferencesFolderOnLaunch", true);
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "EnableiCloud", true);

    CStrevantaGame game;
    EXPECT_EQ(game.StartInitialiseSelf(), 0);
    EXPECT_FALSE(fs::exists(mPreferences / "old.txt"));
    EXPECT_FALSE(fs::exists(mPreferences / "VFS"));
    EXPECT_FALSE(fs::is_symlink(mPreferences / "link"));
    EXPECT_EQ(Read(outside / "keep.txt"), "keep");

    bool flag = false;
    EXPECT_TRUE(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, "Software\\GameCenterDebug\\Config", "VerboseLogging",
                                         flag));
    EXPECT_FALSE(flag);
    // A stored "EnableiCloud" stays whatever the entitlement says.
    EXPECT_TRUE(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "EnableiCloud"));
    // The cloud container got its resolver.
    EXPECT_NE(game.GetCloudContainer().GetCollisionResolver(), nullptr);
    // The porting layer's HTTP requests name the program, version, SKU and build.
    const std::string agent = CClientHTTP::GetDefaultUserAgent().GetUTF8();
    EXPECT_EQ(agent.rfind("shell_tests/", 0), 0u) << agent;
    EXPECT_NE(agent.find("-" + std::string(game.GetSKUName().GetUpper().GetUTF8()) + "/"), std::string::npos) << agent;
    EXPECT_NE(agent.find(" (Macintosh; Intel Mac OS X "), std::string::npos) << agent;
}

// A stored "GameVersionNew" equal to the version leaves the new-version flag
// clear; a smaller one or none sets it. "SUCheckAtStartup" gets its default.
TEST_F(MacGameStartup, PreferencesStepMarksNewVersions) {
    CStrevantaGame probe;
    const unsigned current = probe.GetGameVersionNumber();
    struct Case {
        bool stored;
        unsigned value;
        bool isNew;
    };
    std::vector<Case> cases = {{false, 0, true}, {true, current, false}, {true, current + 1, false}};
    if (current > 0) cases.push_back({true, current - 1, true});
    for (const auto& c : cases) {
        Tovrash::DeleteRegistryValue(HKEY_CURRENT_USER, kGameKey, "GameVersionNew");
        if (c.stored) Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kGameKey, "GameVersionNew", c.value);
        CStrevantaGame game;
        EXPECT_EQ(game.InitialisePreferences(), 0);
        EXPECT_EQ(game.IsNewVersion(), c.isNew) << c.stored << " " << c.value;
    }
    EXPECT_TRUE(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "SUCheckAtStartup"));
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "SUCheckAtStartup", false);
    CStrevantaGame game;
    game.InitialisePreferences();
    EXPECT_FALSE(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "SUCheckAtStartup"));
}

// The temporary location's folder is emptied at every start; with no
// virtual file system the five locations are mapped to their folders.
TEST_F(MacGameStartup, DirectoryMappingsEmptyTheTemporaryFolder) {
    Write(mPreferences / "OskelTemp" / "left.tmp", "x");
    fs::create_directories(mHome / "data");
    CFileUtilities::SetDataRoot(CFile(CString((mHome / "data").c_str()), kCFURLPOSIXPathStyle));
    CStrevantaGame game;
    COskelGame::PathMap map;
    game.GetDirectoryMappings(map);
    CFileUtilities::SetDataRoot(CFile());
    EXPECT_TRUE(fs::is_directory(mPreferences / "OskelTemp"));
    EXPECT_FALSE(fs::exists(mPreferences / "OskelTemp" / "left.tmp"));
    // Location 1 has no folder of its own.
    EXPECT_EQ(map.size(), 4u);
    for (const auto& [from, to] : map) EXPECT_EQ(to.GetString().back(), ':') << from.GetString();
}

TEST(CMacGameVersion, SuffixOnlyForReleaseVersions) {
    const struct {
        const char* shortVersion;
        bool withSuffix;
        const char* expected;
    } cases[] = {{"1.0.2", true, "1.0.2KV"}, {"1.0.2", false, "1.0.2"}, {"1.1b3", true, "1.1b3"},
                 {"1.1a1", true, "1.1a1"},   {"2.0RC1", true, "2.0RC1"}, {"2.0rc1", true, "2.0rc1KV"},
                 {"", true, "KV"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CMacGame::ComposeGameVersion(CString(c.shortVersion), CString("KV"), c.withSuffix).GetUTF8(),
                     c.expected)
            << c.shortVersion;
}

// The support report lists the preferences folder's registry file.
TEST_F(MacGameStartup, ReportsThePreferencesFile) {
    CStrevantaGame game;
    const std::vector<CString> files = game.GetPrefsFilesToReport(kCFURLPOSIXPathStyle);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::string(files[0].GetUTF8()), mPreferences.string() + "/Preferences Data");
}

namespace {

// A game that lets the user choose where its data lie ('data').
class ChoosingGame : public CStrevantaGame {
public:
    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        if (code == NFourCharCode("data")) return 1;
        return CStrevantaGame::GetPropertyNumber(code);
    }
};

}  // namespace

// A data folder found while another location is stored: the "Data location
// has changed" alert names both once and the stored location is cleared, so
// the next start shows nothing.
TEST_F(MacGameStartup, ToolboxTellsOnceThatTheDataLocationChanged) {
    fs::create_directories(mPreferences / "StrevantaData");
    COskelGameProperties* properties = COskelGameProperties::Get();
    properties->SetProperty(COskelGameProperties::kFPropertyAppRegistry, kGameKey);
    properties->SetRegistryValue(NString("SelectedDataLocation"), "/old/place");
    std::vector<std::string> alerts;
    COskelAlert::SetResponder([&alerts](const COskelAlert& alert) {
        alerts.push_back(std::string(alert.GetMessage().GetString()) + " / " + alert.GetExplanation().GetString());
        return std::size_t{0};
    });
    for (int start = 0; start < 2; ++start) {
        ChoosingGame game;
        game.InitialiseToolbox();  // no virtual file system description here: its status is not the point
    }
    COskelAlert::SetResponder(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Data location has changed / The last time this app was launched, it used data found at "
                         "\"/old/place\" but now it is using data found at \"" +
                             (mPreferences / "StrevantaData").string() + "\"");
    EXPECT_TRUE(properties->HasRegistryValue(NString("SelectedDataLocation")));
    EXPECT_EQ(properties->GetRegistryString(NString("SelectedDataLocation")).GetString(), "");
}

// Whether the cloud container may be used is decided once per process;
// without it nothing is pending and synchronising does nothing.
TEST_F(MacGameStartup, CloudSupportIsDecidedOnce) {
    COskelGameProperties::Get()->SetProperty(COskelGameProperties::kFPropertyAppRegistry, kGameKey);
    const bool first = CMacGame::IsiCloudSupported();
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "EnableiCloud", !first);
    EXPECT_EQ(CMacGame::IsiCloudSupported(), first);
    CStrevantaGame game;
    if (!first) EXPECT_FALSE(game.IsiCloudAvailable(true));
    EXPECT_FALSE(game.IsCloudSyncPending());
    EXPECT_EQ(game.SyncWithiCloud(), 0);
}
