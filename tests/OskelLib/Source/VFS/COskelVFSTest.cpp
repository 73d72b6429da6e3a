#include "VFS/COskelVFS.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "VFSTestSupport.h"

using namespace vfstest;

namespace {

class COskelVFSTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mRoot.Path().empty());
        ASSERT_EQ(mFixture.LoadStatus(), 0);
        ASSERT_NE(mFixture.Get(), nullptr);
    }
    std::string Sys(const char* virtualPath) { return mFixture.VFS().GetFile(NString(virtualPath)).GetSystemPath().GetString(); }

    TemporaryFolder mRoot;
    FixtureVFS mFixture{mRoot};
};

const OskelVFS_VFile_t* WalkVirtual(COskelVFS& vfs, const char* path, std::string& rest) {
    const OskelVFS_VFile_t* node = nullptr;
    const char* r = nullptr;
    EXPECT_EQ(OskelVFS_GetVirtFile(vfs.GetFileSystem(), path, &node, &r), 0) << path;
    rest = r ? r : "";
    return node;
}

}  // namespace

TEST_F(COskelVFSTest, WalksReachTheDeepestMatchingNode) {
    COskelVFS& vfs = mFixture.VFS();
    struct {
        const char* path;
        const char* node;  // virtual path of the node reached
        const char* rest;
    } cases[] = {
        {"C:", "C:", ""},
        {"C:\\", "C:", ""},
        {"c:/", "C:", ""},
        {"C:\\\\", "C:", ""},
        {"", "", ""},
        {"C:\\Game\\..\\Game", "C:\\Game", ""},
        {"C:\\.\\GAME\\saves", "C:\\Game\\Saves", ""},
        {"..", "", ".."},  // ".." at the root stops there
        {"C:\\Game\\Saves\\Career1.SAV", "C:\\Game\\Saves", "Career1.SAV"},
        {"C:\\Game\\Textures/Car.TGA", "C:\\Game", "Textures/Car.TGA"},
        {"Q:\\x", "", "Q:\\x"},
    };
    for (const auto& c : cases) {
        std::string rest;
        const OskelVFS_VFile_t* node = WalkVirtual(vfs, c.path, rest);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(COskelVFS::FullpathOf(node).GetString(), c.node) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }

    // Refusals: no tree, no path, no out-arguments.
    const OskelVFS_VFile_t* node = nullptr;
    const char* rest = nullptr;
    EXPECT_EQ(OskelVFS_GetVirtFile(nullptr, "C:", &node, &rest), -1);
    EXPECT_EQ(OskelVFS_GetVirtFile(vfs.GetFileSystem(), nullptr, &node, &rest), -1);
    EXPECT_EQ(OskelVFS_GetVirtFile(vfs.GetFileSystem(), "C:", nullptr, &rest), -1);
    const OskelVFS_SFile_t* sys = nullptr;
    EXPECT_EQ(OskelVFS_GetSysFile(vfs.GetFileSystem(), "/x", &sys, nullptr), -1);
    OskelVFS_VFilesystem_t noRoots{nullptr, nullptr};
    EXPECT_EQ(OskelVFS_GetVirtFile(&noRoots, "C:", &node, &rest), -1);
    EXPECT_TRUE(COskelVFS(nullptr).GetFile(NString("C:")).IsEmpty());
}

