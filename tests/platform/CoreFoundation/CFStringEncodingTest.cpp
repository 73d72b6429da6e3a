// Byte-exact conversions checked against Python's codecs.

#include "CoreFoundation/CoreFoundation.h"
#include "PythonCodec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using cftest::FromHex;
using cftest::PythonEncode;
using cftest::RunPython;

namespace {

using Bytes = std::vector<unsigned char>;

// Owns one reference.
struct Ref {
    CFTypeRef cf = nullptr;
    explicit Ref(CFTypeRef c) : cf(c) {}
    ~Ref() { if (cf) CFRelease(cf); }
    Ref(const Ref&) = delete;
    CFStringRef str() const { return static_cast<CFStringRef>(cf); }
};

std::u16string Units(CFStringRef s) {
    std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(out.data()));
    return out;
}

CFStringRef Make(const std::u16string& text) {
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text.data()),
                                        static_cast<CFIndex>(text.size()));
}

Bytes Encode(CFStringRef s, CFStringEncoding encoding, UInt8 loss = 0, bool external = false,
             CFIndex* converted = nullptr) {
    CFIndex used = 0;
    CFRange all = CFRangeMake(0, CFStringGetLength(s));
    CFIndex n = CFStringGetBytes(s, all, encoding, loss, external, nullptr, 0, &used);
    Bytes out(static_cast<size_t>(used));
    CFIndex used2 = 0;
    CFIndex n2 = CFStringGetBytes(s, all, encoding, loss, external, out.data(), used, &used2);
    EXPECT_EQ(n, n2);
    EXPECT_EQ(used, used2);
    if (converted) *converted = n;
    return out;
}

CFStringRef Decode(const Bytes& bytes, CFStringEncoding encoding, bool external = false) {
    return CFStringCreateWithBytes(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()), encoding, external);
}

// A text with Latin, Greek, CJK, a supplementary character and a NUL.
const std::u16string kSample = std::u16string(u"A\u00e9\u00df\u20ac\u03a9\u65e5\U0001F600z\u0000!", 11);
const char* kSamplePy = "'A\\u00e9\\u00df\\u20ac\\u03a9\\u65e5\\U0001F600z\\x00!'";

struct SingleByteCase {
    CFStringEncoding encoding;
    const char* codec;
};

class SingleByteTable : public ::testing::TestWithParam<SingleByteCase> {};

// Every byte decodes as Python decodes it (invalid bytes give no string), and
// every decoded character encodes back to its byte.
TEST_P(SingleByteTable, MatchesPythonForAllBytes) {
    const SingleByteCase c = GetParam();
    std::string expected = RunPython(
        "import sys\n"
        "for b in range(256):\n"
        "    try: print(ord(bytes([b]).decode('" + std::string(c.codec) + "')))\n"
        "    except UnicodeDecodeError: print(-1)\n");
    std::istringstream lines(expected);
    for (int b = 0; b < 256; ++b) {
        long want = -2;
        ASSERT_TRUE(lines >> want) << "python3 gave no table for " << c.codec;
        Bytes one{static_cast<unsigned char>(b)};
        Ref s(Decode(one, c.encoding));
        if (want < 0) {
            EXPECT_EQ(s.cf, nullptr) << c.codec << " byte " << b;
            continue;
        }
        ASSERT_NE(s.cf, nullptr) << c.codec << " byte " << b;
        ASSERT_EQ(CFStringGetLength(s.str()), 1);
        EXPECT_EQ(CFStringGetCharacterAtIndex(s.str(), 0), want) << c.codec << " byte " << b;
        EXPECT_EQ(Encode(s.str(), c.encoding), one) << c.codec << " byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, SingleByteTable,
                         ::testing::Values(SingleByteCase{kCFStringEncodingWindowsLatin1, "cp1252"},
                                           SingleByteCase{kCFStringEncodingMacRoman, "mac_roman"},
                                           SingleByteCase{kCFStringEncodingISOLatin1, "latin-1"},
                                           SingleByteCase{kCFStringEncodingASCII, "ascii"},
                                           SingleByteCase{kCFStringEncodingWindowsLatin2, "cp1250"},
                                           SingleByteCase{kCFStringEncodingWindowsCyrillic, "cp1251"},
                                           SingleByteCase{kCFStringEncodingISOLatin9, "iso8859-15"},
                                           SingleByteCase{kCFStringEncodingDOSLatinUS, "cp437"},
                                           SingleByteCase{kCFStringEncodingKOI8_R, "koi8_r"}));

struct UnicodeCase {
    CFStringEncoding encoding;
    const char* codec;
};

class UnicodeForms : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeForms, EncodeAndDecodeMatchPython) {
    const UnicodeCase c = GetParam();
    Bytes expected = PythonEncode(kSamplePy, c.codec);
    ASSERT_FALSE(expected.empty());
    Ref s(Make(kSample));
    EXPECT_EQ(Encode(s.str(), c.encoding), expected);
    Ref back(Decode(expected, c.encoding));
    ASSERT_NE(back.cf, nullptr);
    EXPECT_EQ(Units(back.str()), kSample);
}

