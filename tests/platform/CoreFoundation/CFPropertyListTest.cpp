// XML property lists against Python's plistlib: it writes what we read, and
// reads back what we write.

#include "CoreFoundation/CoreFoundation.h"
#include "PythonCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using cftest::FromHex;
using cftest::RunPython;

namespace {

const char* kValue =
    "import datetime\n"
    "value = {'name': 'Caf\\u00e9 <&> \\U0001F600', 'count': -42, 'big': 2**40, 'ratio': 0.1,\n"
    "         'yes': True, 'no': False, 'blob': bytes(range(200)), 'empty': {}, 'none': [],\n"
    "         'when': datetime.datetime(2014, 6, 30, 12, 0, 5),\n"
    "         'list': ['a', 1, 2.5, {'deep': ['x']}]}\n";

CFDataRef DataOf(const std::string& bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
}

CFTypeRef Get(CFTypeRef dict, const char* key) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef v = CFDictionaryGetValue(static_cast<CFDictionaryRef>(dict), k);
    CFRelease(k);
    return v;
}

TEST(CFPropertyList, ReadsWhatPlistlibWritesAndPlistlibReadsWhatWeWrite) {
    std::string xml = RunPython(std::string(kValue) +
                                "import plistlib, sys\nsys.stdout.write(plistlib.dumps(value).decode())\n");
    ASSERT_FALSE(xml.empty());
    CFDataRef data = DataOf(xml);
    CFStringRef error = nullptr;
    CFPropertyListRef root = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, &error);
    CFRelease(data);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(error, nullptr);
    ASSERT_EQ(CFGetTypeID(root), CFDictionaryGetTypeID());
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(root)), 11);

    CFStringRef name = static_cast<CFStringRef>(Get(root, "name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(CFStringGetLength(name), 11); // "Café <&> " + a surrogate pair
    long long count = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(Get(root, "count")), kCFNumberLongLongType, &count);
    EXPECT_EQ(count, -42);
    double ratio = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(Get(root, "ratio")), kCFNumberDoubleType, &ratio);
    EXPECT_EQ(ratio, 0.1);
    EXPECT_EQ(Get(root, "yes"), kCFBooleanTrue);
    EXPECT_EQ(Get(root, "no"), kCFBooleanFalse);
    CFDataRef blob = static_cast<CFDataRef>(Get(root, "blob"));
    ASSERT_EQ(CFDataGetLength(blob), 200);
    EXPECT_EQ(CFDataGetBytePtr(blob)[199], 199);
    CFDateRef when = static_cast<CFDateRef>(Get(root, "when"));
    EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(when), 1404129605.0 - 978307200.0);
    // Immutable by request.
    EXPECT_EQ(CFGetTypeID(Get(root, "list")), CFArrayGetTypeID());

    // And back: plistlib reads our XML and finds the same value.
    CFDataRef ours = CFPropertyListCreateXMLData(nullptr, root);
    ASSERT_NE(ours, nullptr);
    std::string hex;
    for (CFIndex i = 0; i < CFDataGetLength(ours); ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", CFDataGetBytePtr(ours)[i]);
        hex += b;
    }
    std::string verdict = RunPython(std::string(kValue) + "import plistlib\n"
                                    "back = plistlib.loads(bytes.fromhex('" + hex + "'))\n"
                                    "print('same' if back == value else repr(back))\n");
    EXPECT_EQ(verdict, "same\n");
    CFRelease(ours);
    CFRelease(root);
}

TEST(CFPropertyList, MutabilityOptions) {
    CFDataRef data = DataOf("<plist version=\"1.0\"><dict><key>k</key><array><string>s</string></array></dict></plist>");
    CFPropertyListRef fixed = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    CFPropertyListRef open =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, nullptr);
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(open, nullptr);
    // Editing the mutable tree works, the immutable one refuses.
    auto openArray = static_cast<CFMutableArrayRef>(const_cast<void*>(Get(open, "k")));
    CFArrayAppendValue(openArray, CFSTR("t"));
    EXPECT_EQ(CFArrayGetCount(openArray), 2);
    CFStringAppend(static_cast<CFMutableStringRef>(const_cast<void*>(CFArrayGetValueAtIndex(openArray, 0))), CFSTR("!"));
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(openArray, 0), CFSTR("s!")));
    auto fixedArray = static_cast<CFMutableArrayRef>(const_cast<void*>(Get(fixed, "k")));
    CFArrayAppendValue(fixedArray, CFSTR("t"));
    EXPECT_EQ(CFArrayGetCount(fixedArray), 1);
    CFRelease(fixed);
    CFRelease(open);
    CFRelease(data);
}

