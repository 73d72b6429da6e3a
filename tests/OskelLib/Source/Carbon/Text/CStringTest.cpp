#include "Carbon/Text/CString.h"
#include "System/CSystemUtilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string U16(const CString& s) {
    std::u16string out;
    for (long i = 0; i < s.GetUTF16CodeUnitCount(); ++i) out += static_cast<char16_t>(s.GetAt(i));
    return out;
}

std::string U8(const CString& s) { return s.GetUTF8(); }

CString S(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }

// Python's bytes for a text literal in a codec, computed at test time.
std::string PythonBytes(const std::string& pyLiteral, const std::string& codec) {
    std::string command = "python3 -c \"import sys; sys.stdout.write((" + pyLiteral + ").encode('" + codec +
                          "', 'replace').hex())\"";
    std::string hex;
    if (FILE* p = popen(command.c_str(), "r")) {
        char chunk[512];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) hex.append(chunk, n);
        pclose(p);
    }
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(CString, ConstructionEdgeCases) {
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr), -2).IsEmpty());
    EXPECT_TRUE(CString("", -2).IsEmpty());
    EXPECT_TRUE(CString(static_cast<unsigned short>(0)).IsEmpty());
    // The zero byte is one character.
    CString zero('\0');
    EXPECT_EQ(zero.GetUTF16CodeUnitCount(), 1);
    EXPECT_FALSE(zero.IsEmpty());
    // Default encoding is Mac OS Roman: 0x80 is 'Ä'.
    EXPECT_EQ(U16(CString("\x80", 1)), u"\u00c4");
    EXPECT_EQ(U16(CString('\xdb')), u"\u20ac");
    EXPECT_EQ(U16(CString('\x80', kCFStringEncodingWindowsLatin1)), u"\u20ac");
    // Invalid UTF-8 gives empty; a length cuts the bytes.
    EXPECT_TRUE(CString("a\xff", -2, kCFStringEncodingUTF8).IsEmpty());
    EXPECT_EQ(U8(CString("abcdef", 3, kCFStringEncodingUTF8)), "abc");
    // UTF-16 bytes with -2 stop at the zero unit, not the first zero byte.
    const char utf16le[] = {'h', 0, 'i', 0, 0, 0};
    EXPECT_EQ(U16(CString(utf16le, -2, kCFStringEncodingUTF16LE)), u"hi");

    const unsigned short units[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(U16(CString(units, -2)), u"ab");
    EXPECT_EQ(U16(CString(units, 1)), u"a");
    EXPECT_EQ(U16(CString(units, 10)), u"ab"); // stops at the zero unit
    const char16_t wide[] = {u'a', 0, u'b', 0};
    EXPECT_EQ(CString(wide, 3).GetUTF16CodeUnitCount(), 3); // zero units kept
    EXPECT_EQ(U16(CString(wide, -2)), u"a");
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr), 5).IsEmpty());

    EXPECT_EQ(U8(CString(NString("caf\xc3\xa9"))), "caf\xc3\xa9");
    EXPECT_EQ(U8(CString::CreateFromStringLiteral("\xe2\x82\xac")), "\xe2\x82\xac");
    EXPECT_EQ(U8(CString::CreateFromStringLiteral(u8"\u00e9")), "\xc3\xa9");
}