INSTANTIATE_TEST_SUITE_P(Codecs, UnicodeForms,
                         ::testing::Values(UnicodeCase{kCFStringEncodingUTF8, "utf-8"},
                                           UnicodeCase{kCFStringEncodingUTF16LE, "utf-16-le"},
                                           UnicodeCase{kCFStringEncodingUTF16BE, "utf-16-be"},
                                           UnicodeCase{kCFStringEncodingUTF32LE, "utf-32-le"},
                                           UnicodeCase{kCFStringEncodingUTF32BE, "utf-32-be"},
                                           // The unmarked forms are host order (x86-64: little end).
                                           UnicodeCase{kCFStringEncodingUTF16, "utf-16-le"},
                                           UnicodeCase{kCFStringEncodingUTF32, "utf-32-le"}));

TEST(CFStringEncoding, UnmarkedFormsReadAndWriteByteOrderMarks) {
    // Python's "utf-16"/"utf-32" write a mark; with it the order is read from the mark.
    for (auto [encoding, codec] : {std::pair{kCFStringEncodingUTF16, "utf-16"},
                                   std::pair{kCFStringEncodingUTF32, "utf-32"}}) {
        Bytes marked = PythonEncode(kSamplePy, codec);
        Ref s(Make(kSample));
        EXPECT_EQ(Encode(s.str(), encoding, 0, true), marked) << codec;
        Ref back(Decode(marked, encoding, true));
        ASSERT_NE(back.cf, nullptr);
        EXPECT_EQ(Units(back.str()), kSample) << codec;
    }
    // A big-endian mark is honoured too.
    Ref be(Decode(Bytes{0xFE, 0xFF, 0x00, 0x41, 0x20, 0xAC}, kCFStringEncodingUTF16));
    ASSERT_NE(be.cf, nullptr);
    EXPECT_EQ(Units(be.str()), u"A\u20ac");
    // External representation without a mark is big-endian.
    Ref ext(Decode(Bytes{0x00, 0x41}, kCFStringEncodingUTF16, true));
    EXPECT_EQ(Units(ext.str()), u"A");
}

TEST(CFStringEncoding, MultiByteCharacterSetsMatchPython) {
    const char* text = "'\\u65e5\\u672c\\u8a9e abc \\u30ab\\u30ca'";
    for (auto [encoding, codec] : {std::pair{kCFStringEncodingShiftJIS, "shift_jis"},
                                   std::pair{kCFStringEncodingEUC_JP, "euc_jp"},
                                   std::pair{kCFStringEncodingISO_2022_JP, "iso2022_jp"}}) {
        Bytes expected = PythonEncode(text, codec);
        Ref s(Make(u"\u65e5\u672c\u8a9e abc \u30ab\u30ca"));
        EXPECT_EQ(Encode(s.str(), encoding), expected) << codec;
        Ref back(Decode(expected, encoding));
        ASSERT_NE(back.cf, nullptr) << codec;
        EXPECT_EQ(Units(back.str()), u"\u65e5\u672c\u8a9e abc \u30ab\u30ca") << codec;
    }
}

