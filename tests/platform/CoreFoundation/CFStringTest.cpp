#include "CoreFoundation/CoreFoundation.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct Str {
    CFStringRef s;
    explicit Str(const std::u16string& text)
        : s(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text.data()),
                                         static_cast<CFIndex>(text.size()))) {}
    explicit Str(CFStringRef owned) : s(owned) {}
    ~Str() { if (s) CFRelease(s); }
    operator CFStringRef() const { return s; }
};

struct Mut {
    CFMutableStringRef s;
    explicit Mut(const std::u16string& text) : s(CFStringCreateMutable(nullptr, 0)) {
        CFStringAppendCharacters(s, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size()));
    }
    ~Mut() { CFRelease(s); }
    operator CFMutableStringRef() const { return s; }
};

std::u16string Units(CFStringRef s) {
    std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(out.data()));
    return out;
}

TEST(CFString, EditingKeepsTextAndHandlesSelfReference) {
    Mut m(u"hello");
    CFStringAppend(m, m);
    EXPECT_EQ(Units(m), u"hellohello");
    CFStringInsert(m, 5, CFSTR(", "));
    EXPECT_EQ(Units(m), u"hello, hello");
    CFStringDelete(m, CFRangeMake(0, 7));
    EXPECT_EQ(Units(m), u"hello");
    CFStringReplace(m, CFRangeMake(1, 3), CFSTR("ELL"));
    EXPECT_EQ(Units(m), u"hELLo");
    CFStringInsert(m, 0, m);
    EXPECT_EQ(Units(m), u"hELLohELLo");
    // Many small appends grow the storage without losing anything.
    Mut big(u"");
    for (int i = 0; i < 1000; ++i) CFStringAppendCharacters(big, reinterpret_cast<const UniChar*>(u"ab"), 2);
    EXPECT_EQ(CFStringGetLength(big), 2000);
    EXPECT_EQ(CFStringGetCharacterAtIndex(big, 1999), u'b');
    EXPECT_EQ(CFStringGetCharacterAtIndex(big, 2000), 0); // past the end
}

TEST(CFString, FindWithOptions) {
    Str s(u"Abc abc ABC");
    CFRange r;
    ASSERT_TRUE(CFStringFindWithOptions(s, CFSTR("abc"), CFRangeMake(0, 11), 0, &r));
    EXPECT_EQ(r.location, 4);
    ASSERT_TRUE(CFStringFindWithOptions(s, CFSTR("abc"), CFRangeMake(0, 11), kCFCompareCaseInsensitive, &r));
    EXPECT_EQ(r.location, 0);
    ASSERT_TRUE(CFStringFindWithOptions(s, CFSTR("abc"), CFRangeMake(0, 11),
                                        kCFCompareCaseInsensitive | kCFCompareBackwards, &r));
    EXPECT_EQ(r.location, 8);
    EXPECT_FALSE(CFStringFindWithOptions(s, CFSTR("abc"), CFRangeMake(0, 11), kCFCompareAnchored, &r));
    ASSERT_TRUE(CFStringFindWithOptions(s, CFSTR("abc"), CFRangeMake(0, 11),
                                        kCFCompareAnchored | kCFCompareBackwards | kCFCompareCaseInsensitive, &r));
    EXPECT_EQ(r.location, 8);
    EXPECT_FALSE(CFStringFindWithOptions(s, CFSTR("abc"), CFRangeMake(5, 6), 0, &r)); // range limits the search
    EXPECT_EQ(CFStringFind(s, CFSTR(""), 0).location, kCFNotFound);
    EXPECT_EQ(CFStringFind(s, CFSTR("x"), 0).location, kCFNotFound);
    // Case folding beyond ASCII.
    Str greek(u"\u03a3\u039f\u03a6\u0399\u0391");
    EXPECT_EQ(CFStringFind(greek, Str(u"\u03c6\u03b9"), kCFCompareCaseInsensitive).location, 2);
    EXPECT_TRUE(CFStringHasPrefix(s, CFSTR("Abc")));
    EXPECT_FALSE(CFStringHasPrefix(s, CFSTR("abc")));
    EXPECT_TRUE(CFStringHasSuffix(s, CFSTR("ABC")));
}

