#include "Carbon/Text/CStringFormatter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"

#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

CString UTF8(const char* text) {
    return CString(text, -2, kCFStringEncodingUTF8);
}

std::string Text(const CString& s) {
    return s.GetUTF8();
}

std::u16string Units(const CString& s) {
    return std::u16string(s.GetUTF16(), static_cast<std::size_t>(s.GetUTF16CodeUnitCount()));
}

// The formatter must print exactly what glibc prints for the conversions it
// hands to vsnprintf unchanged.
template <typename... Args>
void ExpectLikeSnprintf(const char* tmpl, Args... args) {
    char expected[1024];
    const int length = std::snprintf(expected, sizeof expected, tmpl, args...);
    ASSERT_GE(length, 0) << tmpl;
    ASSERT_LT(length, static_cast<int>(sizeof expected)) << tmpl;
    CString formatted;
    formatted.Format(UTF8(tmpl), args...);
    EXPECT_EQ(Text(formatted), std::string(expected, static_cast<std::size_t>(length))) << "template: " << tmpl;
}

CString Message(const CString& tmpl, ...) {
    va_list args;
    va_start(args, tmpl);
    CString out;
    out.VFormatMessage(tmpl, args);
    va_end(args);
    return out;
}

} // namespace

TEST(CStringFormatterTest, IntegersLikeGlibc) {
    ExpectLikeSnprintf("%d", 0);
    ExpectLikeSnprintf("%d|%i", INT_MIN, INT_MAX);
    ExpectLikeSnprintf("%u", UINT_MAX);
    ExpectLikeSnprintf("%ld", LONG_MIN);
    ExpectLikeSnprintf("%lld|%llu", LLONG_MAX, ULLONG_MAX);
    ExpectLikeSnprintf("%hd|%hhu", -5, 300);
    ExpectLikeSnprintf("%x|%X|%#x|%#X", 0xdeadbeefu, 0xdeadbeefu, 255u, 0u);
    ExpectLikeSnprintf("%o|%#o", 8u, 8u);
    ExpectLikeSnprintf("%zu|%zd", static_cast<std::size_t>(SIZE_MAX), static_cast<long>(-1));
    ExpectLikeSnprintf("%jd|%td", static_cast<intmax_t>(INTMAX_MIN), static_cast<std::ptrdiff_t>(-7));
    ExpectLikeSnprintf("%2$d before %1$d", 1, 2);
}

TEST(CStringFormatterTest, WidthPrecisionAndFlagsLikeGlibc) {
    ExpectLikeSnprintf("[%5d][%-5d][%05d]", 42, 42, -42);
    ExpectLikeSnprintf("[%+d][% d][%+05d][% 5d]", 5, 5, 7, -3);
    ExpectLikeSnprintf("[%*d][%-*d][%*d]", 6, 42, 6, 42, -6, 42);
    ExpectLikeSnprintf("[%.3d][%.0d][%8.3d][%-8.3x]", 7, 0, 7, 0xabu);
    ExpectLikeSnprintf("[%#10x][%#-10o][%010.4d]", 0x1fu, 9u, 12);
    ExpectLikeSnprintf("[%.*d][%.*d]", 4, 3, -1, 3);
}

TEST(CStringFormatterTest, StringsAndCharactersLikeGlibc) {
    ExpectLikeSnprintf("%s", "hello");
    ExpectLikeSnprintf("[%10s][%-10s][%.2s][%10.3s]", "abc", "abc", "abc", "abcdef");
    ExpectLikeSnprintf("[%.*s][%*s]", 3, "abcdef", -4, "x");
    ExpectLikeSnprintf("[%s][%c][%3c][%-3c]", "", 'x', 'y', 'z');
    ExpectLikeSnprintf("%s und %5s", "h\xc3\xa9llo", "\xe2\x82\xac");
    ExpectLikeSnprintf("[%ls][%5ls][%lc]", L"abc", L"ab", static_cast<wint_t>(L'q'));
    ExpectLikeSnprintf("100%% sure, %%S stays, %%%d", 3);
    ExpectLikeSnprintf("no conversions at all");
}

TEST(CStringFormatterTest, FloatsAndPointersLikeGlibc) {
    ExpectLikeSnprintf("%f|%.2f|%10.4f|%-10.1f|", 3.14159, 2.675, -1.5, 0.05);
    ExpectLikeSnprintf("%e|%E|%.0e|%+.3e", 12345.678, 0.000123, 5.0, -1e-300);
    ExpectLikeSnprintf("%g|%G|%g|%#g", 0.0001, 1e20, 100000.0, 1.0);
    ExpectLikeSnprintf("%a|%A|%.2a", 1.0, -0.1, 3.0);
    ExpectLikeSnprintf("%f|%F|%e|%g", INFINITY, -INFINITY, NAN, DBL_MAX);
    ExpectLikeSnprintf("%Lf", 1.25L);
    int local = 0;
    ExpectLikeSnprintf("%p|%p|%20p", static_cast<void*>(&local), static_cast<void*>(nullptr), static_cast<void*>(&local));
}