TEST(CFStringEncoding, InvalidBytesGiveNoString) {
    const std::vector<std::pair<CFStringEncoding, Bytes>> cases = {
        {kCFStringEncodingUTF8, {0xC0, 0x80}},             // overlong NUL
        {kCFStringEncodingUTF8, {0xE0, 0x80, 0xAF}},       // overlong '/'
        {kCFStringEncodingUTF8, {0xED, 0xA0, 0x80}},       // encoded surrogate
        {kCFStringEncodingUTF8, {0xE2, 0x82}},             // truncated
        {kCFStringEncodingUTF8, {0xF4, 0x90, 0x80, 0x80}}, // above U+10FFFF
        {kCFStringEncodingUTF8, {0x80}},                   // stray continuation
        {kCFStringEncodingUTF8, {'a', 0xFF}},
        {kCFStringEncodingASCII, {0x80}},
        {kCFStringEncodingWindowsLatin1, {'a', 0x81}},
        {kCFStringEncodingUTF16LE, {0x41}},                // odd length
        {kCFStringEncodingUTF32LE, {0x00, 0x00, 0x11, 0x00}},
        {kCFStringEncodingUTF32BE, {0x00, 0x00, 0xD8, 0x00}},
        {kCFStringEncodingShiftJIS, {0x82}},
        {0x12345, {'a'}},                                  // unknown encoding
    };
    for (const auto& [encoding, bytes] : cases) {
        Ref s(Decode(bytes, encoding));
        EXPECT_EQ(s.cf, nullptr) << std::hex << encoding << " first byte " << int(bytes[0]);
    }
    // Zero bytes are a valid, empty text.
    Ref empty(CFStringCreateWithBytes(nullptr, nullptr, 0, kCFStringEncodingUTF8, false));
    ASSERT_NE(empty.cf, nullptr);
    EXPECT_EQ(CFStringGetLength(empty.str()), 0);
}

TEST(CFStringEncoding, LossByteAndWholeCharacters) {
    Ref s(Make(u"a\u00e9\u20ac\U0001F600b"));
    // One loss byte per character, a surrogate pair included.
    CFIndex converted = 0;
    Bytes ascii = Encode(s.str(), kCFStringEncodingASCII, '?', false, &converted);
    EXPECT_EQ(std::string(ascii.begin(), ascii.end()), "a???b");
    EXPECT_EQ(converted, 6);
    // Without a loss byte the conversion stops before the first such character.
    Encode(s.str(), kCFStringEncodingASCII, 0, false, &converted);
    EXPECT_EQ(converted, 1);
    // Windows-1252 holds the euro sign.
    Bytes cp1252 = Encode(s.str(), kCFStringEncodingWindowsLatin1, '?');
    EXPECT_EQ(cp1252, (Bytes{'a', 0xE9, 0x80, '?', 'b'}));

    // A short buffer takes whole characters only: "a" + "é" (2) fit in 4 bytes,
    // "€" (3) does not.
    UInt8 buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    CFIndex used = 0;
    CFIndex n = CFStringGetBytes(s.str(), CFRangeMake(0, 6), kCFStringEncodingUTF8, '?', false, buffer, 4, &used);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(buffer[3], 0xAA);
    // The pair is never split.
    n = CFStringGetBytes(s.str(), CFRangeMake(3, 2), kCFStringEncodingUTF16LE, 0, false, buffer, 3, &used);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(used, 0);
}

TEST(CFStringEncoding, LoneSurrogatesAreLossy) {
    Ref s(Make(std::u16string(u"a") + char16_t(0xD800) + u"b"));
    Bytes utf8 = Encode(s.str(), kCFStringEncodingUTF8, '?');
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "a?b");
    // UTF-16 keeps every unit as it is.
    Bytes utf16 = Encode(s.str(), kCFStringEncodingUTF16LE);
    EXPECT_EQ(utf16, (Bytes{'a', 0, 0x00, 0xD8, 'b', 0}));
}

TEST(CFStringEncoding, NonLossyAsciiRoundTrips) {
    Ref s(Make(u"a\\b\u00e9\u20ac"));
    Bytes bytes = Encode(s.str(), kCFStringEncodingNonLossyASCII);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a\\\\b\\351\\u20ac");
    Ref back(Decode(bytes, kCFStringEncodingNonLossyASCII));
    ASSERT_NE(back.cf, nullptr);
    EXPECT_EQ(Units(back.str()), u"a\\b\u00e9\u20ac");
    Ref bad(Decode(Bytes{'\\', 'q'}, kCFStringEncodingNonLossyASCII));
    EXPECT_EQ(bad.cf, nullptr);
}

