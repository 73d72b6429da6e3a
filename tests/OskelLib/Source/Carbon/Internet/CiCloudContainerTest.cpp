#include "Carbon/Internet/CiCloudContainer.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Carbon/Files/CFile.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CloudContainerTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cloud-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        fs::create_directories(mRoot / "cloud");
        fs::create_directories(mRoot / "local");
        CFStringRef path = CFStringCreateWithCString(nullptr, (mRoot / "cloud").c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
        FWSetICloudContainerURLForTesting(url);
        CFRelease(url);
        CFRelease(path);
    }
    void TearDown() override {
        FWSetICloudContainerURLForTesting(nullptr);
        fs::remove_all(mRoot);
    }
    CString Hfs(const fs::path& path) {
        return CFile(CString(path.c_str()), kCFURLPOSIXPathStyle).GetFullPath(kCFURLHFSPathStyle);
    }
    fs::path mRoot;
};

TEST(CloudContainerUnavailableTest, NoContainerMeansNothingToDo) {
    CiCloudContainer container("iCloud.com.example.game");
    EXPECT_FALSE(container.IsAvailable());
    CStringNoCaseMap files;
    files[CString("Saves/profile.dat")] = CString("Nowhere:at:all");
    container.SetLocalSyncFilesMap(files);
    EXPECT_EQ(container.Syncronise(), 0);
}

TEST_F(CloudContainerTest, LocalFileReachesAMissingCloudFolder) {
    std::ofstream(mRoot / "local/profile.dat") << "career";
    CiCloudContainer container("");
    EXPECT_TRUE(container.IsAvailable());
    CStringNoCaseMap files;
    files[CString("Saves/profile.dat")] = Hfs(mRoot / "local/profile.dat");
    files[CString("Ghost/none.dat")] = Hfs(mRoot / "local/none.dat");  // neither side exists
    container.SetLocalSyncFilesMap(files);
    EXPECT_EQ(container.Syncronise(), 0);
    EXPECT_EQ(Read(mRoot / "cloud/Saves/profile.dat"), "career");
    EXPECT_FALSE(fs::exists(mRoot / "cloud/Ghost"));
}

TEST_F(CloudContainerTest, FoldersSynchroniseRecursivelyAndNamesIgnoreCase) {
    fs::create_directories(mRoot / "cloud/Replays");
    std::ofstream(mRoot / "cloud/Replays/lap.rpl") << "fast lap";
    fs::create_directories(mRoot / "local/Replays");
    // The newer side wins: the cloud folder is the newer one.
    fs::last_write_time(mRoot / "local/Replays", fs::last_write_time(mRoot / "cloud/Replays") - std::chrono::hours(1));
    CStringNoCaseMap files;
    files[CString("Replays")] = Hfs(mRoot / "local/Other");
    files[CString("REPLAYS")] = Hfs(mRoot / "local/Replays");  // the same item name: one entry, key "Replays"
    ASSERT_EQ(files.begin()->first, CString("Replays"));
    EXPECT_EQ(files.size(), 1u);
    CiCloudContainer container("");
    container.SetLocalSyncFilesMap(files);
    EXPECT_EQ(container.Syncronise(), 0);
    EXPECT_EQ(Read(mRoot / "local/Replays/lap.rpl"), "fast lap");
}

}  // namespace