TEST(CStringFormatterTest, TwoByteStrings) {
    CString s;
    s.Format("%S", u"wide");
    EXPECT_EQ(Text(s), "wide");
    s.Format("%S", static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(Text(s), "(null)");
    s.Format("[%5S][%-5S][%.1S][%5.1S]", u"ab", u"ab", u"ab", u"ab");
    EXPECT_EQ(Text(s), "[   ab][ab   ][a][    a]");
    s.Format("%d:%S:%s:%5.2f:%S", 7, u"ab", "cd", 1.5, u"ef");
    EXPECT_EQ(Text(s), "7:ab:cd: 1.50:ef");
    s.Format("x%Sy%Sz", u"", u"-");
    EXPECT_EQ(Text(s), "xy-z");

    // Unpadded: the units go in as they are, surrogate pairs and all.
    s.Format("<%S>", u"h\u00e9\U0001F600");
    EXPECT_EQ(Units(s), u"<h\u00e9\U0001F600>");
    // Padded or cut goes through "%ls": non-ASCII text must survive whatever
    // the process's LC_CTYPE is.
    s.Format("[%-2S]", u"\u00e9\u20ac");
    EXPECT_EQ(Units(s), u"[\u00e9\u20ac]");
    s.Format("[%3S|%-3S]", static_cast<const char16_t*>(nullptr), u"a");
    EXPECT_EQ(Text(s), "[(null)|a  ]");
}

TEST(CStringFormatterTest, PercentSAndWideConversionsThatAreNotTwoByte) {
    CString s;
    s.Format("%%S and %%%S", u"w");
    EXPECT_EQ(Text(s), "%S and %w");
    s.Format("%ls|%lc", L"four", static_cast<wint_t>(L'b'));
    EXPECT_EQ(Text(s), "four|b");
}

TEST(CStringFormatterTest, OtherTemplateForms) {
    CString s;
    s.Format(u"%S-%d-%s", u"a", 2, "c");
    EXPECT_EQ(Text(s), "a-2-c");
    s.Format(CFSTR("%05.1f|%S"), 3.14159, u"z");
    EXPECT_EQ(Text(s), "003.1|z");
    s.Format(UTF8("\xe2\x82\xac%d"), 5);
    EXPECT_EQ(Text(s), "\xe2\x82\xac" "5");
    s = UTF8("old");
    s.Format("");
    EXPECT_TRUE(s.IsEmpty());
}

static void FormatWithItself(CString& s, ...) {
    va_list args;
    va_start(args, s);
    s.VFormat(s, args);
    va_end(args);
}

static void MessageWithItself(CString& s, ...) {
    va_list args;
    va_start(args, s);
    s.VFormatMessage(s, args);
    va_end(args);
}

TEST(CStringFormatterTest, TemplateMayBeTheTargetItself) {
    CString s = UTF8("%d/%S");
    FormatWithItself(s, 4, u"w");
    EXPECT_EQ(Text(s), "4/w");
    // Arguments that point into the target's own conversion buffers (one
    // pointer per buffer: a second conversion may move the block).
    s.Format("%s|%-4S|", s.GetUTF8(), s.GetUTF16());
    EXPECT_EQ(Text(s), "4/w|4/w |");
    CString m = UTF8("%1 %n");
    MessageWithItself(m);
    EXPECT_EQ(Text(m), "%S \r");
}

TEST(CStringFormatterTest, InvalidUTF8ResultLeavesTheTargetEmpty) {
    CString s = UTF8("before");
    s.Format("%s", "ok \xff\xfe");
    EXPECT_TRUE(s.IsEmpty());
    s = UTF8("before");
    s.Format("%S %s", u"w", "\xc3");
    EXPECT_TRUE(s.IsEmpty());
    s = UTF8("before");
    s.Format("%s%S", "\xff", u"w");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringFormatterTest, TemplatePrePassFindsTwoByteConversions) {
    struct Case {
        const char* in;
        const char* out;
        std::size_t markers;
        std::size_t unfinished;
    } const cases[] = {
        {"%-10S", "OSKEL_WSTR||%018p%%-10S", 1, std::string::npos},
        {"%%S %ZS %hs", "%%S %ZS %hs", 0, std::string::npos},
        {"%d%S.%5.2S", "%dOSKEL_WSTR||%018p%%S.OSKEL_WSTR||%018p%%5.2S", 2, std::string::npos},
        {"%\xc3\xa9S", "OSKEL_WSTR||%018p%%\xc3\xa9S", 1, std::string::npos},
        {"abc%", "abc%", 0, 3},
        {"%S x %-5", "OSKEL_WSTR||%018p%%S x %-5", 1, 23},
        {"%", "%", 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        const CStringFormatter::TemplateScan scan = CStringFormatter::MarkWideConversions(text);
        EXPECT_EQ(text, c.out) << c.in;
        EXPECT_EQ(scan.wideMarkers.size(), c.markers) << c.in;
        EXPECT_EQ(scan.unfinishedConversion, c.unfinished) << c.in;
    }
}

// A template that ends inside a conversion prints the text before it, as the
// Mac's vsnprintf does (glibc's would refuse the whole template); it must not
// hang or read past the template.
TEST(CStringFormatterTest, TemplateEndingInsideAConversion) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"abc%", "abc"},     {"%", ""},           {"100%%", "100%"},   {"x%-5.", "x"},
        {"%S%", "w"},        {"%S abc %-1", "w abc "}, {"%d%ll", "7"},
    };
    for (const Case& c : cases) {
        CString s = UTF8("keep");
        if (std::string(c.in).find("%S") != std::string::npos) {
            s.Format(UTF8(c.in), u"w");
        } else {
            s.Format(UTF8(c.in), 7);
        }
        EXPECT_EQ(Text(s), c.out) << c.in;
    }
    EXPECT_EQ(Text(Message(UTF8("50%"))), "50");
}