TEST_F(COskelVFSTest, NamesDifferingInCaseVirtualTakesTheFirstSystemTheExactOne) {
    COskelVFS& vfs = mFixture.VFS();
    // The mappings are visited sorted: "C:\Case\ABC" before "C:\Case\abc".
    // Linking walks the virtual tree too, so the second mapping reaches the
    // first node and replaces its link; the node "abc" stays a ghost.
    std::string rest;
    const OskelVFS_VFile_t* node = WalkVirtual(vfs, "C:\\case\\abc", rest);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name, "ABC");
    ASSERT_NE(node->systemLink, nullptr);
    EXPECT_EQ(COskelVFS::FullpathOf(node->systemLink).GetString(), mRoot / "Case/abc");
    ASSERT_EQ(node->parent->childCount, 2u);
    EXPECT_STREQ(node->parent->children[1].name, "abc");
    EXPECT_EQ(node->parent->children[1].systemLink, nullptr);

    // The system walk compares exactly; links stay in pairs.
    for (const char* name : {"ABC", "abc"}) {
        const std::string path = mRoot / (std::string("Case/") + name);
        const OskelVFS_SFile_t* sys = nullptr;
        const char* sysRest = nullptr;
        ASSERT_EQ(OskelVFS_GetSysFile(vfs.GetFileSystem(), path.c_str(), &sys, &sysRest), 0);
        EXPECT_STREQ(sys->name, name);
        EXPECT_STREQ(sysRest, "");
        EXPECT_EQ(sys->virtualLink, std::string(name) == "abc" ? node : nullptr) << name;
    }
}

TEST_F(COskelVFSTest, RecordsHoldTheirPathLengths) {
    COskelVFS& vfs = mFixture.VFS();
    std::string rest;
    const OskelVFS_VFile_t* saves = WalkVirtual(vfs, "C:\\Game\\Saves", rest);
    EXPECT_EQ(saves->pathLength, 13);
    EXPECT_EQ(saves->parent->pathLength, 7);
    EXPECT_EQ(saves->parent->parent->pathLength, 2);
    EXPECT_EQ(vfs.GetFileSystem()->virtualRoot->pathLength, 0);
    const OskelVFS_SFile_t* game = saves->parent->systemLink;
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->pathLength, static_cast<std::int64_t>((mRoot / "GameData").size()));
    EXPECT_EQ(game->parent->parent->pathLength, 4);  // "/tmp"
    EXPECT_EQ(vfs.GetFileSystem()->systemRoot->pathLength, 0);
}

TEST_F(COskelVFSTest, VirtualFilesOfPaths) {
    COskelVFS& vfs = mFixture.VFS();
    const std::string data = mRoot / "GameData";
    struct {
        const char* path;
        VFileType type;
        const char* virtualPath;
        std::string systemPath;
    } cases[] = {
        {"C:", kVFileGhost, "C:", ""},
        {"", kVFileGhost, "", ""},
        {"C:\\Game", kVFileSystem, "C:\\Game", data},
        {"c:\\game\\saves", kVFileGhost, "C:\\Game\\Saves", ""},
        {"C:\\Game\\Saves\\Career1.SAV", kVFileSystem, "C:\\Game\\Saves\\Career1.SAV", data + "/Saves/Career1.SAV"},
        {"C:\\Game\\Maps.old\\readme", kVFileSystem, "C:\\Game\\Maps.old\\readme", data + "/Maps.old/readme"},
        {"C:\\Game\\a\\..\\b.txt", kVFileSystem, "C:\\Game\\a\\..\\b.txt", data + "/b.txt"},
        // Climbing out of the mapped folder names nothing.
        {"C:\\Game\\a\\..\\..\\..\\etc\\passwd", kVFileSystem, "C:\\Game\\a\\..\\..\\..\\etc\\passwd", ""},
        {"C:\\Game\\Saves\\..\\..\\x", kVFileSystem, "C:\\x", ""},  // the walk climbs; "x" is below ghost C:
        {"D:\\Music\\Track.ogg", kVFileSystem, "D:\\Music\\Track.ogg", mRoot / "Music/Track.ogg"},
        {"C:\\Nowhere\\x", kVFileSystem, "C:\\Nowhere\\x", ""},
        {"..", kVFileSystem, "", ""},
        {"C:\\Shared\\Logs", kVFileSystem, "C:\\Shared\\Logs", mRoot / "Shared/Logs"},
        {"C:\\WindowsOnly", kVFileSystem, "C:\\WindowsOnly", ""},  // inactive on this platform
        {"C:\\Demo", kVFileSystem, "C:\\Demo", ""},                // inactive for this sku
    };
    for (const auto& c : cases) {
        const VFile file = vfs.GetFile(NString(c.path));
        EXPECT_EQ(file.GetType(), c.type) << c.path;
        EXPECT_EQ(file.GetVirtualPath().GetString(), c.virtualPath) << c.path;
        EXPECT_EQ(file.GetSystemPath().GetString(), c.systemPath) << c.path;
        EXPECT_EQ(file.GetSystemFile().IsSpecified(), !c.systemPath.empty()) << c.path;
    }
}

