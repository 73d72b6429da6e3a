// Code pages against Python's codecs, the locale-driven narrow encoding and
// the narrow text functions.

#include "Text/TovrashMultiByte.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Tovrash/CRT.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinNls.h"
#include "Tovrash/Source/TestLocales.h"

using namespace Tovrash;

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::u16string Utf16FromHexLE(const std::string& hex) {
    std::string bytes = FromHex(hex);
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return out;
}

struct CodecCase {
    unsigned int codePage;
    const char* codec;  // Python's name
    const char* text;   // UTF-8
};

struct Expected {
    std::u16string wide;
    std::string encoded;
};

// One python3 run: for each case the UTF-16LE form and the codec's bytes.
std::vector<Expected> AskPython(const std::vector<CodecCase>& cases) {
    std::string command = "python3 -c \"import sys\nargs=sys.argv[1:]\nfor i in range(0,len(args),2):\n"
                          " t=bytes.fromhex(args[i+1]).decode('utf-8')\n"
                          " print(t.encode('utf-16-le').hex(), t.encode(args[i],errors='replace').hex())\"";
    for (const CodecCase& c : cases) command += std::string(" ") + c.codec + " " + Hex(c.text);
    std::vector<Expected> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        auto space = s.find(' ');
        if (space == std::string::npos) continue;
        std::string second = s.substr(space + 1);
        while (!second.empty() && (second.back() == '\n' || second.back() == '\r')) second.pop_back();
        out.push_back({Utf16FromHexLE(s.substr(0, space)), FromHex(second)});
    }
    pclose(pipe);
    return out;
}

}  // namespace

TEST(TovrashMultiByteTest, CodePagesMatchPythonCodecs) {
    const std::vector<CodecCase> cases = {
        {1252, "cp1252", "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9 \xE2\x80\x93 10\xE2\x82\xAC \xC3\xBF"},
        {1250, "cp1250", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"},
        {1251, "cp1251", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"},
        {1253, "cp1253", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"},
        {1254, "cp1254", "T\xC3\xBCrk\xC3\xA7" "e \xC4\x9F\xC4\xB1\xC5\x9F"},
        {932, "cp932", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"},
        {936, "cp936", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC"},
        {949, "cp949", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8"},
        {950, "cp950", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"},
        {65001, "utf-8", "mixed \xC3\xBC \xE2\x82\xAC \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {1200, "utf-16-le", "utf16 \xF0\x9F\x98\x80 \xC3\xBC"},
        {1252, "cp1252", "a \xD0\x96 b"},  // not in the code page: '?'
    };
    const std::vector<Expected> expected = AskPython(cases);
    ASSERT_EQ(expected.size(), cases.size()) << "python3 did not answer";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CodecCase& c = cases[i];
        const Expected& e = expected[i];
        const std::size_t terminator = c.codePage == 1200 ? 2 : 1;
        int needed = WideCharToMultiByte(c.codePage, 0, e.wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(needed, static_cast<int>(e.encoded.size() + terminator)) << c.codec;
        std::string bytes(e.encoded.size() + terminator, '#');
        int written = WideCharToMultiByte(c.codePage, 0, e.wide.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()),
                                          nullptr, nullptr);
        EXPECT_EQ(written, needed) << c.codec;
        EXPECT_EQ(Hex(bytes), Hex(e.encoded + std::string(terminator, '\0'))) << c.codec;

        // Exactly the counted units: no terminator.
        EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, e.wide.c_str(), static_cast<int>(e.wide.size()), bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, nullptr),
                  static_cast<int>(e.encoded.size()));

        if (i + 1 == cases.size()) break;  // '?' does not decode back
        // Narrow text whose last counted byte is 0 is read up to that byte,
        // which cuts UTF-16 short: it is no multi-byte encoding.
        if (c.codePage == 1200) continue;
        std::u16string wide(e.wide.size() + 4, u'#');
        int units = MultiByteToWideChar(c.codePage, 0, e.encoded.c_str(), static_cast<int>(e.encoded.size()), wide.data(),
                                        static_cast<int>(wide.size()));
        EXPECT_EQ(units, static_cast<int>(e.wide.size())) << c.codec;
        EXPECT_EQ(wide.substr(0, e.wide.size()), e.wide) << c.codec;
        EXPECT_EQ(wide[e.wide.size()], 0) << "terminated when room remains";
    }
}

TEST(TovrashMultiByteTest, SizesAndErrors) {
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, nullptr, 0, nullptr, nullptr), 3);
    char small[2];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A counted length whose last unit is 0 is taken up to the terminator.
    char buffer[16];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"ab\0cd", 3, buffer, 16, nullptr, nullptr), 3);
    EXPECT_STREQ(buffer, "ab");

    char16_t wide[16];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 16), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 16), 3);
    // Count 0 is an upper bound in bytes, not the unit count.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE6\x97\xA5", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE6\x97\xA5", -1, wide, 16), 2);
    // A short destination is filled without an error.
    char16_t two[2] = {u'#', u'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", 4, two, 2), 4);
    EXPECT_EQ(two[0], u'a');
    EXPECT_EQ(two[1], u'b');
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 16), 0);
}

