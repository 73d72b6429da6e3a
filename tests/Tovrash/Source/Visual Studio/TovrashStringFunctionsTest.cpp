// The bounded ("secure") string functions and their Windows error numbers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Tovrash/CRT.h"

using namespace Tovrash;

TEST(TovrashStringFunctionsTest, StrcpyS) {
    char buffer[4];
    EXPECT_EQ(strcpy_s(nullptr, 4, "a"), 22);
    EXPECT_EQ(strcpy_s(buffer, 4, nullptr), 22);
    EXPECT_EQ(strcpy_s(buffer, 0, "a"), 34);
    EXPECT_EQ(strcpy_s(buffer, 4, "abc"), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(strcpy_s(buffer, 4, "abcd"), 34);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(strcpy_s(buffer, "xy"), 0);  // array form takes the size
    EXPECT_STREQ(buffer, "xy");
}

TEST(TovrashStringFunctionsTest, StrncpyS) {
    char buffer[4];
    EXPECT_EQ(strncpy_s(buffer, 4, "abcdef", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(strncpy_s(buffer, 4, "abcdef", 3), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(strncpy_s(buffer, 4, "abcdef", 4), 34);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(strncpy_s(buffer, 4, "ab", _TRUNCATE), 0);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(strncpy_s(buffer, 4, "ab", 10), 0);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(strncpy_s(buffer, 4, "zz", 0), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(strncpy_s(buffer, 0, "a", 1), 22);
    EXPECT_EQ(strncpy_s(nullptr, 4, "a", 1), 22);
}

TEST(TovrashStringFunctionsTest, WcsncpyS) {
    char16_t buffer[4] = {u'q', u'q', u'q', u'q'};
    EXPECT_EQ(wcsncpy_s(buffer, 4, u"abcdef", _TRUNCATE), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(wcsncpy_s(buffer, 4, u"abcdef", 4), 34);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(wcsncpy_s(buffer, 4, u"abcdef", 2), 0);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    EXPECT_EQ(wcsncpy_s(buffer, 4, u"a", 3), 0);  // stops at the source's end
    EXPECT_EQ(std::u16string(buffer), u"a");
    buffer[0] = u'x';
    EXPECT_EQ(wcsncpy_s(buffer, 4, nullptr, 1), 22);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(wcsncpy_s(buffer, 0, u"a", 1), 22);
}

TEST(TovrashStringFunctionsTest, StrcatAndStrncat) {
    char buffer[4] = "ab";
    EXPECT_EQ(strcat_s(buffer, 4, "cd"), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(strcat_s(buffer, 0, "x"), 34);
    EXPECT_EQ(strcat_s(nullptr, 4, "x"), 22);

    char cat[6] = "ab";
    EXPECT_EQ(strncat_s(cat, 6, "cdef", 2), 0);
    EXPECT_STREQ(cat, "abcd");
    EXPECT_EQ(strncat_s(cat, 6, "xyz", _TRUNCATE), 0);
    EXPECT_STREQ(cat, "abcdx");
    std::strcpy(cat, "ab");
    EXPECT_EQ(strncat_s(cat, 6, "cdefg", 5), 34);
    EXPECT_STREQ(cat, "");
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(strncat_s(unterminated, 3, "x", 1), 22);
    EXPECT_EQ(strncat_s(cat, 0, "x", 1), 34);

    char16_t wide[6] = u"ab";
    EXPECT_EQ(wcsncat_s(wide, 6, u"cdef", 2), 0);
    EXPECT_EQ(std::u16string(wide), u"abcd");
    EXPECT_EQ(wcsncat_s(wide, 6, u"xyz", _TRUNCATE), 0);
    EXPECT_EQ(std::u16string(wide), u"abcdx");
    EXPECT_EQ(wcsncat_s(wide, 6, u"q", 1), 34);
    EXPECT_EQ(wide[0], 0);
}

TEST(TovrashStringFunctionsTest, WcsnlenMemcpyS) {
    EXPECT_EQ(tovrash_wcsnlen(u"abc", 0), 0u);
    EXPECT_EQ(tovrash_wcsnlen(u"abc", 2), 2u);
    EXPECT_EQ(tovrash_wcsnlen(u"abc", 10), 3u);
    EXPECT_EQ(tovrash_wcsnlen(nullptr, 10), 0u);

    char target[4] = "xyz";
    EXPECT_EQ(memcpy_s(target, 4, "abcdef", 5), 34);
    EXPECT_STREQ(target, "xyz");
    EXPECT_EQ(memcpy_s(target, 4, "ab", 2), 0);
    EXPECT_STREQ(target, "abz");
    EXPECT_EQ(memcpy_s(nullptr, 4, "ab", 2), 22);
}

TEST(TovrashStringFunctionsTest, StrtokS) {
    char text[] = "a,,b";
    char* context = nullptr;
    EXPECT_STREQ(strtok_s(text, ",", &context), "a");
    EXPECT_STREQ(strtok_s(nullptr, ",", &context), "b");
    EXPECT_EQ(strtok_s(nullptr, ",", &context), nullptr);

    // Bytes above 0x7F are delimiters like any other.
    char high[] = "x\xE9y\xE9\xE9z";
    context = nullptr;
    EXPECT_STREQ(strtok_s(high, "\xE9", &context), "x");
    EXPECT_STREQ(strtok_s(nullptr, "\xE9", &context), "y");
    EXPECT_STREQ(strtok_s(nullptr, "\xE9", &context), "z");
    EXPECT_EQ(strtok_s(nullptr, "\xE9", &context), nullptr);

    char only[] = ";;";
    char* kept = reinterpret_cast<char*>(0x1);
    context = kept;
    EXPECT_EQ(strtok_s(only, ";", &context), nullptr);
    EXPECT_EQ(context, kept);  // left as it was
    EXPECT_EQ(strtok_s(only, nullptr, &context), nullptr);
    EXPECT_EQ(strtok_s(only, ";", nullptr), nullptr);
    context = nullptr;
    EXPECT_EQ(strtok_s(nullptr, ";", &context), nullptr);
}
