#include "VFS/COskelVFSStartup.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Files/CTovrashDrive.h"
#include "Files/CTovrashLocations.h"
#include "VFS/COskelVFS.h"
#include "VFSTestSupport.h"

using namespace vfstest;
using namespace Tovrash;

namespace {

class COskelVFSStartupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(COskelVFS::Get(), nullptr);
        mSavedDir = CTovrashDrive::GetCurrentDir();
        mRoot.MakeFolder("Data/Textures");
        mRoot.MakeFolder("Resources");
        mRoot.MakeFolder("Prefs/VFS/Temp/old");
        WriteFile(mRoot / "Prefs/VFS/Temp/old/leftover.tmp", "x");
        mFolders.dataRoot = PosixFile(mRoot / "Data");
        mFolders.resources = PosixFile(mRoot / "Resources");
        mFolders.preferences = PosixFile(mRoot / "Prefs");
        mFolders.sku = NString("demo");
    }
    void TearDown() override {
        COskelVFSStartup::ShutdownVFS();
        CTovrashDrive::ChangeDirectory(mSavedDir);
    }
    std::string Location(TovrashLocation location) {
        return CTovrashLocations::GetLocation(location).GetSystemPath().GetString();
    }

    TemporaryFolder mRoot;
    VFSStartupFolders mFolders;
    CString mSavedDir;
};

}  // namespace

TEST_F(COskelVFSStartupTest, BuildsTheProcessWideFileSystem) {
    WriteFile(mRoot / "Resources/vfs-config.xml",
              "<vfs version=\"1.0\">"
              "<file sku=\"demo\" src=\"${VrashUserDocuments}\\Demo\" dst=\"${AppResources}/Demo\"/>"
              "<action cmd=\"mkpath\" dst=\"${AppSaveData}\"/>"
              "</vfs>");
    mFolders.description = PosixFile(mRoot / "Resources/vfs-config.xml");
    ASSERT_EQ(COskelVFSStartup::InitialiseVFS(mFolders), 0);
    COskelVFS* vfs = COskelVFS::Get();
    ASSERT_NE(vfs, nullptr);

    // The emulated locations come from the built values.
    EXPECT_EQ(Location(kTovrash_LocationAppInstall), mRoot / "Data");
    EXPECT_EQ(Location(kTovrash_LocationAppInstallExe), mRoot / "Prefs/VFS/Local/WinApp.exe");
    EXPECT_EQ(Location(kTovrash_LocationUserDataRoaming), mRoot / "Prefs/VFS/User/AppData/Roaming");
    EXPECT_EQ(Location(kTovrash_LocationUserPictures), mRoot / "Prefs/VFS/User/My Pictures");
    EXPECT_EQ(Location(kTovrash_LocationTemp), mRoot / "Prefs/VFS/Temp");
    EXPECT_EQ(CTovrashLocations::GetLocation(kTovrash_LocationTemp).GetVirtualPath().GetString(), "C:\\Oskel\\Temp");

    // The current directory is the installation folder; sub-paths below the
    // data root are lowered.
    EXPECT_EQ(NString(CTovrashDrive::GetCurrentDir()).GetString(), "C:\\Oskel\\Program Files\\WinDeveloper\\");
    EXPECT_EQ(CTovrashDrive::TranslateToFile(Wide("Textures\\Car.TGA")).GetSystemPath().GetString(),
              mRoot / "Data/textures/car.tga");
    EXPECT_EQ(vfs->GetFile(NString("C:\\Oskel\\Users\\Default\\My Documents\\Demo\\X")).GetSystemPath().GetString(),
              mRoot / "Resources/Demo/X");

    // The preference sub-folders exist and the temporary one was emptied.
    for (const char* folder : {"Prefs/VFS/Local", "Prefs/VFS/User", "Prefs/VFS/Temp", "Prefs/SaveData"})
        EXPECT_TRUE(IsFolder(mRoot / folder)) << folder;
    EXPECT_FALSE(IsFolder(mRoot / "Prefs/VFS/Temp/old"));

    COskelVFSStartup::ShutdownVFS();
    EXPECT_EQ(COskelVFS::Get(), nullptr);
}

TEST_F(COskelVFSStartupTest, NoFileSystemWithoutAGoodDescription) {
    mFolders.description = PosixFile(mRoot / "Resources/vfs-config.xml");
    EXPECT_EQ(COskelVFSStartup::InitialiseVFS(mFolders), -43);
    EXPECT_EQ(COskelVFS::Get(), nullptr);

    WriteFile(mRoot / "Resources/vfs-config.xml", "<vfs version=\"1.0\"><file/></vfs>");
    EXPECT_EQ(COskelVFSStartup::InitialiseVFS(mFolders), -10);
    EXPECT_EQ(COskelVFS::Get(), nullptr);
    EXPECT_TRUE(IsPlainFile(mRoot / "Prefs/VFS/Temp/old/leftover.tmp"));  // nothing emptied
}

