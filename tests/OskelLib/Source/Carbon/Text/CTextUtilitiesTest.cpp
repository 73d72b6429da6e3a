#include "Carbon/Text/CTextUtilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreFoundation/CFString.h"
#include "NSWrappers.h"

namespace {

CString U8(std::string const& utf8) {
    return CString(utf8.data(), static_cast<long>(utf8.size()), kCFStringEncodingUTF8);
}

std::string Utf8Of(CString const& text) {
    long const size = text.GetSizeForEncoding(kCFStringEncodingUTF8);
    return std::string(text.GetUTF8(), static_cast<size_t>(size));
}

std::string Hex(std::string const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Runs a command through the shell (as system() does) and returns its output.
std::string ShellOutput(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "popen failed";
        return out;
    }
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

// Texts nobody here would type: controls, quotes, shell syntax, non-ASCII,
// astral characters.
std::vector<std::string> const kAwkwardTexts = {
    "",
    "plain",
    "a b/\xC3\xA9",
    "a\nb\r\nc\td",
    "$(touch /tmp/x) `id` ${HOME} $HOME",
    "';\"|&<>(){}[]*?!#~=%^\\",
    " leading and trailing ",
    "-rf",
    "\xE2\x82\xAC 100 \xF0\x9F\x98\x80 emoji",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "C:\\Program Files\\Tovrash\\a.txt",
    std::string("\x01\x1F\x7F", 3),
};

} // namespace

TEST(CTextUtilities, XMLEncodeStringReplacesTheFiveSpecialCharacters) {
    EXPECT_EQ(Utf8Of(CTextUtilities::XMLEncodeString(U8("a<b & 'c'"))), "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(Utf8Of(CTextUtilities::XMLEncodeString(U8("\"x\">\n\xC3\xA9"))), "&quot;x&quot;&gt;\n\xC3\xA9");
    EXPECT_EQ(Utf8Of(CTextUtilities::XMLEncodeString(U8("&amp;"))), "&amp;amp;");
    EXPECT_TRUE(CTextUtilities::XMLEncodeString(CString()).IsEmpty());
}

TEST(CTextUtilities, URLEncodeStringExamples) {
    EXPECT_EQ(Utf8Of(CTextUtilities::URLEncodeString(U8("a b/\xC3\xA9"), '/')), "a%20b/%C3%A9");
    EXPECT_EQ(Utf8Of(CTextUtilities::URLEncodeString(U8("a b/\xC3\xA9"), 0)), "a%20b%2F%C3%A9");
    EXPECT_TRUE(CTextUtilities::URLEncodeString(CString(), 0).IsEmpty());
}

TEST(CTextUtilities, URLEncodeStringAgreesWithPythonQuote) {
    // urllib.parse.quote keeps the same unreserved set (letters, digits, "-._~")
    // plus the characters given as safe.
    std::vector<std::string> texts = kAwkwardTexts;
    std::string allAscii;
    for (int c = 1; c < 128; ++c) {
        allAscii += static_cast<char>(c);
    }
    texts.push_back(allAscii);
    // One Python run for all cases: arguments are hex pairs "text:safe", one
    // quoted result per output line (quoting leaves no line breaks).
    std::string arguments;
    std::vector<std::pair<std::string, char>> cases;
    for (char keep : {'\0', '/', '&', '%'}) {
        for (auto const& text : texts) {
            std::string const safe = keep == 0 ? std::string() : std::string(1, keep);
            arguments += " '" + Hex(text) + ":" + Hex(safe) + "'";
            cases.emplace_back(text, keep);
        }
    }
    std::istringstream expected(ShellOutput(
        "python3 -c \"import sys,urllib.parse\n"
        "for a in sys.argv[1:]:\n"
        "    t, s = (bytes.fromhex(x).decode() for x in a.split(':'))\n"
        "    print(urllib.parse.quote(t, safe=s))\" " + arguments));
    for (auto const& [text, keep] : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line));
        EXPECT_EQ(Utf8Of(CTextUtilities::URLEncodeString(U8(text), keep)), line)
            << "text hex " << Hex(text) << " keep " << int(keep);
    }
}

