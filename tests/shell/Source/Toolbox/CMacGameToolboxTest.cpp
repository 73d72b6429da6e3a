#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CMacFilePath.h"
#include "MacGame/CMacGame.h"

// A data disk image mounts in the preferences folder under its name less one
// trailing ".dmg" (not every trailing '.', 'd', 'm' and 'g': "Background.dmg"
// keeps its 'd'); a name that is nothing but ".dmg" has no mount point.
TEST(CMacGameToolbox, DiskImageMountPointRemovesOneDmgExtension) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Data.dmg", "/prefs/Data"},
        {"Background.dmg", "/prefs/Background"},
        {"g.dmg", "/prefs/g"},
        {"Data.DMG", "/prefs/Data"},
        {"Data.dmg.dmg", "/prefs/Data.dmg"},
        {"Data", "/prefs/Data"},
        {"mdg", "/prefs/mdg"},
        {".dmg", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const CString point = CMacGame::DiskImageMountPoint(CString("/prefs"), CString(c.name));
        EXPECT_EQ(std::string(point.GetUTF8()), c.expected) << c.name;
    }
    // A trailing separator of the folder is not doubled.
    EXPECT_STREQ(CMacGame::DiskImageMountPoint(CString("/prefs/"), CString("Data.dmg")).GetUTF8(), "/prefs/Data");
}

namespace {

// A game whose data image is an archive ('dzip').
class ArchiveGame : public CMacGame {
public:
    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        if (code == NFourCharCode("dzip")) return 1;
        return CMacGame::GetPropertyNumber(code);
    }
};

}  // namespace

// An image found in the runtime data folder: a zip archive (made by the zip
// tool) mounts beside itself and is listed; a disk image cannot be mounted
// here (no disk-image tool) and adds nothing; a missing or unnamed image
// mounts nothing.
TEST(CMacGameToolbox, MountsDataArchivesFromTheRuntimeFolder) {
    char pattern[] = "/tmp/mountdataXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/src' && echo r42 > '" + folder + "/src/BuildTag.txt' && cd '" +
                           folder + "/src' && zip -q ../Data.zip BuildTag.txt && cp ../Data.zip ../Data.dmg")
                              .c_str()),
              0);
    const char* old = std::getenv("OSKEL_RUNTIME_DATA_FOLDER");
    const std::string saved = old ? old : "";
    setenv("OSKEL_RUNTIME_DATA_FOLDER", folder.c_str(), 1);
    {
        ArchiveGame game;
        EXPECT_FALSE(game.MountDataDiskImage(CString(""), 0).IsSpecified());
        EXPECT_FALSE(game.MountDataDiskImage(CString("Missing.zip"), 0).IsSpecified());
        EXPECT_TRUE(game.GetMountedDataVolumes().empty());

        const CFile volume = game.MountDataDiskImage(CString("Data.zip"), 0);
        ASSERT_TRUE(volume.IsSpecified());
        ASSERT_EQ(game.GetMountedDataVolumes().size(), 1u);
        EXPECT_EQ(std::string(game.GetMountedDataVolumes()[0].GetUTF8()).rfind(folder + "/Data", 0), 0u)
            << game.GetMountedDataVolumes()[0].GetUTF8();
        EXPECT_TRUE(volume.GetChild(CString("BuildTag.txt")).Exists());

        EXPECT_FALSE(game.MountDataDiskImage(CString("Data.dmg"), 0).IsSpecified());
        EXPECT_EQ(game.GetMountedDataVolumes().size(), 1u);
    }
    if (old) setenv("OSKEL_RUNTIME_DATA_FOLDER", saved.c_str(), 1);
    else unsetenv("OSKEL_RUNTIME_DATA_FOLDER");
    std::system(("rm -rf '" + folder + "'").c_str());
}

namespace {

class SharedGame : public CMacGame {
public:
    const char* GetPropertyString(FPropertyCode code) override {
        if (code == NFourCharCode("anam")) return "Strevanta";
        return CMacGame::GetPropertyString(code);
    }
};

unsigned OthersAccess(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07) : 0;
}

}  // namespace

// The game's folder in the machine-wide shared folder, and its children,
// are made when missing and open to every user.
TEST(CMacGameToolbox, SharedFolderIsOpenToEveryone) {
    char pattern[] = "/tmp/sharedXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const CString saved = CMacFilePath::GetMasterSharedFolderPath();
    CMacFilePath::SetMasterSharedFolderPath(
        CFile(CString((folder + "/Oskel").c_str()), kCFURLPOSIXPathStyle).GetFullPath(kCFURLHFSPathStyle));
    {
        SharedGame game;
        const CFile gameFolder = game.GetGameSharedFolder(CString(), false);
        EXPECT_EQ(CFileUtilities::PosixPathOf(gameFolder).rfind(folder + "/Oskel/Strevanta", 0), 0u);
        EXPECT_EQ(OthersAccess(folder + "/Oskel"), 07u);
        EXPECT_EQ(OthersAccess(folder + "/Oskel/Strevanta"), 07u);

        const CFile absent = game.GetGameSharedFolder(CString("Saves"), false);
        EXPECT_FALSE(absent.Exists());
        const CFile made = game.GetGameSharedFolder(CString("Saves"), true);
        EXPECT_TRUE(made.DirectoryExists());
        EXPECT_EQ(OthersAccess(folder + "/Oskel/Strevanta/Saves"), 07u);
    }
    CMacFilePath::SetMasterSharedFolderPath(saved);
    std::system(("rm -rf '" + folder + "'").c_str());
}