TEST(CFPropertyList, BadInputGivesNullAndAReason) {
    const char* bad[] = {
        "not xml at all",
        "<plist><dict><key>a</key></dict></plist>",                    // key without value
        "<plist><dict><string>v</string></dict></plist>",              // value without key
        "<plist><array><string>a</array></plist>",                     // unbalanced
        "<plist><integer>12x</integer></plist>",
        "<plist><data>@@@</data></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>a</string><string>b</string></plist>",         // two roots
        "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>",
        "bplist00\x01\x02",
        "",
    };
    for (const char* text : bad) {
        CFDataRef data = DataOf(text);
        CFStringRef error = nullptr;
        CFPropertyListRef root = CFPropertyListCreateFromXMLData(nullptr, data, 0, &error);
        EXPECT_EQ(root, nullptr) << text;
        ASSERT_NE(error, nullptr) << text;
        EXPECT_GT(CFStringGetLength(error), 0);
        CFRelease(error);
        CFRelease(data);
    }
    // Things that are no property-list types are not written.
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, CFSTR("allocator"), kCFAllocatorSystemDefault);
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, d), nullptr);
    EXPECT_FALSE(CFPropertyListIsValid(d, kCFPropertyListXMLFormat_v1_0));
    CFRelease(d);
}

CFPropertyListRef ParseText(const std::string& text, CFStringRef* error = nullptr) {
    CFDataRef data = DataOf(text);
    CFPropertyListRef root = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, error);
    CFRelease(data);
    return root;
}

std::string Nested(int levels) {
    std::string s = "<plist>";
    for (int i = 0; i < levels; ++i) s += "<array>";
    for (int i = 0; i < levels; ++i) s += "</array>";
    return s + "</plist>";
}

TEST(CFPropertyList, TruncatedAndTooDeepDocumentsAreRefusedCleanly) {
    std::string xml = RunPython(std::string(kValue) +
                                "import plistlib, sys\nsys.stdout.write(plistlib.dumps(value).decode())\n");
    ASSERT_GT(xml.size(), 100u);
    // Every cut before the closing tag leaves no property list.
    size_t closing = xml.rfind("</plist>");
    for (size_t cut = 0; cut < closing; cut += 7) {
        CFStringRef error = nullptr;
        CFPropertyListRef root = ParseText(xml.substr(0, cut), &error);
        EXPECT_EQ(root, nullptr) << cut;
        if (root) CFRelease(root);
        ASSERT_NE(error, nullptr) << cut;
        CFRelease(error);
    }
    // Nesting that would recurse without bound when released or written.
    CFStringRef error = nullptr;
    EXPECT_EQ(ParseText(Nested(100000), &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);
    CFPropertyListRef deep = ParseText(Nested(900));
    ASSERT_NE(deep, nullptr);
    CFDataRef written = CFPropertyListCreateXMLData(nullptr, deep);
    EXPECT_NE(written, nullptr);
    CFRelease(written);
    CFRelease(deep);
}

TEST(CFPropertyList, HexIntegersAndCarriageReturnsLikePlistlib) {
    // plistlib gives the expected values for the same documents.
    const char* integers[] = {"0x1F", "0X7fffffffffffffff", "0x0", "42", "+7", "-9223372036854775808"};
    std::string script = "import plistlib, sys\nfor t in sys.argv[1:]:\n"
                         "    print(plistlib.loads(('<plist><integer>%s</integer></plist>' % t).encode()))\n";
    std::string command = "python3 -c \"" + script + "\"";
    for (const char* t : integers) command += std::string(" '") + t + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (const char* t : integers) {
        long long expected = 0;
        ASSERT_EQ(std::fscanf(pipe, "%lld", &expected), 1) << t;
        CFPropertyListRef root = ParseText(std::string("<plist><integer>") + t + "</integer></plist>");
        ASSERT_NE(root, nullptr) << t;
        long long value = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(root), kCFNumberLongLongType, &value);
        EXPECT_EQ(value, expected) << t;
        CFRelease(root);
    }
    pclose(pipe);
    EXPECT_EQ(ParseText("<plist><integer>0x</integer></plist>"), nullptr);
    EXPECT_EQ(ParseText("<plist><integer>0xZZ</integer></plist>"), nullptr);
    EXPECT_EQ(ParseText("<plist><integer>-0x10</integer></plist>"), nullptr);  // plistlib refuses it too

    // A CR survives the round trip through our writer and plistlib's reader.
    CFStringRef text = CFStringCreateWithCString(nullptr, "a\r\nb\rc\td\n", kCFStringEncodingUTF8);
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, text);
    ASSERT_NE(xml, nullptr);
    std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), static_cast<size_t>(CFDataGetLength(xml)));
    CFPropertyListRef back = ParseText(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(back, text));
    CFRelease(back);
    CFRelease(xml);
    CFRelease(text);
    std::string hex;
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    EXPECT_EQ(RunPython("import plistlib, sys\nsys.stdout.write(repr(plistlib.loads(bytes.fromhex('" + hex + "'))))\n"),
              "'a\\r\\nb\\rc\\td\\n'");

    // Control characters XML cannot carry are refused, not written into a file
    // nobody can read (plistlib refuses them too).
    CFStringRef control = CFStringCreateWithCString(nullptr, "bell\a", kCFStringEncodingUTF8);
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, control), nullptr);
    CFRelease(control);
}

} // namespace
