// The host half of the file utilities on real folders: the application
// bundle, bundles laid out in a temporary folder, volumes, aliases as
// symbolic links, the freedesktop trash and content exchange.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/COskelBundle.h"
#include "OskelLib/Source/Carbon/Files/CFileTestFolder.h"

namespace {

CString S(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }
std::string U(const CString& text) { return text.GetUTF8() ? text.GetUTF8() : ""; }
std::string Posix(const CFile& file) {
    std::string path = U(file.GetFullPath(kCFURLPOSIXPathStyle));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

class CFileUtilitiesMacTest : public CFileTestFolder {
protected:
    void SetUp() override {
        CFileTestFolder::SetUp();
        if (const char* data = std::getenv("XDG_DATA_HOME")) mSavedData = data, mHadData = true;
        // The trash lives on the same file system as the files moved there.
        setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
    }
    void TearDown() override {
        if (mHadData)
            setenv("XDG_DATA_HOME", mSavedData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        CFileTestFolder::TearDown();
    }
    std::string mSavedData;
    bool mHadData = false;
};

TEST(CFileUtilitiesMacBundleTest, ApplicationFileIsTheOuterBundle) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/Applications/Game.app/Contents/MacOS/game", "/Applications/Game.app"},
        {"/Applications/Game.app", "/Applications/Game.app"},
        {"/Applications/GAME.APP/Contents/MacOS/game", "/Applications/GAME.APP"},
        {"/Applications/Game.app/Contents/Helpers/Helper.app/Contents/MacOS/helper", "/Applications/Game.app"},
        {"/opt/game.apple/bin/game", "/opt/game.apple/bin/game"},
        {"/opt/tools", "/opt/tools"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Posix(CFileUtilities::GetApplicationFileForBundlePath(S(c.in))), c.out) << c.in;

    // The test program runs outside a bundle: its folder is the application.
    char buffer[PATH_MAX + 1] = {};
    ASSERT_GT(readlink("/proc/self/exe", buffer, PATH_MAX), 0);
    const std::string exe = buffer;
    const std::string folder = exe.substr(0, exe.rfind('/'));
    EXPECT_EQ(Posix(CFileUtilities::GetApplicationFile()), folder);
    EXPECT_EQ(U(CFileUtilities::GetProgramBinary()), exe);
    const std::string beside = folder.substr(0, folder.rfind('/')) + "/no-such-name";
    EXPECT_EQ(Posix(CFileUtilities::GetFileInAppFolder(S("no-such-name"))), beside);
    CFile found = CFileUtilities::GetFileInResourcesOrAppFolder(S("no-such-name"));
    EXPECT_EQ(Posix(found), beside);
    EXPECT_FALSE(found.Exists());
    const std::string name = exe.substr(exe.rfind('/') + 1);
    EXPECT_EQ(Posix(CFileUtilities::GetFileInResourcesOrAppFolder(S(name))), exe);
    EXPECT_EQ(Posix(CFileUtilities::GetBundleResourcesFolder()), folder);

    COskelBundle bundle;
    EXPECT_EQ(Posix(bundle.GetResources()), folder);
    EXPECT_EQ(Posix(bundle.GetResource("x.txt", "Sub")), folder + "/Sub/x.txt");
    EXPECT_EQ(Posix(bundle.GetResource("x.txt", "")), folder + "/x.txt");
    EXPECT_EQ(Posix(bundle.GetExecutable("")), exe);
    EXPECT_EQ(Posix(bundle.GetExecutable(name.c_str())), exe);
    EXPECT_FALSE(bundle.GetExecutable("no-such-program").IsSpecified());
    EXPECT_TRUE(bundle.GetInfoDictionary("").IsValid());
    EXPECT_FALSE(bundle.GetInfoDictionary("NoSuchKey").IsValid());
}

TEST_F(CFileUtilitiesMacTest, FindsExecutablesAndInformationOfABundle) {
    ASSERT_EQ(Shell("mkdir -p Game.app/Contents/MacOS Game.app/Contents/MacOSClassic Bare.app/Contents/MacOS && "
                    "printf 'data' > Game.app/Contents/MacOS/a-readme && "
                    "printf '#!/bin/sh\\n' > Game.app/Contents/MacOS/game && chmod 755 Game.app/Contents/MacOS/game && "
                    "printf '#!/bin/sh\\n' > Game.app/Contents/MacOSClassic/old && "
                    "chmod 755 Game.app/Contents/MacOSClassic/old && cp Game.app/Contents/MacOS/game Bare.app/Contents/MacOS/ && "
                    "printf '<plist version=\"1.0\"><dict><key>CFBundleExecutable</key><string>game</string>"
                    "<key>Count</key><integer>4</integer></dict></plist>' > Game.app/Contents/Info.plist"),
              0);
    CFile game = At("Game.app");
    EXPECT_EQ(Posix(CFileUtilities::FindExecutable(game, kExecutableMacByName)), Path("Game.app/Contents/MacOS/game"));
    EXPECT_EQ(Posix(CFileUtilities::FindMacExecutable(game, kExecutableMacByType)),
              Path("Game.app/Contents/MacOS/game"));
    EXPECT_EQ(Posix(CFileUtilities::FindExecutable(game, kExecutableClassic)),
              Path("Game.app/Contents/MacOSClassic/old"));
    EXPECT_FALSE(CFileUtilities::FindExecutable(game, static_cast<ExecutableType>(7)).IsSpecified());
    // No "CFBundleExecutable": nothing, even with a program in MacOS.
    EXPECT_FALSE(CFileUtilities::FindExecutable(At("Bare.app"), kExecutableMacByName).IsSpecified());

    CFURLRef url = game.CopyCFURL();
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(U(CFileUtilities::GetBundleInfoPListKeyValue(bundle, S("CFBundleExecutable"))), "game");
    EXPECT_EQ(U(CFileUtilities::GetBundleInfoPListKeyValue(bundle, S("Count"))), "");
    EXPECT_EQ(U(CFileUtilities::GetBundleInfoPListKeyValue(bundle, S("Missing"))), "");
    EXPECT_EQ(Posix(CFileUtilities::GetBundleResourcesFolder(bundle)), Path("Game.app/Contents/Resources"));
    CFRelease(bundle);
}

TEST_F(CFileUtilitiesMacTest, VolumesFromTheMountTable) {
    CString name;
    short volume = 0;
    ASSERT_EQ(CFileUtilities::GetIndVolume(1, name, volume), 0);
    EXPECT_EQ(U(name), U(CString(CFURLCopyBootVolumeName(), true)));
    EXPECT_EQ(volume, CFile(S("/"), kCFURLPOSIXPathStyle).GetVolRefNum());
    EXPECT_EQ(CFileUtilities::GetIndVolume(0, name, volume), -35);
    EXPECT_EQ(CFileUtilities::GetIndVolume(30000, name, volume), -35);

    VolumeInfo info;
    ASSERT_EQ(CFileUtilities::GetVolumeInfo(volume, info), 0);
    EXPECT_EQ(Posix(info.root), "/");
    EXPECT_GT(info.totalBytes, 0u);
    EXPECT_LE(info.freeBytes, info.totalBytes);

    // The temporary folder's own volume, whatever it is mounted as.
    VolumeInfo here;
    ASSERT_EQ(CFileUtilities::GetVolumeInfo(At(""), here), 0);
    EXPECT_TRUE(here.root.DirectoryExists());
    VolumeInfo untouched;
    untouched.totalBytes = 7;
    EXPECT_EQ(CFileUtilities::GetVolumeInfo(static_cast<short>(1), untouched), -35);
    EXPECT_EQ(untouched.totalBytes, 7u);
    EXPECT_EQ(CFileUtilities::GetVolumeMedia(CFile()), kVolumeMediaOther);
}

TEST_F(CFileUtilitiesMacTest, AliasesAreSymbolicLinksThatResolveToTheirTargets) {
    ASSERT_EQ(Shell("mkdir -p dir/sub && echo t > dir/sub/target.txt"), 0);
    CFile target = At("dir/sub/target.txt");
    CFile absolute = At("abs-alias");
    ASSERT_TRUE(CFileUtilities::CreateBookmarkAliasToFile(target, absolute, nullptr));
    EXPECT_EQ(U(CFileUtilities::ReadLink(absolute)), Path("dir/sub/target.txt"));
    CFile relativeTo = At("");
    CFile relative = At("dir/rel-alias");
    ASSERT_TRUE(CFileUtilities::CreateBookmarkAliasToFile(target, relative, &relativeTo));
    EXPECT_EQ(U(CFileUtilities::ReadLink(relative)), "sub/target.txt");
    // Writing again replaces the alias.
    CFile other = At("dir/sub");
    ASSERT_TRUE(CFileUtilities::CreateBookmarkAliasToFile(other, relative, &relativeTo));
    EXPECT_EQ(U(CFileUtilities::ReadLink(relative)), "sub");

    CFile resolved = At("abs-alias");
    ASSERT_TRUE(CFileUtilities::ResolveAlias(resolved));
    EXPECT_EQ(Posix(resolved), Path("dir/sub/target.txt"));
    CFile plain = target;
    EXPECT_FALSE(CFileUtilities::ResolveAlias(plain));
    CFile unspecified;
    EXPECT_FALSE(CFileUtilities::ResolveAlias(unspecified));
    EXPECT_FALSE(CFileUtilities::CreateBookmarkAliasToFile(At("missing"), absolute, nullptr));

    CString hfs = At("abs-alias").GetFullPath(kCFURLHFSPathStyle);
    ASSERT_TRUE(CFileUtilities::ResolveAliasPath(hfs));
    EXPECT_EQ(U(hfs), U(target.GetFullPath(kCFURLHFSPathStyle)));

    // An alias whose target went away resolves to nothing.
    ASSERT_EQ(Shell("rm dir/sub/target.txt"), 0);
    CFile dangling = At("abs-alias");
    EXPECT_FALSE(CFileUtilities::ResolveAlias(dangling));
}

TEST_F(CFileUtilitiesMacTest, MovesRealFilesToTheFreedesktopTrash) {
    ASSERT_EQ(Shell("mkdir -p docs && printf 'first' > 'docs/a b.txt'"), 0);
    CFile file = At("docs/a b.txt");
    ASSERT_EQ(CFileUtilities::MoveFileToTrash(file), 0);
    EXPECT_FALSE(PathExists(Path("docs/a b.txt")));
    EXPECT_EQ(ReadAll(Path("xdg/Trash/files/a b.txt")), "first");
    const std::string info = ReadAll(Path("xdg/Trash/info/a b.txt.trashinfo"));
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + Path("docs/a%20b.txt") + "\nDeletionDate=", 0), 0u) << info;
    // The same name again: numbered beside the first.
    ASSERT_EQ(Shell("printf 'second' > 'docs/a b.txt'"), 0);
    CFile again = At("docs/a b.txt");
    ASSERT_EQ(CFileUtilities::MoveFileToTrash(again), 0);
    EXPECT_EQ(ReadAll(Path("xdg/Trash/files/a b.txt 1")), "second");
    EXPECT_TRUE(PathExists(Path("xdg/Trash/info/a b.txt 1.trashinfo")));
    // Folders go whole.
    ASSERT_EQ(Shell("mkdir -p tree/x && echo y > tree/x/y"), 0);
    CFile tree = At("tree");
    ASSERT_EQ(CFileUtilities::MoveFileToTrash(tree), 0);
    EXPECT_EQ(ReadAll(Path("xdg/Trash/files/tree/x/y")), "y\n");
    CFile missing = At("docs/none");
    EXPECT_EQ(CFileUtilities::MoveFileToTrash(missing), -43);

