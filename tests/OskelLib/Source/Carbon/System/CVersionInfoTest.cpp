#include <gtest/gtest.h>

#include "Carbon/System/CVersionInfo.h"

namespace {

CString Text(const char* s) { return CString(s, -2, kCFStringEncodingUTF8); }

}  // namespace

TEST(CVersionInfoTest, DecodesEachForm) {
    struct {
        const char* text;
        bool ok;
        unsigned major, minor, patch, stage, build;
    } cases[] = {
        {"1.2.3.4", true, 1, 2, 3, 128, 4},  {"1.2.3a4", true, 1, 2, 3, 64, 4},
        {"1.2.3b4", true, 1, 2, 3, 96, 4},   {"1.2.3d4", true, 1, 2, 3, 32, 4},
        {"1.2.3", true, 1, 2, 3, 128, 0},    {"1.2a7", true, 1, 2, 0, 64, 7},
        {"1.2b7", true, 1, 2, 0, 96, 7},     {"1.2d7", true, 1, 2, 0, 32, 7},
        {"2.5", true, 2, 5, 0, 128, 0},      {"10.15.7 (build)", true, 10, 15, 7, 128, 0},
        {"x", false, 0, 0, 0, 128, 0},       {"", false, 0, 0, 0, 128, 0},
        // A failed text keeps what the attempts read.
        {"7.", false, 7, 0, 0, 128, 0},
    };
    for (const auto& c : cases) {
        unsigned major = 99, minor = 99, patch = 99, stage = 99, build = 99;
        EXPECT_EQ(CVersionInfo::DecodeVersion(Text(c.text), major, minor, patch, stage, build), c.ok) << c.text;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(patch, c.patch) << c.text;
        EXPECT_EQ(stage, c.stage) << c.text;
        EXPECT_EQ(build, c.build) << c.text;
    }
}

TEST(CVersionInfoTest, PacksIntoOneNumber) {
    CVersionInfo v(Text("1.2.3b4"));
    EXPECT_EQ(v.mMajor, 1);
    EXPECT_EQ(v.mMinor, 2);
    EXPECT_EQ(v.mPatch, 3);
    EXPECT_EQ(v.mStage, 96);
    EXPECT_EQ(v.mBuild, 4);
    EXPECT_EQ(v.mReserved, 0);
    EXPECT_TRUE(v.mText.IsEmpty());
    EXPECT_EQ(v.GetAsNumber(true), 0x01236004u);
    EXPECT_EQ(v.GetAsNumber(false), 0x01020304u);

    EXPECT_EQ(CVersionInfo(Text("2.5")).GetAsNumber(true), 0x02508000u);
    // Each part is cut to its bits: minor and patch keep four in the packed
    // form, major loses what lies above eight, and each value first to 16.
    EXPECT_EQ(CVersionInfo(Text("300.17.18.19")).GetAsNumber(true), 0x2C128013u);
    EXPECT_EQ(CVersionInfo(Text("300.17.18.19")).GetAsNumber(false), 0x2C111213u);
    CVersionInfo big(Text("65537.1"));
    EXPECT_EQ(big.mMajor, 1);
}