TEST(CString, NumberConstructors) {
    EXPECT_EQ(U8(CString(-42)), "-42");
    EXPECT_EQ(U8(CString(static_cast<short>(-7))), "-7");
    EXPECT_EQ(U8(CString(-9000000000L)), "-9000000000");
    EXPECT_EQ(U8(CString(4000000000u)), "4000000000");
    EXPECT_EQ(U8(CString(18000000000000000000UL)), "18000000000000000000");
    EXPECT_EQ(U8(CString(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(U8(CString(-5LL)), "-5");
    CString s;
    s.SetDoubleValue(2.5);
    EXPECT_EQ(U8(s), "2.500000");
    s.SetInt64Value(-1LL << 40);
    EXPECT_EQ(U8(s), "-1099511627776");
}

TEST(CString, CFStringOwnershipAndTheEmptyConstant) {
    CFStringRef source = CFStringCreateWithCString(nullptr, "text", kCFStringEncodingUTF8);
    {
        CString borrowed(source);
        EXPECT_EQ(CFGetRetainCount(source), 1); // copied, not retained
        CFRetain(source);
        CString taken(source, true); // takes the extra reference
        EXPECT_EQ(CFGetRetainCount(source), 1);
        EXPECT_EQ(U8(taken), "text");
        EXPECT_NE(taken.GetCFString(), source); // a mutable copy
    }
    CString empty;
    EXPECT_EQ(empty.GetCFString(), kCFStringEmpty);
    CString cleared = S("abc");
    cleared.Clear();
    EXPECT_TRUE(cleared.IsEmpty());
    EXPECT_EQ(cleared.GetCFString(), kCFStringEmpty); // zero length counts as empty
    EXPECT_EQ(cleared.GetHash(), 0u);

    CString s = S("abc");
    s.SetCFString(kCFStringEmpty);
    EXPECT_TRUE(s.IsEmpty());
    s.SetCFString(source, true); // releases the caller's last reference after copying
    EXPECT_EQ(U8(s), "text");
    s.SetCFString(s.GetCFString()); // its own text: nothing changes
    EXPECT_EQ(U8(s), "text");
    EXPECT_EQ(S("abc").GetHash(), S("abc").GetHash());
}

TEST(CString, TextsComeFromThePortingLayerAllocator) {
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    EXPECT_EQ(CFGetAllocator(S("decoded").GetCFString()), allocator);
    EXPECT_EQ(CFGetAllocator(CString(CFSTR("copied")).GetCFString()), allocator);
    EXPECT_EQ(CFGetAllocator(CString(12).GetCFString()), allocator);
    EXPECT_EQ(CFGetAllocator(S("abcdef").Mid(1, 2).GetCFString()), allocator);
}

TEST(CString, CopyMoveAndSelfAssignment) {
    CString a = S("hello");
    a = a;
    EXPECT_EQ(U8(a), "hello");
    CString b(a);
    b.Append(S("!"));
    EXPECT_EQ(U8(a), "hello");
    CString c(std::move(b));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(U8(c), "hello!");
    a = std::move(c);
    EXPECT_EQ(U8(a), "hello!");
    EXPECT_TRUE(c.IsEmpty());
    a = CString();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetAt(0), 0);
}

TEST(CString, GetAtPastTheEnd) {
    CString s = S("ab");
    EXPECT_EQ(s.GetAt(1), 'b');
    EXPECT_EQ(s.GetAt(2), 0);
    EXPECT_EQ(s.GetAt(100), 0);
}

struct EncodingCase {
    unsigned int encoding;
    const char* codec;
};

// Conversions of a mixed text match Python byte for byte, "?" standing in for
// what the encoding cannot hold (Python's 'replace' does the same for these).
TEST(CString, NarrowConversionsMatchPython) {
    const char* py = "'A\\u00e9\\u20ac\\u00df\\u0152z'";
    CString text = S("A\xc3\xa9\xe2\x82\xac\xc3\x9f\xc5\x92z");
    for (EncodingCase c : {EncodingCase{kCFStringEncodingWindowsLatin1, "cp1252"},
                           EncodingCase{kCFStringEncodingMacRoman, "mac_roman"},
                           EncodingCase{kCFStringEncodingISOLatin1, "latin-1"},
                           EncodingCase{kCFStringEncodingASCII, "ascii"},
                           EncodingCase{kCFStringEncodingUTF8, "utf-8"}}) {
        std::string expected = PythonBytes(py, c.codec);
        ASSERT_FALSE(expected.empty()) << c.codec;
        EXPECT_EQ(std::string(text.GetNarrow(c.encoding)), expected) << c.codec;
        EXPECT_EQ(text.GetSizeForEncoding(c.encoding), static_cast<long>(expected.size())) << c.codec;
        // And back, where the conversion was lossless.
        if (expected.find('?') == std::string::npos) {
            EXPECT_EQ(CString(expected.data(), static_cast<long>(expected.size()), c.encoding), text) << c.codec;
        }
    }
    // Wide forms, terminated by a zero unit of their width.
    std::string utf16 = PythonBytes(py, "utf-16-le");
    EXPECT_EQ(std::memcmp(text.GetUTF16(), utf16.data(), utf16.size()), 0);
    EXPECT_EQ(text.GetUTF16()[text.GetUTF16CodeUnitCount()], 0);
    std::string utf32 = PythonBytes(py, "utf-32-le");
    const char* narrow32 = text.GetNarrow(kCFStringEncodingUTF32LE);
    EXPECT_EQ(std::memcmp(narrow32, utf32.data(), utf32.size()), 0);
    EXPECT_EQ(std::memcmp(narrow32 + utf32.size(), "\0\0\0\0", 4), 0);
}

TEST(CString, ConversionBuffersAreScratchSpace) {
    CString empty;
    EXPECT_STREQ(empty.GetUTF8(), "");
    EXPECT_EQ(empty.GetUTF16()[0], 0);
    CString s = S("abc");
    const char* utf8 = s.GetUTF8();
    s.Append(S("def")); // editing does not touch the buffer
    EXPECT_STREQ(utf8, "abc");
    EXPECT_STREQ(s.GetUTF8(), "abcdef"); // every call rebuilds it
    // UTF-16 has its own buffer.
    const char16_t* wide = s.GetUTF16();
    s.GetUTF8();
    EXPECT_EQ(std::u16string(wide), u"abcdef");
    // A copy has its own buffers.
    CString copy(s);
    EXPECT_NE(copy.GetUTF8(), s.GetUTF8());
}

TEST(CString, IntoCallerBuffers) {
    CString s = S("h\xc3\xa9llo");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    s.GetNarrowInBuffer(buffer, 4, kCFStringEncodingUTF8); // "h" + "é" fit, "l" would too: 4 bytes
    EXPECT_EQ(std::string(buffer, 4), "h\xc3\xa9l");        // full: no terminator
    EXPECT_EQ(buffer[4], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    s.GetNarrowInBuffer(buffer, 3, kCFStringEncodingASCII); // "?" for é
    EXPECT_EQ(std::string(buffer, 3), "h?l");
    std::memset(buffer, 'x', sizeof buffer);
    S("ab").GetNarrowInBuffer(buffer, 8, kCFStringEncodingUTF8);
    EXPECT_EQ(std::string(buffer, 8), std::string("ab\0\0\0\0xx", 8)); // four zero bytes behind
    std::memset(buffer, 'x', sizeof buffer);
    CString().GetNarrowInBuffer(buffer, 2, kCFStringEncodingUTF8);
    EXPECT_EQ(std::string(buffer, 3), std::string("\0\0x", 3)); // min(size, 4) zeros

    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    S("abc").GetWideInBuffer(wide, 3);
    EXPECT_EQ(std::u16string(wide, 4), u"abcx"); // no room: no zero unit
    S("ab").GetWideInBuffer(wide, 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"ab\0", 3));
    wide[0] = u'x';
    CString().GetWideInBuffer(wide, 1);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(S("abc").GetSizeForEncoding(kCFStringEncodingUTF16LE), 6);
    EXPECT_EQ(CString().GetSizeForEncoding(kCFStringEncodingUTF8), 0);
    EXPECT_EQ(NString(S("x\xc3\xa9")).GetString(), "x\xc3\xa9");
}

TEST(CString, SearchingIgnoresCaseWhereTheyMust) {
    CString abc = S("ABC");
    EXPECT_EQ(abc.Find(S("b"), 0), 1);
    EXPECT_EQ(abc.Find(S("b"), 2), -1);
    EXPECT_EQ(abc.Find(S(""), 0), -1);
    EXPECT_EQ(CString().Find(S("a"), 0), -1);
    CString path = S("a/B/c/b");
    EXPECT_EQ(path.ReverseFind(S("b"), -2), 6);
    EXPECT_EQ(path.ReverseFind(S("b"), 6), 2); // only units before the end
    EXPECT_EQ(path.ReverseFind(S("b"), 100), 6);
    EXPECT_EQ(path.ReverseFind(S("x"), -2), -1);

    for (bool exact : {true, false}) {
        EXPECT_FALSE(abc.Contains(CString(), exact));
        EXPECT_FALSE(abc.StartsWith(CString(), exact));
        EXPECT_FALSE(abc.EndsWith(CString(), exact));
    }
    EXPECT_TRUE(abc.StartsWith(S("AB"), true));
    EXPECT_FALSE(abc.StartsWith(S("ab"), true));
    EXPECT_TRUE(abc.StartsWith(S("ab"), false));
    EXPECT_FALSE(abc.StartsWith(S("ABCD"), false));
    EXPECT_TRUE(abc.EndsWith(S("bc"), false));
    EXPECT_FALSE(abc.EndsWith(S("AB"), false));
    EXPECT_TRUE(abc.Contains(S("b"), false));
    EXPECT_FALSE(abc.Contains(S("b"), true));
    EXPECT_FALSE(CString().Contains(S("a"), false));
}

TEST(CString, Split) {
    auto pieces = [](const CString& s, const CString& sep) {
        std::vector<std::string> out;
        for (const CString& p : s.Split(sep)) out.push_back(U8(p));
        return out;
    };
    EXPECT_EQ(pieces(S("a,,b,"), S(",")), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(pieces(CString(), S(",")), (std::vector<std::string>{""}));
    EXPECT_EQ(pieces(S("abc"), S(",")), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(pieces(S("1x2X3"), S("x")), (std::vector<std::string>{"1", "2", "3"})); // ignores case
    EXPECT_EQ(pieces(S("a::b"), S("::")), (std::vector<std::string>{"a", "b"}));
}

TEST(CString, Editing) {
    CString s = S("one two one");
    s.Replace(S("ONE"), S("1"), false);
    EXPECT_EQ(U8(s), "1 two one");
    s.Replace(S("ONE"), S("1"), true); // exact: not found
    EXPECT_EQ(U8(s), "1 two one");
    s = S("aXbxc");
    EXPECT_EQ(s.ReplaceAll(S("x"), S("--"), false), 2);
    EXPECT_EQ(U8(s), "a--b--c");
    EXPECT_EQ(CString().ReplaceAll(S("x"), S("y"), false), 0);
    s.Replace(1, 2, S("+"));
    EXPECT_EQ(U8(s), "a+b--c");
    CString e;
    e.Replace(0, 1, S("x"));
    EXPECT_TRUE(e.IsEmpty());

    CString t;
    t.Insert(5, S("mid")); // empty target: a copy, whatever the index
    EXPECT_EQ(U8(t), "mid");
    t.Prepend(S("<"));
    t.Append(S(">"));
    t += S("!");
    t.Insert(1, CString());
    EXPECT_EQ(U8(t), "<mid>!");
    t.Append(t);
    EXPECT_EQ(U8(t), "<mid>!<mid>!");
    EXPECT_EQ(U8(S("a") + S("b")), "ab");
    CString self = S("aba");
    EXPECT_EQ(self.ReplaceAll(S("a"), self, true), 2); // the text as it was before
    EXPECT_EQ(U8(self), "abababa");
    self.ReplaceAll(self, S("x"), true);
    EXPECT_EQ(U8(self), "x");

    CString u = S("stra\xc3\x9f" "e");
    EXPECT_EQ(U8(u.GetUpper()), "STRASSE");
    EXPECT_EQ(U8(S("\xc3\x89T\xc3\x89").GetLower()), "\xc3\xa9t\xc3\xa9");
}

TEST(CString, Trimming) {
    CString s = S("a \t ");
    s.TrimRight(S(" \t"));
    EXPECT_EQ(U8(s), "a");
    CString l = S(" a");
    l.TrimLeft(S("  "));
    EXPECT_EQ(U8(l), "a");
    CString all = S("xxaxx");
    all.TrimAll(S("x"));
    EXPECT_EQ(U8(all), "a");
    CString gone = S("xxx");
    gone.TrimAll(S("x"));
    EXPECT_TRUE(gone.IsEmpty());
    CString keep = S(" a ");
    keep.TrimAll(CString());
    EXPECT_EQ(U8(keep), " a ");
    CString count = S("abcdef");
    count.TrimLeftCount(2);
    count.TrimRightCount(1);
    EXPECT_EQ(U8(count), "cde");
    count.TrimRightCount(10);
    EXPECT_TRUE(count.IsEmpty());
}

TEST(CString, SubStrings) {
    CString s = S("abcdef");
    EXPECT_EQ(U8(s.Left(2)), "ab");
    EXPECT_EQ(U8(s.Left(10)), "abcdef");
    EXPECT_EQ(U8(s.Right(2)), "ef");
    EXPECT_EQ(U8(s.Right(10)), "abcdef");
    EXPECT_EQ(U8(s.Mid(2, -2)), "cdef");
    EXPECT_EQ(U8(s.Mid(2, 2)), "cd");
    EXPECT_EQ(U8(s.Mid(4, 10)), "ef");
    CString out = S("old");
    CString().Mid(0, out, 2);
    EXPECT_TRUE(out.IsEmpty());
    s.Mid(1, out, 3);
    EXPECT_EQ(U8(out), "bcd");
    out.Mid(1, out, -2); // into itself
    EXPECT_EQ(U8(out), "cd");
    EXPECT_EQ(U8(s.Range(1, 3)), "bc");
    EXPECT_EQ(U8(s.Range(3, -1)), "def");
    EXPECT_TRUE(s.Range(3, 3).IsEmpty());
}

TEST(CString, Comparison) {
    EXPECT_EQ(CString().Compare(CString()), 0);
    EXPECT_EQ(CString().Compare(S("a")), -1);
    EXPECT_EQ(S("a").Compare(CString()), 1);
    EXPECT_EQ(S("a").Compare(S("b")), -1);
    EXPECT_EQ(S("B").Compare(S("a")), -1); // code-unit order
    EXPECT_EQ(S("B").CompareNoCase(S("a")), 1);
    EXPECT_TRUE(S("Hello").EqualNoCase(S("hELLO")));
    EXPECT_TRUE(S("abc") == S("abc"));
    EXPECT_TRUE(S("abc") != S("abC"));
    EXPECT_TRUE(S("ab") < S("abc"));
    EXPECT_FALSE(S("abc") < S("abc"));
    CString s = S("xxABCxx");
    EXPECT_EQ(s.CompareRange(S("ABC"), 2, 5, true), 0);
    EXPECT_EQ(s.CompareRange(S("abc"), 2, 5, true), -1);
    EXPECT_EQ(s.CompareRange(S("abc"), 2, 5, false), 0);
    EXPECT_EQ(s.CompareRange(S("a"), 10, 20, true), -1); // clamped range holds nothing
    EXPECT_EQ(s.CompareRange(CString(), 10, 20, true), 0);
    EXPECT_EQ(s.CompareInternal(S("xxabcxx"), 0, 100, true), 0);
}

TEST(CString, Numbers) {
    for (const char* yes : {"-", "-12", "0", "0123"}) EXPECT_TRUE(S(yes).IsInteger()) << yes;
    for (const char* no : {"", "1.5", "+3", "1 ", "\xd9\xa3"}) EXPECT_FALSE(S(no).IsInteger()) << no;
    for (const char* yes : {"1.5", "-2e3", "inf", "0x10", "  7"}) EXPECT_TRUE(S(yes).IsDouble()) << yes;
    for (const char* no : {"", "1.5x", "abc", "7 "}) EXPECT_FALSE(S(no).IsDouble()) << no;

    EXPECT_EQ(S("0x1F").GetInt32Value(true), 31);
    EXPECT_EQ(S("FF").GetInt32Value(true), 255);
    EXPECT_EQ(S("0x1F").GetInt32Value(false), 0);
    EXPECT_EQ(S("FF").GetInt32Value(false), 0);
    EXPECT_EQ(S(" -12abc").GetInt32Value(false), -12);
    EXPECT_EQ(S("FFFFFFFF").GetUInt32Value(true), 0xFFFFFFFFu);
    EXPECT_EQ(CString().GetInt32Value(true), 0);
    EXPECT_EQ(S("abc").GetUInt64Value(false), 0u);
    EXPECT_EQ(S("abc").GetUInt64Value(true), 0xABCu);
    EXPECT_EQ(S("18446744073709551615").GetUInt64Value(false), 18446744073709551615ULL);
    EXPECT_EQ(CString().GetUInt64Value(true), 0u);
    EXPECT_DOUBLE_EQ(S("2.5e2").GetDoubleValue(), 250.0);
    EXPECT_DOUBLE_EQ(CString().GetDoubleValue(), 0.0);
}

TEST(CString, NStringList) {
    CString out = S(">");
    CString::CreateFromNStringList({NString("a"), NString("b"), NString("c")}, out, S(", "));
    EXPECT_EQ(U8(out), ">a, b, c");
    CString::CreateFromNStringList({}, out, S(","));
    EXPECT_EQ(U8(out), ">a, b, c");
}

} // namespace
