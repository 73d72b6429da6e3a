#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/CTovrashDrive.h"
#include "Files/CTovrashLocations.h"
#include "Files/TovrashRegistry.h"
#include "Tovrash/WinDrives.h"
#include "Tovrash/WinSysInfo.h"
#include "VFS/COskelVFS.h"

#include "TovrashFilesTestSupport.h"

using namespace Tovrash;

namespace {

CString Text(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }
std::string Utf8(const CString& s) { return s.GetUTF8(); }

// Back to the start-up state: drive C current, every used drive at its root.
void ResetDrives() {
    for (char letter : {'D', 'E', 'C'}) CTovrashDrive::ChangeDirectory(Text((std::string(1, letter) + ":").c_str()));
}

// A small file system: ghost drives C: and D:, and C:\Game mapped onto a
// real folder. Made the process-wide one for the test's duration.
class MiniVFS : public tovrash_test::GameVFS {
public:
    explicit MiniVFS(const std::string& gameFolder) : GameVFS(gameFolder, {"C:", "D:"}) {}
};

class CTovrashDriveTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(COskelVFS::Get(), nullptr);
        ResetDrives();
        char pattern[] = "/tmp/drivesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override {
        ResetDrives();
        chmod(mFolder.c_str(), 0700);
        const std::string command = "rm -rf " + mFolder;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string mFolder;
};

}  // namespace

TEST_F(CTovrashDriveTest, DrivesByLetter) {
    CTovrashDrive* c = CTovrashDrive::GetDrive('C');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CTovrashDrive::GetDrive('c'), c);
    EXPECT_EQ(c->GetLetter(), 'C');
    EXPECT_NE(CTovrashDrive::GetDrive('q'), c);
    for (unsigned short notLetter : std::vector<unsigned short>{'1', ':', '\\', '@', '[', 0x00C4, 0})
        EXPECT_EQ(CTovrashDrive::GetDrive(notLetter), nullptr) << notLetter;
    EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "C:\\");
    EXPECT_EQ(Utf8(CTovrashDrive::GetDrive('Z')->GetWDwithVolume()), "Z:\\");
}

TEST_F(CTovrashDriveTest, WorkingDirectoriesPerDrive) {
    struct {
        const char* change;
        const char* current;
    } steps[] = {
        {"D:\\games", "D:\\games\\"},
        {"saves", "D:\\games\\saves\\"},       // relative: appended
        {"slot1\\", "D:\\games\\saves\\slot1\\"},
        {"\\other", "D:\\other\\"},            // rooted: replaces D's directory
        {"/unix/style", "D:/unix/style\\"},    // separators are not rewritten
        {"E:/x/", "E:/x/\\"},                  // only a backslash counts as trailing
        {"d:", "D:\\other\\"},                 // back on D: its root
    };
    for (const auto& step : steps) {
        // Without a virtual file system the answer is the Mac path layer's:
        // these folders do not exist (a drive's root does), yet the drives
        // keep the change.
        const bool root = std::string(step.change) == "d:";
        EXPECT_EQ(CTovrashDrive::ChangeDirectory(Text(step.change)), root) << step.change;
        if (std::string(step.change) == "d:") {
            // "D:" alone makes D current with its root as directory.
            EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "D:\\");
            continue;
        }
        EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), step.current) << step.change;
    }
    EXPECT_EQ(Utf8(CTovrashDrive::GetDrive('C')->GetWDwithVolume()), "C:\\");
    EXPECT_EQ(Utf8(CTovrashDrive::GetDrive('E')->GetWorkingDirectory()), "/x/\\");
    EXPECT_TRUE(CTovrashDrive::ChangeDirectory(Text("C:\\"))) << "C:\\ names an existing folder";

    CTovrashDrive* d = CTovrashDrive::GetDrive('D');
    d->SetWorkingDirectory(Text("\\a\\"));
    EXPECT_EQ(Utf8(d->GetWorkingDirectory()), "\\a\\");
    d->SetWorkingDirectory(Text(""));
    EXPECT_EQ(Utf8(d->GetWorkingDirectory()), "\\");
}

