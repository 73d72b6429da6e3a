#include "VFS/VFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VFS/COskelVFS.h"
#include "VFSTestSupport.h"

using namespace vfstest;

namespace {

class VFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mFixture.LoadStatus(), 0);
        ASSERT_NE(mFixture.Get(), nullptr);
    }
    VFile File(const char* path) { return mFixture.VFS().GetFile(NString(path)); }

    static std::vector<std::string> Names(const VFileList& list) {
        std::vector<std::string> names;
        for (const VFile& entry : list) names.push_back(entry.GetName().GetString());
        return names;
    }

    TemporaryFolder mRoot;
    FixtureVFS mFixture{mRoot};
};

}  // namespace

TEST(VFileStaticTest, AppendChildAndNames) {
    EXPECT_EQ(VFile::AppendChild(NString("Saves"), NString("a.sav")).GetString(), "Saves\\a.sav");
    EXPECT_EQ(VFile::AppendChild(NString("Saves/"), NString("a.sav")).GetString(), "Saves/a.sav");
    EXPECT_EQ(VFile::AppendChild(NString("Saves\\"), NString("a.sav")).GetString(), "Saves\\a.sav");

    for (const char* subpath : {"a/b\\c.txt", "a\\b/c.txt", "c.txt"})
        EXPECT_EQ(VFile(nullptr, nullptr, NString(subpath), kVFileSystem).GetName().GetString(), "c.txt") << subpath;

    const VFile empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Exists());
    EXPECT_FALSE(empty.IsDirectory());
    EXPECT_TRUE(empty.GetParent().IsEmpty());
    EXPECT_TRUE(empty.GetChildren().empty());
}

TEST_F(VFileTest, GhostFolders) {
    VFile saves = File("C:\\Game\\Saves");
    ASSERT_TRUE(saves.IsGhost());
    EXPECT_TRUE(saves.Exists());
    EXPECT_TRUE(saves.IsDirectory());
    EXPECT_TRUE(saves.IsWriteable());
    EXPECT_EQ(saves.Delete(true), kVFileNoSystemFileErr);
    EXPECT_EQ(saves.MakeDirectory(), kVFileExistsErr);
    EXPECT_FALSE(saves.GetSystemFile().IsSpecified());
    EXPECT_EQ(saves.GetName().GetString(), "Saves");

    // The drive lists its child nodes, ghost or mapped, in child order.
    const std::vector<std::string> drive = Names(File("C:\\").GetChildren());
    EXPECT_EQ(drive, (std::vector<std::string>{"Case", "Game", "Shared"}));
    const VFileList root = File("").GetChildren();
    EXPECT_EQ(Names(root), (std::vector<std::string>{"C:", "D:", "E:"}));
    EXPECT_EQ(root[1].GetType(), kVFileGhost);
}

TEST_F(VFileTest, ParentsAndChildren) {
    // A top-level entry's parent is the root, a ghost with an empty path.
    const VFile root = File("C:").GetParent();
    EXPECT_EQ(root.GetType(), kVFileGhost);
    EXPECT_EQ(root.GetVirtualPath().GetString(), "");
    EXPECT_TRUE(root.GetParent().IsEmpty());

    // Below a ghost node a sub-path climbs within the node, as a system entry.
    const VFile deep = File("C:\\Game\\Saves\\a\\b");
    ASSERT_EQ(deep.GetSubpath().GetString(), "a\\b");
    const VFile a = deep.GetParent();
    EXPECT_EQ(a.GetNode(), deep.GetNode());
    EXPECT_EQ(a.GetSubpath().GetString(), "a");
    EXPECT_EQ(a.GetType(), kVFileSystem);
    const VFile saves = a.GetParent();
    EXPECT_EQ(saves.GetType(), kVFileGhost);
    EXPECT_EQ(saves.GetParent().GetVirtualPath().GetString(), "C:\\Game");
    EXPECT_EQ(saves.GetParent().GetType(), kVFileSystem);
    // '/' does not cut.
    EXPECT_EQ(File("C:\\Game\\x/y").GetParent().GetSubpath().GetString(), "");

    // "." and ".." below a folder with a sub-path: names "." and "..".
    const VFile textures = File("C:\\Game\\Textures");
    for (const char* name : {".", ".."}) {
        const VFile child = textures.GetChild(NString(name));
        EXPECT_EQ(child.GetSubpath().GetString(), std::string("Textures\\") + name);
        EXPECT_EQ(child.GetName().GetString(), name);
    }
    // A child node is found ignoring case; otherwise the name becomes the sub-path.
    const VFile game = File("C:").GetChild(NString("GAME"));
    EXPECT_EQ(game.GetVirtualPath().GetString(), "C:\\Game");
    EXPECT_EQ(game.GetType(), kVFileSystem);
    EXPECT_EQ(File("C:").GetChild(NString("Saves")).GetVirtualPath().GetString(), "C:\\Saves");
    EXPECT_EQ(File("C:\\Game").GetChild(NString("saves")).GetType(), kVFileGhost);
}

