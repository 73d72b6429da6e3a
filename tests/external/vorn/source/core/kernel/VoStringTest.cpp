#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/VoString.h"

using namespace vorn;

namespace {

const char* const kTexts[] = {"", "a", "hello", "hello world", "h\xc3\xa9llo", "0123456789abcdef", "Mixed CASE 123 \x80\xff"};

// The C library's bounded copy: snprintf cuts and terminates the same way.
std::string libcCopy(const char* source, std::size_t capacity) {
    std::vector<char> buffer(capacity + 1, '#');
    std::snprintf(buffer.data(), capacity, "%s", source);
    return buffer.data();
}

}  // namespace

TEST(VoString, CopyAndConcatAgreeWithTheCLibraryAndReportCuts) {
    for (const char* text : kTexts) {
        for (std::size_t capacity = 1; capacity <= 20; ++capacity) {
            char buffer[32];
            std::memset(buffer, '#', sizeof buffer);
            bool whole = voStrCopy(buffer, text, capacity);
            EXPECT_EQ(std::string(buffer), libcCopy(text, capacity)) << text << " cap " << capacity;
            EXPECT_EQ(whole, std::strlen(text) < capacity) << text << " cap " << capacity;
            EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";

            std::strcpy(buffer, "ab");
            if (capacity > 2) {
                bool appended = voStrConcat(buffer, text, capacity);
                EXPECT_EQ(std::string(buffer), libcCopy((std::string("ab") + text).c_str(), capacity));
                EXPECT_EQ(appended, 2 + std::strlen(text) < capacity);
            }
        }
    }
    char buffer[8] = "xyz";
    EXPECT_FALSE(voStrCopy(buffer, "hello", 0));
    EXPECT_STREQ(buffer, "xyz") << "capacity 0 writes nothing";
    EXPECT_TRUE(voStrCopy(buffer, nullptr, 8));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(voStrCopy(buffer, "", 1));
    EXPECT_FALSE(voStrCopy(buffer, "h", 1));

    std::strcpy(buffer, "abc");
    EXPECT_FALSE(voStrConcat(buffer, "d", 3)) << "existing text already at the capacity";
    EXPECT_STREQ(buffer, "abc");
    EXPECT_TRUE(voStrConcat(buffer, nullptr, 3));
    EXPECT_STREQ(buffer, "abc");
}