TEST(TovrashMultiByteTest, EncodingFollowsTheLocale) {
    tovrash_test::CTypeLocaleGuard restore;
    ASSERT_NE(tovrash_setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(GetVrashMultiByteEncodingCF(), kCFStringEncodingWindowsLatin1);
    EXPECT_EQ(GetVrashMultiByteEncoding(), 11u);
    char euro[4] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac", -1, euro, 4, nullptr, nullptr), 2);
    EXPECT_EQ(static_cast<unsigned char>(euro[0]), 0x80);  // Windows Latin 1

    if (!tovrash_test::EnsureLocale("en_US", "UTF-8", "en_US.UTF-8") ||
        !tovrash_test::EnsureLocale("de_DE", "ISO-8859-15", "de_DE.ISO8859-15")) {
        GTEST_SKIP() << "localedef cannot build the test locales here";
    }
    ASSERT_STREQ(tovrash_setlocale(LC_CTYPE, "en_US.UTF-8"), "en_US.UTF-8");
    EXPECT_EQ(GetVrashMultiByteEncodingCF(), kCFStringEncodingUTF8);
    EXPECT_EQ(GetVrashMultiByteEncoding(), 1u);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac", -1, euro, 4, nullptr, nullptr), 4);
    EXPECT_STREQ(euro, "\xE2\x82\xAC");
    char formatted[16];
    EXPECT_EQ(tovrash_snprintf(formatted, sizeof formatted, "%S|%C", u"\u00fc", u'\u00e9'), 5);
    EXPECT_STREQ(formatted, "\xC3\xBC|\xC3\xA9");
    // Room for units + 1 bytes only: longer UTF-8 leaves the destination empty.
    char narrow[16] = "garbage";
    WideStringToMultiByte(u"\u65e5\u672c", narrow);
    EXPECT_STREQ(narrow, "");
    WideStringToMultiByte(u"\u00e9t\u00e9", narrow);
    EXPECT_STREQ(narrow, "");
    WideStringToMultiByte(u"\u00e9tat", narrow);
    EXPECT_STREQ(narrow, "\xC3\xA9tat");

    ASSERT_STREQ(tovrash_setlocale(LC_CTYPE, "de_DE.ISO8859-15"), "de_DE.ISO8859-15");
    EXPECT_EQ(GetVrashMultiByteEncodingCF(), kCFStringEncodingISOLatin9);
    EXPECT_EQ(GetVrashMultiByteEncoding(), 11u);  // not in the porting layer's short table
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac", -1, euro, 4, nullptr, nullptr), 2);
    EXPECT_EQ(static_cast<unsigned char>(euro[0]), 0xA4);  // Latin 9
    char16_t back[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xA4", -1, back, 4), 2);
    EXPECT_EQ(back[0], u'\u20ac');
}

TEST(TovrashMultiByteTest, LstrcmpA) {
    EXPECT_EQ(lstrcmpA("a-b", "a!b"), 1);
    EXPECT_EQ(lstrcmpA("a!b", "a-b"), -1);
    EXPECT_EQ(lstrcmpA("ab", "abc"), -1);
    EXPECT_EQ(lstrcmpA("abc", "ab"), 1);
    EXPECT_EQ(lstrcmpA("abc", "abc"), 0);
    EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);
    EXPECT_EQ(lstrcmpA(nullptr, "a"), -1);
    EXPECT_EQ(lstrcmpA("a", nullptr), 1);
    EXPECT_EQ(lstrcmpA("a'", "a."), 1);   // apostrophes sort after punctuation
    EXPECT_EQ(lstrcmpA("b", "a"), 1);
    EXPECT_EQ(lstrcmpA("\xE9", "!"), -1);  // high bytes before ASCII of their class
    EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
    EXPECT_EQ(lstrcmpiA("ABD", "abc"), 1);
    EXPECT_EQ(lstrcmpiA(nullptr, "a"), -1);
    OutputDebugStringA("accepted");
    OutputDebugStringW(u"accepted");
}

TEST(TovrashMultiByteTest, FormatMessageA) {
    char buffer[64];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, sizeof buffer, nullptr), 10u);
    EXPECT_STREQ(buffer, "System (5)");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 7, 0, buffer, sizeof buffer, nullptr), 10u);
    EXPECT_STREQ(buffer, "Module (7)");
    EXPECT_EQ(FormatMessageA(0, nullptr, 12, 0, buffer, sizeof buffer, nullptr), 8u);
    EXPECT_STREQ(buffer, "App (12)");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "Disk %1 full", 0, 0, buffer,
                             sizeof buffer, nullptr),
              12u);
    EXPECT_STREQ(buffer, "Disk %1 full");
    // The source text is decoded and encoded again in the multi-byte encoding
    // (Windows Latin 1 in the C locale).
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "\xE9t\xE9 \x80", 0, 0, buffer,
                             sizeof buffer, nullptr),
              5u);
    EXPECT_STREQ(buffer, "\xE9t\xE9 \x80");
    // Truncated text stays terminated; the full size is reported.
    char tiny[4];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, tiny, sizeof tiny, nullptr), 10u);
    EXPECT_STREQ(tiny, "Sys");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, nullptr, 64, nullptr), 0u);

    char* allocated = nullptr;
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 1234, 0,
                             reinterpret_cast<LPSTR>(&allocated), 0, nullptr),
              13u);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "System (1234)");
    EXPECT_EQ(LocalFree(allocated), nullptr);
}

