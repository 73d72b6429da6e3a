// The Windows-convention formatter, checked against glibc's snprintf where the
// two agree and against the Windows rules where they differ.

#include "Text/PrintfHelper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tovrash/CRT.h"
#include "Tovrash/WinNls.h"

using namespace Tovrash;

namespace {

std::string Ours(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = tovrash_vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string("<fail>") : std::string(buffer, static_cast<std::size_t>(n));
}

template <typename T>
std::string Glibc(const char* format, T value) {
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
    return std::string(buffer, static_cast<std::size_t>(n));
}

int Helper(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = PrintfHelper(buffer, size, format, args);
    va_end(args);
    return n;
}

}  // namespace

TEST(PrintfHelperTest, IntegersMatchGlibc) {
    const char* formats[] = {"%d",  "%i",   "%5d",   "%-5d|", "%05d",  "%+d",   "% d",   "%+ d", "% +d",
                             "%.3d", "%8.3d", "%-8.3d|", "%08.3d", "%.0d", "%u",   "%x",    "%X",   "%o",
                             "%12x", "%-12X|", "%012o", "%.10u", "%+5u", "%ld",  "%I32d", "%I32x", "%lx"};
    const int values[] = {0, 1, -1, 42, -42, 255, 4096, INT_MAX, INT_MIN, 123456789};
    for (const char* format : formats) {
        // glibc has no "I32" prefix and a 64-bit "l": compare with the plain form.
        std::string plain(format);
        for (const char* prefix : {"I32", "l"}) {
            auto at = plain.find(prefix);
            if (at != std::string::npos) plain.erase(at, std::string(prefix).size());
        }
        for (int value : values) {
            EXPECT_EQ(Ours(format, value), Glibc(plain.c_str(), value)) << format << " " << value;
        }
    }
    // "#" agrees for values other than 0 (with "X" the prefix stays "0x").
    for (const char* format : {"%#x", "%#o", "%#10x", "%-#10o|"}) {
        for (int value : {1, 8, 255, -1, INT_MAX}) {
            EXPECT_EQ(Ours(format, value), Glibc(format, value)) << format << " " << value;
        }
    }
}

TEST(PrintfHelperTest, SixtyFourBitPrefixesMatchGlibc) {
    const long long values[] = {0, -1, 1LL << 40, LLONG_MAX, LLONG_MIN, -1234567890123LL};
    const struct {
        const char* ours;
        const char* glibc;
    } pairs[] = {{"%I64d", "%lld"}, {"%Id", "%lld"},    {"%lld", "%lld"},   {"%I64u", "%llu"},
                 {"%I64x", "%llx"}, {"%I64X", "%llX"},  {"%20I64d", "%20lld"}, {"%-+20lld|", "%-+20lld|"},
                 {"%Io", "%llo"},   {"%.25I64d", "%.25lld"}};
    for (const auto& pair : pairs) {
        for (long long value : values) {
            EXPECT_EQ(Ours(pair.ours, value), Glibc(pair.glibc, value)) << pair.ours << " " << value;
        }
    }
}

TEST(PrintfHelperTest, FloatingPointMatchesGlibc) {
    const char* formats[] = {"%f",    "%.2f",  "%10.3f", "%-10.3f|", "%+f",  "%e",     "%E",      "%.3e",
                             "%g",    "%G",    "%.10g",  "%#g",      "%#.0f", "%010.2f", "%+010.2f", "%.0e",
                             "%12.4E", "%-12g|", "%.0f"};
    const double values[] = {0.0, 1.0, -1.5, 3.14159265358979, 1e-10, 1e300, -0.0, 123456789.125, 0.5, 2.5};
    for (const char* format : formats) {
        for (double value : values) {
            EXPECT_EQ(Ours(format, value), Glibc(format, value)) << format << " " << value;
        }
    }
    // Long double with "L"; "l" is ignored as Windows does: "%lg" takes a double.
    EXPECT_EQ(Ours("%Lf", 2.5L), Glibc("%Lf", 2.5L));
    EXPECT_EQ(Ours("%.3Le", 1.0L / 3), Glibc("%.3Le", 1.0L / 3));
    EXPECT_EQ(Ours("%lf", 2.5), Glibc("%f", 2.5));
    EXPECT_EQ(Ours("%lg", 0.125), Glibc("%g", 0.125));
    EXPECT_EQ(Ours("%f", INFINITY), Glibc("%f", INFINITY));
    for (const char* format : {"%f", "%e", "%G", "%+f", "%10.2E", "%-8g|"}) {
        for (double value : {static_cast<double>(INFINITY), -static_cast<double>(INFINITY), std::nan(""), -std::nan("")}) {
            EXPECT_EQ(Ours(format, value), Glibc(format, value)) << format << " " << value;
        }
    }
    EXPECT_EQ(Ours("%.200f", 1.0 / 3), Glibc("%.200f", 1.0 / 3));  // longer than the scratch block
}