TEST(CFStringEncoding, IANANames) {
    const std::vector<std::pair<const char*, CFStringEncoding>> names = {
        {"UTF-8", kCFStringEncodingUTF8},
        {"utf8", kCFStringEncodingUTF8},
        {"macintosh", kCFStringEncodingMacRoman},
        {"windows-1252", kCFStringEncodingWindowsLatin1},
        {"CP1252", kCFStringEncodingWindowsLatin1},
        {"ISO-8859-1", kCFStringEncodingISOLatin1},
        {"iso88591", kCFStringEncodingISOLatin1},   // glibc locale spelling
        {"ISO_8859-15", kCFStringEncodingISOLatin9},
        {"iso885915", kCFStringEncodingISOLatin9},
        {"ISO-8859-15@euro", kCFStringEncodingISOLatin9}, // glibc locale suffix with a modifier
        {"US-ASCII", kCFStringEncodingASCII},
        {"ANSI_X3.4-1968", kCFStringEncodingASCII},
        {"UTF-16LE", kCFStringEncodingUTF16LE},
        {"Shift_JIS", kCFStringEncodingShiftJIS},
        {"eucJP", kCFStringEncodingEUC_JP},
        {"KOI8-R", kCFStringEncodingKOI8_R},
        {"windows-1251", kCFStringEncodingWindowsCyrillic},
        {"gb18030", kCFStringEncodingGB_18030_2000},
        {"no-such-set", kCFStringEncodingInvalidId},
        {"", kCFStringEncodingInvalidId},
    };
    for (const auto& [name, encoding] : names) {
        Ref text(CFStringCreateWithCString(nullptr, name, kCFStringEncodingASCII));
        EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(text.str()), encoding) << name;
    }
    EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(nullptr), kCFStringEncodingInvalidId);

    auto name = [](CFStringEncoding e) {
        CFStringRef s = CFStringConvertEncodingToIANACharSetName(e);
        char text[64] = "";
        if (s) CFStringGetCString(s, text, sizeof text, kCFStringEncodingASCII);
        return std::string(text);
    };
    EXPECT_EQ(name(kCFStringEncodingUTF8), "utf-8");
    EXPECT_EQ(name(kCFStringEncodingWindowsLatin1), "windows-1252");
    EXPECT_EQ(name(kCFStringEncodingMacRoman), "macintosh");
    EXPECT_EQ(name(kCFStringEncodingISOLatin1), "iso-8859-1");
    EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(0x12345), nullptr);
}

TEST(CFStringEncoding, WindowsCodePages) {
    const std::vector<std::pair<UInt32, CFStringEncoding>> pages = {
        {1252, kCFStringEncodingWindowsLatin1}, {1250, kCFStringEncodingWindowsLatin2},
        {1251, kCFStringEncodingWindowsCyrillic}, {65001, kCFStringEncodingUTF8},
        {1200, kCFStringEncodingUTF16LE}, {1201, kCFStringEncodingUTF16BE},
        {437, kCFStringEncodingDOSLatinUS}, {850, kCFStringEncodingDOSLatin1},
        {932, kCFStringEncodingDOSJapanese}, {936, kCFStringEncodingDOSChineseSimplif},
        {10000, kCFStringEncodingMacRoman}, {28591, kCFStringEncodingISOLatin1},
        {20127, kCFStringEncodingASCII},
    };
    for (const auto& [page, encoding] : pages) {
        EXPECT_EQ(CFStringConvertWindowsCodepageToEncoding(page), encoding) << page;
        EXPECT_EQ(CFStringConvertEncodingToWindowsCodepage(encoding), page) << page;
    }
    EXPECT_EQ(CFStringConvertWindowsCodepageToEncoding(1), kCFStringEncodingInvalidId);
    EXPECT_EQ(CFStringConvertEncodingToWindowsCodepage(kCFStringEncodingShiftJIS), 932u);
}

TEST(CFStringEncoding, AvailabilityFollowsTheSystem) {
    for (CFStringEncoding e : {kCFStringEncodingMacRoman, kCFStringEncodingWindowsLatin1, kCFStringEncodingUTF8,
                               kCFStringEncodingShiftJIS, kCFStringEncodingUTF32BE}) {
        EXPECT_TRUE(CFStringIsEncodingAvailable(e)) << e;
    }
    EXPECT_FALSE(CFStringIsEncodingAvailable(0x12345));
}

} // namespace
