#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Carbon/System/CByteSwap.h"
#include "Tovrash/WinTime.h"

namespace {

// Template steps as the byte-swap descriptions write them: swap one field of
// the given width in place and return the pointer behind it.
void* Swap16(void* p, int) {
    auto* b = static_cast<std::uint8_t*>(p);
    std::swap(b[0], b[1]);
    return b + 2;
}

void* Swap32(void* p, int) {
    auto* b = static_cast<std::uint8_t*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
    return b + 4;
}

void* SkipBytes(void* p, int count) { return static_cast<std::uint8_t*>(p) + count; }

}  // namespace

TEST(CByteSwapTest, TemplatesSwapWindowsRecords) {
    // A big-endian SYSTEMTIME (as a Mac PowerPC file would hold it) becomes
    // the host's record after eight 16-bit swaps.
    const std::uint8_t big[16] = {0x07, 0xE8, 0x00, 0x06, 0x00, 0x01, 0x00, 0x1E,
                                  0x00, 0x0C, 0x00, 0x22, 0x00, 0x38, 0x01, 0xF4};
    Tovrash::SYSTEMTIME st;
    std::memcpy(&st, big, sizeof st);
    EXPECT_EQ(CByteSwap::ApplyTemplate(&st, Swap16, 8, 0), 16);
    EXPECT_EQ(CByteSwap::GetLastTemplateSize(), 16);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 6);
    EXPECT_EQ(st.wDayOfWeek, 1);
    EXPECT_EQ(st.wDay, 30);
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wMinute, 34);
    EXPECT_EQ(st.wSecond, 56);
    EXPECT_EQ(st.wMilliseconds, 500);

    Tovrash::FILETIME ft{0x11223344, 0x55667788};
    EXPECT_EQ(CByteSwap::ApplyTemplate(&ft, Swap32, 2, 0), 8);
    EXPECT_EQ(ft.dwLowDateTime, 0x44332211u);
    EXPECT_EQ(ft.dwHighDateTime, 0x88776655u);

    // The argument reaches every step; no steps walk nothing.
    char buffer[64];
    EXPECT_EQ(CByteSwap::ApplyTemplate(buffer, SkipBytes, 3, 5), 15);
    EXPECT_EQ(CByteSwap::ApplyTemplate(buffer, SkipBytes, 0, 5), 0);
    EXPECT_EQ(CByteSwap::GetLastTemplateSize(), 0);
}

TEST(CByteSwapTest, AlignmentArithmetic) {
    const void* p13 = reinterpret_cast<const void*>(13);
    EXPECT_EQ(CByteSwap::GetBytesToAlign(p13, 4), 3u);
    EXPECT_EQ(CByteSwap::GetBytesToAlign(p13, 0), 0u);
    EXPECT_EQ(CByteSwap::GetBytesToAlign(reinterpret_cast<const void*>(16), 8), 0u);
    EXPECT_EQ(CByteSwap::GetBytesToAlign(reinterpret_cast<const void*>(17), 16), 15u);
    // The default alignment is 0, so no pointer moves.
    void* p = reinterpret_cast<void*>(13);
    EXPECT_EQ(CByteSwap::AlignPointerToSize(p, 4), p);
    EXPECT_EQ(CByteSwap::AlignPointerToSize(p, 0), p);
    EXPECT_EQ(CByteSwap::AlignPointerToSize(p, -8), p);
}

TEST(CByteSwapTest, LoggingSwitchReturnsThePreviousValue) {
    const bool before = CByteSwap::GetLogging();
    EXPECT_EQ(CByteSwap::SetLogging(true), before);
    EXPECT_TRUE(CByteSwap::GetLogging());
    EXPECT_TRUE(CByteSwap::SetLogging(false));
    EXPECT_FALSE(CByteSwap::GetLogging());
    CByteSwap::SetLogging(before);
}
