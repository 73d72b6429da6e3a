#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel/VoUnicode.h"

using namespace vorn;

namespace {
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}
}  // namespace

TEST(VoUnicodeChar, DecodesAndRejects) {
    VoUnicodeChar c;
    const std::string e = bytes({0xC3, 0xA9});
    EXPECT_EQ(voUTF8ReadChar(e.c_str(), c), e.c_str() + 2);
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.codePoint(), 0xE9u);
    EXPECT_EQ(std::string(c.utf8()), e);

    for (const std::string& bad : {bytes({0xC0, 0x80}), bytes({0xE0, 0x80, 0x80}),
                                   bytes({0xED, 0xA0, 0x80}), bytes({0xEF, 0xBF, 0xBF}),
                                   bytes({0xF8, 0x80, 0x80, 0x80}), bytes({0x80}),
                                   bytes({0xF4, 0x8F, 0xBF, 0xBF}), bytes({0xC3})}) {
        EXPECT_EQ(voUTF8ReadChar(bad.c_str(), c), nullptr);
        EXPECT_FALSE(c.isValid());
        EXPECT_EQ(c.codePoint(), VoUnicodeChar::c_invalid);
    }
    // The terminator is a valid U+0000 with no next position.
    EXPECT_EQ(voUTF8ReadChar("", c), nullptr);
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.codePoint(), 0u);
    EXPECT_EQ(voUTF8ReadChar(nullptr, c), nullptr);
    EXPECT_FALSE(c.isValid());
}

TEST(VoUnicodeChar, CodePointsSurrogatesAndOrder) {
    VoUnicodeChar a(0x41u);
    EXPECT_TRUE(a.isValid());
    a = 0xD800u;  // unacceptable: assignment leaves 'A'
    EXPECT_EQ(a.codePoint(), 0x41u);
    EXPECT_FALSE(VoUnicodeChar(0xD800u).isValid());
    EXPECT_TRUE(VoUnicodeChar(0x10FFFEu).isValid());
    EXPECT_FALSE(VoUnicodeChar(0x10FFFFu).isValid());

    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    VoUnicodeChar smile(pair);
    EXPECT_EQ(smile.codePoint(), 0x1F600u);
    EXPECT_EQ(std::string(smile.utf8()), bytes({0xF0, 0x9F, 0x98, 0x80}));
    const char16_t lone[] = {0xDC00, 0};
    EXPECT_FALSE(VoUnicodeChar(lone).isValid());

    VoUnicodeChar inv1, inv2;
    EXPECT_TRUE(inv1 == inv2);
    EXPECT_FALSE(inv1 < inv2);
    EXPECT_TRUE(a < inv1);
    EXPECT_TRUE(a < smile);
    EXPECT_TRUE(inv1 == VoUnicodeChar::c_invalid);
    EXPECT_TRUE(smile == bytes({0xF0, 0x9F, 0x98, 0x80}).c_str());
    EXPECT_FALSE(a == bytes({0x81}).c_str());  // stray continuation byte
    EXPECT_TRUE(a == "A");
    EXPECT_FALSE(smile == bytes({0xF0, 0x9F}).c_str());  // cut short: no read past the end
}