TEST(PrintfHelperTest, StringsAndCharactersMatchGlibc) {
    const char* formats[] = {"%s", "%10s", "%-10s|", "%.2s", "%10.2s", "%.0s", "%hs", "%hZ"};
    const char* values[] = {"", "abc", "hello world"};
    for (const char* format : formats) {
        std::string plain(format);
        if (plain == "%hs") plain = "%s";
        if (plain == "%hZ") continue;  // counted strings below
        for (const char* value : values) {
            EXPECT_EQ(Ours(format, value), Glibc(plain.c_str(), value)) << format << " " << value;
        }
    }
    for (int c : {'a', 'Z', ' ', '~'}) EXPECT_EQ(Ours("%c", c), Glibc("%c", c));
    EXPECT_EQ(Ours("%%"), "%");
    EXPECT_EQ(Ours("a%%b%s", "c"), "a%bc");
}

TEST(PrintfHelperTest, WindowsConventions) {
    EXPECT_EQ(Ours("%I64d", static_cast<long long>(-1)), "-1");
    EXPECT_EQ(Ours("%Id|%d", 1LL << 33, 7), std::to_string(1LL << 33) + "|7");  // "I" takes 64 bits
    EXPECT_EQ(Ours("%ld|%d", -5, 9), "-5|9");                                     // "l" takes 32 bits
    EXPECT_EQ(Ours("%#x", 0), "0x0");
    EXPECT_EQ(Ours("%#X", 255), "0xFF");
    EXPECT_EQ(Ours("%#o", 8), "010");
    EXPECT_EQ(Ours("%#o", 0), "00");
    EXPECT_EQ(Ours("%05d", -42), "-0042");
    EXPECT_EQ(Ours("%-5d|", -42), "-42  |");
    EXPECT_EQ(Ours("%.0d", 0), "");
    EXPECT_EQ(Ours("%+d", 5), "+5");
    EXPECT_EQ(Ours("%p", reinterpret_cast<void*>(0x1234)), "0000000000001234");
    EXPECT_EQ(Ours("%20p", reinterpret_cast<void*>(0xABCDEF)), "0000000000ABCDEF");
    // "h" reads a whole int; for unsigned conversions sign-extended to 64 bits.
    EXPECT_EQ(Ours("%hd", 70000), "70000");
    EXPECT_EQ(Ours("%hx", -1), "ffffffffffffffff");
    // "a" and "A" print the general form; a space sign has no effect on floats.
    EXPECT_EQ(Ours("%a", 1.5), "1.5");
    EXPECT_EQ(Ours("%A", 1e20), "1e+20");
    EXPECT_EQ(Ours("% f", 1.0), "1.000000");
    // "0" wins over "-" for floats, and pads infinities too (stream rules).
    EXPECT_EQ(Ours("%-08.1f|", -2.0), "-00002.0|");
    EXPECT_EQ(Ours("%06f", -INFINITY), "-00inf");
    // Star width and precision; a negative width left-justifies.
    EXPECT_EQ(Ours("%*d|%-*d|%.*s", 4, 1, 3, 2, 2, "xyz"), "   1|2  |xy");
    EXPECT_EQ(Ours("%*d|", -4, 1), "1   |");
}