TEST(CTextUtilities, MatchPatternExamples) {
    struct Case {
        char const* pattern;
        char const* text;
        bool caseSensitive;
        bool match;
    };
    Case const cases[] = {
        {"*.TXT", "read.txt", false, true},
        {"*.TXT", "read.txt", true, false},
        {"a*b*", "ab", true, true},
        {"", "", true, false},
        {"", "x", false, false},
        {"*", "", true, true},
        {"**", "", true, true},
        {"*a", "", true, false},
        {"a", "", true, false},
        {"abc", "abc", true, true},
        {"abc", "abcd", true, false},
        {"a*c", "abbbc", true, true},
        {"a*c", "abbbcd", true, false},
        {"?", "a", true, false},   // only '*' is special
        {"?", "?", true, true},
        {"*.*", "noext", false, false},
        {"*.*", "a.b", false, true},
        {"\xC3\x84" "BC*", "\xC3\xA4" "bcd", false, true},
        {"\xC3\x84" "BC*", "\xC3\xA4" "bcd", true, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(CTextUtilities::MatchPattern(U8(c.pattern), U8(c.text), c.caseSensitive), c.match)
            << "'" << c.pattern << "' vs '" << c.text << "'";
    }
}

namespace {

// The matching rule written as the plain recursive walk: at a star, try the
// rest of the pattern at every place the star could end.
bool SpecMatch(std::string const& p, size_t i, std::string const& t, size_t j) {
    while (i < p.size()) {
        if (p[i] == '*') {
            if (i + 1 == p.size()) {
                return true;
            }
            for (;;) {
                bool const ok = SpecMatch(p, i + 1, t, j);
                if (ok || p[i + 1] == '*') {
                    return ok;
                }
                if (j >= t.size()) {
                    return false;
                }
                ++j;
            }
        }
        if (j >= t.size() || p[i] != t[j]) {
            return false;
        }
        ++i;
        ++j;
    }
    return j == t.size();
}

void AllStrings(std::string const& alphabet, size_t maxLength, std::vector<std::string>& out) {
    std::function<void(std::string)> grow = [&](std::string s) {
        out.push_back(s);
        if (s.size() < maxLength) {
            for (char c : alphabet) {
                grow(s + c);
            }
        }
    };
    grow("");
}

} // namespace

TEST(CTextUtilities, MatchPatternAgreesWithTheRecursiveRuleOnEveryShortInput) {
    std::vector<std::string> patterns;
    std::vector<std::string> texts;
    AllStrings("ab*", 5, patterns);
    AllStrings("ab", 6, texts);
    for (auto const& p : patterns) {
        if (p.empty()) {
            continue;
        }
        for (auto const& t : texts) {
            ASSERT_EQ(CTextUtilities::MatchPattern(U8(p), U8(t), true), SpecMatch(p, 0, t, 0))
                << "'" << p << "' vs '" << t << "'";
        }
    }
}

TEST(CTextUtilities, MatchPatternWithManyStarsFinishes) {
    // Backtracking over every split would take on the order of 10^14 steps here.
    std::string const text(300, 'a');
    EXPECT_FALSE(CTextUtilities::MatchPattern(U8("*a*a*a*a*a*a*a*a*a*a*b"), U8(text), true));
    EXPECT_TRUE(CTextUtilities::MatchPattern(U8("*a*a*a*a*a*a*a*a*a*a*"), U8(text), true));
}

TEST(CTextUtilities, SplitStringAndConcatenateList) {
    struct Case {
        char const* text;
        char const* separator;
        std::vector<std::string> pieces;
    };
    Case const cases[] = {
        {"a,,b,", ",", {"a", "", "b"}},
        {"", ",", {}},
        {",", ",", {""}},
        {",a", ",", {"", "a"}},
        {"abc", ",", {"abc"}},
        {"aXbxc", "x", {"a", "b", "c"}},     // the separator is found ignoring case
        {"a\xC3\xA9" "b", "\xC3\x89", {"a", "b"}},
    };
    for (auto const& c : cases) {
        auto const pieces = CTextUtilities::SplitString(U8(c.text), U8(c.separator));
        std::vector<std::string> got;
        for (auto const& piece : pieces) {
            got.push_back(Utf8Of(piece));
        }
        EXPECT_EQ(got, c.pieces) << "'" << c.text << "'";
    }

    EXPECT_TRUE(CTextUtilities::ConcatenateList({}, U8(",")).IsEmpty());
    EXPECT_EQ(Utf8Of(CTextUtilities::ConcatenateList({U8("a")}, U8(", "))), "a");
    EXPECT_EQ(Utf8Of(CTextUtilities::ConcatenateList({U8("a"), CString(), U8("b")}, U8(", "))), "a, , b");
    // Joining the pieces of a text without a trailing separator gives it back.
    auto const round = CTextUtilities::SplitString(U8("x;y;;z"), U8(";"));
    EXPECT_EQ(Utf8Of(CTextUtilities::ConcatenateList(round, U8(";"))), "x;y;;z");
}

TEST(CTextUtilities, Compare4ByteStringsUsesTheSystemComparison) {
    unsigned int const a[] = {'a', 'b', 'c', 0};
    unsigned int const b[] = {'a', 'b', 'd', 0};
    unsigned int const big[] = {'a', 0x1F600, 0};
    EXPECT_EQ(CTextUtilities::Compare4ByteStrings(a, a, 0), 0);
    EXPECT_LT(CTextUtilities::Compare4ByteStrings(a, b, 0), 0);
    EXPECT_GT(CTextUtilities::Compare4ByteStrings(b, a, 0), 0);
    EXPECT_EQ(CTextUtilities::Compare4ByteStrings(a, b, 2), 0);
    EXPECT_LT(CTextUtilities::Compare4ByteStrings(a, b, 3), 0);
    EXPECT_GT(CTextUtilities::Compare4ByteStrings(big, a, 0), 0);
}

TEST(CTextUtilities, DefaultTextEncodingIsMacRoman) {
    EXPECT_EQ(CTextUtilities::GetDefaultTextEncoding(), 0u);
}

TEST(CTextUtilities, ConvertFromMSFormatString) {
    struct Case {
        char const* in;
        bool wide;
        char const* out;
    };
    Case const cases[] = {
        {"%s %S %ls %c %I64d %Iu", true, "%S %s %S %C %lld %zu"},
        {"%ls %hS", false, "%S %hs"},
        {"%s %S", false, "%s %S"},
        {"%c %C %hc %hC %lc %lC", true, "%C %c %hc %hc %lC %lC"},
        {"%c %C %hc %hC %lc %lC", false, "%c %C %hc %hc %lC %lC"},
        {"%hs %ws %wS", true, "%hs %S %wS"},
        {"%-10ls|%.3s", true, "%-10S|%.3S"},
        {"%I32d %i64X %I32u", true, "%d %llX %u"},
        {"%Id %Ii %Ix %IX %Io %If %Ig", false, "%td %ti %zx %zX %zo %Lf %Ig"},
        {"%%s %d%s", true, "%%s %d%S"},      // "%%" closes; the next "s" is literal
        {"100% s", true, "100% S"},          // a lone "%" opens a conversion
        {"%ls%s", true, "%S%S"},             // the scan goes on behind a shrunk "ls"
        {"s S c C", true, "s S c C"},        // nothing outside conversions
        {"%5.2f %s", true, "%5.2f %S"},
        {"tail %", true, "tail %"},
        {"", true, ""},
    };
    for (auto const& c : cases) {
        CString format = U8(c.in);
        CTextUtilities::ConvertFromMSFormatString(format, c.wide);
        EXPECT_EQ(Utf8Of(format), c.out) << "'" << c.in << "' wide " << c.wide;
    }
}

TEST(CTextUtilities, GetEscapedStringExamples) {
    EXPECT_EQ(Utf8Of(CTextUtilities::GetEscapedString(U8("a b.txt"))), "a\\ b.txt");
    EXPECT_EQ(Utf8Of(CTextUtilities::GetEscapedString(U8("/tmp/A-1_z"))), "/tmp/A\\-1\\_z");
    // One backslash before an astral character, none between its two halves.
    EXPECT_EQ(Utf8Of(CTextUtilities::GetEscapedString(U8("\xF0\x9F\x98\x80"))), "\\\xF0\x9F\x98\x80");
    EXPECT_TRUE(CTextUtilities::GetEscapedString(CString()).IsEmpty());
}

TEST(CTextUtilities, GetEscapedStringSurvivesTheShellAsOneWord) {
    for (auto const& text : kAwkwardTexts) {
        std::string const escaped = Utf8Of(CTextUtilities::GetEscapedString(U8(text)));
        // Each word is printed between brackets: a text that split into words,
        // ran a command or expanded would not come back intact.
        std::string const out = ShellOutput("printf '[%s]' " + escaped + " 2>&1");
        EXPECT_EQ(out, "[" + text + "]") << "text hex " << Hex(text) << " escaped as " << escaped;
    }
}

TEST(CTextUtilities, GetBasicFontMetricsOfAnUnknownFontIsZero) {
    float x = 1, a = 1, d = 1, l = 1;
    EXPECT_FALSE(CTextUtilities::GetBasicFontMetrics(U8("No Such Font Family 4711"), 12, x, a, d, l));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(l, 0.0f);
}

TEST(CTextUtilities, GetBasicFontMetricsOfAnInstalledFont) {
    float x = 0, a = 0, d = 0, l = -1;
    if (!CTextUtilities::GetBasicFontMetrics(U8("DejaVu Sans"), 64, x, a, d, l)) {
        GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu-core) are not installed";
    }
    FWFontMetric metric{};
    ASSERT_TRUE(FWGetNSFontMetrics(U8("DejaVu Sans").GetCFString(), 64, &metric));
    EXPECT_EQ(x, static_cast<float>(metric.xHeight));
    EXPECT_EQ(a, static_cast<float>(metric.ascender));
    EXPECT_EQ(d, static_cast<float>(metric.descender));
    EXPECT_EQ(l, static_cast<float>(metric.leading));
    EXPECT_GT(x, 0);
    EXPECT_GT(a, x);
    EXPECT_LT(d, 0);
}

TEST(CTextUtilities, GameStringsOverrideFileIgnoresNull) {
    auto* file = reinterpret_cast<CFile*>(0x10);
    CTextUtilities::SetGameStringsOverrideFile(file);
    CTextUtilities::SetGameStringsOverrideFile(nullptr);
    EXPECT_EQ(CTextUtilities::GetGameStringsOverrideFile(), file);
}
