#include "Carbon/System/CFDictionary.h"

#include <vector>

#include "Carbon/System/StCFRef.h"
#include "CoreFoundation/CFNumber.h"
#include "System/CSystemUtilities.h"

namespace {

// The number converted exactly to `type`, else false.
bool ReadNumber(const void* value, CFNumberType type, void* out) {
    return value && CFGetTypeID(value) == CFNumberGetTypeID() &&
           CFNumberGetValue(static_cast<CFNumberRef>(value), type, out);
}

// Strings are handed to the dictionary as immutable copies: a CString edits its
// text object in place, which would otherwise change a stored key or value
// behind the dictionary's back.
CFStringRef ImmutableCopy(const CString& text) {
    return CFStringCreateCopy(CSystemUtilities::GetCFAllocator(), text.GetCFString());
}

}  // namespace

CFDictionary::CFDictionary() = default;

CFDictionary::CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks,
                           const CFDictionaryValueCallBacks* valueCallBacks) {
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    mDictionary = isMutable ? CFDictionaryCreateMutable(allocator, 0, keyCallBacks, valueCallBacks)
                            : CFDictionaryCreate(allocator, nullptr, nullptr, 0, keyCallBacks, valueCallBacks);
}

CFDictionary::CFDictionary(CFDictionaryRef dictionary) {
    if (dictionary) Adopt(CFRetain(dictionary));
}

CFDictionary::CFDictionary(const CFDictionary& other) : mDictionary(other.mDictionary) {
    if (mDictionary) CFRetain(mDictionary);
}

CFDictionary::CFDictionary(CFile& file) { ParseDict(file); }

CFDictionary::~CFDictionary() {
    if (mDictionary) CFRelease(mDictionary);
}

CFDictionary& CFDictionary::operator=(const CFDictionary& other) {
    if (other.mDictionary) CFRetain(other.mDictionary);
    if (mDictionary) CFRelease(mDictionary);
    mDictionary = other.mDictionary;
    return *this;
}

void CFDictionary::Adopt(CFTypeRef object) {
    if (object && CFGetTypeID(object) != CFDictionaryGetTypeID()) {
        CFRelease(object);
        object = nullptr;
    }
    if (mDictionary) CFRelease(mDictionary);
    mDictionary = static_cast<CFDictionaryRef>(object);
}

int CFDictionary::ParseDict(CFile& file) {
    StCFRef root;
    int status = root.ParsePList(file);
    if (status != 0) return status;
    if (CFGetTypeID(root.Get()) != CFDictionaryGetTypeID()) return -50;
    Adopt(CFRetain(root.Get()));
    return 0;
}

int CFDictionary::ParseDict(const CString& text) {
    StCFRef root;
    int status = root.ParsePList(text);
    if (status != 0) return status;
    if (CFGetTypeID(root.Get()) != CFDictionaryGetTypeID()) return -50;
    Adopt(CFRetain(root.Get()));
    return 0;
}

CFIndex CFDictionary::GetElementCount() const { return mDictionary ? CFDictionaryGetCount(mDictionary) : 0; }

const void* CFDictionary::ValueFor(const CString& key) const {
    return mDictionary ? CFDictionaryGetValue(mDictionary, key.GetCFString()) : nullptr;
}

CFMutableDictionaryRef CFDictionary::MutableDictionary() const {
    return const_cast<CFMutableDictionaryRef>(mDictionary);
}

bool CFDictionary::HasKey(const CString& key) const {
    return mDictionary && CFDictionaryContainsKey(mDictionary, key.GetCFString());
}

CString CFDictionary::GetValueString(const CString& key) const {
    const void* value = ValueFor(key);
    if (value && CFGetTypeID(value) == CFStringGetTypeID()) return CString(static_cast<CFStringRef>(value));
    return CString();
}

CFTypeRef CFDictionary::GetValueCheckedCFType(const CString& key, const unsigned long& typeID) const {
    const void* value = ValueFor(key);
    return value && CFGetTypeID(value) == typeID ? value : nullptr;
}