TEST_F(COskelVFSTest, LoweredSubpathsAndExtensions) {
    COskelVFS& vfs = mFixture.VFS();
    const std::string data = mRoot / "GameData";
    EXPECT_EQ(Sys("C:\\Game\\Textures\\Car.TGA"), data + "/Textures/Car.dds");
    EXPECT_EQ(Sys("C:\\Game\\Textures\\Car.tga"), data + "/Textures/Car.dds");  // keys are lower-cased

    vfs.SetLoweredSubpaths(PosixFile(data), true, true);
    EXPECT_EQ(Sys("C:\\Game\\Textures\\Car.TGA"), data + "/textures/car.dds");
    EXPECT_EQ(Sys("C:\\Game\\Saves\\Career1.SAV"), data + "/saves/career1.sav");
    EXPECT_EQ(Sys("C:\\Game\\Ünïcode\\ÄB.TGA"), data + "/ünïcode/äb.dds");
    EXPECT_EQ(Sys("C:\\Game\\Maps.old\\README"), data + "/maps.old/readme");
    EXPECT_EQ(Sys("C:\\Game"), data);  // the node's own path is never lowered
    EXPECT_EQ(Sys("D:\\Music\\A.OGG"), mRoot / "Music/A.OGG");

    vfs.SetLoweredSubpaths(PosixFile(data), false, false);
    EXPECT_EQ(Sys("C:\\Game\\Saves\\A.SAV"), data + "/Saves/A.SAV");

    // A folder that is no node itself marks the deepest node on its path.
    vfs.SetLoweredSubpaths(PosixFile(mRoot / "Music/Deeper/Still"), true, false);
    EXPECT_EQ(Sys("D:\\Music\\A.OGG"), mRoot / "Music/a.ogg");

    // Listing names: the system entry car.dds shows with the virtual
    // extension as the description wrote it.
    EXPECT_EQ(vfs.MakeVirtualSubpath(NString("car.dds")).GetString(), "car.TGA");
    EXPECT_EQ(vfs.MakeVirtualSubpath(NString("car.DDS")).GetString(), "car.TGA");
    EXPECT_EQ(vfs.MakeVirtualSubpath(NString("")).GetString(), "");
    EXPECT_EQ(vfs.MakeVirtualSubpath(NString("readme")).GetString(), "readme");
}

// The one-buffer assembly must agree with the component walk (ghost names
// joined to the sub-path, then the sub-path's steps resolved) on every shape.
TEST_F(COskelVFSTest, SystemPathAssemblyAgreesWithTheComponentWalk) {
    COskelVFS& vfs = mFixture.VFS();
    const char* paths[] = {
        "C:\\Game", "C:\\Game\\Textures\\Car.TGA", "C:\\Game\\Saves\\Career1.SAV", "C:\\Game\\a\\.\\b.tga",
        "C:\\Game\\a\\..\\b", "C:\\Game\\..\\..\\x", "C:\\Game\\a\\\\b", "C:\\Game\\Ünïcode\\ÄB.TGA",
        "C:\\Case\\abc\\x", "C:", "C:\\x\\y", "D:\\Music\\A.OGG", "Q:\\x", "",
        "E:\\Art\\Logo.TGA", "E:\\Art\\Logo.TGA\\Inner.TGA", "E:\\Art\\Logo.TGA\\x\\..\\y.tga",
    };
    auto walk = [&vfs](const VFile& file) {
        const OskelVFS_VFile_t* node = file.GetNode();
        NString subpath = file.GetSubpath();
        if (!node || !VFile::Backtrack(node, subpath)) return std::string();
        return vfs.FullpathOf(node->systemLink, subpath).GetString();
    };
    for (bool lowered : {false, true}) {
        vfs.SetLoweredSubpaths(PosixFile(mRoot / "GameData"), lowered, true);
        for (const char* path : paths) {
            const VFile file = vfs.GetFile(NString(path));
            EXPECT_EQ(vfs.SystemPathOf(file.GetNode(), file.GetSubpath()).GetString(), walk(file))
                << path << (lowered ? " (lowered)" : "");
        }
    }
    EXPECT_TRUE(vfs.SystemPathOf(nullptr, NString("x")).IsEmpty());

    // A mapped node's own name is never remapped, only what lies below it.
    vfs.SetLoweredSubpaths(PosixFile(mRoot / "GameData"), false, true);
    EXPECT_EQ(Sys("E:\\Art\\Logo.TGA"), mRoot / "Art/logo.tga");
    EXPECT_EQ(Sys("E:\\Art\\Logo.TGA\\Inner.TGA"), mRoot / "Art/logo.tga/Inner.dds");
}

