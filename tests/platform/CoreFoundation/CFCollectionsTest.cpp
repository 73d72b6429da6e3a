#include "CoreFoundation/CoreFoundation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

CFStringRef Str(const std::string& s) {
    return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

TEST(CFNumber, ExactConversionsOnly) {
    int32_t big = 70000;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &big);
    int16_t small = 0;
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt16Type, &small));
    int64_t wide = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberSInt64Type, &wide));
    EXPECT_EQ(wide, 70000);
    double d = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
    EXPECT_EQ(d, 70000.0);
    EXPECT_EQ(CFNumberGetType(n), kCFNumberSInt32Type);
    EXPECT_FALSE(CFNumberIsFloatType(n));

    double half = 2.5;
    CFNumberRef f = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
    int32_t i = 0;
    EXPECT_FALSE(CFNumberGetValue(f, kCFNumberIntType, &i));
    EXPECT_EQ(i, 2);
    float single = 0;
    EXPECT_TRUE(CFNumberGetValue(f, kCFNumberFloatType, &single));
    double huge = 9223372036854775808.0; // 2^63: just out of range
    CFNumberRef h = CFNumberCreate(nullptr, kCFNumberFloat64Type, &huge);
    EXPECT_FALSE(CFNumberGetValue(h, kCFNumberSInt64Type, &wide));
    double tenth = 0.1;
    CFNumberRef t = CFNumberCreate(nullptr, kCFNumberFloat64Type, &tenth);
    EXPECT_FALSE(CFNumberGetValue(t, kCFNumberFloat32Type, &single)); // 0.1 is not a float exactly

    int64_t two = 2;
    CFNumberRef n2 = CFNumberCreate(nullptr, kCFNumberSInt64Type, &two);
    EXPECT_EQ(CFNumberCompare(n2, f, nullptr), kCFCompareLessThan);
    double twoF = 2.0;
    CFNumberRef f2 = CFNumberCreate(nullptr, kCFNumberFloat64Type, &twoF);
    EXPECT_TRUE(CFEqual(n2, f2));
    EXPECT_EQ(CFHash(n2), CFHash(f2));
    EXPECT_EQ(CFNumberCreate(nullptr, 99, &two), nullptr);
    for (CFTypeRef o : {CFTypeRef(n), CFTypeRef(f), CFTypeRef(h), CFTypeRef(t), CFTypeRef(n2), CFTypeRef(f2)}) CFRelease(o);

    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
}

TEST(CFData, EditingAndBorrowedBytes) {
    CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
    CFDataAppendBytes(d, reinterpret_cast<const UInt8*>("hello"), 5);
    CFDataReplaceBytes(d, CFRangeMake(1, 3), reinterpret_cast<const UInt8*>("EY"), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), 4), "hEYo");
    CFDataAppendBytes(d, CFDataGetBytePtr(d), CFDataGetLength(d)); // from itself
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), 8), "hEYohEYo");
    CFDataSetLength(d, 10);
    EXPECT_EQ(CFDataGetBytePtr(d)[9], 0);
    CFDataDeleteBytes(d, CFRangeMake(0, 4));
    EXPECT_EQ(CFDataGetLength(d), 6);

    static const UInt8 fixed[] = {1, 2, 3};
    CFDataRef borrowed = CFDataCreateWithBytesNoCopy(nullptr, fixed, 3, kCFAllocatorNull);
    EXPECT_EQ(CFDataGetBytePtr(borrowed), fixed);
    CFDataRef copy = CFDataCreate(nullptr, fixed, 3);
    EXPECT_TRUE(CFEqual(borrowed, copy));
    CFRelease(borrowed);
    CFRelease(copy);
    CFRelease(d);

    CFDataRef ext = CFStringCreateExternalRepresentation(nullptr, CFSTR("A"), kCFStringEncodingUTF16, 0);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(CFDataGetLength(ext), 4); // mark + one unit
    CFStringRef back = CFStringCreateFromExternalRepresentation(nullptr, ext, kCFStringEncodingUTF16);
    EXPECT_TRUE(CFEqual(back, CFSTR("A")));
    CFRelease(back);
    CFRelease(ext);
    EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, CFSTR("\u20ac"), kCFStringEncodingASCII, 0), nullptr);
}

