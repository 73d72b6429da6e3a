#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#include "Main/COskelMain.h"

TEST(COskelMain, RecordsArgumentsAndResultTable) {
    const char* argv[] = {"tzk4", "-logging", "-waitrelaunch"};
    COskelMain::InitialiseApp(3, argv);
    ASSERT_EQ(COskelMain::GetArguments().size(), 3u);
    EXPECT_EQ(COskelMain::GetArguments()[2], "-waitrelaunch");

    for (int r = 0; r < kGameResultCount; ++r)
        EXPECT_EQ(COskelMain::GetResultCode(static_cast<FGameResult>(r)), 0);
    COskelMain::SetResultCode(kGameResultFailed, 3);
    EXPECT_EQ(COskelMain::GetResultCode(kGameResultFailed), 3);
    COskelMain::SetResultCode(static_cast<FGameResult>(7), 9);  // out of range: ignored
    EXPECT_EQ(COskelMain::GetResultCode(static_cast<FGameResult>(7)), 0);
    COskelMain::SetResultCode(kGameResultFailed, 0);
}

// The bundle that the build assembles starts and says where start-up ends.
TEST(Tzk4Bundle, StartsFromBundleAndReportsWhereStartupEnds) {
    const std::string exe = std::string(TZ_BUILD_DIR) + "/tzk4.app/Contents/MacOS/tzk4";
    // The program's preferences go to a private home, not the user's.
    char pattern[] = "/tmp/tzk4homeXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    const std::string command = "env HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" +
                                home + "/.local/share' '" + exe + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("virtual file system built from vfs-config.xml"), std::string::npos) << out;
    EXPECT_NE(out.find("start-up ends"), std::string::npos) << out;
    // The memory maps and the worker map come from the bundle's data.
    for (const char* line : {"memory map APPLICATION from system/applicationMemoryMap64.xml",
                             "memory map UPDATE from system/updateMemoryMap64.xml",
                             "memory map RENDER from system/renderMemoryMap64.xml",
                             "memory map STORAGE from memory: 14 pools", "pool WORKERS: HEAP",
                             "pool APP_GENERAL: BUCKET, routes 1..32 to SMALL_OBJECTS, 33..192 to MESSAGES",
                             "worker map from system/workerMap.xml", "worker set collision:", "job chain physics:"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("cannot be read"), std::string::npos) << out;
    // Start-up ends after them.
    EXPECT_LT(out.find("worker map from"), out.find("start-up ends")) << out;
    // The description's actions ran in the private preferences folder.
    struct stat info {};
    EXPECT_EQ(stat((home + "/.config/tzk4/VFS/User/AppData/Roaming").c_str(), &info), 0) << out;
    std::system(("rm -rf '" + home + "'").c_str());
}