TEST(CFString, FindAndReplace) {
    Mut m(u"a-b-c-");
    EXPECT_EQ(CFStringFindAndReplace(m, CFSTR("-"), CFSTR("--"), CFRangeMake(0, 6), 0), 3);
    EXPECT_EQ(Units(m), u"a--b--c--");
    Mut n(u"xAx ax");
    EXPECT_EQ(CFStringFindAndReplace(n, CFSTR("a"), CFSTR(""), CFRangeMake(0, 6), kCFCompareCaseInsensitive), 2);
    EXPECT_EQ(Units(n), u"xx x");
}

TEST(CFString, CompareOptions) {
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("abd"), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("ab"), 0), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(CFSTR("ABC"), CFSTR("abc"), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("ABC"), CFSTR("abc"), kCFCompareCaseInsensitive), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(CFSTR("file10"), CFSTR("file9"), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("file10"), CFSTR("file9"), kCFCompareNumerically), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(CFSTR("v007"), CFSTR("v7"), kCFCompareNumerically), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(kCFStringEmpty, CFSTR("a"), 0), kCFCompareLessThan);
    // Code-unit order: a supplementary character (surrogates) sorts below U+FFFD.
    EXPECT_EQ(CFStringCompare(Str(u"\U0001F600"), Str(u"\ufffd"), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(Str(u"\U0001F600"), Str(u"\ufffd"), kCFCompareCaseInsensitive), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompareWithOptions(CFSTR("xxABCxx"), CFSTR("abc"), CFRangeMake(2, 3),
                                         kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
}

TEST(CFString, CaseMappingIsFullUnicode) {
    Mut m(u"stra\u00dfe \u00e9t\u00e9");
    CFStringUppercase(m, nullptr);
    EXPECT_EQ(Units(m), u"STRASSE \u00c9T\u00c9");
    CFStringLowercase(m, nullptr);
    EXPECT_EQ(Units(m), u"strasse \u00e9t\u00e9");
    // No Turkish rules without a locale: I lower-cases to i.
    Mut i(u"I");
    CFStringLowercase(i, nullptr);
    EXPECT_EQ(Units(i), u"i");
}

TEST(CFString, Numbers) {
    const std::pair<const char*, SInt32> ints[] = {
        {"42", 42}, {"  -17xyz", -17}, {"+5", 5}, {"abc", 0}, {"", 0}, {"0x1F", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (auto [text, value] : ints) {
        Str s(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
        EXPECT_EQ(CFStringGetIntValue(s), value) << text;
    }
    const std::pair<const char*, double> doubles[] = {
        {"3.5", 3.5}, {" -0.25x", -0.25}, {"1e3", 1000.0}, {"2.5E-1", 0.25}, {".5", 0.5},
        {"abc", 0.0}, {"", 0.0}, {"7e", 7.0}, {"-", 0.0},
    };
    for (auto [text, value] : doubles) {
        Str s(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
        EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(s), value) << text;
    }
}

TEST(CFString, ConstantsHashAndEquality) {
    EXPECT_EQ(CFSTR("abc"), CFSTR("abc"));
    EXPECT_EQ(CFSTR(""), kCFStringEmpty);
    EXPECT_EQ(CFStringGetLength(kCFStringEmpty), 0);
    CFRelease(CFSTR("abc")); // constants are never freed
    EXPECT_EQ(CFStringGetLength(CFSTR("abc")), 3);
    Mut m(u"abc");
    EXPECT_TRUE(CFEqual(m, CFSTR("abc")));
    EXPECT_EQ(CFHash(m), CFHash(CFSTR("abc")));
    EXPECT_FALSE(CFEqual(m, CFSTR("abd")));
    // An immutable copy of an immutable string is the same object.
    Str a(u"x");
    Str b(CFStringCreateCopy(nullptr, a));
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(CFGetRetainCount(a), 2);
}

TEST(CFString, EditingAnImmutableStringChangesNothing) {
    Str s(u"abc");
    CFStringAppend(const_cast<CFMutableStringRef>(s.s), CFSTR("d"));
    EXPECT_EQ(Units(s), u"abc");
}

TEST(CFString, CStringRoundTrip) {
    char buffer[8];
    EXPECT_TRUE(CFStringGetCString(CFSTR("caf\u00e9"), buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "caf\xc3\xa9");
    EXPECT_FALSE(CFStringGetCString(CFSTR("caf\u00e9"), buffer, 5, kCFStringEncodingUTF8)); // no room for NUL
    EXPECT_FALSE(CFStringGetCString(CFSTR("\u20ac"), buffer, sizeof buffer, kCFStringEncodingISOLatin1));
    Str trimmed(CFStringCreateMutableCopy(nullptr, 0, CFSTR(" \t a b \n")));
    CFStringTrimWhitespace(const_cast<CFMutableStringRef>(trimmed.s));
    EXPECT_EQ(Units(trimmed), u"a b");
}

} // namespace

namespace {

std::string Text(CFStringRef s) {
    char buffer[256] = "";
    CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

TEST(CFStringFormat, PrintfConversionsObjectsAndUniChars) {
    CFNumberRef n = nullptr;
    int seven = 7;
    n = CFNumberCreate(nullptr, kCFNumberIntType, &seven);
    const UniChar wide[] = {'w', 0x00e9, 0};
    CFStringRef s = CFStringCreateWithFormat(
        nullptr, nullptr, CFSTR("<a>%@</a> %d|%5.1f|%-4s|%04x|%lld|%S|%C|%%|%*d|%@|%s"), CFSTR("caf\u00e9"), -3, 2.25,
        "ab", 255u, -1LL << 40, wide, UniChar(0x20ac), 3, 9, nullptr, "\xe9t\xe9");
    EXPECT_EQ(Text(s), "<a>caf\u00e9</a> -3|  2.2|ab  |00ff|-1099511627776|w\u00e9|\u20ac|%|  9|(null)|\u00c8t\u00c8"); // not UTF-8: Mac OS Roman
    CFRelease(s);
    // A number prints its value, other objects their description; a lone '%' at the end stays.
    s = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%@] 100%"), n);
    EXPECT_EQ(Text(s), "[7] 100%");
    CFRelease(s);
    s = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), kCFAllocatorSystemDefault);
    EXPECT_EQ(Text(s).substr(0, 13), "<CFAllocator ");
    CFRelease(s);
    CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, CFSTR("x="));
    CFStringAppendFormat(m, nullptr, CFSTR("%u"), 42u);
    EXPECT_EQ(Text(m), "x=42");
    CFRelease(m);
    CFRelease(n);
}

} // namespace

// Case-insensitive order: ASCII folds to lower case (so '_', 0x5F, sorts
// before 'a'), and non-ASCII text keeps the Unicode case folding.
TEST(CFStringCompareTest, CaseInsensitiveOrderOfAsciiAndBeyond) {
    const struct {
        const char* a;
        const char* b;
        CFComparisonResult expected;
    } cases[] = {
        {"Dir099/File", "dir099/file", kCFCompareEqualTo},
        {"ABC", "abd", kCFCompareLessThan},
        {"_x", "Ax", kCFCompareLessThan},
        {"ÄPFEL", "äpfel", kCFCompareEqualTo},
        {"file\xE2\x84\xAA", "FILEk", kCFCompareEqualTo},  // the Kelvin sign folds to k
        {"abc", "ab", kCFCompareGreaterThan},
    };
    for (const auto& c : cases) {
        CFStringRef a = CFStringCreateWithCString(nullptr, c.a, kCFStringEncodingUTF8);
        CFStringRef b = CFStringCreateWithCString(nullptr, c.b, kCFStringEncodingUTF8);
        EXPECT_EQ(CFStringCompare(a, b, kCFCompareCaseInsensitive), c.expected) << c.a << " / " << c.b;
        CFRelease(a);
        CFRelease(b);
    }
}