TEST(PrintfHelperTest, WideStringsAndCharacters) {
    EXPECT_EQ(Ours("%S", u"abc"), "abc");
    EXPECT_EQ(Ours("%.2ls", u"abc"), "ab");
    EXPECT_EQ(Ours("%ws|%5S|%-5S|", u"w", u"ab", u"cd"), "w|   ab|cd   |");
    EXPECT_EQ(Ours("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Ours("%S", static_cast<const char16_t*>(nullptr)), "(null)");
    EXPECT_EQ(Ours("%C%lc%wc", u'x', u'y', u'z'), "xyz");
    EXPECT_EQ(Ours("%hc%hC%c", 'a' + 0x100, 'b', 'c'), "abc");

    struct Counted {
        unsigned short length, maximumLength;
        const void* buffer;
    };
    Counted narrow{3, 10, "abcdef"};
    Counted shortMax{5, 2, "abcdef"};
    Counted wide{2, 4, u"wxyz"};
    EXPECT_EQ(Ours("%Z|%hZ|%wZ", &narrow, &shortMax, &wide), "abc|ab|wx");
    EXPECT_EQ(Ours("%Z", static_cast<Counted*>(nullptr)), "(null)");
}

TEST(PrintfHelperTest, UnsupportedConversionsFail) {
    int count = 0;
    EXPECT_EQ(Ours("%n", &count), "<fail>");
    EXPECT_EQ(Ours("%5y"), "<fail>");
    EXPECT_EQ(Ours("%y"), "y");
    EXPECT_EQ(Ours("%F"), "F");
    EXPECT_EQ(Ours("%wd", 1), "<fail>");   // integers reject "w" and "L"
    EXPECT_EQ(Ours("%Ld", 1), "<fail>");
    EXPECT_EQ(Ours("%I64f", 1.0), "<fail>");
    EXPECT_EQ(Ours("%lp", nullptr), "<fail>");
    EXPECT_EQ(Ours("%I64s", "x"), "<fail>");
    EXPECT_EQ(Ours("%I64c", 'x'), "<fail>");
    EXPECT_EQ(Ours("abc%"), "<fail>");      // ends inside a conversion
    char buffer[4];
    EXPECT_EQ(Helper(buffer, sizeof buffer, nullptr), -1);
}

TEST(PrintfHelperTest, BufferLimits) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Exactly the size: length returned, no terminator.
    EXPECT_EQ(tovrash_snprintf(buffer, 10, "%s", "0123456789"), 10);
    EXPECT_EQ(std::string(buffer, 11), "0123456789#");
    // One short: -1 from the run-time function, the full length from the helper.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(tovrash_snprintf(buffer, 9, "%s", "0123456789"), -1);
    EXPECT_EQ(std::string(buffer, 10), "012345678#");
    EXPECT_EQ(Helper(buffer, 9, "%s", "0123456789"), 10);
    // Null buffer: counts only in the helper, EINVAL in the run-time function.
    EXPECT_EQ(Helper(nullptr, 100, "%d-%s", 12, "ab"), 5);
    errno = 0;
    EXPECT_EQ(tovrash_snprintf(nullptr, 5, "x"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(tovrash_snprintf(nullptr, 0, ""), 0);
    // Padding and wide characters never pass the end.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Helper(buffer, 4, "%10d", 5), 10);
    EXPECT_EQ(std::string(buffer, 5), "    #");
    char sized[8];
    EXPECT_EQ(sprintf_s(sized, "%s", "abc"), 3);
    EXPECT_STREQ(sized, "abc");
    char large[1024];
    EXPECT_EQ(wsprintfA(large, "%d apples", 3), 8);
    EXPECT_STREQ(large, "3 apples");
}

TEST(PrintfHelperTest, WidePrintfAndItoa) {
    char16_t wide[16];
    EXPECT_EQ(swprintf_s(wide, 16, u"%s=%d", u"n", 4), 3);
    EXPECT_EQ(std::u16string(wide), u"n=4");
    EXPECT_EQ(swprintf_s(wide, 3, u"%s", u"abcd"), -1);

    char digits[40];
    EXPECT_STREQ(_itoa(-2147483647 - 1, digits, 10), "-2147483648");
    EXPECT_STREQ(_itoa(255, digits, 16), "ff");
    EXPECT_STREQ(_itoa(-255, digits, 16), "-ff");
    EXPECT_STREQ(_itoa(5, digits, 2), "101");
    EXPECT_STREQ(_itoa(35, digits, 36), "z");
    EXPECT_STREQ(_itoa(0, digits, 7), "0");
    std::strcpy(digits, "keep");
    EXPECT_STREQ(_itoa(5, digits, 37), "keep");
    EXPECT_STREQ(_itoa(5, digits, 1), "keep");
    EXPECT_EQ(tovrash_strtol("0x1F", nullptr, 0), 31);
    EXPECT_EQ(tovrash_strtoul("777", nullptr, 8), 511u);
}