TEST_F(VFileTest, ListingAMappedFolder) {
    const std::string data = mRoot / "GameData";
    mRoot.MakeFolder("GameData/Saves");  // also on disk: listed twice
    mRoot.MakeFolder("GameData/Textures");
    WriteFile(data + "/Textures/car.dds", "dds");
    WriteFile(data + "/readme.txt", "hi");

    std::vector<std::string> names = Names(File("C:\\Game").GetChildren());
    ASSERT_GE(names.size(), 1u);
    EXPECT_EQ(names.front(), "Saves");  // the ghost child first
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Saves", "Saves", "Textures", "readme.txt"}));

    // Entries show under their virtual names and resolve back to the disk entry.
    const VFileList textures = File("C:\\Game\\Textures").GetChildren();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].GetName().GetString(), "car.TGA");
    EXPECT_EQ(textures[0].GetSystemPath().GetString(), data + "/Textures/car.dds");
    EXPECT_TRUE(textures[0].Exists());
    EXPECT_FALSE(textures[0].IsDirectory());

    // Not a folder, missing, or outside every mapping: nothing.
    EXPECT_TRUE(File("C:\\Game\\readme.txt").GetChildren().empty());
    EXPECT_TRUE(File("C:\\Game\\missing").GetChildren().empty());
    EXPECT_TRUE(File("C:\\Nowhere").GetChildren().empty());
}

TEST_F(VFileTest, CollectingRecursivelyThroughAFilter) {
    const std::string data = mRoot / "GameData";
    mRoot.MakeFolder("GameData/A/B");
    WriteFile(data + "/A/B/deep.txt", "x");
    WriteFile(data + "/A/one.txt", "x");

    VFileList all;
    all.AddDirContents(File("C:\\Game\\A"), true);
    // A folder's contents come before the folder.
    EXPECT_EQ(Names(all).size(), 3u);
    const auto position = [&](const char* name) {
        const auto names = Names(all);
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(position("deep.txt"), position("B"));

    VFileList filesOnly;
    filesOnly.AddDirContents(
        File("C:\\Game\\A"), true, [](const VFile& entry, void*) { return !entry.IsDirectory(); }, nullptr);
    std::vector<std::string> names = Names(filesOnly);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"deep.txt", "one.txt"}));

    // A link back up the tree is listed, not followed.
    ASSERT_EQ(symlink("..", (data + "/A/B/up").c_str()), 0);
    VFileList withLink;
    withLink.AddDirContents(File("C:\\Game\\A"), true);
    EXPECT_EQ(withLink.size(), 4u);

    VFileList notAFolder;
    notAFolder.AddDirContents(File("C:\\Game\\A\\one.txt"), true);
    EXPECT_TRUE(notAFolder.empty());
}