TEST_F(COskelVFSStartupTest, TheShippedDescriptionLoads) {
    mFolders.description = PosixFile(std::string(TZ_DATA_DIR) + "/vfs-config.xml");
    ASSERT_EQ(COskelVFSStartup::InitialiseVFS(mFolders), 0);
    ASSERT_NE(COskelVFS::Get(), nullptr);
    for (const char* folder : {"Prefs/VFS/User/AppData/Roaming", "Prefs/VFS/User/AppData/Local",
                               "Prefs/VFS/User/My Documents", "Prefs/VFS/User/My Pictures", "Prefs/SaveData"})
        EXPECT_TRUE(IsFolder(mRoot / folder)) << folder;
    EXPECT_TRUE(CTovrashLocations::GetLocation(kTovrash_LocationUserDataRoaming).IsDirectory());
}

TEST_F(COskelVFSStartupTest, NoPreferencesFolderNoFileSystem) {
    WriteFile(mRoot / "Resources/vfs-config.xml", "<vfs version=\"1.0\"/>");
    mFolders.description = PosixFile(mRoot / "Resources/vfs-config.xml");
    for (const CFile& preferences : {CFile(), PosixFile("/")}) {
        mFolders.preferences = preferences;
        EXPECT_EQ(COskelVFSStartup::InitialiseVFS(mFolders), -43);
        EXPECT_EQ(COskelVFS::Get(), nullptr);
    }
}

TEST_F(COskelVFSStartupTest, BadDescriptionsLeaveThePreferencesFolderUntouched) {
    const char* const descriptions[] = {
        "<vfs version=\"1.0\"><file",                                   // not XML
        "<vfs version=\"1.0\"/><vfs version=\"1.0\"/>",                 // two roots
        "<vfs version=\"2.0\"/>",                                       // unknown version
        "<vfs version=\"1.0\"><mystery/></vfs>",                        // unknown element
        "",                                                             // empty
    };
    mFolders.description = PosixFile(mRoot / "Resources/vfs-config.xml");
    for (const char* description : descriptions) {
        WriteFile(mRoot / "Resources/vfs-config.xml", description);
        EXPECT_NE(COskelVFSStartup::InitialiseVFS(mFolders), 0) << description;
        EXPECT_EQ(COskelVFS::Get(), nullptr) << description;
        for (const char* folder : {"Prefs/VFS/Local", "Prefs/VFS/User", "Prefs/SaveData"})
            EXPECT_FALSE(IsFolder(mRoot / folder)) << description << ": " << folder;
        EXPECT_TRUE(IsPlainFile(mRoot / "Prefs/VFS/Temp/old/leftover.tmp")) << description;
    }
}

TEST_F(COskelVFSStartupTest, EmptyingTempRemovesLinksWithoutFollowingThem) {
    mRoot.MakeFolder("Outside/inner");
    WriteFile(mRoot / "Outside/inner/keep.txt", "keep");
    mRoot.MakeFolder("Prefs/VFS/Local");
    mRoot.MakeFolder("Prefs/VFS/User");
    WriteFile(mRoot / "Prefs/VFS/Local/mine.txt", "local");
    WriteFile(mRoot / "Prefs/VFS/User/mine.txt", "user");
    WriteFile(mRoot / "Prefs/VFS/Temp/file.tmp", "x");
    ASSERT_EQ(symlink((mRoot / "Outside").c_str(), (mRoot / "Prefs/VFS/Temp/outside").c_str()), 0);
    WriteFile(mRoot / "Resources/vfs-config.xml", "<vfs version=\"1.0\"/>");
    mFolders.description = PosixFile(mRoot / "Resources/vfs-config.xml");
    mFolders.steamStorage = NString(mRoot / "Steam");
    ASSERT_EQ(COskelVFSStartup::InitialiseVFS(mFolders), 0);

    EXPECT_TRUE(IsFolder(mRoot / "Prefs/VFS/Temp"));
    struct stat info {};
    EXPECT_NE(lstat((mRoot / "Prefs/VFS/Temp/outside").c_str(), &info), 0);
    EXPECT_NE(lstat((mRoot / "Prefs/VFS/Temp/file.tmp").c_str(), &info), 0);
    EXPECT_TRUE(IsPlainFile(mRoot / "Outside/inner/keep.txt"));
    EXPECT_TRUE(IsPlainFile(mRoot / "Prefs/VFS/Local/mine.txt"));
    EXPECT_TRUE(IsPlainFile(mRoot / "Prefs/VFS/User/mine.txt"));
    // A Steam user-data folder takes the storage path over from the default.
    EXPECT_EQ(COskelVFS::Get()->GetFile(NString("C:\\Oskel\\Steam\\Storage\\x")).GetSystemPath().GetString(),
              mRoot / "Steam/x");
}
