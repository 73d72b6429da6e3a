#include <gtest/gtest.h>

#include <thread>

#include "core/kernel/VoErrno.h"

using namespace vorn;

TEST(VoErrno, CatchersReceiveTheLastCode) {
    EXPECT_EQ(voErrnoSilent(VO_EIO), VO_EIO);  // no catcher: no effect
    VoErrnoCatch outer;
    EXPECT_EQ(outer.m_errno, VO_EOK) << "a new catcher starts clean";
    {
        VoErrnoCatch inner(true);
        voErrnoSilent(VO_ENOENT);
        voErrnoSilent(VO_ENOMEM);
        EXPECT_EQ(inner.m_errno, VO_ENOMEM);
    }
    EXPECT_EQ(outer.m_errno, VO_ENOMEM);
    voErrnoSilent(VO_EOK);
    EXPECT_EQ(outer.m_errno, VO_EOK);
}

TEST(VoErrno, OuterDestroyedFirstKeepsInnerLinked) {
    VoErrnoCatch base;
    auto* outer = new VoErrnoCatch;
    VoErrnoCatch inner;
    delete outer;  // leaves from the middle of the chain
    voErrnoSilent(VO_EBUSY);
    EXPECT_EQ(inner.m_errno, VO_EBUSY);
    EXPECT_EQ(base.m_errno, VO_EBUSY);
}

TEST(VoErrno, ThreadsHaveTheirOwnChains) {
    VoErrnoCatch mine;
    std::thread([] { voErrnoSilent(VO_EIO); }).join();
    EXPECT_EQ(mine.m_errno, VO_EOK);
}

TEST(VoErrno, PlatformTranslationAndNames) {
    VoErrnoCatch c;
    voErrnoSilent(VO_EAGAIN);
    EXPECT_EQ(voErrnoPlatform(0), VO_EOK);
    EXPECT_EQ(c.m_errno, VO_EAGAIN) << "success records nothing";
    const struct { std::uint32_t win; VOerrno vo; } table[] = {
        {2, VO_ENOENT}, {3, VO_ENOENT}, {123, VO_ENOENT}, {4, VO_EMFILE}, {5, VO_EPERM},
        {6, VO_ENOATTR}, {8, VO_ENOMEM}, {16, VO_ENOTEMPTY}, {19, VO_EROFS}, {23, VO_EIO},
        {25, VO_ESPIPE}, {26, VO_ENXIO}, {32, VO_EACCES}, {33, VO_EACCES}, {39, VO_ENOSPC},
        {112, VO_ENOSPC}, {111, VO_ENAMETOOLONG}, {183, VO_EEXIST}, {1, VO_EDOOFUS},
        {87, VO_EDOOFUS},
    };
    for (const auto& row : table) {
        EXPECT_EQ(voErrnoPlatform(row.win), row.vo) << row.win;
        EXPECT_EQ(c.m_errno, row.vo);
    }
    EXPECT_STREQ(voErrnoString(VO_EOK), "VO_EOK");
    EXPECT_STREQ(voErrnoString(VO_ETIMEDOUT), "VO_ETIMEDOUT");
    EXPECT_STREQ(voErrnoString(VO_EDOOFUS), "VO_EDOOFUS");
    EXPECT_STREQ(voErrnoString(static_cast<VOerrno>(89)), "Unknown");
    EXPECT_STREQ(voErrnoString(static_cast<VOerrno>(-1)), "Unknown");
}
