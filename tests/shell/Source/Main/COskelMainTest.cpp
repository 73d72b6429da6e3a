#include <gtest/gtest.h>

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