TEST(CStringFormatterTest, LargeResultIsWholeAndSharedBufferIsDropped) {
    const std::string big(600000, 'x');
    CString s;
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(Text(s), "<" + big + ">");
    EXPECT_EQ(CStringFormatter::GetSharedBufferSize(), 0);
    EXPECT_GE(CString::sLargestFormatBufferSize, 600003);

    s.Format("%s|%S", big.c_str(), u"w");
    EXPECT_EQ(Text(s), big + "|w");
    EXPECT_EQ(CStringFormatter::GetSharedBufferSize(), 0);

    // A smaller buffer stays for the next call and is reused when it fits.
    s.Format("%d", 123456);
    const long kept = CStringFormatter::GetSharedBufferSize();
    EXPECT_GE(kept, 7);
    EXPECT_LE(kept, CString::sMaxFormatBufferSize);
    s.Format("%d", 1);
    EXPECT_EQ(CStringFormatter::GetSharedBufferSize(), kept);
    EXPECT_EQ(Text(s), "1");
}

// The marker text is ordinary text: in an argument or the template it must be
// printed as it is, never read as a pointer.
TEST(CStringFormatterTest, MarkerLookAlikesAreNotReadAsPointers) {
    CString s;
    s.Format("%s|%S", "OSKEL_WSTR||0x00000000deadbeef%S", u"wide");
    EXPECT_EQ(Text(s), "OSKEL_WSTR||0x00000000deadbeef%S|wide");
    s.Format("%S|%s", u"wide", "oskel_wstr||0x0000000000000010%-3S");
    EXPECT_EQ(Text(s), "wide|oskel_wstr||0x0000000000000010%-3S");
    s.Format("OSKEL_WSTR||0x0000000000000020%%S %S", u"w");
    EXPECT_EQ(Text(s), "OSKEL_WSTR||0x0000000000000020%S w");
    s.Format("%S %s", u"a", "OSKEL_WSTR||");
    EXPECT_EQ(Text(s), "a OSKEL_WSTR||");
    // The replacement itself is not scanned again.
    s.Format("%S.", u"OSKEL_WSTR||0x0000000000000030%S");
    EXPECT_EQ(Text(s), "OSKEL_WSTR||0x0000000000000030%S.");
}

TEST(CStringFormatterTest, MessageInsertsBecomePrintfConversions) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"Error %1 in %2!d!%n", "Error %S in %d\r"},
        {"%%", "%"},
        {"%s and %12", "%S and %S"},
        {"%1!-5.2f!|%3!x", "%-5.2f|%x"},
        {"a% b%!c%.d", "a b!c.d"},
        {"%xn", "\rn"},
        {"end%", "end"},
        {"%x", "x"},
        {"%1!!", "%"},
        {"%%1 stays", "%1 stays"},
        {"no inserts", "no inserts"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Message(UTF8(c.in))), c.out) << c.in;
    }
    // Non-ASCII text around the inserts is kept.
    EXPECT_EQ(Units(Message(CString(u"\u00e9%1\U0001F600"))), u"\u00e9%S\U0001F600");
}

TEST(CStringFormatterTest, ConcurrentCallsEachGetTheirOwnResult) {
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            // Different sizes, so the shared buffer grows while others use it.
            const std::string pad(static_cast<std::size_t>(t) * 3000 + 1, 'p');
            for (int i = 0; i < 100; ++i) {
                CString s;
                s.Format("%d-%d-%S-%s", t, i, u"w", pad.c_str());
                const std::string want = std::to_string(t) + "-" + std::to_string(i) + "-w-" + pad;
                if (Text(s) != want) ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}