TEST_F(VFileTest, FolderOperations) {
    const std::string data = mRoot / "GameData";
    VFile folder = File("C:\\Game\\New\\Deeper");
    EXPECT_FALSE(folder.Exists());
    EXPECT_FALSE(folder.IsWriteable());
    EXPECT_EQ(folder.MakeDirectory(), 0);  // missing parents too
    EXPECT_TRUE(IsFolder(data + "/New/Deeper"));
    EXPECT_TRUE(folder.Exists());
    EXPECT_TRUE(folder.IsWriteable());
    EXPECT_EQ(folder.MakeDirectory(), kVFileExistsErr);

    WriteFile(data + "/New/Deeper/f.txt", "content");
    VFile file = File("C:\\Game\\New\\Deeper\\f.txt");
    VFile copy = File("C:\\Game\\New\\copy.txt");
    EXPECT_EQ(file.CopyTo(copy), 0);
    EXPECT_TRUE(IsPlainFile(data + "/New/copy.txt"));
    VFile moved = File("C:\\Game\\moved.txt");
    EXPECT_EQ(copy.MoveTo(moved), 0);
    EXPECT_FALSE(IsPlainFile(data + "/New/copy.txt"));
    EXPECT_TRUE(IsPlainFile(data + "/moved.txt"));

    // Either side without a system location, or a failed copy: -13.
    VFile ghost = File("C:\\Game\\Saves");
    VFile outside = File("C:\\Nowhere\\x");
    EXPECT_EQ(file.CopyTo(ghost), kVFileMoveCopyErr);
    EXPECT_EQ(outside.MoveTo(moved), kVFileMoveCopyErr);
    EXPECT_EQ(File("C:\\Game\\missing.txt").CopyTo(moved), kVFileMoveCopyErr);
    EXPECT_EQ(outside.MakeDirectory(), kVFileNoSystemFileErr);
    EXPECT_EQ(outside.Delete(false), kVFileNoSystemFileErr);

    // The information of an entry outside every mapping: absent, dated now.
    const VFileInfo info = outside.GetFileInfo();
    EXPECT_FALSE(info.exists);
    EXPECT_TRUE(info.modificationDate.IsValid());
    const VFileInfo fileInfo = file.GetFileInfo();
    EXPECT_TRUE(fileInfo.exists);
    struct stat st {};
    ASSERT_EQ(stat((data + "/New/Deeper/f.txt").c_str(), &st), 0);
    // Mac dates count from 1904; the POSIX epoch is 2,082,844,800 seconds later.
    EXPECT_EQ(fileInfo.modificationDate.GetTimeInSeconds(false), static_cast<unsigned long long>(st.st_mtime) + 2082844800ull);

    VFile top = File("C:\\Game\\New");
    EXPECT_NE(top.Delete(false), 0);  // not empty
    EXPECT_TRUE(IsFolder(data + "/New"));
    EXPECT_EQ(top.Delete(true), 0);
    EXPECT_FALSE(IsFolder(data + "/New"));
}

TEST_F(VFileTest, SettingTheVirtualPath) {
    VFile file = File("C:\\Game\\a.txt");
    EXPECT_EQ(file.GetSystemPath().GetString(), mRoot / "GameData/a.txt");
    file.SetVirtualPath(NString("D:\\Music\\b.ogg"));
    EXPECT_EQ(file.GetSystemPath().GetString(), mRoot / "Music/b.ogg");
    EXPECT_EQ(file.GetName().GetString(), "b.ogg");

    VFile empty;
    empty.SetVirtualPath(NString("C:\\Game"));
    EXPECT_TRUE(empty.IsEmpty());
    empty.SetVirtualPath(NString("C:\\Game"), mFixture.Get());
    EXPECT_EQ(empty.GetSystemPath().GetString(), mRoot / "GameData");
}

TEST_F(VFileTest, LegacyEntriesConvertTheWindowsPath) {
    // The legacy path is kept as given and resolved through the converter.
    VFile legacy = VFile::LegacyVFile(NString("C:\\some\\file.txt"));
    EXPECT_EQ(legacy.GetType(), kVFileLegacy);
    EXPECT_EQ(legacy.GetVirtualPath().GetString(), "C:\\some\\file.txt");
    const VFile child = legacy.GetChild(NString("x"));
    EXPECT_EQ(child.GetType(), kVFileLegacy);
    EXPECT_EQ(child.GetVirtualPath().GetString(), "C:\\some\\file.txt\\x");
    legacy.SetVirtualPath(NString("C:\\other"));
    EXPECT_EQ(legacy.GetVirtualPath().GetString(), "C:\\other");
    // The child's system file is the child of the converted file.
    const VFile folder = VFile::LegacyVFile(NString("C:\\"));
    ASSERT_TRUE(folder.GetSystemFile().IsSpecified());
    EXPECT_EQ(folder.GetChild(NString("name.txt")).GetSystemPath().GetString(),
              folder.GetSystemPath().GetString() + "/name.txt");
}