TEST_F(CTovrashDriveTest, AbsolutePaths) {
    struct {
        const char* path;
        bool withDrive;
        bool either;
    } cases[] = {
        {"C:", true, true},          {"c:\\", true, true},        {"C:/x", true, true},
        {"C:\\a\\b.txt", true, true}, {"C:x", false, false},        {"C:\\a:b", false, false},
        {"C:\\a\\b:", false, false}, {"1:\\", false, false},       {"\\x", false, true},
        {"/x", false, true},         {"x\\y", false, false},       {"", false, false},
        {"C", false, false},         {"::", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTovrashDrive::IsAbsolute(Text(c.path), true), c.withDrive) << c.path;
        EXPECT_EQ(CTovrashDrive::IsAbsolute(Text(c.path)), c.either) << c.path;
    }
    EXPECT_TRUE(CTovrashDrive::IsAbsolute(Text("\\x"), false));
    EXPECT_FALSE(CTovrashDrive::IsAbsolute(Text("C:\\x"), false));

    // At start-up a bare name lands in C's root.
    EXPECT_EQ(Utf8(CTovrashDrive::MakeAbsolute(Text("name.txt"))), "C:\\name.txt");
    CTovrashDrive::ChangeDirectory(Text("D:\\games"));
    struct {
        const char* path;
        const char* absolute;
    } made[] = {
        {"\\x\\y", "C:\\x\\y"},                    // rooted: always drive C
        {"/x", "C:/x"},
        {"file.txt", "D:\\games\\file.txt"},
        {"..\\up", "D:\\games\\..\\up"},           // nothing is resolved
        {"E:\\a", "E:\\a"},
        {"C:name", "D:\\games\\C:name"},           // not absolute: relative
    };
    for (const auto& m : made) EXPECT_EQ(Utf8(CTovrashDrive::MakeAbsolute(Text(m.path))), m.absolute) << m.path;
}

TEST_F(CTovrashDriveTest, TranslationWithoutAVirtualFileSystem) {
    EXPECT_TRUE(CTovrashDrive::TranslateToFile(CString()).IsEmpty());
    CTovrashDrive::ChangeDirectory(Text("D:\\games"));
    // The legacy conversion gets the path as the caller wrote it.
    const VFile file = CTovrashDrive::TranslateToFile(Text("saves\\a.sav"));
    EXPECT_EQ(file.GetType(), kVFileLegacy);
    EXPECT_EQ(file.GetVirtualPath().GetString(), "saves\\a.sav");
}

TEST_F(CTovrashDriveTest, TranslationThroughTheVirtualFileSystem) {
    MiniVFS vfs(mFolder);
    EXPECT_TRUE(CTovrashDrive::TranslateToFile(CString()).IsEmpty());

    CTovrashDrive::ChangeDirectory(Text("C:\\Game"));
    const VFile saves = CTovrashDrive::TranslateToFile(Text("Saves\\a.sav"));
    EXPECT_EQ(saves.GetType(), kVFileSystem);
    EXPECT_EQ(saves.GetVirtualPath().GetString(), "C:\\Game\\Saves\\a.sav");
    EXPECT_EQ(saves.GetSystemPath().GetString(), mFolder + "/Saves/a.sav");

    const VFile drive = CTovrashDrive::TranslateToFile(Text("\\"));
    EXPECT_EQ(drive.GetType(), kVFileGhost);  // "C:\" is the ghost node C:
    EXPECT_TRUE(drive.IsDirectory());
    EXPECT_TRUE(drive.GetSystemPath().IsEmpty());

    const VFile game = CTovrashDrive::TranslateToFile(Text("c:/GAME"));
    EXPECT_EQ(game.GetVirtualPath().GetString(), "C:\\Game");
    EXPECT_EQ(game.GetSystemPath().GetString(), mFolder);
    EXPECT_TRUE(game.IsDirectory());

    // Outside every mapping: no system location.
    const VFile outside = CTovrashDrive::TranslateToFile(Text("D:\\nowhere"));
    EXPECT_EQ(outside.GetType(), kVFileSystem);
    EXPECT_TRUE(outside.GetSystemPath().IsEmpty());
    EXPECT_FALSE(outside.IsDirectory());
}