TEST(VoString, WideCopyConcatAndSizes) {
    char16_t buffer[8];
    EXPECT_FALSE(voStrCopy(buffer, u"hello", 3));
    EXPECT_EQ(std::u16string(buffer), u"he");
    EXPECT_TRUE(voStrCopy(buffer, u"h\u00e9", 8));
    EXPECT_TRUE(voStrConcat(buffer, u"\U0001F600", 8));
    EXPECT_EQ(voStrSize(buffer), 4u);
    EXPECT_FALSE(voStrConcat(buffer, u"1234", 8));
    EXPECT_EQ(std::u16string(buffer), u"h\u00e9\U0001F600" u"123");
    EXPECT_EQ(voStrSize(static_cast<const char16_t*>(nullptr)), 0u);

    for (const char* text : kTexts) {
        EXPECT_EQ(voStrSize(text), std::strlen(text));
        for (std::uint32_t maximum = 0; maximum < 20; ++maximum)
            EXPECT_EQ(voStrNSize(text, maximum), strnlen(text, maximum));
    }
    EXPECT_EQ(voStrSize(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(voStrNSize(nullptr, 4), 0u);
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(voStrNSize(unterminated, 3), 3u) << "reads no more than the maximum";
}

TEST(VoString, SprintfAgreesWithSnprintfAndReportsCuts) {
    struct Case {
        const char* format;
        int value;
    } cases[] = {{"%d", 12345}, {"%05d|", -42}, {"x%xy", 0xbeef}, {"%d%%", 7}, {"", 0}};
    for (const Case& c : cases) {
        for (std::size_t capacity = 1; capacity <= 12; ++capacity) {
            char mine[16], theirs[16];
            std::int32_t result = voStrSprintf(mine, capacity, c.format, c.value);
            int full = std::snprintf(theirs, capacity, c.format, c.value);
            EXPECT_STREQ(mine, theirs) << c.format << " cap " << capacity;
            EXPECT_EQ(result, full < static_cast<int>(capacity) ? full : -1) << c.format << " cap " << capacity;
        }
    }
    char buffer[8] = "keep";
    EXPECT_EQ(voStrSprintf(buffer, 0, "%d", 1), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(voStrSprintf(buffer, 4, "%d", 12345), -1);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(voStrSprintf(buffer, 6, "%d", 12345), 5);
    EXPECT_EQ(voStrSprintf(buffer, 5, "%d", 12345), -1) << "exactly filling the buffer is a cut";
    EXPECT_STREQ(buffer, "1234");

    char16_t wide[8];
    EXPECT_EQ(voStrSprintf(wide, 8, u"%s=%d", u"k\u00e9", 7), 4);
    EXPECT_EQ(std::u16string(wide), u"k\u00e9=7");
    EXPECT_EQ(voStrSprintf(wide, 3, u"%d", 12345), -1);
    EXPECT_EQ(std::u16string(wide), u"12");
    EXPECT_EQ(voStrSprintf(wide, 0, u"%d", 1), 0);
}

TEST(VoString, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"a*c", "abbc", true},      {"a*c", "ac", true},        {"a?c", "ac", true},
        {"a?c", "abc", true},       {"a?c", "abbc", false},     {"a!c", "abc", true},
        {"a!c", "ac", false},       {"a\\*", "a*", true},       {"a\\*", "ab", false},
        {"", "", true},             {"", "a", false},           {"*.xml", "data.xml", true},
        {"*.xml", "data.xmlx", false}, {"abc?", "abc", true},   {"abc!", "abc", false},
        {"*", "", true},            {"*?*", "", true},          {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},   {"ABC", "abc", false},      {"a\\", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voStrWildCmp(c.pattern, c.text), c.match) << "'" << c.pattern << "' vs '" << c.text << "'";
}

TEST(VoString, PrefixSuffixCaseAndASCII) {
    const char* const prefixes[] = {"", "h", "he", "HE", "hello world!", "x"};
    for (const char* text : kTexts) {
        for (const char* prefix : prefixes) {
            std::size_t n = std::strlen(prefix);
            EXPECT_EQ(voStrStartsWith(text, prefix), std::strncmp(text, prefix, n) == 0) << text << "/" << prefix;
            EXPECT_EQ(voStrIStartsWith(text, prefix), strncasecmp(text, prefix, n) == 0) << text << "/" << prefix;
            std::size_t t = std::strlen(text);
            EXPECT_EQ(voStrEndsWith(text, prefix), n <= t && std::strcmp(text + t - n, prefix) == 0);
        }
        std::string upper(text), lower(text);
        voStrToUpper(upper.data());
        voStrToLower(lower.data());
        for (std::size_t i = 0; text[i]; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            EXPECT_EQ(static_cast<unsigned char>(upper[i]), c < 0x80 ? std::toupper(c) : c);
            EXPECT_EQ(static_cast<unsigned char>(lower[i]), c < 0x80 ? std::tolower(c) : c);
        }
    }
    EXPECT_TRUE(voStrStartsWith("abc", nullptr));
    EXPECT_TRUE(voStrIsASCII(u""));
    EXPECT_TRUE(voStrIsASCII(u"plain \x7f"));
    EXPECT_FALSE(voStrIsASCII(u"caf\u00e9"));
}

TEST(VoString, ItoaAgainstStrtol) {
    const std::int32_t values[] = {0, 1, -1, 7, -255, 12345, 2147483647, -2147483647 - 1};
    for (int radix = 2; radix <= 35; ++radix) {
        for (std::int32_t value : values) {
            char buffer[40];
            ASSERT_EQ(voStrItoa(value, buffer, sizeof buffer, radix), 0);
            EXPECT_EQ(std::strtoll(buffer, nullptr, radix), value) << buffer << " radix " << radix;
            EXPECT_EQ(std::string(buffer).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
            std::size_t length = std::strlen(buffer);
            EXPECT_EQ(voStrItoa(value, buffer, length, radix), -1) << "no room for the terminator";
            EXPECT_STREQ(buffer, "");
        }
    }
    char buffer[8];
    EXPECT_EQ(voStrItoa(-255, buffer, 8, 16), 0);
    EXPECT_STREQ(buffer, "-ff");
    EXPECT_EQ(voStrItoa(0, buffer, 2, 10), 0);
    EXPECT_STREQ(buffer, "0");
    EXPECT_EQ(voStrItoa(123, buffer, 3, 10), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(voStrItoa(5, buffer, 8, 36), -1) << "radix 36 is refused";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(voStrItoa(5, buffer, 8, 1), -1);
    EXPECT_EQ(voStrItoa(5, nullptr, 8, 10), -1);
    EXPECT_EQ(voStrItoa(5, buffer, 0, 10), -1);
}

TEST(VoString, NumberParsing) {
    char* end = nullptr;
    const char* text = "  -0x1Fz";
    EXPECT_EQ(voStrToL(text, &end, 16), std::strtol(text, nullptr, 16));
    EXPECT_EQ(*end, 'z');
    EXPECT_EQ(voStrToUL("4294967295", nullptr, 10), 4294967295ul);
    EXPECT_FLOAT_EQ(voStrToFF("1.5e3x"), 1500.0f);
    EXPECT_DOUBLE_EQ(voStrToF("-2.25"), -2.25);
}

TEST(VoString, ReplaceFirstAndAll) {
    char buffer[16];
    std::strcpy(buffer, "abc");
    char* after = voStrReplaceString(buffer, "b", "xy", 6);
    EXPECT_STREQ(buffer, "axyc");
    EXPECT_EQ(after, buffer + 3);
    std::strcpy(buffer, "abc");
    EXPECT_EQ(voStrReplaceString(buffer, "b", "xy", 5), nullptr) << "a result exactly filling the buffer is refused";
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(voStrReplaceString(buffer, "q", "xy", 16), nullptr);
    EXPECT_EQ(voStrReplaceString(buffer, "", "xy", 16), nullptr);
    EXPECT_NE(voStrReplaceString(buffer, "bc", "", 16), nullptr);
    EXPECT_STREQ(buffer, "a");

    VoStringStatic<8> grow("aba");
    EXPECT_EQ(grow.replace("a", "aa"), VO_EOK);
    EXPECT_STREQ(grow.c_str(), "aabaa") << "inserted text is not searched again";
    VoStringStatic<5> tight("aba");
    {
        VoErrnoCatch catcher;
        EXPECT_EQ(tight.replace("a", "aa"), VO_ERANGE);
        EXPECT_EQ(catcher.m_errno, VO_ERANGE);
    }
    EXPECT_STREQ(tight.c_str(), "aba");
    VoStringStatic<32> shrink("one, two, one, three");
    EXPECT_EQ(shrink.replace("one", "1"), VO_EOK);
    EXPECT_STREQ(shrink.c_str(), "1, two, 1, three");
    EXPECT_EQ(shrink.replace("", "x"), VO_EOK);
    EXPECT_STREQ(shrink.c_str(), "1, two, 1, three");
    VoStringStatic<5> fits("ab");
    EXPECT_EQ(fits.replace("b", "bcd"), VO_EOK) << "a full buffer is allowed here";
    EXPECT_STREQ(fits.c_str(), "abcd");
}

TEST(VoString, StaticStringsFindAndFormat) {
    VoStringStatic<16> name("data/file.xml");
    std::uint32_t position = 99;
    EXPECT_TRUE(name.findLeft("file", position));
    EXPECT_EQ(position, 5u);
    EXPECT_TRUE(name.findLeft("a", 2, position));
    EXPECT_EQ(position, 3u) << "offset counts from the beginning";
    EXPECT_FALSE(name.findLeft("data", 1, position));
    EXPECT_FALSE(name.findLeft("zip", position));

    VoStringStatic<4> small("toolong");
    EXPECT_STREQ(small.c_str(), "too");
    VoStringStatic<16> copy(name);
    EXPECT_NE(copy.c_str(), name.c_str()) << "a copy has its own buffer";
    EXPECT_STREQ(copy.c_str(), "data/file.xml");
    copy = "other";
    EXPECT_STREQ(copy.c_str(), "other");
    EXPECT_STREQ(name.c_str(), "data/file.xml");

    EXPECT_EQ(small.sprintf("%d", 12345), -1) << "the formatter's own result";
    EXPECT_EQ(small.sprintf("%d", 12), 2);
    EXPECT_STREQ(small.c_str(), "12");
    small.sprintf("%d", 12345);
    EXPECT_STREQ(small.c_str(), "123");

    VoStringStaticWide<128> wide(u"");
    EXPECT_FALSE(wide.findLeft(u"", position)) << "an empty wide string never matches";
    wide.sprintf(u"%s-%d", u"\u00e9t\u00e9", 3);
    EXPECT_EQ(std::u16string(wide.c_str()), u"\u00e9t\u00e9-3");
    EXPECT_TRUE(wide.findLeft(u"-", position));
    EXPECT_EQ(position, 3u);
}

TEST(VoString, IdentifiersAndShortnames) {
    VoIDTemplate<8> id("%s", "identifier");
    EXPECT_STREQ(id.c_str(), "identif");
    VoIDTemplate<16> none(nullptr);
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.sprintf("%s_%u", "jc", 3u), 4);
    EXPECT_STREQ(none.c_str(), "jc_3");

    VoShortname a("position"), b;
    b = "position";
    EXPECT_EQ(a, b);
    VoShortname longName("a_name_longer_than_fifteen");
    EXPECT_STREQ(longName.c_str(), "a_name_longer_t");
    VoShortname reused("abcdefghij");
    reused = "ab";
    EXPECT_EQ(reused, VoShortname("ab")) << "zero-filled behind the text";
    EXPECT_TRUE(VoShortname::cs_emptyName.isEmpty());
}

namespace {

// A pool that hands out malloc memory and can be told to fail.
class TestPool : public VoIAllocPool {
public:
    bool fail = false;
    int live = 0;
    int shrinks = 0;
    void* allocate(std::size_t size, std::size_t) override {
        if (fail) return nullptr;
        ++live;
        return std::malloc(size);
    }
    void* allocate(const char*, int, std::size_t size, std::size_t alignment) override {
        return allocate(size, alignment);
    }
    VOerrno reallocDown(void*, std::size_t) override {
        ++shrinks;
        return VO_EOK;
    }
    VOerrno deallocate(void* address) override {
        if (address) --live;
        std::free(address);
        return VO_EOK;
    }
    VOerrno deallocate(void* address, std::size_t) override { return deallocate(address); }
    VOerrno reinitialise() override { return VO_EOK; }
    void* getBuffer() const override { return nullptr; }
    std::size_t getSize() const override { return 0; }
    VOerrno setSize(std::size_t) override { return VO_EPERM; }
    std::size_t getSizeFree() const override { return 0; }
    std::size_t getSizeUsed() const override { return 0; }
    std::size_t getLargestFreeBlock(std::size_t) const override { return 0; }
    std::size_t getAllocationSize(const void*) const override { return 0; }
    VOerrno checkIntegrity() const override { return VO_EOK; }
    VOerrno getStats(VoAllocStats&) const override { return VO_EOK; }
    const char* getName() const override { return "test"; }
    VOerrno setName(const char*) override { return VO_EOK; }
    VoIAllocTracker* getTracker() const override { return nullptr; }
    void setTracker(VoIAllocTracker*) override {}
    std::uint32_t getFlags() const override { return 0; }
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void*) const override { return false; }
    VOerrno handleError(VOerrno code, const char*, int, const char*, const char*, ...) override { return code; }
};

}  // namespace

TEST(VoString, GrowableStringResize) {
    TestPool pool;
    {
        VoString text(pool);
        EXPECT_EQ(text.getCapacity(), 1u);
        EXPECT_STREQ(text.c_str(), "");
        EXPECT_EQ(text.resize(0), VO_EOK);
        EXPECT_EQ(pool.live, 0);

        {
            VoErrnoCatch catcher;
            pool.fail = true;
            EXPECT_EQ(text.resize(10), VO_ENOMEM);
            EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
            EXPECT_EQ(text.getCapacity(), 1u) << "stays inline";
            pool.fail = false;
        }
        ASSERT_EQ(text.resize(10), VO_EOK);
        EXPECT_STREQ(text.c_str(), "");
        text.set("abcdefgh");
        ASSERT_EQ(text.resize(32), VO_EOK);
        EXPECT_EQ(pool.live, 1) << "the old buffer went back";
        EXPECT_STREQ(text.c_str(), "abcdefgh");

        pool.fail = true;
        EXPECT_EQ(text.resize(64), VO_ENOMEM);
        EXPECT_EQ(text.getCapacity(), 32u);
        EXPECT_STREQ(text.c_str(), "abcdefgh") << "unchanged when growth fails";
        pool.fail = false;

        EXPECT_EQ(text.resize(4), VO_EOK);
        EXPECT_EQ(pool.shrinks, 1);
        EXPECT_STREQ(text.c_str(), "abc");
        EXPECT_EQ(text.resize(0), VO_EOK);
        EXPECT_EQ(pool.live, 0);
        EXPECT_EQ(text.getCapacity(), 1u);
        EXPECT_STREQ(text.c_str(), "");
        ASSERT_EQ(text.resize(8), VO_EOK);
    }
    EXPECT_EQ(pool.live, 0) << "destruction frees the buffer";
}
