// Locale names, floating-point control on the real x87 and SSE registers,
// cpuid against the kernel's view of the processor, and float classes.

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "Tovrash/CRT.h"
#include "Tovrash/Source/TestLocales.h"

using namespace Tovrash;

namespace {

std::uint16_t X87Word() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void SetX87Word(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// Puts both units back as they were, whatever a test changed.
class FloatingPointState : public ::testing::Test {
protected:
    void SetUp() override {
        mX87 = X87Word();
        mSSE = _mm_getcsr();
    }
    void TearDown() override {
        SetX87Word(mX87);
        _mm_setcsr(mSSE);
    }
    std::uint16_t mX87 = 0;
    unsigned int mSSE = 0;
};

std::string CpuInfoField(const char* name) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) == 0) {
            auto colon = line.find(':');
            return colon == std::string::npos ? "" : line.substr(colon + 2);
        }
    }
    return "";
}

}  // namespace

TEST(TovrashLocaleTest, WindowsNamesBecomePosixNames) {
    tovrash_test::CTypeLocaleGuard restore;
    if (!tovrash_test::EnsureLocale("de_DE", "ISO-8859-15", "de_DE.ISO8859-15") ||
        !tovrash_test::EnsureLocale("de_DE", "UTF-8", "de_DE.UTF-8")) {
        GTEST_SKIP() << "localedef cannot build the test locales here";
    }
    const char* result = tovrash_setlocale(LC_CTYPE, "deu");
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "de_DE.ISO8859-15");
    EXPECT_STREQ(tovrash_setlocale(LC_CTYPE, nullptr), "de_DE.ISO8859-15");
    EXPECT_STREQ(tovrash_setlocale(LC_CTYPE, "de_DE.UTF-8"), "de_DE.UTF-8");
    // Only the exact lower-case names translate; the host knows no "DEU".
    EXPECT_EQ(tovrash_setlocale(LC_CTYPE, "DEU"), nullptr);
    EXPECT_STREQ(tovrash_setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
    EXPECT_STREQ(tovrash_setlocale(LC_CTYPE, "C"), "C");
}

TEST_F(FloatingPointState, ReadsTheUsualState) {
    _mm_setcsr(0x1F80);
    unsigned int sse = 0;
    EXPECT_EQ(__control87_2(0, 0, nullptr, &sse), 1);
    EXPECT_EQ(sse, 0x8001Fu);  // all masked, nearest, denormals kept

    SetX87Word(0x037F);  // the power-on word: all masked, 64-bit precision, nearest
    unsigned int x87 = 0;
    __control87_2(0, 0, &x87, nullptr);
    EXPECT_EQ(x87, 0x8001Fu);
    SetX87Word(0x027F);
    __control87_2(0, 0, &x87, nullptr);
    EXPECT_EQ(x87 & _MCW_PC, _PC_53);
    SetX87Word(0x007F);
    __control87_2(0, 0, &x87, nullptr);
    EXPECT_EQ(x87 & _MCW_PC, _PC_24);
    SetX87Word(0x017F);  // the reserved precision reads as 64 bits
    __control87_2(0, 0, &x87, nullptr);
    EXPECT_EQ(x87 & _MCW_PC, _PC_64);
}

TEST_F(FloatingPointState, ControlfpSwitchesBothUnitsToChop) {
    unsigned int x87 = _controlfp(_RC_CHOP, _MCW_RC);
    EXPECT_EQ(x87 & _MCW_RC, _RC_CHOP);
    EXPECT_EQ((X87Word() >> 10) & 3u, 3u);
    EXPECT_EQ((_mm_getcsr() >> 13) & 3u, 3u);
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    volatile float one = 1.0f;
    volatile float three = 3.0f;
    const float chopped = one / three;
    _controlfp(_RC_UP, _MCW_RC);
    const float up = one / three;
    EXPECT_LT(chopped, up);  // SSE arithmetic follows the register
}

TEST_F(FloatingPointState, PrecisionInfinityAndDenormalFields) {
    unsigned int x87 = _controlfp(_PC_24 | _IC_AFFINE, _MCW_PC | _MCW_IC);
    EXPECT_EQ(x87 & (_MCW_PC | _MCW_IC), _PC_24 | _IC_AFFINE);
    EXPECT_EQ(X87Word() & 0x1F00u, 0x1000u);

    unsigned int sse = 0;
    __control87_2(_DN_FLUSH, _MCW_DN, nullptr, &sse);
    EXPECT_EQ(sse & _MCW_DN, _DN_FLUSH);
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
    __control87_2(_DN_FLUSH_OPERANDS_SAVE_RESULTS, _MCW_DN, nullptr, &sse);
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x0040u);
    __control87_2(_DN_SAVE_OPERANDS_FLUSH_RESULTS, _MCW_DN, nullptr, &sse);
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8000u);
    EXPECT_EQ(sse & _MCW_DN, _DN_SAVE_OPERANDS_FLUSH_RESULTS);

    // _controlfp leaves the denormal exception mask alone.
    x87 = _controlfp(0, _EM_DENORMAL);
    EXPECT_EQ(x87 & _EM_DENORMAL, _EM_DENORMAL);
}

TEST_F(FloatingPointState, ExceptionMasksAndFlags) {
    _mm_setcsr(0x1F80 | 0x3F);  // every exception flag raised
    unsigned int sse = 0;
    __control87_2(0, _EM_ZERODIVIDE, nullptr, &sse);
    EXPECT_EQ(sse & _MCW_EM, _MCW_EM & ~_EM_ZERODIVIDE);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u & ~0x200u);  // zero-divide unmasked, flags cleared
    unsigned int x87 = 0;
    __control87_2(0, _EM_OVERFLOW | _EM_INEXACT, &x87, nullptr);
    EXPECT_EQ(X87Word() & 0x3Fu, 0x3Fu & ~0x28u);
    EXPECT_EQ(X87Word() & 0x40u, 0x40u);
}

TEST(TovrashCpuidTest, MatchesTheKernelsView) {
    int registers[4];
    __cpuid(registers, 0);
    char vendor[13] = {};
    std::memcpy(vendor, &registers[1], 4);
    std::memcpy(vendor + 4, &registers[3], 4);
    std::memcpy(vendor + 8, &registers[2], 4);
    EXPECT_EQ(std::string(vendor), CpuInfoField("vendor_id"));
    EXPECT_GE(registers[0], 1);

    __cpuid(registers, 1);
    const unsigned int eax = static_cast<unsigned int>(registers[0]);
    unsigned int family = (eax >> 8) & 0xF;
    unsigned int model = (eax >> 4) & 0xF;
    if (family == 0xF) family += (eax >> 20) & 0xFF;
    if (family == 0x6 || family >= 0xF) model |= ((eax >> 16) & 0xF) << 4;
    EXPECT_EQ(std::to_string(family), CpuInfoField("cpu family"));
    EXPECT_EQ(std::to_string(model), CpuInfoField("model\t"));
    EXPECT_NE(registers[3] & (1 << 26), 0);  // SSE2 on every x86-64
}

TEST(TovrashFDtestTest, Classes) {
    float values[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.0f, -3.5f,
                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()};
    short expected[] = {0, 0, -2, -1, -1, 1, 1, 2};
    for (std::size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        EXPECT_EQ(_FDtest(&values[i]), expected[i]) << i;
    }
    EXPECT_EQ(_FDtest(nullptr), 0);
}
