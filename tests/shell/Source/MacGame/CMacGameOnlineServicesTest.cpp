#include "MacGame/CMacGameOnlineServices.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Files/TovrashRegistry.h"
#include "Tovrash/WinReg.h"

namespace fs = std::filesystem;

namespace {

CFile PosixFile(const fs::path& path) {
    return CFile(CString(path.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
}

class OnlineServicesTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/onlineXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOld = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Test/registry.xml", (mHome / "legacy").c_str());
    }
    void TearDown() override {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOld.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        fs::remove_all(mHome);
    }
    fs::path mHome;
    std::string mOld;
};

TEST_F(OnlineServicesTest, TheTestServerFollowsTheRegistryElseTesterMode) {
    const NString key("Software\\Oskel\\Test\\Setup");
    EXPECT_EQ(CMacGameOnlineServices::ServerType(key, 0), 0);
    EXPECT_EQ(CMacGameOnlineServices::ServerType(key, 1), 1);  // absent: tester mode decides
    Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, key, NString("UseTestOskelNetServer"), false);
    EXPECT_EQ(CMacGameOnlineServices::ServerType(key, 1), 0);
    Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, key, NString("UseTestOskelNetServer"), true);
    EXPECT_EQ(CMacGameOnlineServices::ServerType(key, 0), 1);
}

TEST_F(OnlineServicesTest, AnAliasToTheCloudFolderIsKeptAndAWrongOrBrokenOneReplaced) {
    const fs::path cloud = mHome / "cloud";
    const fs::path other = mHome / "other";
    fs::create_directories(cloud);
    fs::create_directories(other);
    const fs::path alias = mHome / "Steam Cloud";
    // Missing: made.
    ASSERT_TRUE(CMacGameOnlineServices::EnsureAlias(PosixFile(alias), PosixFile(cloud)));
    EXPECT_EQ(fs::canonical(alias), fs::canonical(cloud));
    // Right already: left as it is (the same link, not remade).
    const auto before = fs::symlink_status(alias).type();
    const std::string text = fs::read_symlink(alias).string();
    EXPECT_TRUE(CMacGameOnlineServices::EnsureAlias(PosixFile(alias), PosixFile(cloud)));
    EXPECT_EQ(fs::symlink_status(alias).type(), before);
    EXPECT_EQ(fs::read_symlink(alias).string(), text);
    // Pointing elsewhere: replaced.
    fs::remove(alias);
    fs::create_directory_symlink(other, alias);
    EXPECT_TRUE(CMacGameOnlineServices::EnsureAlias(PosixFile(alias), PosixFile(cloud)));
    EXPECT_EQ(fs::canonical(alias), fs::canonical(cloud));
    // Broken: replaced.
    fs::remove(alias);
    fs::create_directory_symlink(mHome / "gone", alias);
    EXPECT_TRUE(CMacGameOnlineServices::EnsureAlias(PosixFile(alias), PosixFile(cloud)));
    EXPECT_EQ(fs::canonical(alias), fs::canonical(cloud));
    // No target folder: no alias, nothing else touched.
    const fs::path lonely = mHome / "lonely";
    EXPECT_FALSE(CMacGameOnlineServices::EnsureAlias(PosixFile(lonely), PosixFile(mHome / "missing")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(lonely)));
}

}  // namespace

#include "MacGame/CMacGame.h"
#include "Social/COskelNetManager.h"

namespace {

// A Mac game that uses the maker's services ('zoza') or not, in tester
// mode or not.
class OnlineGame : public CMacGame {
public:
    bool usesServices = true;
    bool tester = false;
    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        if (code == NFourCharCode("zoza")) return usesServices ? 1 : 0;
        if (code == NFourCharCode("test")) return tester ? 1 : 0;
        return CMacGame::GetPropertyNumber(code);
    }
    const char* GetPropertyString(FPropertyCode code) override {
        if (code == NFourCharCode("gcod")) return "TZK4";
        if (code == NFourCharCode("regk")) return "Software\\Oskel\\Test\\Setup";
        return CMacGame::GetPropertyString(code);
    }
    OskelNetDelivery_t GetOskelNetDeliveryInfo() override { return {NString("store"), NString("direct")}; }
};

}  // namespace

// The step makes the one manager, which starts the core and listens to its
// user service, and configures the core; without 'zoza' nothing is made.
TEST_F(OnlineServicesTest, TheStepMakesTheManagerAndConfiguresTheCore) {
    {
        OnlineGame game;
        game.usesServices = false;
        EXPECT_EQ(game.InitOskelNet(), 0);
        EXPECT_EQ(COskelNetManager::GetInstance(), nullptr);
        EXPECT_FALSE(OskelNetCore::IsInitialised());
    }
    OnlineGame game;
    game.tester = true;
    EXPECT_EQ(game.InitOskelNet(), 0);
    COskelNetManager* manager = COskelNetManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(OskelNetCore::IsInitialised());
    EXPECT_TRUE(OskelNetUser::HasListener(manager));
    EXPECT_TRUE(OskelNetUser::GetUseKeychains());
    EXPECT_EQ(manager->GetDelivery().value.GetString(), "direct");
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_EQ(CMacGameOnlineServices::GetRegistryKey().GetString(), "Software\\Oskel\\Test\\Setup");

    const COskelNetGame identity = OskelNetCore::GetGame();
    EXPECT_EQ(identity.GetCode().GetString(), "TZK4");
    EXPECT_EQ(identity.GetSKU().GetString(), game.GetSKUName().GetUTF8());
    EXPECT_EQ(identity.GetVersion().GetString(), game.GetGameVersion(false).GetUTF8());
    EXPECT_EQ(OskelNetCore::GetServerType(), OskelNetCore::kServerTest);  // absent value: tester mode
    const std::string preferences = OskelNetCore::GetCacheFolder(OskelNetCore::kCacheFolderPreferences)
                                        .GetFullPath(kCFURLPOSIXPathStyle)
                                        .GetUTF8();
    EXPECT_NE(preferences.find("/cache/OskelNet"), std::string::npos) << preferences;
    const std::string shared =
        OskelNetCore::GetCacheFolder(OskelNetCore::kCacheFolderShared).GetFullPath(kCFURLPOSIXPathStyle).GetUTF8();
    EXPECT_NE(shared.find("/Library/Caches/OskelNet"), std::string::npos) << shared;

    // A second step keeps the first manager.
    EXPECT_EQ(game.InitOskelNet(), 0);
    EXPECT_EQ(COskelNetManager::GetInstance(), manager);

    manager->LogoutAndWait(2.0);  // nobody is logged in: at once
    COskelNetManager::Destroy();
    EXPECT_EQ(COskelNetManager::GetInstance(), nullptr);
    EXPECT_FALSE(OskelNetCore::IsInitialised());
    EXPECT_EQ(OskelNetCore::GetServerType(), OskelNetCore::kServerProduction);
    COskelNetManager::Destroy();  // none: nothing happens
}

// The orderly end logs the player out and ends the manager and the core
// (in a child process: the end takes the emulation down too).
TEST_F(OnlineServicesTest, TheEndDestroysTheManagerAndTheCore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OnlineGame game;
            game.InitOskelNet();
            const bool made = COskelNetManager::GetInstance() != nullptr && OskelNetCore::IsInitialised();
            game.ExecuteLegacyPost();
            std::_Exit(made && !COskelNetManager::GetInstance() && !OskelNetCore::IsInitialised() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
