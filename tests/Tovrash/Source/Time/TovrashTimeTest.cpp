#include <gtest/gtest.h>

#include <cstdint>

#include "Tovrash/WinTime.h"

namespace {

std::uint64_t Ticks(const Tovrash::FILETIME& ft) {
    return (std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

TEST(TovrashTimeTest, RecordsHaveTheWindowsLayout) {
    EXPECT_EQ(sizeof(Tovrash::FILETIME), 8u);
    EXPECT_EQ(offsetof(Tovrash::FILETIME, dwHighDateTime), 4u);
    EXPECT_EQ(sizeof(Tovrash::SYSTEMTIME), 16u);
    EXPECT_EQ(offsetof(Tovrash::SYSTEMTIME, wDayOfWeek), 4u);
    EXPECT_EQ(offsetof(Tovrash::SYSTEMTIME, wMilliseconds), 14u);
}

TEST(TovrashTimeTest, MacSecondsToFileTime) {
    // Published values: the 1904 epoch itself, the Unix epoch
    // (116444736000000000, the constant every Windows/Unix converter uses) and
    // 2001-01-01.
    struct {
        long long macSeconds;
        std::uint64_t ticks;
    } cases[] = {
        {0, 95616288000000000ULL},
        {2082844800LL, 116444736000000000ULL},
        {3061152000LL, 126227808000000000ULL},
        {-9561628800LL, 0ULL},  // 1601-01-01, FILETIME's own epoch
    };
    for (const auto& c : cases) {
        Tovrash::FILETIME ft{0xDEADBEEF, 0xDEADBEEF};
        Tovrash::MacSecondsToFileTime(c.macSeconds, ft);
        EXPECT_EQ(Ticks(ft), c.ticks) << c.macSeconds;
    }
    Tovrash::FILETIME ft;
    Tovrash::MacSecondsToFileTime(0, ft);
    EXPECT_EQ(ft.dwHighDateTime, 0x0153B281u);
    EXPECT_EQ(ft.dwLowDateTime, 0xE0FB4000u);
}

TEST(TovrashTimeTest, RandIsTheMicrosoftSequence) {
    // The Microsoft run-time library's first values for seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    Tovrash::srand(1);
    for (int v : expected) EXPECT_EQ(Tovrash::rand(), v);
    Tovrash::srand(1);
    EXPECT_EQ(Tovrash::rand(), 41);
    // The state wraps at 32 bits and the result stays in 15 bits.
    Tovrash::srand(0xFFFFFFFFu);
    EXPECT_EQ(Tovrash::rand(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
    for (int i = 0; i < 100000; ++i) {
        const int v = Tovrash::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7FFF);
    }
    Tovrash::srand(1);
}
