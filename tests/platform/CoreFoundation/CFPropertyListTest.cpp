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

} // namespace
