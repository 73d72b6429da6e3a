#include "Text/OskelWideChar2.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <thread>
#include <string>
#include <vector>

namespace {

std::wstring Widen(char16_t const* text, size_t n) {
    return std::wstring(text, text + n);
}

int Sign(long v) { return (v > 0) - (v < 0); }

int Vsn(char16_t* buffer, unsigned long count, char16_t const* format, ...) {
    va_list args;
    va_start(args, format);
    int const r = oskel_vsnwprintf_2(buffer, count, format, args);
    va_end(args);
    return r;
}

int Vs(char16_t* buffer, unsigned long count, char16_t const* format, ...) {
    va_list args;
    va_start(args, format);
    int const r = oskel_vswprintf_2(buffer, count, format, args);
    va_end(args);
    return r;
}

// Two-byte texts with units across the range, including both halves of a
// surrogate pair and units above 0x7FFF (which must compare as unsigned).
std::vector<std::u16string> const kTexts = {
    u"", u"a", u"ab", u"abc", u"abd", u"b", u"\u00E9", u"\uFFFF", u"\U0001F600", u"a\u8000", u"a\u7FFF",
};

} // namespace

TEST(OskelWideChar2, LengthCompareAndSearchAgreeWithGlibc) {
    EXPECT_EQ(oskel_wcslen_2(nullptr), 0u);
    for (auto const& a : kTexts) {
        std::wstring const wa = Widen(a.c_str(), a.size());
        EXPECT_EQ(oskel_wcslen_2(a.c_str()), std::wcslen(wa.c_str()));
        for (auto const& b : kTexts) {
            std::wstring const wb = Widen(b.c_str(), b.size());
            EXPECT_EQ(Sign(oskel_wcscmp_2(a.c_str(), b.c_str())), Sign(std::wcscmp(wa.c_str(), wb.c_str())))
                << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
            char16_t const* found = oskel_wcsstr_2(a.c_str(), b.c_str());
            wchar_t const* wfound = std::wcsstr(wa.c_str(), wb.c_str());
            if (a.empty()) {
                EXPECT_EQ(found, nullptr); // even for an empty part, unlike glibc
            } else if (wfound == nullptr) {
                EXPECT_EQ(found, nullptr);
            } else {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found - a.c_str(), wfound - wa.c_str());
            }
        }
    }
    // The difference of the first differing units.
    EXPECT_EQ(oskel_wcscmp_2(u"abc", u"abe"), 'c' - 'e');
    EXPECT_EQ(oskel_wcscmp_2(u"ab", u"a"), 'b');
    EXPECT_EQ(oskel_wcscmp_2(u"\uFFFF", u"a"), 0xFFFF - 'a');
    EXPECT_EQ(oskel_wcsstr_2(u"", u""), nullptr);
    char16_t const text[] = u"xIG_y";
    EXPECT_EQ(oskel_wcsstr_2(text, u""), text);
    EXPECT_EQ(oskel_wcsstr_2(text, u"IG_"), text + 1);
    char16_t const overlap[] = u"aaab";
    EXPECT_EQ(oskel_wcsstr_2(overlap, u"aab"), overlap + 1);
}