    EXPECT_EQ(Posix(CFileUtilities::GetTrashFolder(kFolderDomainOnSystemDisk)), Path("xdg/Trash/files"));
    EXPECT_EQ(Posix(CFileUtilities::GetTrashFolder(At("docs"))), Path("xdg/Trash/files"));
}

// A trash on another file system cannot take the file: it stays where it
// was, whole, and the trash keeps nothing of the attempt.
TEST_F(CFileUtilitiesMacTest, TrashOnAnotherFileSystemLeavesTheFileAndNoTraces) {
    char pattern[] = "/dev/shm/trash-test-XXXXXX";
    if (!mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    const std::string other = pattern;
    struct stat here, there;
    if (stat(Path("").c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        std::system(("rm -rf '" + other + "'").c_str());
        GTEST_SKIP() << "temporary folders share one file system";
    }
    setenv("XDG_DATA_HOME", other.c_str(), 1);
    ASSERT_EQ(Shell("printf keep > kept.txt"), 0);
    CFile file = At("kept.txt");
    EXPECT_NE(CFileUtilities::MoveFileToTrash(file), 0);
    EXPECT_EQ(ReadAll(Path("kept.txt")), "keep");
    EXPECT_FALSE(PathExists(other + "/Trash/files/kept.txt"));
    EXPECT_FALSE(PathExists(other + "/Trash/info/kept.txt.trashinfo"));
    std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(CFileUtilitiesMacTest, ExchangesContentsAndFindsStandardFolders) {
    ASSERT_EQ(Shell("printf one > a && printf two > b"), 0);
    ASSERT_EQ(CFileUtilities::ExchangeWith(At("a"), At("b")), 0);
    EXPECT_EQ(ReadAll(Path("a")), "two");
    EXPECT_EQ(ReadAll(Path("b")), "one");
    EXPECT_EQ(CFileUtilities::ExchangeWith(At("a"), At("none")), -43);

    const unsigned int asup = 0x61737570u /* 'asup' */, nope = 0x6E6F7065u /* 'nope' */;
    CFile support = CFileUtilities::FindFolder(kFolderDomainUser, asup, true, S("Game"));
    EXPECT_EQ(Posix(support), Path("xdg/Game"));
    EXPECT_FALSE(CFileUtilities::FindFolder(kFolderDomainUser, nope, true, CString()).IsSpecified());
    CFile shared = CFileUtilities::GetSandboxedSharedFolder();
    EXPECT_TRUE(shared.DirectoryExists());
}

}  // namespace
