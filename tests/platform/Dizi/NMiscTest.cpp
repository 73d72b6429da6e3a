#include <gtest/gtest.h>

#include "Dizi/NCommandLine.h"
#include "Dizi/NData.h"
#include "Dizi/NString.h"

TEST(NCommandLineTest, ArgumentsAndFlags) {
    const char* argv[] = {"/app/OskelGame", "-waitrelaunch", "-setreg_x=1", "-count=0x10", "-scale=1.5",
                          "-bad=12ab", "plain"};
    NCommandLine* commandLine = NCommandLine::Get();
    EXPECT_EQ(commandLine, NCommandLine::Get());
    commandLine->SetArguments(7, argv);
    ASSERT_EQ(commandLine->GetArguments().size(), 7u);
    EXPECT_EQ(commandLine->GetArguments()[0], NString("/app/OskelGame"));
    EXPECT_TRUE(commandLine->HasArgument("-waitrelaunch"));
    EXPECT_FALSE(commandLine->HasArgument("-waitrelaunc"));
    EXPECT_FALSE(commandLine->HasArgument("-WaitRelaunch"));
    EXPECT_TRUE(commandLine->HasFlag("waitrelaunch"));
    EXPECT_EQ(commandLine->GetFlagString("waitrelaunch"), NString(""));
    EXPECT_EQ(commandLine->GetFlagString("setreg_x"), NString("1"));
    EXPECT_EQ(commandLine->GetFlagInt64("count"), 16);
    EXPECT_DOUBLE_EQ(commandLine->GetFlagFloat64("scale"), 1.5);
    EXPECT_EQ(commandLine->GetFlagInt64("bad"), 0);
    EXPECT_FALSE(commandLine->HasFlag("plain"));
    EXPECT_FALSE(commandLine->HasFlag("app/OskelGame"));  // the program path is no flag
    EXPECT_FALSE(commandLine->HasFlag(""));

    commandLine->SetArguments({NString("a")});
    EXPECT_FALSE(commandLine->HasArgument("-waitrelaunch"));
    commandLine->SetArguments(0, nullptr);
    EXPECT_TRUE(commandLine->GetArguments().empty());
}

TEST(NDataTest, GrowsAndCopies) {
    NData data(3, "abc");
    EXPECT_EQ(data.GetSize(), 3u);
    data.AppendData(data);  // appending itself survives the move of the buffer
    data.AppendData(data.GetSize(), data.GetData());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize()), "abcabcabcabc");
    data.SetSize(2);
    data.SetSize(4);
    EXPECT_EQ(data, NData(4, "ab\0\0"));
    NData zeros(2);
    EXPECT_EQ(zeros.GetData()[0], 0);
    zeros.Clear();
    EXPECT_TRUE(zeros.IsEmpty());
}

TEST(NStringTest, FormatAndCompose) {
    EXPECT_EQ(NString::Format("%lX%s%s", 0x1A2BUL, ":", "main"), NString("1A2B:main"));
    EXPECT_EQ(NString::Format("%s", ""), NString(""));
    EXPECT_EQ(NString::Format(nullptr), NString(""));
    NString name("OskelGame");
    EXPECT_EQ(name + " log.txt", NString("OskelGame log.txt"));
    EXPECT_TRUE(name.StartsWith("Oskel"));
    EXPECT_TRUE(name.EndsWith("Game"));
    EXPECT_TRUE(name.Contains("kelG"));
    EXPECT_EQ(std::hash<NString>()(name), std::hash<std::string>()("OskelGame"));
    const std::string big(5000, 'x');
    EXPECT_EQ(NString::Format("%s", big.c_str()).GetSize(), 5000u);
}