TEST(COskelVFSExtensionTest, RemappingAndMaps) {
    COskelVFS::ExtensionMap map{{NString(".tga"), NString(".DDS")}};
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b.TGA", "a/b.DDS"},  {"a.tga", "a.DDS"},        {"noext", "noext"},
        {"Maps.old/readme", "Maps.old/readme"}, {"x.tga.bak", "x.tga.bak"}, {".tga", ".DDS"},
    };
    for (const auto& c : cases) {
        NString path(c.in);
        COskelVFS::RemapExtension(map, path);
        EXPECT_EQ(path.GetString(), c.out) << c.in;
    }

    COskelVFS vfs(nullptr);
    vfs.SetExtensions({{NString(".A"), NString(".z")}, {NString(".b"), NString(".Z")}});
    EXPECT_EQ(vfs.GetSystemExtensions().at(NString(".a")).GetString(), ".z");
    EXPECT_EQ(vfs.GetSystemExtensions().at(NString(".b")).GetString(), ".Z");
    EXPECT_EQ(vfs.GetVirtualExtensions().size(), 1u);
    EXPECT_EQ(vfs.GetVirtualExtensions().at(NString(".z")).GetString(), ".A");
}

TEST(COskelVFSPathTest, FullPathsAndTheProcessWideInstance) {
    EXPECT_EQ(COskelVFS::MakeFullpath(NString(""), '\\', NString("x")).GetString(), "");
    EXPECT_EQ(COskelVFS::MakeFullpath(NString("C:"), '\\', NString("")).GetString(), "C:");
    EXPECT_EQ(COskelVFS::MakeFullpath(NString("/a"), '/', NString("b")).GetString(), "/a/b");
    EXPECT_EQ(COskelVFS::FullpathOf(static_cast<const OskelVFS_VFile_t*>(nullptr)).GetString(), "");

    EXPECT_EQ(COskelVFS::Get(), nullptr);
    COskelVFS vfs(nullptr);
    COskelVFS::Set(&vfs);
    EXPECT_EQ(COskelVFS::Get(), &vfs);
    COskelVFS::Set(nullptr);
    EXPECT_EQ(COskelVFS::Get(), nullptr);

    const VFileInfo ghost = COskelVFS::GetDefaultGhostInfo();
    EXPECT_TRUE(ghost.exists);
    EXPECT_FALSE(ghost.modificationDate.IsValid());
}

TEST_F(COskelVFSTest, ManyThreadsResolveAtOnce) {
    COskelVFS& vfs = mFixture.VFS();
    vfs.SetLoweredSubpaths(PosixFile(mRoot / "GameData"), true, true);
    const std::string expected = mRoot / "GameData/saves/slot/career.sav";
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const VFile file = vfs.GetFile(NString(i % 2 ? "C:\\Game\\Saves\\Slot\\Career.SAV"
                                                              : "c:/game/saves/slot/career.sav"));
                if (file.GetSystemPath().GetString() != expected) ++wrong[t];
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << t;
}