UInt16 CFDictionary::GetValueUInt16(const CString& key) const {
    SInt16 value = 0;
    return ReadNumber(ValueFor(key), kCFNumberSInt16Type, &value) ? static_cast<UInt16>(value) : 0;
}

UInt32 CFDictionary::GetValueUInt32(const CString& key) const {
    SInt32 value = 0;
    return ReadNumber(ValueFor(key), kCFNumberSInt32Type, &value) ? static_cast<UInt32>(value) : 0;
}

UInt64 CFDictionary::GetValueUInt64(const CString& key) const {
    SInt64 value = 0;
    return ReadNumber(ValueFor(key), kCFNumberSInt64Type, &value) ? static_cast<UInt64>(value) : 0;
}

SInt32 CFDictionary::GetValueSInt32(const CString& key) const {
    SInt32 value = 0;
    return ReadNumber(ValueFor(key), kCFNumberSInt32Type, &value) ? value : 0;
}

namespace {

CFTypeRef RetainOrCopy(const void* value, CFTypeID type, bool copy) {
    if (value == nullptr || CFGetTypeID(value) != type) return nullptr;
    if (!copy) return CFRetain(value);
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    if (type == CFDictionaryGetTypeID()) return CFDictionaryCreateCopy(allocator, static_cast<CFDictionaryRef>(value));
    return CFArrayCreateCopy(allocator, static_cast<CFArrayRef>(value));
}

}  // namespace

CFDictionary CFDictionary::GetValueDictionary(const CString& key, bool copy) const {
    CFDictionary result;
    result.Adopt(RetainOrCopy(ValueFor(key), CFDictionaryGetTypeID(), copy));
    return result;
}

CFDictionary CFDictionary::GetValueDictionaryCaseInsenstive(const CString& key, bool copy) const {
    CFDictionary result;
    CFIndex count = GetElementCount();
    if (count == 0) return result;
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(mDictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        const void* k = keys[static_cast<size_t>(i)];
        if (k == nullptr || CFGetTypeID(k) != CFStringGetTypeID()) continue;
        if (CFStringCompare(static_cast<CFStringRef>(k), key.GetCFString(), kCFCompareCaseInsensitive) !=
            kCFCompareEqualTo) {
            continue;
        }
        result.Adopt(RetainOrCopy(values[static_cast<size_t>(i)], CFDictionaryGetTypeID(), copy));
        break;
    }
    return result;
}

CFArray CFDictionary::GetValueArray(const CString& key, bool copy) const {
    CFArray result;
    result.Adopt(RetainOrCopy(ValueFor(key), CFArrayGetTypeID(), copy));
    return result;
}

void CFDictionary::SetValueString(const CString& key, const CString& value) {
    if (mDictionary == nullptr) return;
    CFStringRef k = ImmutableCopy(key);
    CFStringRef v = ImmutableCopy(value);
    CFDictionarySetValue(MutableDictionary(), k, v);
    CFRelease(k);
    CFRelease(v);
}

void CFDictionary::SetValueUInt32(const CString& key, unsigned int value) {
    if (mDictionary == nullptr) return;
    SInt32 bits = static_cast<SInt32>(value);
    CFNumberRef number = CFNumberCreate(CSystemUtilities::GetCFAllocator(), kCFNumberSInt32Type, &bits);
    CFStringRef k = ImmutableCopy(key);
    CFDictionarySetValue(MutableDictionary(), k, number);
    CFRelease(k);
    CFRelease(number);
}

void CFDictionary::SetValueDictionary(const CString& key, const CFDictionary& value) {
    if (mDictionary == nullptr || !value.IsValid()) return;
    CFStringRef k = ImmutableCopy(key);
    CFDictionarySetValue(MutableDictionary(), k, value.GetCFDictionary());
    CFRelease(k);
}