TEST(OskelWideChar2, CopyAndAppendAgreeWithGlibc) {
    for (auto const& src : kTexts) {
        std::wstring const wsrc = Widen(src.c_str(), src.size());
        for (unsigned long n = 0; n <= 5; ++n) {
            char16_t dst[8];
            wchar_t wdst[8];
            std::fill(std::begin(dst), std::end(dst), u'#');
            std::fill(std::begin(wdst), std::end(wdst), L'#');
            EXPECT_EQ(oskel_wcsncpy_2(dst, src.c_str(), n), dst);
            std::wcsncpy(wdst, wsrc.c_str(), n);
            EXPECT_EQ(Widen(dst, 8), std::wstring(wdst, 8)) << "n " << n;

            char16_t cat[16] = u"xy";
            wchar_t wcat[16] = L"xy";
            std::fill(cat + 3, std::end(cat), u'#');
            std::fill(wcat + 3, std::end(wcat), L'#');
            EXPECT_EQ(oskel_wcsncat_2(cat, src.c_str(), n), cat);
            std::wcsncat(wcat, wsrc.c_str(), n);
            EXPECT_EQ(Widen(cat, 16), std::wstring(wcat, 16)) << "n " << n;
        }
    }
    // A source that fills the limit leaves the destination unterminated.
    char16_t dst[4] = {u'#', u'#', u'#', u'#'};
    oskel_wcsncpy_2(dst, u"abcdef", 3);
    EXPECT_EQ(dst[3], u'#');
    // Null pointers do nothing.
    EXPECT_EQ(oskel_wcsncpy_2(nullptr, u"a", 3), nullptr);
    EXPECT_EQ(oskel_wcsncpy_2(dst, nullptr, 3), dst);
    EXPECT_EQ(dst[0], u'a');
}

TEST(OskelWideChar2, PrintfTakesWindowsConventions) {
    char16_t buffer[64];
    EXPECT_EQ(oskel_swprintf_2(buffer, u"%s=%d", u"ab", 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"ab=5");
    // Narrow text with "%S", 64-bit with "I64", pointer-size with "I".
    EXPECT_EQ(oskel_swprintf_2(buffer, u"%S|%I64d|%Iu|%I32x", "narrow", -(1LL << 40), size_t{7}, 255u), 26);
    EXPECT_EQ(std::u16string(buffer), u"narrow|-1099511627776|7|ff");
    EXPECT_EQ(oskel_swprintf_2(buffer, u"[%5s][%-3s][%c][%ls]", u"ab", u"x", u'q', u"\u00E9\U0001F600"), 20);
    EXPECT_EQ(std::u16string(buffer), u"[   ab][x  ][q][\u00E9\U0001F600]");
    char16_t big[324];
    EXPECT_EQ(oskel_swprintf_2(big, u"%s", static_cast<char16_t const*>(nullptr)), 6);
    EXPECT_EQ(std::u16string(big), u"(null)");
    EXPECT_EQ(oskel_swprintf_2(big, u"100%%"), 4);
    EXPECT_EQ(std::u16string(big), u"100%");
}

TEST(OskelWideChar2, PrintfAtAndBeyondTheCount) {
    char16_t buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // Length equal to the count: full buffer, no zero unit.
    EXPECT_EQ(Vsn(buffer, 4, u"%s", u"abcd"), -1);
    EXPECT_EQ(std::u16string(buffer, 6), u"abcd##");
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(Vs(buffer, 4, u"%s", u"abcd"), 4);
    EXPECT_EQ(std::u16string(buffer, 6), u"abcd##");
    // Longer: truncated, -1 from both.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(Vs(buffer, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(std::u16string(buffer, 6), u"abcd##");
    EXPECT_EQ(Vsn(buffer, 4, u"abcdef"), -1);
    // Shorter: terminated.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(Vsn(buffer, 4, u"%d", 123), 3);
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"123\0##", 6));
    // A format the C library fails on is a failure, not an empty success.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(Vs(buffer, 6, u"%c", u'\xD800'), -1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(Vsn(buffer, 6, u"%c", u'\xD800'), -1);
    // A zero count writes nothing.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(Vs(buffer, 0, u""), 0);
    EXPECT_EQ(Vsn(buffer, 0, u""), -1);
    EXPECT_EQ(buffer[0], u'#');
}

TEST(OskelWideChar2, PrintfFromSeveralThreads) {
    // The template rewrite shares its constant strings between threads.
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                char16_t buffer[64];
                oskel_swprintf_2(buffer, u"%s-%I64u-%d", u"w", 10ULL * i, t);
                std::string const number = std::to_string(10 * i);
                std::u16string const want =
                    u"w-" + std::u16string(number.begin(), number.end()) + u"-" + char16_t(u'0' + t);
                failures[t] += std::u16string(buffer) != want;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
