#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>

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
    FILE* p = popen((exe + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("start-up ends"), std::string::npos) << out;
}