TEST(TovrashMultiByteTest, TwoByteCopiesOfFourByteText) {
    std::wstring first(L"hello");
    std::wstring second(L"hello");
    const WCHAR* a = TovrashGet2ByteFor4ByteString(first.c_str());
    const WCHAR* b = TovrashGet2ByteFor4ByteString(second.c_str());
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::u16string(a), u"hello");
    EXPECT_NE(TovrashGet2ByteFor4ByteString(L"hellp"), a);
    EXPECT_EQ(*TovrashGet2ByteFor4ByteString(L""), 0);
    EXPECT_EQ(*TovrashGet2ByteFor4ByteString(static_cast<const wchar_t*>(nullptr)), 0);
    // Characters above U+FFFF keep their identity as surrogate pairs.
    EXPECT_EQ(std::u16string(TovrashGet2ByteFor4ByteString(L"a\U0001F600b")), u"a\U0001F600b");
    EXPECT_EQ(TovrashGet2ByteFor4ByteString(L'\u00e9'), u'\u00e9');
}

TEST(TovrashMultiByteTest, TwoByteCacheIsSharedAcrossThreads) {
    constexpr int kThreads = 8;
    const WCHAR* seen[kThreads][16] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < 16; ++i) {
                std::wstring text = L"shared-" + std::to_wstring(i);
                seen[t][i] = TovrashGet2ByteFor4ByteString(text.c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 16; ++i) {
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]);
        std::u16string expected = u"shared-";
        for (char digit : std::to_string(i)) expected += static_cast<char16_t>(digit);
        EXPECT_EQ(std::u16string(seen[0][i]), expected);
    }
}

TEST(TovrashMultiByteTest, WideStringToMultiByte) {
    char buffer[16] = "garbage";
    WideStringToMultiByte(u"abc", buffer);
    EXPECT_STREQ(buffer, "abc");
    WideStringToMultiByte(u"", buffer);
    EXPECT_STREQ(buffer, "");
    // In Windows Latin 1 (the C locale) every unit is one byte.
    WideStringToMultiByte(u"\u00e9t\u00e9", buffer);
    EXPECT_STREQ(buffer, "\xE9t\xE9");
}