TEST(CFArray, CallBacksKeepValuesAlive) {
    CFStringRef s = Str("element");
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, s);
    CFArrayAppendValue(a, s);
    EXPECT_EQ(CFGetRetainCount(s), 3);
    CFArrayInsertValueAtIndex(a, 0, CFSTR("first"));
    EXPECT_EQ(CFArrayGetCount(a), 3);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(a, CFRangeMake(0, 3), CFSTR("element")), 1); // by CFEqual
    EXPECT_EQ(CFArrayGetValueAtIndex(a, 3), nullptr);
    CFArrayRemoveValueAtIndex(a, 1);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFArrayRef copy = CFArrayCreateCopy(nullptr, a);
    EXPECT_TRUE(CFEqual(copy, a));
    CFArrayRemoveAllValues(a);
    EXPECT_EQ(CFGetRetainCount(s), 2); // the copy holds it
    CFRelease(copy);
    EXPECT_EQ(CFGetRetainCount(s), 1);

    // Without call-backs: raw values compared by identity.
    const void* raw[] = {reinterpret_cast<void*>(3), reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
    CFMutableArrayRef r = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const void* v : raw) CFArrayAppendValue(r, v);
    CFArraySortValues(r, CFRangeMake(0, 3),
                      [](const void* x, const void* y, void*) -> CFComparisonResult {
                          return reinterpret_cast<intptr_t>(x) < reinterpret_cast<intptr_t>(y) ? -1 : 1;
                      },
                      nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(r, 0), reinterpret_cast<void*>(1));
    EXPECT_EQ(CFArrayGetValueAtIndex(r, 2), reinterpret_cast<void*>(3));
    CFRelease(r);
    CFRelease(a);
    CFRelease(s);
}

TEST(CFDictionary, SetAddReplaceRemoveAndGrowth) {
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, CFSTR("a"), CFSTR("1"));
    CFDictionaryAddValue(d, CFSTR("a"), CFSTR("2")); // present: unchanged
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(d, CFSTR("a")), CFSTR("1")));
    CFDictionaryReplaceValue(d, CFSTR("b"), CFSTR("x")); // absent: nothing
    EXPECT_FALSE(CFDictionaryContainsKey(d, CFSTR("b")));
    // Equal keys that are different objects find the same entry.
    CFStringRef a2 = Str("a");
    CFDictionarySetValue(d, a2, CFSTR("3"));
    EXPECT_EQ(CFDictionaryGetCount(d), 1);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(d, CFSTR("a")), CFSTR("3")));
    CFRelease(a2);

    // Many entries, with removals in between, keep every survivor findable.
    for (int i = 0; i < 2000; ++i) {
        CFStringRef k = Str("key" + std::to_string(i));
        CFNumberRef v = CFNumberCreate(nullptr, kCFNumberIntType, &i);
        CFDictionarySetValue(d, k, v);
        if (i % 3 == 0) CFDictionaryRemoveValue(d, k);
        CFRelease(k);
        CFRelease(v);
    }
    EXPECT_EQ(CFDictionaryGetCount(d), 1 + 2000 - 667);
    for (int i = 0; i < 2000; ++i) {
        CFStringRef k = Str("key" + std::to_string(i));
        auto v = static_cast<CFNumberRef>(CFDictionaryGetValue(d, k));
        if (i % 3 == 0) {
            EXPECT_EQ(v, nullptr) << i;
        } else {
            int got = -1;
            ASSERT_NE(v, nullptr) << i;
            CFNumberGetValue(v, kCFNumberIntType, &got);
            EXPECT_EQ(got, i);
        }
        CFRelease(k);
    }
    // Visiting order is the order of first insertion.
    const void* keys[3];
    CFDictionaryRef small = CFDictionaryCreateCopy(nullptr, d);
    EXPECT_TRUE(CFEqual(small, d));
    CFRelease(small);
    CFMutableDictionaryRef ordered = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, nullptr);
    for (CFStringRef k : {CFSTR("z"), CFSTR("m"), CFSTR("a")}) CFDictionarySetValue(ordered, k, nullptr);
    CFDictionaryGetKeysAndValues(ordered, keys, nullptr);
    EXPECT_TRUE(CFEqual(keys[0], CFSTR("z")));
    EXPECT_TRUE(CFEqual(keys[2], CFSTR("a")));
    CFDictionaryRemoveAllValues(ordered);
    EXPECT_EQ(CFDictionaryGetCount(ordered), 0);
    CFRelease(ordered);
    CFRelease(d);
}

TEST(CFDictionary, CopyStringKeysAreCopied) {
    CFMutableStringRef key = CFStringCreateMutable(nullptr, 0);
    CFStringAppend(key, CFSTR("name"));
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, key, CFSTR("v"));
    CFStringAppend(key, CFSTR("-changed"));
    EXPECT_TRUE(CFDictionaryContainsKey(d, CFSTR("name")));
    EXPECT_EQ(CFGetRetainCount(key), 1);
    CFRelease(key);
    CFRelease(d);
}

} // namespace