TEST_F(CTovrashDriveTest, ChangingDirectoryChecksTheFolder) {
    MiniVFS vfs(mFolder);
    ASSERT_EQ(mkdir((mFolder + "/sub").c_str(), 0755), 0);
    std::ofstream(mFolder + "/plain.txt") << "x";

    errno = 0;
    EXPECT_EQ(_wchdir(u"C:\\Game\\sub"), 0);
    EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "C:\\Game\\sub\\");

    struct {
        const char16_t* path;
        int result;
    } failures[] = {
        {u"C:\\Game\\missing", ENOENT}, {u"C:\\Game\\plain.txt", ENOENT}, {u"", ENOENT},
        {u"D:\\unmapped", ENOENT},      {u"C:\\", ENOENT},  // a ghost has no system folder to examine
    };
    for (const auto& f : failures) {
        errno = 0;
        EXPECT_EQ(_wchdir(f.path), f.result);
        EXPECT_EQ(errno, f.result);
        EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "C:\\Game\\sub\\") << "unchanged after a failure";
    }
    EXPECT_EQ(_wchdir(nullptr), ENOENT);

    // Relative to the current directory.
    EXPECT_EQ(_wchdir(u"..\\sub"), 0);
    EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "C:\\Game\\sub\\..\\sub\\");
}

TEST_F(CTovrashDriveTest, NarrowChangeDirectoryGoesThroughTheWideForm) {
    MiniVFS vfs(mFolder);
    ASSERT_EQ(mkdir((mFolder + "/sub").c_str(), 0755), 0);
    EXPECT_EQ(_chdir("C:\\Game\\sub"), 0);
    EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "C:\\Game\\sub\\");
    EXPECT_EQ(_chdir("C:\\Game\\missing"), ENOENT);
    EXPECT_EQ(_chdir(nullptr), ENOENT);
}

TEST_F(CTovrashDriveTest, WithoutAVirtualFileSystemPathsAreConverted) {
    // Legacy entries resolve through the Windows path conversion.
    errno = 0;
    EXPECT_EQ(_wchdir(u"C:\\no such folder\\anywhere"), ENOENT);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "C:\\");

    const VFile drive = CTovrashDrive::TranslateToFile(Text("D:\\"));
    ASSERT_TRUE(drive.GetSystemFile().IsSpecified());
    if (drive.IsDirectory()) {
        EXPECT_EQ(_wchdir(u"D:\\"), 0);
        EXPECT_EQ(Utf8(CTovrashDrive::GetCurrentDir()), "D:\\");
    }
}