TEST(VoUnicode, SizesAndConversions) {
    const std::string aee = "a" + bytes({0xC3, 0xA9}) + bytes({0xE2, 0x82, 0xAC});
    EXPECT_EQ(voUTF8Size(aee.c_str()), 3u);
    std::string broken = aee;
    broken[2] = 'x';
    EXPECT_EQ(voUTF8Size(broken.c_str()), 0u);
    EXPECT_EQ(voUTF8Size(nullptr), 0u);
    EXPECT_EQ(voUTF8Size(bytes({0xF4, 0x8F, 0xBF, 0xBF}).c_str()), 1u);  // structure only

    char16_t out[8];
    EXPECT_EQ(voUTF16FromUTF8(out, 3, "ab"), VO_EOK);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(voUTF16FromUTF8(out, 2, "ab"), VO_ERANGE);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[1], 0) << "terminated after the last whole character";
    EXPECT_EQ(voUTF16FromUTF8(out, 8, bytes({0xF4, 0x8F, 0xBF, 0xBF}).c_str()), VO_EINVAL);
    EXPECT_EQ(voUTF16FromUTF8(out, 8, bytes({0xF4, 0x8F, 0xBF, 0xBE}).c_str()), VO_EOK);
    EXPECT_EQ(voUTF16FromUTF8(out, 8, nullptr), VO_EINVAL);

    const char16_t smile[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(voUTF16Size(smile), 1u);
    char narrow[8];
    EXPECT_EQ(voUTF8FromUTF16(narrow, 5, smile), VO_EOK);
    EXPECT_EQ(std::string(narrow), bytes({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(voUTF8FromUTF16(narrow, 4, smile), VO_ERANGE);
    EXPECT_EQ(narrow[0], 0) << "a character that does not fit is not cut";

    for (std::u16string bad : {std::u16string{0xDC00, 0xDC00}, std::u16string{0xD800},
                               std::u16string{0xDFFF}, std::u16string{0xDBFF, 0xDFFF}}) {
        EXPECT_FALSE(voUTF16IsValid(bad.c_str()));
        std::memset(narrow, 'z', sizeof narrow);
        EXPECT_EQ(voUTF8FromUTF16(narrow, 8, bad.c_str()), VO_EINVAL);
        EXPECT_EQ(narrow[0], 'z') << "nothing written for a broken source";
    }
}

// Random and malformed byte strings against Python's strict UTF-8 codec. The
// engine also refuses U+FFFE, U+FFFF and U+10FFFF, which Python accepts.
TEST(VoUnicode, AgreesWithPythonStrictCodec) {
    std::mt19937 rng(20261217);
    const int interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                               0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF, 0xA0, 0x9F,
                               0x8F, 0x90, 0xBE};
    std::vector<std::string> samples;
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k) {
            int b = (rng() % 3 == 0) ? static_cast<int>(rng() % 256)
                                     : interesting[rng() % std::size(interesting)];
            if (b == 0) b = 0x41;
            s.push_back(static_cast<char>(b));
        }
        samples.push_back(s);
    }
    // Valid text with random code points, supplementary ones included.
    for (int i = 0; i < 1000; ++i) {
        std::u32string cps;
        for (int k = 0; k < 4; ++k) cps.push_back(1 + rng() % 0x10FFFF);
        std::string s;
        for (char32_t cp : cps) {
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x20AC;
            VoUnicodeChar c(static_cast<std::uint32_t>(cp));
            if (c.isValid()) s += c.utf8();
        }
        samples.push_back(s);
    }

    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "/vo_utf8_in.txt", out = dir + "/vo_utf8_out.txt";
    {
        std::ofstream f(in);
        for (const std::string& s : samples) {
            for (unsigned char ch : s) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", ch);
                f << hex;
            }
            f << '\n';
        }
    }
    const std::string script =
        "import sys\n"
        "out = open(sys.argv[2], 'w')\n"
        "for line in open(sys.argv[1]):\n"
        "    b = bytes.fromhex(line.strip())\n"
        "    try:\n"
        "        t = b.decode('utf-8')\n"
        "        if any(ord(c) in (0xFFFE, 0xFFFF, 0x10FFFF) for c in t): raise ValueError\n"
        "        out.write('OK ' + t.encode('utf-16-le').hex() + '\\n')\n"
        "    except ValueError:\n"
        "        out.write('ERR\\n')\n";
    const std::string py = dir + "/vo_utf8.py";
    std::ofstream(py) << script;
    ASSERT_EQ(std::system(("python3 " + py + " " + in + " " + out).c_str()), 0);

    std::ifstream expected(out);
    std::string line;
    for (const std::string& s : samples) {
        ASSERT_TRUE(std::getline(expected, line));
        char16_t buffer[64];
        const VOerrno r = voUTF16FromUTF8(buffer, 64, s.c_str());
        if (line == "ERR") {
            EXPECT_EQ(r, VO_EINVAL) << line;
            continue;
        }
        ASSERT_EQ(r, VO_EOK) << line;
        std::string hex;
        for (const char16_t* p = buffer; *p; ++p) {
            char h[5];
            std::snprintf(h, sizeof h, "%02x%02x", *p & 0xFF, *p >> 8);
            hex += h;
        }
        EXPECT_EQ("OK " + hex, line);
        // And back again.
        char narrow[64];
        ASSERT_EQ(voUTF8FromUTF16(narrow, 64, buffer), VO_EOK);
        EXPECT_EQ(std::string(narrow), s);
    }
}