TEST(TovrashFolderAccessTest, SearchAndReadRights) {
    const unsigned me = 501, myGroup = 20, other = 502, otherGroup = 30;
    struct {
        TovrashFolderAccess folder;
        unsigned user, group;
        bool allowed;
    } cases[] = {
        {{me, myGroup, 0700, 0x5}, me, myGroup, true},             // owner with read and search
        {{me, myGroup, 0700, 0x4}, me, myGroup, false},            // owner without search...
        {{me, myGroup, 0701, 0x4}, me, myGroup, true},             // ...but others may search
        {{other, myGroup, 0750, 0x0}, me, myGroup, true},          // through the group
        {{other, myGroup, 0710, 0x0}, me, myGroup, false},         // group may search, not read
        {{other, otherGroup, 0750, 0x0}, me, myGroup, false},      // not in the group
        {{other, otherGroup, 0705, 0x0}, me, myGroup, true},       // others
        {{other, otherGroup, 0704, 0x0}, me, myGroup, false},
        {{other, myGroup, 0705, 0x0}, me, myGroup, true},          // group bits off: others' bits decide
        {{me, myGroup, 0000, 0x7}, me, myGroup, true},             // the owner's access bits (ACLs) decide
        {{me, myGroup, 0000, 0x0}, other, myGroup, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TovrashMaySearchAndRead(c.folder, c.user, c.group), c.allowed)
            << std::oct << c.folder.mode << " access " << c.folder.userAccess;
}

TEST_F(CTovrashDriveTest, LocationsAndTheirDefaults) {
    struct {
        int location;
        const char* path;
    } defaults[] = {{0, "C:\\oskel_installdir"}, {1, ""}, {2, "C:\\oskel_appdata"}, {3, "C:\\oskel_mypictures"},
                    {4, "C:\\oskel_temp"},       {5, "W:\\T\\H"}, {7, "W:\\T\\H"}};
    for (const auto& d : defaults)
        EXPECT_EQ(Utf8(CTovrashLocations::GetDefaultFictionalPath(static_cast<TovrashLocation>(d.location))), d.path)
            << d.location;

    const CString savedSubpath = CFileUtilities::GetDataSubpath();
    CFileUtilities::SetDataSubpath(Text("Game Data"));
    EXPECT_EQ(Utf8(CTovrashLocations::LegacyWindowsExePath()),
              "C:\\oskel_installdir\\Game Data\\Tovrash_tests.exe");
    CFileUtilities::SetDataSubpath(CString());
    EXPECT_EQ(Utf8(CTovrashLocations::LegacyWindowsExePath()), "C:\\oskel_installdir\\Tovrash_tests.exe");

    // Without a virtual file system: the legacy translation of the defaults.
    EXPECT_EQ(CTovrashLocations::GetLocation(kTovrash_LocationTemp).GetVirtualPath().GetString(), "C:\\oskel_temp");
    EXPECT_EQ(CTovrashLocations::GetLocation(kTovrash_LocationAppInstallExe).GetVirtualPath().GetString(),
              "C:\\oskel_installdir\\Tovrash_tests.exe");
    EXPECT_EQ(CTovrashLocations::GetLocation(static_cast<TovrashLocation>(9)).GetVirtualPath().GetString(),
              "W:\\T\\H");
    CFileUtilities::SetDataSubpath(savedSubpath);
}

TEST_F(CTovrashDriveTest, LocationsFromTheVirtualFileSystem) {
    MiniVFS vfs(mFolder);
    // Before the start-up filled them: empty.
    EXPECT_TRUE(CTovrashLocations::GetLocation(kTovrash_LocationUserDataRoaming).IsEmpty());

    std::map<NString, NString> variables = {
        {NString("${VrashAppInstall}"), NString("C:\\Game")},
        {NString("${VrashUserDataRoaming}"), NString("C:\\Game\\AppData")},
        {NString("${VrashOther}"), NString("C:\\elsewhere")},
    };
    CTovrashLocations::InitLocationsFromVFS(variables, vfs.Get());
    EXPECT_EQ(CTovrashLocations::GetLocation(kTovrash_LocationAppInstall).GetSystemPath().GetString(), mFolder);
    EXPECT_EQ(CTovrashLocations::GetLocation(kTovrash_LocationUserDataRoaming).GetVirtualPath().GetString(),
              "C:\\Game\\AppData");
    EXPECT_TRUE(CTovrashLocations::GetLocation(kTovrash_LocationTemp).IsEmpty());  // no variable
    EXPECT_TRUE(CTovrashLocations::GetLocation(static_cast<TovrashLocation>(7)).IsEmpty());

    // A new set of variables replaces the old one entirely.
    CTovrashLocations::InitLocationsFromVFS({}, vfs.Get());
    EXPECT_TRUE(CTovrashLocations::GetLocation(kTovrash_LocationAppInstall).IsEmpty());
}

TEST_F(CTovrashDriveTest, DiskSpaceOfTheVolumeAPathIsOn) {
    MiniVFS vfs(mFolder);
    // Python's view of the same volume.
    const std::string command = "python3 -c 'import shutil,sys; u=shutil.disk_usage(sys.argv[1]); print(u.total, u.free)' " +
                                mFolder + " > " + mFolder + "/usage.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    unsigned long long pythonTotal = 0, pythonFree = 0;
    std::ifstream(mFolder + "/usage.txt") >> pythonTotal >> pythonFree;
    ASSERT_GT(pythonTotal, 0u);

    ULARGE_INTEGER caller{}, total{}, free{};
    ASSERT_EQ(GetDiskFreeSpaceExW(u"C:\\Game\\usage.txt", &caller, &total, &free), TRUE);
    EXPECT_EQ(total.QuadPart, pythonTotal);
    EXPECT_EQ(caller.QuadPart, free.QuadPart);
    // Free space moves while other programs write: close, not equal.
    const auto difference = free.QuadPart > pythonFree ? free.QuadPart - pythonFree : pythonFree - free.QuadPart;
    EXPECT_LT(difference, 256ull << 20);

    ULARGE_INTEGER narrowTotal{};
    EXPECT_EQ(GetDiskFreeSpaceExA("C:\\Game", nullptr, &narrowTotal, nullptr), TRUE);
    EXPECT_EQ(narrowTotal.QuadPart, pythonTotal);

    // A missing file, or no path, falls back on the desktop folder's volume.
    ULARGE_INTEGER desktopTotal{}, desktopFree{};
    EXPECT_EQ(GetDiskFreeSpaceExW(u"C:\\Game\\missing", nullptr, &desktopTotal, &desktopFree), TRUE);
    EXPECT_GT(desktopTotal.QuadPart, 0u);
    EXPECT_LE(desktopFree.QuadPart, desktopTotal.QuadPart);
    EXPECT_EQ(GetDiskFreeSpaceExW(nullptr, nullptr, nullptr, nullptr), TRUE);
}

TEST_F(CTovrashDriveTest, DefaultNativeFolders) {
    const std::string home = mFolder + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    _ResetVrashRegistryForTesting("Vendor/Game/registry.xml", nullptr);

    const CFile root(Text(mFolder.c_str()), kCFURLPOSIXPathStyle);
    CFileUtilities::SetDataRoot(root);
    EXPECT_EQ(Utf8(CTovrashLocations::GetDefaultNativeFile(kTovrash_LocationAppInstall).GetPath(kCFURLPOSIXPathStyle)),
              Utf8(root.GetPath(kCFURLPOSIXPathStyle)));
    CFileUtilities::SetDataRoot(CFile());

    auto path = [](TovrashLocation location) {
        return Utf8(CTovrashLocations::GetDefaultNativeFile(location).GetPath(kCFURLPOSIXPathStyle));
    };
    EXPECT_EQ(path(kTovrash_LocationUserDataRoaming), home + "/share/Vendor/Game/AppData");
    EXPECT_EQ(path(kTovrash_LocationTemp), home + "/share/Vendor/Game/OskelTemp");
    EXPECT_EQ(path(kTovrash_LocationUserPictures), home + "/Pictures/Oskel");
    EXPECT_FALSE(CTovrashLocations::GetDefaultNativeFile(kTovrash_LocationAppInstallExe).IsSpecified());
    EXPECT_FALSE(CTovrashLocations::GetDefaultNativeFile(static_cast<TovrashLocation>(6)).IsSpecified());

    _ResetVrashRegistryForTesting(nullptr, nullptr);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    if (oldData) setenv("XDG_DATA_HOME", savedData.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}
